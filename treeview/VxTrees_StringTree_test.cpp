// The string tree: texts, widths, sorting, the search match, hints and the exports.
#include "platform/CodePages.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;

namespace {

// A text that does not convert yields "!", so a failed conversion shows up as a mismatch in the
// comparison.
std::string Utf8(const std::u16string& S) { return klv::platform::Utf16ToUtf8(S).value_or("!"); }

class StringTree : public StringTreeTest {
 protected:
  // Joins the texts of one sibling list with commas, in the order of the NextSibling chain, so a
  // test can compare a whole sort result at once. Nil stands for the root. An empty text still
  // takes its place: a leading or trailing comma in the result means that the first or last node
  // is empty.
  std::string Order(PVxNode Parent = nullptr) {
    std::string R;
    if (!Parent) Parent = Tree->GetRootNode();
    for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling)
      R += (C == Parent->FirstChild ? "" : ",") + Utf8(Tree->CellText(C, NoColumn));
    return R;
  }
};

TEST_F(StringTree, DefaultTextWithoutHandler) {
  // The fixture installs a handler in SetUp; without it CellText has only the default text to
  // give.
  Tree->OnGetText = nullptr;
  PVxNode N = Tree->AppendChild(nullptr);
  EXPECT_EQ(Tree->CellText(N, NoColumn), u"Node");
  Tree->SetDefaultText(u"Узел");
  EXPECT_EQ(Tree->CellText(N, NoColumn), u"Узел");
}

// OnPaintText runs when a text is measured, so counting its calls tells a measurement from a cache
// hit.
TEST_F(StringTree, MainColumnWidthIsCachedUntilInvalidated) {
  PVxNode N = Add(nullptr, u"abc");
  int Calls = 0;
  Tree->OnPaintText = [&](TBaseVxTree*, TCanvas*, PVxNode, TColumnIndex, TVSTTextType) { ++Calls; };
  // Drops any width cached earlier, so that the first NodeWidth below has to measure.
  Tree->ReinitNode(N, false);
  const int32_t W = Tree->NodeWidth(N, NoColumn);
  // The width contains the text margin on both sides, so only more than twice the margin proves
  // that the text itself was measured.
  EXPECT_GT(W, 2 * Tree->GetTextMargin());
  EXPECT_EQ(Tree->NodeWidth(N, NoColumn), W);
  EXPECT_EQ(Calls, 1);
  // The tree does not see a change in the map; the old width stays until ReinitNode clears it.
  Texts[{N, NoColumn}] = u"abcdefghijk";
  Tree->ReinitNode(N, false);
  EXPECT_GT(Tree->NodeWidth(N, NoColumn), W);
}

// A repaint of one node or a new font measures the text again.
TEST_F(StringTree, WidthCacheGoesWithARepaintAndANewFont) {
  PVxNode N = Add(nullptr, u"abc"), M = Add(nullptr, u"de");
  Tree->NodeWidth(N, NoColumn);
  Tree->NodeWidth(M, NoColumn);
  Texts[{N, NoColumn}] = u"abcdefghijk";
  Texts[{M, NoColumn}] = u"defghijklmno";
  // Both texts are longer by now, but these are still the widths of "abc" and "de" from the cache.
  const int32_t OldN = Tree->NodeWidth(N, NoColumn), OldM = Tree->NodeWidth(M, NoColumn);
  Tree->InvalidateNodeRect(N);
  EXPECT_GT(Tree->NodeWidth(N, NoColumn), OldN);
  EXPECT_EQ(Tree->NodeWidth(M, NoColumn), OldM);  // still cached
  TFont Big;
  Big.SetSize(20);
  Tree->SetFont(&Big);
  // WM_SETFONT is what makes the tree measure its text height again and drop the width caches of
  // all nodes, including M, which was never invalidated by itself.
  Tree->Perform(WM_SETFONT, 0, 0);
  EXPECT_GT(Tree->NodeWidth(M, NoColumn), OldM);
  EXPECT_GT(Tree->GetTextHeight(), 20);
}

