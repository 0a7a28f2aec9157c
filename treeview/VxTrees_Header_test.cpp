// Header columns (positions, limits), the header stream and the band's painting.
#include "classlib/Streams.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;

namespace {

class Header : public StringTreeTest {
 public:
  TVxHeader* H() { return Tree->GetHeader(); }
  TVxTreeColumns* Cols() { return H()->GetColumns(); }
  void AddColumns(int N, int Width = 50) {
    for (int I = 0; I < N; ++I) {
      TVxTreeColumn* C = Cols()->AddColumn();
      C->SetWidth(Width);
      C->SetText(u"C" + std::u16string(1, char16_t(u'0' + I)));
    }
  }
  std::string Save() {
    TMemoryStream S;
    H()->WriteToStream(&S);
    return std::string(static_cast<const char*>(S.GetMemory()), static_cast<size_t>(S.GetSize()));
  }
  int32_t Load(const std::string& B) {
    TMemoryStream S;
    if (!B.empty()) S.WriteBuffer(B.data(), static_cast<int32_t>(B.size()));
    S.SetPosition(0);
    try {
      H()->ReadFromStream(&S);
    } catch (const EVxTreeError& E) {
      return E.HelpContext();
    }
    return 0;
  }
};

TEST_F(Header, NewColumnsTakeTheNextPositions) {
  AddColumns(3);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1, 2}));
  EXPECT_EQ(Cols()->Items(2)->GetLeft(), 100);
  EXPECT_EQ(H()->GetMainColumn(), 0);
}

TEST_F(Header, MovingAColumnChangesOnlyDisplayOrder) {
  AddColumns(3);
  Cols()->Items(0)->SetPosition(2);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{1, 2, 0}));
  EXPECT_EQ(Cols()->Items(0)->GetPosition(), 2u);
  EXPECT_EQ(Cols()->Items(1)->GetPosition(), 0u);
  EXPECT_EQ(Cols()->Items(2)->GetPosition(), 1u);
  EXPECT_EQ(Cols()->Items(0)->GetLeft(), 100);
  EXPECT_EQ(Cols()->GetFirstVisibleColumn(), 1);
  EXPECT_EQ(Cols()->GetNextVisibleColumn(2), 0);
  EXPECT_EQ(Cols()->ColumnFromPosition(120), 0);
}

TEST_F(Header, PositionChangeInsideUpdateIsIgnored) {
  AddColumns(3);
  Cols()->BeginUpdate();
  Cols()->Items(0)->SetPosition(2);
  Cols()->EndUpdate();
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1, 2}));
}

TEST_F(Header, WidthLimitsAndMargin) {
  AddColumns(1);
  TVxTreeColumn* C = Cols()->Items(0);
  C->SetWidth(5);
  EXPECT_EQ(C->GetWidth(), 10);
  C->SetMaxWidth(40);
  C->SetMinWidth(60);
  EXPECT_EQ(C->GetMinWidth(), 40);
  EXPECT_EQ(C->GetWidth(), 40);
  C->SetMargin(-3);
  EXPECT_EQ(C->GetMargin(), 4);
}

TEST_F(Header, HiddenColumnTakesNoSpace) {
  AddColumns(3);
  Cols()->Items(1)->SetOptions(Cols()->Items(1)->GetOptions() - TVxColumnOptions{coVisible});
  EXPECT_EQ(Cols()->Items(2)->GetLeft(), 50);
  EXPECT_EQ(Cols()->GetNextVisibleColumn(0), 2);
  EXPECT_EQ(Cols()->ColumnFromPosition(60), 2);
}

TEST_F(Header, DeletingAColumnKeepsMainAndPositions) {
  AddColumns(3);
  H()->SetMainColumn(2);
  Cols()->Delete(0);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1}));
  EXPECT_EQ(H()->GetMainColumn(), 1);
}

