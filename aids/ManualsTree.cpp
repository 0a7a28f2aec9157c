/*
 * Turns the built-in reference tables for HTML, PHP, Perl and other web languages into one tree of
 * captions, optionally narrowed to entries containing given words. BuildManualsTree clears the
 * tree, lets TBuilder walk the tables one root at a time, prunes emptied groups when there is a
 * filter, then sets the counts and sorts. Nodes own their children and point back to their parent.
 * The tables and the font list are global data that this code only reads, so they have to be
 * filled before a build.
 */
#include "aids/ManualsTree.h"

#include <algorithm>

#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "refbase/uBase.h"

namespace {

std::string ListText(const std::unique_ptr<TStringList>& List) { return List ? List->GetTextStr() : std::string(); }

// Empty when the font list is missing or has no entries. The result serves to recognise value
// lists that were copied from the screen fonts.
std::string FirstScreenFont() { return FontList && FontList->GetCount() > 0 ? FontList->Get(0) : std::string(); }

// True when the filter is empty or all its words occur in one of the fields.
template <typename... Fields>
bool Passes(std::string_view Filter, const Fields&... F) {
  // The words may not be spread over fields: with the filter "a b", an entry having a only in its
  // name and b only in its description does not pass.
  if (Filter.empty()) return true;
  return (MatchesAllWords(Filter, F) || ...);
}

// The item's group under Parent: found by exact caption, else created.
TManualNode* GroupOf(TManualNode* Parent, const std::string& Caption) {
  // Callers ask for a group only after an entry has passed the filter, so no category group is
  // made without an entry to put in it.
  if (TManualNode* Found = FindChildNode(Parent, Caption)) return Found;
  return Parent->Add(Caption, 0);
}

// Lives for a single build. It holds references and a view of the filter, not copies, so the tree,
// the filter text and the progress callback must outlast it.
class TBuilder {
 public:
  TBuilder(TManualsTree& Tree, std::string_view Filter, const TManualsProgress& Progress)
      : FTree(Tree), FFilter(Filter), FProgress(Progress) {}

  // The order decides only the sequence of progress calls; the roots are sorted by caption
  // afterwards.
  void Build() {
    BuildHTML();
    BuildPHP();
    BuildPerl();
    BuildJS();
    BuildVBS();
    BuildCurl();
    BuildVRML();
    BuildCSS();
    BuildASP();
    BuildWML();
    BuildSSI();
  }
  // Counted before the filter is applied, so the total shown does not shrink with a search.
  int32_t VRMLNodesMet = 0;

 private:
  template <typename T, size_t N, typename Fn>
  void Walk(T (&Table)[N], Fn Each) {
    // The last index, not the size: a table of 3 entries reports (0, 2), (1, 2), (2, 2). Progress
    // starts again at 0 for each table.
    const int32_t Max = int32_t(N) - 1;
    for (size_t i = 0; i < N; ++i) {
      if (FProgress) FProgress(int32_t(i), Max);
      Each(Table[i]);
    }
  }
  // For table entries only. Groups, attributes and values go in through Add directly and so stay
  // out of Count.
  TManualNode* Item(TManualNode* Group, const std::string& Caption, int32_t Kind) {
    ++FTree.Count;
    return Group->Add(Caption, Kind);
  }
  // Names must not be null. An attribute without known values still gets its node, just without
  // children.
  void AttributeNodes(TManualNode* Under, const TStringList* Names) {
    for (int32_t i = 0; i < Names->GetCount(); ++i) {
      TManualNode* Attr = Under->Add(Names->Get(i), 3);
      FValues.Clear();
      if (CollectAttributeValues(Names->Get(i), &FValues))
        for (int32_t v = 0; v < FValues.GetCount(); ++v) Attr->Add(FValues.Get(v), 4);
    }
  }
  static std::string C(const char* Utf8) { return Cp1251(Utf8); }

