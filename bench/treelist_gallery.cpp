// The tree list's column kinds in one tree: a text column naming each node, then one
// column of every kind, editable in place. No window of the program uses these kinds; this
// tool shows them and the end-to-end test (scripts/e2e-treelist-gallery.sh) drives it.
//
//   treelist_gallery                 shows the form (x11 or headless backend)
//   treelist_gallery --png FILE      headless: draws the form into FILE and ends
//
// On standard output it reports, one line each (flushed):
//   cell NODE COLUMN LEFT TOP RIGHT BOTTOM   a cell in screen coordinates (NODE the node's
//                                            index, COLUMN the column's name)
//   node NODE TEXT|TEXT|...                  a node's texts, at the start and whenever one
//                                            of them changed (a picture's or blob's bytes
//                                            as <N bytes>)
//   editing NODE COLUMN TEXT / idle          an editor open on a cell and what it shows
//                                            (a check box: 0, 1 or 2), or none open
// The date cells hold dates of the user's locale; the first node's is 10.02.2004.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classlib/ExtCtrls.h"
#include "classlib/Format.h"
#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "platform/user_testing.h"
#include "platform/win32_kernel.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms_Extra.h"

namespace {

struct TFreer {
  void operator()(TObject* O) const { TObject::Free(O); }
};

void Report(const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

// A small picture value (a 6 x 4 bitmap of one colour).
std::string PictureBytes(uint32_t Colour) {
  std::vector<uint32_t> Px(24, Colour);
  TBitmap B;
  klv::classlib::SetBitmapPixels(&B, 6, 4, Px.data());
  TPicture P;
  P.SetGraphic(&B);
  return SavePictureToString(&P);
}

class TGallery {
 public:
  std::unique_ptr<TForm, TFreer> Form{new TForm(nullptr)};
  TkdTreeList* Tree = nullptr;
  TTimer* Watch = nullptr;
  std::vector<std::pair<std::string, TkdTreeListColumn*>> Columns;
  std::vector<std::string> Reported;

  TGallery() {
    Form->SetCaption("Tree list gallery");
    Form->SetBounds(10, 10, 1000, 260);
    Tree = new TkdTreeList(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(4, 4, 984, 220);
    Tree->SetOptions(TkdTreeListOptions{aoColumnSizing, aoEditing, aoTabs, aoImmediateEditor});
    Tree->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoShowButtonAlways, aoRowAutoHeight, aoHotTrack});

    Add<TkdTreeListMaskColumn>("name", 62);
    Add<TkdTreeListMemoColumn>("memo", 56);
    Add<TkdTreeListDropDownColumn>("dropdown", 52);
    auto* Date = Add<TkdTreeListDateColumn>("date", 84);
    Date->SetShowButtonStyle(sbAlways);
    Add<TkdTreeListButtonColumn>("button", 54);
    Add<TkdTreeListCheckColumn>("check", 42);
    auto* Image = Add<TkdTreeListImageColumn>("image", 56);
    for (const char* V : {"0", "1", "2"}) Image->GetValues()->Add(V);
    for (const char* D : {"none", "one", "two"}) Image->GetDescriptions()->Add(D);
    Image->SetShowDescription(true);
    auto* Spin = Add<TkdTreeListSpinColumn>("spin", 58);
    Spin->SetShowButtonStyle(sbAlways);
    Spin->SetMinValue(0);
    Spin->SetMaxValue(100);
    auto* Pick = Add<TkdTreeListPickColumn>("pick", 52);
    for (const char* I : {"apple", "banana", "cherry"}) Pick->GetItems()->Add(I);
    Add<TkdTreeListCalcColumn>("calc", 50);
    Add<TkdTreeListHyperLinkColumn>("link", 62);
    Add<TkdTreeListTimeColumn>("time", 62);
    Add<TkdTreeListCurrencyColumn>("currency", 60)->SetDisplayFormat("0.00");
    auto* Graphic = Add<TkdTreeListGraphicColumn>("graphic", 44);
    Graphic->SetStretch(false);
    Add<TkdTreeListMRUColumn>("mru", 48);
    Add<TkdTreeListBlobColumn>("blob", 40);
    auto* Wrapper = Add<TkdTreeListWrapperColumn>("wrapper", 52);
    // The wrapper's cell behaves as the check column in the first node, as the spin column
    // in the second and as plain text in the others.
    Wrapper->OnGetReferenceColumn = [this](TObject*, TkdTreeListNode* Node, TkdTreeListColumn*& C) {
      const int32_t I = Tree->IndexOfRoot(Node);
      C = I == 0 ? ColumnNamed("check") : I == 1 ? ColumnNamed("spin") : nullptr;
    };

    const std::string Red = PictureBytes(0xCC2020), Blue = PictureBytes(0x2040CC);
    const std::string Today = DateToText(EncodeDate(2004, 2, 10));
    AddNode({"first", "two\r\nlines", "a", Today, "b1", "True", "1", "5", "apple", "12", "example.org", "10:30:00",
             FloatToStrG(12.5), Red, "m1", "memo text", "False"});
    AddNode({"second", "memo", "b", DateToText(EncodeDate(2004, 3, 1)), "b2", "False", "2", "7", "banana", "3",
             "kelvora.org", "08:00:00", "", Blue, "m2", "", "2"});
    AddNode({"third", "", "", "", "", "other", "0", "", "", "", "", "", "abc", "", "", "", "plain"});

    Watch = new TTimer(Form.get());
    Watch->SetInterval(50);
    Watch->SetOnTimer([this](TObject*) {
      ReportChanges();
      ReportCells();
    });
    Watch->SetEnabled(true);
  }

  template <class T>
  T* Add(const std::string& Name, int32_t Width) {
    auto* C = static_cast<T*>(Tree->CreateColumn(T::StaticClass()));
    C->SetName(Name);
    C->SetCaption(Name);
    C->SetWidth(Width);
    Columns.push_back({Name, C});
    return C;
  }

  TkdTreeListColumn* ColumnNamed(const std::string& Name) const {
    for (const auto& [N, C] : Columns)
      if (N == Name) return C;
    return nullptr;
  }

  void AddNode(std::initializer_list<std::string> Texts) {
    TkdTreeListNode* N = Tree->Add();
    int32_t I = 0;
    for (const std::string& T : Texts) N->SetString(I++, T);
  }

  std::string NodeLine(int32_t Index) const {
    TkdTreeListNode* N = Tree->Items(Index);
    std::string Line = "node " + std::to_string(Index) + " ";
    for (size_t I = 0; I < Columns.size(); ++I) {
      const std::string T = N->GetString(static_cast<int32_t>(I));
      const bool Bytes = Columns[I].first == "graphic" || Columns[I].first == "blob";
      if (I) Line += "|";
      if (Bytes && !T.empty()) {
        Line += "<" + std::to_string(T.size()) + " bytes>";
        continue;
      }
      // Line breaks of a memo's text are written as \n, so each report stays one line.
      for (char Ch : T)
        if (Ch == '\n')
          Line += "\\n";
        else if (Ch != '\r')
          Line += Ch;
    }
    return Line;
  }

  // Reports the nodes whose texts changed since the last report (all of them at first).
  void ReportChanges() {
    Reported.resize(static_cast<size_t>(Tree->GetCount()));
    for (int32_t I = 0; I < Tree->GetCount(); ++I) {
      std::string Line = NodeLine(I);
      if (Line == Reported[static_cast<size_t>(I)]) continue;
      Reported[static_cast<size_t>(I)] = Line;
      Report(Line);
    }
  }

  // What the open editor shows now (a check box's state as 0, 1 or 2).
  std::string EditorText() const {
    TkdInplaceEdit* E = Tree->GetInplaceEditor();
    if (!E) return std::string();
    if (auto* C = dynamic_cast<TkdInplaceCheckEdit*>(E)) return std::to_string(C->GetCheckState());
    return E->GetDisplayText();
  }

  // Reports the cells again whenever one moved (the window manager places the window,
  // a row grows).
  void ReportCells() {
    std::vector<std::string> Lines;
    for (int32_t I = 0; I < Tree->GetCount(); ++I)
      for (size_t C = 0; C < Columns.size(); ++C) {
        const TRect R = Tree->GetCellRect(Tree->Items(I), static_cast<int32_t>(C));
        const TPoint A = Tree->ClientToScreen(TPoint{R.left, R.top});
        const TPoint B = Tree->ClientToScreen(TPoint{R.right, R.bottom});
        Lines.push_back("cell " + std::to_string(I) + " " + Columns[C].first + " " + std::to_string(A.x) + " " +
                        std::to_string(A.y) + " " + std::to_string(B.x) + " " + std::to_string(B.y));
      }
    // The editing state: which cell an open editor edits, or idle.
    const int32_t Column = Tree->GetVisibleColumn(Tree->GetFocusedColumn());
    const std::string State =
        Tree->IsEditorOpen() && Tree->GetFocusedNode() && Column >= 0 && Column < static_cast<int32_t>(Columns.size())
            ? "editing " + std::to_string(Tree->IndexOfRoot(Tree->GetFocusedNode())) + " " +
                  Columns[static_cast<size_t>(Column)].first + " " + EditorText()
            : "idle";
    if (State != EditState) {
      EditState = State;
      Report(State);
    }
    if (Lines == CellLines) return;
    CellLines = Lines;
    for (const std::string& L : Lines) Report(L);
  }
  std::vector<std::string> CellLines;
  std::string EditState;
};

}  // namespace

int main(int argc, char** argv) {
  const char* Png = nullptr;
  for (int I = 1; I < argc; ++I)
    if (std::strcmp(argv[I], "--png") == 0 && I + 1 < argc) Png = argv[++I];
  if (Png) setenv("KLV_BACKEND", "headless", 1);
  Application->Initialize();
  GetLocaleFormatSettings(LOCALE_USER_DEFAULT, FormatSettings());
  TkdExEdtrScope Resources;
  // A program that builds its columns from a stored form names the kinds it links.
  RegisterTreeListColumnKinds();
  TGallery G;
  Application->SetMainForm(G.Form.get());
  G.Form->Show();
  Application->ProcessMessages();
  G.ReportChanges();
  G.ReportCells();
  if (Png) {
    klv::platform::test::PumpMessages();
    return klv::platform::test::SaveWindowPng(G.Form->GetHandle(), Png) ? 0 : 1;
  }
  Application->Run();
  return 0;
}