TEST_F(Header, DisplayNameOfWideText) {
  AddColumns(2);
  Cols()->Items(1)->SetText(u"Имя");
  EXPECT_EQ(Cols()->Items(0)->GetDisplayName(), "C0");
  EXPECT_EQ(Cols()->Items(1)->GetDisplayName(), "Column 1");
}

TEST_F(Header, StreamLayoutOfAnEmptyHeader) {
  const std::string B = Save();
  // Marker, version, count 0, then the header fields without columns.
  ASSERT_GE(B.size(), 12u);
  EXPECT_EQ(B.substr(0, 12), std::string("\xff\xff\xff\xff\x03\0\0\0\0\0\0\0", 12));
  const std::string FontName = Tree->GetHeader()->GetFont()->GetName();
  EXPECT_EQ(B.size(), 12u + 4 * 8 + FontName.size() + 4 * 5);
}

TEST_F(Header, StreamRoundTrip) {
  AddColumns(3);
  Cols()->Items(1)->SetText(u"Имя <&>");
  Cols()->Items(1)->SetHint(u"подсказка");
  Cols()->Items(2)->SetColor(clYellow);
  Cols()->Items(2)->SetTag(77);
  Cols()->Items(2)->SetAlignment(taRightJustify);
  Cols()->Items(0)->SetPosition(2);
  H()->SetMainColumn(1);
  H()->SetSortColumn(2);
  H()->SetSortDirection(sdDescending);
  H()->SetHeight(25);
  H()->SetStyle(hsFlatButtons);
  const std::string B = Save();
  // Each column record: 4 + 2 x text + 4 + 2 x hint + 13 x 4.
  TVxTreeColumns Copy(nullptr);
  Copy.Assign(Cols());
  Cols()->ClearColumns();
  ASSERT_EQ(Load(B), 0);
  EXPECT_TRUE(Cols()->SameAs(&Copy));
  EXPECT_EQ(Cols()->Items(1)->GetHint(), u"подсказка");
  EXPECT_EQ(H()->GetMainColumn(), 1);
  EXPECT_EQ(H()->GetSortColumn(), 2);
  EXPECT_EQ(H()->GetSortDirection(), sdDescending);
  EXPECT_EQ(H()->GetHeight(), 25);
  EXPECT_EQ(H()->GetStyle(), hsFlatButtons);
  EXPECT_EQ(Save(), B);
}

TEST_F(Header, MalformedHeaderStreamsLeaveTheHeader) {
  AddColumns(2);
  const std::string Good = Save();
  auto Patch = [&](size_t At, uint32_t V) {
    std::string B = Good;
    for (int I = 0; I < 4; ++I) B[At + I] = static_cast<char>(V >> (8 * I));
    return B;
  };
  struct {
    const char* Name;
    std::string Bytes;
  } Rows[] = {
      {"huge column count", Patch(8, 0x10000000)},
      {"text longer than the stream", Patch(12, 0x7FFFFFF0)},
      {"negative text length", Patch(12, 0xFFFFFFFF)},
      {"empty", ""},
  };
  for (auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(Load(R.Bytes), hcTFCorruptStream2);
    EXPECT_EQ(Cols()->Count(), 2);
    EXPECT_EQ(Cols()->Items(1)->GetText(), u"C1");
  }
  for (size_t L = 0; L < Good.size(); L += 3) {
    SCOPED_TRACE(L);
    EXPECT_NE(Load(Good.substr(0, L)), 0);
    EXPECT_EQ(Cols()->Count(), 2);
  }
}