  void BuildHTML() {
    TManualNode* Root = FTree.AddRoot("HTML");
    Walk(HTMLTagTable, [&](const THTMLTags& E) {
      // The filter decides about the whole tag: once it passes, all its attributes and events are
      // shown, not just the matching ones.
      if (!Passes(FFilter, E.Name, ListText(E.Description), ListText(E.Attributes), ListText(E.Events))) return;
      TManualNode* Tag = Item(GroupOf(Root, E.Category), "<" + AnsiLowerCase(E.Name) + ">", 1);
      if (E.Attributes && E.Attributes->GetCount() > 0) AttributeNodes(Tag->Add(C("Атрибуты"), 0), E.Attributes.get());
      if (E.Events && E.Events->GetCount() > 0) {
        TManualNode* Events = Tag->Add(C("События"), 0);
        for (int32_t i = 0; i < E.Events->GetCount(); ++i) Events->Add(E.Events->Get(i), 2);
      }
    });
  }
  void BuildPHP() {
    TManualNode* Root = FTree.AddRoot("PHP");
    // These fixed groups exist before any entry is tested, so a filter can leave them empty;
    // PruneEmptyTreeNodes removes them then.
    TManualNode* Functions = Root->Add(C("PHP функции"), 0);
    TManualNode* Vars = Root->Add(C("PHP переменные"), 0);
    TManualNode* Options = Root->Add(C("PHP опции компилятора"), 0);
    TManualNode* Directives = Root->Add(C("PHP директивы"), 0);
    Walk(PHPFunctionTable, [&](const TPHPFunctions& E) {
      if (Passes(FFilter, E.Name, ListText(E.Description))) Item(GroupOf(Functions, E.Category), E.Name + "()", 5);
    });
    Walk(PHPVarTable, [&](const TPHPVars& E) {
      if (Passes(FFilter, E.Name, ListText(E.Description))) Item(GroupOf(Vars, E.Category), "$" + E.Name, 6);
    });
    Walk(CompileOptionTable, [&](const TCompileOptions& E) {
      if (Passes(FFilter, E.Name, ListText(E.Description))) Item(Options, "--" + E.Name, 7);
    });
    Walk(DirectiveTable, [&](const TDirectives& E) {
      if (Passes(FFilter, E.Name, ListText(E.Description))) Item(Directives, E.Name, 8);
    });
  }
  void BuildPerl() {
    TManualNode* Root = FTree.AddRoot("Perl");
    TManualNode* Functions = Root->Add(C("Perl функции"), 0);
    TManualNode* Vars = Root->Add(C("Perl переменные"), 0);
    TManualNode* API = Root->Add("Perl API", 0);
    TManualNode* Keywords = Root->Add(C("Perl ключевые слова"), 0);
    Walk(PerlFuncTable, [&](const TPerlFuncs& E) {
      if (Passes(FFilter, E.Name, ListText(E.Description))) Item(GroupOf(Functions, E.Category), E.Name + "()", 17);
    });
    Walk(PerlVarTable, [&](const TPerlVars& E) {
      if (Passes(FFilter, E.Name, ListText(E.Description))) Item(Vars, "$" + E.Name, 18);
    });
    Walk(PerlAPITable, [&](const TPerlAPI& E) {
      // The parentheses follow the entry's syntax text, since not every entry of this table is
      // called like a function.
      if (Passes(FFilter, E.Name, ListText(E.Description)))
        Item(API, E.Name + (E.Syntax.find('(') != std::string::npos ? "()" : ""), 19);
    });
    Walk(PerlKeywordTable, [&](const TPerlKeywords& E) {
      if (Passes(FFilter, E.Name, ListText(E.Description))) Item(Keywords, E.Name, 20);
    });
  }
  void BuildJS() {
    TManualNode* Root = FTree.AddRoot("JS");
    Walk(JSObjectTable, [&](const TJS& E) {
      if (!Passes(FFilter, E.Name, E.Description, ListText(E.Properties), ListText(E.Methods), ListText(E.Events)))
        return;
      TManualNode* Obj = Item(Root, E.Name, 9);
      // Makes a caption group only for a list that has something in it, so an object without
      // events shows no empty group.
      auto Group = [&](const std::unique_ptr<TStringList>& L, const char* Caption, int32_t Kind, const char* Suffix) {
        if (!L || L->GetCount() == 0) return;
        TManualNode* G = Obj->Add(C(Caption), 0);
        for (int32_t i = 0; i < L->GetCount(); ++i) G->Add(L->Get(i) + Suffix, Kind);
      };
      Group(E.Properties, "Свойства", 10, "");
      Group(E.Methods, "Методы", 11, "()");
      Group(E.Events, "События", 12, "");
    });
  }
  void BuildVBS() {
    TManualNode* Root = FTree.AddRoot("VBS");
    TManualNode* Functions = Root->Add(C("VBS функции"), 0);
    TManualNode* Types = Root->Add(C("VBS типы"), 0);
    Walk(VBSTable, [&](const TVBS& E) {
      if (Passes(FFilter, E.Name, ListText(E.Description))) Item(Functions, E.Name + "()", 14);
    });
    Walk(VBSTypeTable, [&](const TVBSTypes& E) {
      if (Passes(FFilter, E.Name, E.Description)) Item(Types, E.Name, 13);
    });
  }
  void BuildCurl() {
    TManualNode* Root = FTree.AddRoot("Curl");
    Walk(CurlTable, [&](const TCurl& E) {
      if (Passes(FFilter, E.Option, E.Description)) Item(GroupOf(Root, E.Category), E.Option, 23);
    });
  }
  void BuildVRML() {
    TManualNode* Root = FTree.AddRoot("VRML");
    Walk(VRMLTable, [&](const TVRML& E) {
      // Other entries of the table are neither shown nor counted here, though the field lookup
      // below may still find them.
      if (!IsVRMLNode(E)) return;
      ++VRMLNodesMet;
      if (!Passes(FFilter, E.Name, ListText(E.Fields), ListText(E.Description))) return;
      TManualNode* Node = Item(GroupOf(Root, E.Category), E.Name, 24);
      if (!E.Fields || E.Fields->GetCount() == 0) return;
      TManualNode* Fields = Node->Add(C("Поля"), 0);
      for (int32_t i = 0; i < E.Fields->GetCount(); ++i) {
        const std::string Line = E.Fields->Get(i);
        if (Trim(Line).empty()) continue;
        const int32_t Named = IndexOfVRMLName(Line);
        // A negative index means the field is not in the table; testing it first keeps the array
        // access in range. A field whose own entry has "(" in its method syntax is shown with
        // "()".
        const bool Call = Named >= 0 && VRMLTable[Named].MethodSyntax.find('(') != std::string::npos;
        Fields->Add(Call ? Line + "()" : Line, 24);
      }
    });
  }
  void BuildCSS() {
    TManualNode* Root = FTree.AddRoot("CSS");
    const std::string Font = FirstScreenFont();
    Walk(CSSTable, [&](const TCSS& E) {
      if (!Passes(FFilter, E.Name, E.Description, ListText(E.Values))) return;
      // Added before the font check, so a property whose list is just the screen fonts is still
      // shown and counted, only without values.
      TManualNode* Prop = Item(GroupOf(Root, E.Category), E.Name, 15);
      // The copied font list is the screen's, not the property's own values: not shown.
      if (!E.Values || E.Values->GetCount() == 0 || E.Values->Get(0) == Font) return;
      for (int32_t i = 0; i < E.Values->GetCount(); ++i) Prop->Add(E.Values->Get(i), 16);
    });
  }
  void BuildASP() {
    TManualNode* Root = FTree.AddRoot("ASP");
    Walk(ASPTable, [&](const TASP& E) {
      if (Passes(FFilter, E.Name, E.Description)) Item(GroupOf(Root, E.Category), E.Name, 21);
    });
  }
  void BuildWML() {
    TManualNode* Root = FTree.AddRoot("WML");
    Walk(WMLTagTable, [&](const TWMLTags& E) {
      if (!Passes(FFilter, E.Name, ListText(E.Description), ListText(E.Attributes))) return;
      // Attributes hang directly under the tag, without the caption group that HTML tags have.
      TManualNode* Tag = Item(Root, E.Name, 36);
      if (E.Attributes) AttributeNodes(Tag, E.Attributes.get());
    });
  }
  void BuildSSI() {
    TManualNode* Root = FTree.AddRoot("SSI");
    Walk(SSITable, [&](const TSSI& E) {
      if (Passes(FFilter, E.Name, E.Description)) Item(GroupOf(Root, E.Category), E.Name, 22);
    });
  }