TEST_F(StringTree, MultilineTextHeightWrapsInTheCell) {
  PVxNode N = Add(nullptr, u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
  PVxNode Single = Add(nullptr, u"one");
  const int32_t Line = Tree->MultilineTextHeight(Tree->Canvas(), Single, NoColumn);
  // A node that is not multiline reports its own height, whatever its text.
  EXPECT_EQ(Line, static_cast<int32_t>(Single->NodeHeight));
  Tree->SetMultiline(N, true);
  const int32_t H = Tree->MultilineTextHeight(Tree->Canvas(), N, NoColumn);
  EXPECT_GE(H, 2 * Tree->Canvas()->TextHeight("Wg"));
}

// The two nodes with the text "b" compare as equal, so only their identity shows whether a sort
// kept their order.
TEST_F(StringTree, SortingIsStableInBothDirections) {
  Add(nullptr, u"b");
  Add(nullptr, u"a");
  PVxNode B2 = Add(nullptr, u"b");
  Texts[{B2, 1}] = u"second";
  Tree->OnCompareNodes = [&](TBaseVxTree*, PVxNode X, PVxNode Y, TColumnIndex, int32_t& R) {
    R = TCustomVxStringTree::CompareAnsiCollation(Tree->CellText(X, NoColumn), Tree->CellText(Y, NoColumn));
  };
  // Must be taken before the first sort, while the first "b" is still the first child.
  PVxNode B1 = Tree->GetRootNode()->FirstChild;
  Tree->SortChildren(nullptr, NoColumn, sdAscending);
  EXPECT_EQ(Order(), "a,b,b");
  EXPECT_EQ(Tree->GetRootNode()->FirstChild->NextSibling, B1);
  Tree->SortChildren(nullptr, NoColumn, sdDescending);
  EXPECT_EQ(Order(), "b,b,a");
  // Descending is not the ascending list reversed: that would give B2, B1, a. Equal nodes keep
  // their order, so B1 comes first.
  EXPECT_EQ(Tree->GetRootNode()->FirstChild, B1);
  // Sorting relinks the siblings and must also renumber Index, from 0 at the first to 2 at the
  // last of three.
  EXPECT_EQ(Tree->GetRootNode()->FirstChild->Index, 0u);
  EXPECT_EQ(Tree->GetRootNode()->LastChild->Index, 2u);
}

TEST_F(StringTree, SortWithoutCompareHandlerMovesNothing) {
  Add(nullptr, u"b");
  Add(nullptr, u"a");
  Tree->SortAllNodes(NoColumn, sdAscending);
  EXPECT_EQ(Order(), "b,a");
}

TEST_F(StringTree, SortByTextUsesWindows1251Order) {
  // Windows-1251: Latin < Cyrillic; 'Ё' (A8) before 'А' (C0); 'я' (FF) last; lowercase after upper.
  for (auto T : {u"яблоко", u"Арбуз", u"Ёж", u"zeta", u"Alpha", u"ёлка", u"", u"€uro"}) Add(nullptr, T);
  // The children go in as b, a, so that only the recursive sort below puts them in order.
  PVxNode P = Add(nullptr, u"parent");
  Add(P, u"b");
  Add(P, u"a");
  Tree->SortByText(nullptr, NoColumn, sdAscending, true);
  // The bytes that decide are: Alpha 41, parent 70, zeta 7A, € 88, Ё A8, ё B8, А C0, я FF. The
  // empty text sorts before all of them, hence the leading comma.
  EXPECT_EQ(Order(), ",Alpha,parent,zeta,€uro,Ёж,ёлка,Арбуз,яблоко");
  EXPECT_EQ(Order(P), "a,b");
  Tree->SortByText(nullptr, NoColumn, sdDescending);
  EXPECT_EQ(Order(), "яблоко,Арбуз,ёлка,Ёж,€uro,zeta,parent,Alpha,");
}

TEST_F(StringTree, CollationPlacesUnmappableCharactersLast) {
  // The last byte of the code page, FF for 'я', still sorts before a character that has no byte at
  // all.
  EXPECT_LT(TCustomVxStringTree::CompareAnsiCollation(u"я", u"中"), 0);
  EXPECT_GT(TCustomVxStringTree::CompareAnsiCollation(u"ab", u"a"), 0);
  EXPECT_EQ(TCustomVxStringTree::CompareAnsiCollation(u"Ж", u"Ж"), 0);
}

// The result is 0 for a match and 1 for none. The match is case-sensitive and holds only at the
// start: "вет" is inside the text but does not count.
TEST_F(StringTree, IncrementalSearchMatchesTextStart) {
  PVxNode N = Add(nullptr, u"Привет");
  EXPECT_EQ(Tree->FireOnIncrementalSearch(N, u"При"), 0);
  EXPECT_EQ(Tree->FireOnIncrementalSearch(N, u"при"), 1);
  EXPECT_EQ(Tree->FireOnIncrementalSearch(N, u"вет"), 1);
}

TEST_F(StringTree, HintsAndTooltips) {
  PVxNode N = Add(nullptr, u"tip");
  Tree->SetHint("control hint");
  EXPECT_EQ(Tree->NodeTooltip(N, NoColumn), u"tip");
  EXPECT_EQ(Tree->NodeHint(N, NoColumn), u"control hint");
  // The handler receives the control's hint in S and may extend it, not only replace it.
  Tree->OnGetHint = [](TBaseVxTree*, PVxNode, TColumnIndex, TVSTTextType, std::u16string& S) { S += u" +"; };
  EXPECT_EQ(Tree->NodeHint(N, NoColumn), u"control hint +");
}

TEST_F(StringTree, CellEmptinessFollowsText) {
  PVxNode N = Add(nullptr, u"x");
  // The empty entry is needed: without one for column 1 the fixture's handler would fall back to
  // the NoColumn text "x".
  Texts[{N, 1}] = u"";
  EXPECT_FALSE(Tree->FireOnGetCellIsEmpty(N, NoColumn));
  EXPECT_TRUE(Tree->FireOnGetCellIsEmpty(N, 1));
}

// ---------------------------------------------------------------------------------------
// Export.

class StringTreeExport : public StringTree {
 protected:
  // The texts carry the characters that the formats treat specially: angle brackets and & for
  // HTML, braces and backslash for RTF, quotes for separated text, and a tab. A1 is the only node
  // at level 1.
  void SetUp() override {
    StringTree::SetUp();
    A = Add(nullptr, u"a<b>&c");
    A1 = Add(A, u"{x}\\par \"q\"");
    B = Add(nullptr, u"Привет\tмир");
    Tree->SetExpanded(A, true);
  }
  PVxNode A, A1, B;
};

TEST_F(StringTreeExport, PlainTextIndentsByLevel) {
  const std::string T = Tree->ExportText(rkAll, ';');
  // Each level puts one separator in front, so A1 starts with a single ';'. Without columns
  // nothing is quoted, not even a text that holds quotes.
  EXPECT_EQ(T, "a<b>&c\r\n;{x}\\par \"q\"\r\n" + klv::platform::Utf16ToCp1251(u"Привет\tмир").value() + "\r\n");
  const std::u16string U = Tree->ExportUnicodeText(rkAll, u'\t');
  EXPECT_EQ(U, u"a<b>&c\r\n\t{x}\\par \"q\"\r\nПривет\tмир\r\n");
}

TEST_F(StringTreeExport, TextWithColumnsQuotes) {
  TVxHeader* H = Tree->GetHeader();
  H->GetColumns()->AddColumn()->SetText(u"Name");
  H->GetColumns()->AddColumn()->SetText(u"Value");
  H->GetColumns()->RebuildPositions();
  H->SetMainColumn(0);
  // Only column 1 gets entries; column 0 finds its texts through the handler's fallback to
  // NoColumn.
  Texts[{A, 1}] = u"has,comma";
  Texts[{A1, 1}] = u"\"";
  Texts[{B, 1}] = u"plain";
  // The main column takes two fields here, one more for the deeper level: a top-level text is
  // followed by an empty field, A1's is preceded by one, and the Value fields stay aligned. A
  // quote inside a text is doubled and the text enclosed, so a lone quote becomes four.
  EXPECT_EQ(Tree->ExportText(rkAll, ','),
            "Name,,Value\r\n"
            "a<b>&c,,\"has,comma\"\r\n"
            ",\"{x}\\par \"\"q\"\"\",\"\"\"\"\r\n" +
                klv::platform::Utf16ToCp1251(u"Привет\tмир").value() + ",,plain\r\n");
  // UTF-16 quotes only texts with the separator and leaves quotes inside alone.
  EXPECT_EQ(Tree->ExportUnicodeText(rkAll, u','),
            u"Name,,Value\r\na<b>&c,,\"has,comma\"\r\n,{x}\\par \"q\",\"\r\nПривет\tмир,,plain\r\n");
}

TEST_F(StringTreeExport, HTMLEscapesTexts) {
  const std::string H = Tree->ExportHTML(rkAll, u"A & B");
  EXPECT_NE(H.find(">a&lt;b&gt;&amp;c</td>"), std::string::npos) << H;
  EXPECT_NE(H.find(">{x}\\par &quot;q&quot;</td>"), std::string::npos);
  EXPECT_NE(H.find(">" + Utf8(u"Привет\tмир") + "</td>"), std::string::npos);
  EXPECT_NE(H.find("caption=\"A &amp; B\""), std::string::npos);
  EXPECT_EQ(H.find("<b>"), std::string::npos);
  // 8 is the length of the closing tag, so nothing may follow it.
  EXPECT_EQ(H.rfind("</table>"), H.size() - 8);
  // The node at level 1 of MaxLevel 1 has one indentation cell; top-level nodes span two.
  EXPECT_NE(H.find("colspan=\"2\""), std::string::npos);
}

TEST_F(StringTreeExport, HTMLClipboardOffsets) {
  std::string H = Tree->ExportHTML(rkAll);
  // WrapHTMLClipboard changes its argument in place, so the fragment is kept for comparison.
  const std::string Body = H;
  WrapHTMLClipboard(H);
  // Reads the number in the 8 characters after a key. The offsets count bytes from the start of
  // the whole text, header included, and the end offsets point just past the last byte.
  auto Number = [&](const std::string& Key) { return std::stoi(H.substr(H.find(Key) + Key.size(), 8)); };
  EXPECT_EQ(H.substr(Number("StartHTML:"), 9), "<!DOCTYPE");
  EXPECT_EQ(H.substr(Number("StartFragment:"), Body.size()), Body);
  EXPECT_EQ(Number("EndFragment:"), Number("StartFragment:") + static_cast<int>(Body.size()));
  EXPECT_EQ(Number("EndHTML:"), static_cast<int>(H.size()));
}

TEST_F(StringTreeExport, RTFEscapesEveryCharacter) {
  const std::string R = Tree->ExportRTF(rkAll);
  EXPECT_EQ(R.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 ", 0), 0u);
  // '{' = 123, '\' = 92, 'П' = 1055: all as \u escapes, never raw.
  EXPECT_NE(R.find("\\u123\\'3f\\u120\\'3f\\u125\\'3f\\u92\\'3f"), std::string::npos);
  EXPECT_NE(R.find("\\u1055\\'3f"), std::string::npos);
  EXPECT_EQ(R.find("{x}"), std::string::npos);
  EXPECT_NE(R.find("\\tab "), std::string::npos);
  // Braces balance.
  int Depth = 0;
  // Braces in node texts are escaped as numbers, so every raw brace counted here opens or closes a
  // group.
  for (char C : R) Depth += C == '{' ? 1 : C == '}' ? -1 : 0;
  EXPECT_EQ(Depth, 0);
  EXPECT_EQ(R.back(), '}');
}

TEST_F(StringTreeExport, NonBmpCharacter) {
  Texts[{B, NoColumn}] = u"𝄞";
  EXPECT_NE(Tree->ExportHTML(rkAll).find("\xF0\x9D\x84\x9E"), std::string::npos);
  // U+1D11E is the surrogate pair D834 DD1E. RTF takes signed 16-bit numbers: 55348 - 65536 =
  // -10188 and 56606 - 65536 = -8930.
  EXPECT_NE(Tree->ExportRTF(rkAll).find("\\u-10188\\'3f\\u-8930\\'3f"), std::string::npos);
  EXPECT_EQ(EncodeUTF8(std::u16string(1, char16_t(0xD800))), "");
}

TEST_F(StringTreeExport, FormatsForTheClipboard) {
  const std::string T = Tree->ExportFormat(CF_TEXT, rkAll);
  ASSERT_FALSE(T.empty());
  EXPECT_EQ(T.back(), '\0');
  const std::string U = Tree->ExportFormat(CF_UNICODETEXT, rkAll);
  EXPECT_EQ(U.size() % 2, 0u);
  // The terminating zero of UTF-16 text is two bytes, against one for CF_TEXT.
  EXPECT_EQ(U.substr(U.size() - 2), std::string(2, '\0'));
  EXPECT_EQ(Tree->ExportFormat(CF_HTML(), rkAll).rfind("Version:1.0\r\n", 0), 0u);
  EXPECT_TRUE(Tree->ExportFormat(12345, rkAll).empty());
  Tree->SetSelected(B, true);
  EXPECT_EQ(Tree->ExportText(rkSelected, '\t'), klv::platform::Utf16ToCp1251(u"Привет\tмир").value() + "\r\n");
}

}  // namespace

namespace {

class IncrementalSearch : public StringTree {
 public:
  void SetUp() override {
    StringTree::SetUp();
    Top = Add(nullptr, u"top");
    Ba = Add(nullptr, u"ba");
    Bb = Add(nullptr, u"bb");
    Bc = Add(nullptr, u"bc");
    Ya = Add(nullptr, u"яблоко");
    Tree->SetIncrementalSearch(isAll);
    // The search starts from the focused node, so Top, which matches none of the typed texts,
    // fixes the starting point.
    Tree->SetFocusedNode(Top);
  }
  void Type(const std::u16string& S) {
    for (char16_t C : S) Tree->DoIncrementalSearch(C);
  }
  PVxNode Top, Ba, Bb, Bc, Ya;
};

TEST_F(IncrementalSearch, DoubledLetterStepsToTheNextMatch) {
  Type(u"b");
  EXPECT_EQ(Tree->GetFocusedNode(), Ba);
  EXPECT_TRUE(Tree->GetSelected(Ba));
  Type(u"b");
  EXPECT_EQ(Tree->GetFocusedNode(), Bb);
  // The selection moves along with the focus instead of growing.
  EXPECT_FALSE(Tree->GetSelected(Ba));
}

TEST_F(IncrementalSearch, LongerTextTriesTheFoundNodeFirst) {
  Type(u"bc");
  // 'b' stops at Ba; "bc" does not match there, so the search goes on past Bb to Bc.
  EXPECT_EQ(Tree->GetFocusedNode(), Bc);
  // Backspace searches backward for the shortened text.
  Tree->DoIncrementalSearch(u'\b');
  // Going back from Bc, the nearest node that starts with "b" is Bb, not Ba.
  EXPECT_EQ(Tree->GetFocusedNode(), Bb);
}

TEST_F(IncrementalSearch, RussianCharacterFromTheProgramsCodePage) {
  // 0xFF is 'я' in Windows-1251.
  Tree->DoIncrementalSearch(char16_t(0xFF));
  EXPECT_EQ(Tree->GetFocusedNode(), Ya);
}

TEST_F(IncrementalSearch, NoMatchLeavesFocusAndNoneSwitchesOff) {
  Type(u"x");
  EXPECT_EQ(Tree->GetFocusedNode(), Top);
  Tree->SetIncrementalSearch(isNone);
  // With the search on, this letter would have moved the focus to Ba.
  Type(u"b");
  EXPECT_EQ(Tree->GetFocusedNode(), Top);
}

}  // namespace