TEST_F(Header, LegacyOptionBitsMove) {
  // A stream without marker (version -1): bits 4-6 land on 5-7, coParentColor clear.
  std::string B;
  auto I32 = [&](int32_t V) {
    for (int I = 0; I < 4; ++I) B += static_cast<char>(static_cast<uint32_t>(V) >> (8 * I));
  };
  I32(1);  // count
  I32(0);  // text
  I32(0);  // hint
  for (int32_t V : {60, 10, 1000, 0, -1, 0, 4, 4, 0}) I32(V);
  I32(0x0F | 0x40);  // options: bits 0-3 and old bit 6 (visible)
  I32(0);            // positions
  for (int32_t V : {0, static_cast<int32_t>(clBtnFace), 17, 0, 0, 0, -11}) I32(V);
  I32(5);
  B += "Arial";
  I32(0);
  I32(0);
  ASSERT_EQ(Load(B), 0);
  ASSERT_EQ(Cols()->Count(), 1);
  const TVxColumnOptions O = Cols()->Items(0)->GetOptions();
  EXPECT_TRUE(O.Contains(coVisible));
  EXPECT_FALSE(O.Contains(coParentColor));
  EXPECT_TRUE(O.Contains(coParentBidiMode));
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 60);
}

TEST_F(Header, PaintingShowsCellsCaptionsAndBackground) {
  AddColumns(2, 80);
  Cols()->Items(1)->SetText(u"Wide Caption");
  H()->SetBackground(clYellow);
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(300, 17);
  H()->PaintHeader(B.GetCanvas()->GetHandle(), TRect{0, 0, 300, 17}, 0);
  // Button faces, a raised edge at the left (white) and the band colour after the columns.
  EXPECT_EQ(Px(B, 40, 3), RGBOf(clBtnFace));
  EXPECT_EQ(Px(B, 0, 5), RGBOf(clBtnHighlight));
  EXPECT_EQ(Px(B, 250, 8), RGBOf(clYellow));
  EXPECT_GT(Dark(B, TRect{84, 2, 160, 15}), 10);
  // Scrolled by 80 the second column starts at 0.
  TBitmap S;
  S.SetPixelFormat(pf32bit);
  S.SetSize(300, 17);
  H()->PaintHeader(S.GetCanvas()->GetHandle(), TRect{0, 0, 300, 17}, -80);
  EXPECT_GT(Dark(S, TRect{4, 2, 80, 15}), 10);
  EXPECT_EQ(Px(S, 170, 8), RGBOf(clYellow));
}

}  // namespace

namespace {

class HeaderMouse : public Header {
 public:
  void SetUp() override {
    Header::SetUp();
    AddColumns(3, 60);
    H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoVisible});
    Tree->OnHeaderClick = [this](TVxHeader*, TColumnIndex C, TMouseButton, TShiftState, int32_t, int32_t) {
      Clicked.push_back(C);
    };
  }
  LPARAM Screen(int X, int Y) {
    const TPoint P = Tree->ClientToScreen(TPoint{X, Y});
    return MAKELPARAM(P.x, P.y);
  }
  std::vector<TColumnIndex> Clicked;
};

TEST_F(HeaderMouse, ClickOnAColumnFiresHeaderClick) {
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, Screen(90, -8));
  EXPECT_TRUE(H()->HasPendingOperation());
  Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(90, static_cast<uint16_t>(-8)));
  EXPECT_FALSE(H()->HasPendingOperation());
  EXPECT_EQ(Clicked, (std::vector<TColumnIndex>{1}));
}

TEST_F(HeaderMouse, DraggingAnEdgeResizesTheColumn) {
  // The right edge of column 0 is at 60; the zone reaches from 58 to 64.
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, Screen(61, -8));
  Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 100);
  EXPECT_EQ(Cols()->Items(1)->GetLeft(), 100);
  Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
  EXPECT_FALSE(H()->HasPendingOperation());
  EXPECT_TRUE(Clicked.empty());
  // Below the minimum width the column stops at it.
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, Screen(101, -8));
  Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 5));
  Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 5));
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 10);
}

TEST_F(HeaderMouse, NotResizableColumnIsNotTracked) {
  Cols()->Items(0)->SetOptions(Cols()->Items(0)->GetOptions() - TVxColumnOptions{coResizable});
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, Screen(61, -8));
  Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
  Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(61, static_cast<uint16_t>(-8)));
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 60);
}

}  // namespace