  TManualsTree& FTree;
  std::string_view FFilter;
  const TManualsProgress& FProgress;
  // Scratch list reused for each attribute; its contents mean nothing between calls.
  TStringList FValues;
};

void SortChildren(std::vector<std::unique_ptr<TManualNode>>& Nodes) {
  // Entries whose captions compare equal keep their table order. Only the owning pointers change
  // places, so the nodes stay where they are in memory and the Parent links of their children
  // remain valid.
  std::stable_sort(Nodes.begin(), Nodes.end(),
                   [](const auto& A, const auto& B) { return AnsiCompareText(A->Caption, B->Caption) < 0; });
  for (auto& N : Nodes) SortChildren(N->Children);
}

}  // namespace

// The returned pointer stays good while siblings are added, because the vector holds pointers to
// nodes and not the nodes themselves. It ends when the node is erased or the tree cleared.
TManualNode* TManualNode::Add(std::string_view ACaption, int32_t AKind) {
  auto Node = std::make_unique<TManualNode>();
  Node->Caption = std::string(ACaption);
  Node->Kind = AKind;
  Node->Parent = this;
  Children.push_back(std::move(Node));
  return Children.back().get();
}

// Steps up until there is no parent: 0 for a root, 1 for its direct child.
int32_t TManualNode::Level() const {
  int32_t L = 0;
  for (const TManualNode* P = Parent; P; P = P->Parent) ++L;
  return L;
}

TManualNode* TManualsTree::AddRoot(std::string_view Caption, int32_t Kind) {
  auto Node = std::make_unique<TManualNode>();
  Node->Caption = std::string(Caption);
  Node->Kind = Kind;
  Roots.push_back(std::move(Node));
  return Roots.back().get();
}

// Frees every node, so pointers kept from an earlier build must not be used afterwards.
void TManualsTree::Clear() {
  Roots.clear();
  Count = 0;
  Total = 0;
  CountText.clear();
  NotFoundMessage.clear();
}

void BuildManualsTree(TManualsTree& Tree, std::string_view Filter, const TManualsProgress& Progress) {
  Tree.Clear();
  // A local copy, because the builder keeps only a view of it. A filter of blanks becomes empty
  // and so shows everything.
  const std::string Trimmed = Trim(std::string(Filter));
  TBuilder Builder(Tree, Trimmed, Progress);
  Builder.Build();
  // Without a filter, groups that happen to be empty are left in place.
  if (!Trimmed.empty()) PruneEmptyTreeNodes(Tree, 0);
  Tree.Total = 2605 + Builder.VRMLNodesMet;
  Tree.CountText = std::to_string(Tree.Count) + Cp1251(" из ") + std::to_string(Tree.Total);
  SortManualsTree(Tree);
  if (!Trimmed.empty() && Tree.Count == 0)
    Tree.NotFoundMessage =
        Cp1251("Не найдено ни одного элемента,") + "\n\r" + Cp1251("содержащего слова: ") + "\"" + Trimmed + "\"!";
}

bool MatchesAllWords(std::string_view Filter, std::string_view Text) {
  // Trimmed here too, so a direct call with only blanks matches any text.
  const std::string F = Trim(std::string(Filter));
  if (F.empty()) return true;
  // Both sides are lowered and words are found as substrings: "TAB" matches "table".
  const std::string Low = AnsiLowerCase(std::string(Text));
  TStringList Words;
  SplitString(F, " ", &Words);
  for (int32_t i = 0; i < Words.GetCount(); ++i) {
    const std::string W = Trim(Words.Get(i));
    // Several blanks in a row give empty pieces, as "a  b" splits into "a", "" and "b"; they are
    // passed over.
    if (W.empty()) continue;
    if (Low.find(AnsiLowerCase(W)) == std::string::npos) return false;
  }
  return true;
}

bool SplitString(std::string_view Text, std::string_view Delimiter, TStrings* List) {
  if (!List) return false;
  TUpdateScope<TStrings> Scope(List);
  List->Clear();
  // Splitting "a,b," at "," adds "a" and "b" and then ends, as nothing is left: a trailing
  // delimiter adds no empty item, while one at the start or a doubled one does.
  while (!Text.empty()) {
    // An empty delimiter makes the whole text one item. Searching for it would match at position 0
    // and remove nothing, so the loop would never end.
    const size_t p = Delimiter.empty() ? std::string_view::npos : Text.find(Delimiter);
    if (p == std::string_view::npos) {
      List->Add(std::string(Text));
      break;
    }
    List->Add(std::string(Text.substr(0, p)));
    Text.remove_prefix(p + Delimiter.size());
  }
  return true;
}

bool CollectAttributeValues(std::string_view AttrName, TStrings* List) {
  if (!List) return false;
  List->Clear();
  if (AttrName.empty()) return false;
  const std::string Font = FirstScreenFont();
  for (const TAttributes& E : AttributeTable) {
    // Names are compared exactly, including letter case.
    if (E.Name != AttrName) continue;
    // The placeholder counts as a value, so the attribute gets one child saying that none is
    // needed.
    if (E.NoValue) {
      List->Add(Cp1251("<значение не требуется>"));
      return true;
    }
    // The search goes on instead of failing, because a later entry of the same name may have
    // values of its own.
    if (!E.Values || E.Values->GetCount() == 0 || E.Values->Get(0) == Font) continue;
    List->AddStrings(E.Values.get());
    return true;
  }
  return false;
}

TManualNode* FindChildNode(TManualNode* Node, std::string_view Caption) {
  if (!Node) return nullptr;
  for (auto& Child : Node->Children)
    if (Child->Caption == Caption) return Child.get();
  return nullptr;
}

// Removes childless groups while it looks for an item. If a root has two empty groups, both are
// erased and the result is false, which makes PruneEmptyTreeNodes drop the root as well.
bool HasItemNodes(TManualNode* Node, int32_t GroupKind) {
  if (!Node || Node->Children.empty()) return false;
  auto& Children = Node->Children;
  bool Result = false;
  // Runs from the end so that an erase does not shift the children still to be visited.
  for (size_t i = Children.size(); i-- > 0;) {
    TManualNode* Child = Children[i].get();
    // A child of another kind is an item and settles the answer; the scan stops there.
    if (Child->Kind != GroupKind) return true;
    if (!Child->Children.empty())
      Result = HasItemNodes(Child, GroupKind) || Result;  // an earlier empty group cannot hide a later item
    else
      Children.erase(Children.begin() + i);
  }
  return Result;
}

void PruneEmptyTreeNodes(TManualsTree& Tree, int32_t GroupKind) {
  for (size_t i = Tree.Roots.size(); i-- > 0;)
    if (!HasItemNodes(Tree.Roots[i].get(), GroupKind)) Tree.Roots.erase(Tree.Roots.begin() + i);
}

std::string StripSurroundingQuotes(std::string_view Text) {
  auto Quote = [](char Ch) { return Ch == '"' || Ch == '\''; };
  // At least two characters are needed, so a lone quote is returned as it is. Only one pair goes:
  // a quoted ab of size 4 gives the 2 characters from position 1.
  if (Text.size() > 1 && Quote(Text.front()) && Quote(Text.back())) return std::string(Text.substr(1, Text.size() - 2));
  return std::string(Text);
}

// Sorts the roots too, then every level below them.
void SortManualsTree(TManualsTree& Tree) { SortChildren(Tree.Roots); }
