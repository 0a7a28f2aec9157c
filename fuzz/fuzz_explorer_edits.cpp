// The code explorer's incremental machinery against doing it all from scratch. A page made
// of PHP, HTML and Perl fragments (twins, comments, strings, heredocs, links, long lines,
// repeated past several of the scanner's 4 KB blocks) gets a few edits; after each one the
// scanner that lived through them rescans and a fresh one scans whole, and their findings
// must be the same records in the same order, with the same hash. The tree shown is fed as
// the worker feeds it (a patch planned from the prints split off the tree shown, its moves
// made a part at a time, a refused patch built whole; or, the other way a build may start,
// the nodes a takeover gave back), beside a model rebuilt whole from the whole scan each
// time; both get the same clicks, and must hold the same nodes, values, kinds, order and
// open states. Some runs rescan as the worker does, the page copied a part at a time with
// what the rescan will not read let go and written over.
//
// The input: four bytes of header (flags, more flags (8: classes whose brace a string opens
// and nothing closes), how often the page's fragments repeat, how many fragment bytes follow), the fragment bytes, then up to four edits of
// five bytes each (what, where, an argument, and what goes with it: clicks, a plan a wake
// overtakes, a refresh the window skips, the edit taken back).
// KLV_EDITS_SHOW=<folder> writes each step's text there and tells on stderr how each step
// went (to read a reproducer by).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTestUtil.h"
#include "aids/CodeExplorerTree.h"
#include "classlib/SysUtils.h"
#include "fuzz/companion_fuzz.h"
#include "fuzz/per_input_limit.h"

// A run is a few dozen scans of up to 64 KB and as many builds, under the sanitizers.
extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  klv::fuzz::AppendFlag(Argc, Argv, "-timeout=20");
  return 0;
}

namespace {

using namespace klv::aids;
using klv::fuzz::Require;

constexpr size_t kMaxPage = 64 * 1024;
constexpr size_t kMaxSteps = 40;

// The page's vocabulary: '\n' stands for the page's line break, '@' for a number and '%'
// for a class name whose letter case may change from one repetition to the next.
const char* const kFragments[32] = {
    "<?php\n",
    "?>\n",
    "$a@ = @;\n",
    "$A = $a + $count@;\n",
    "function compute@($arg, $x = 'a') {\n  return $arg + 1;\n}\n",
    "class %@ { var $item; function get() { return $this->item; } }\n",
    "class %@ {\n  var $item@;\n  function get@() { return $this->item@; }\n}\n",
    "class Outer@ { var $o; class %@ { var $i; } function out() {} }\n",
    "// function hidden@() and $fake@\n",
    "/* class Hidden@ { }\n   $no@ */\n",
    "# var $nope@;\n",
    "$s@ = 'a string with var $fake and \\' quote';\n",
    "$t@ = \"double $inner@ {$x} \\\" quoted\";\n",
    "$h@ = <<<END\nfunction inside@() {}\nEND;\n",
    "include 'page@.php';\n",
    "require_once(\"lib/module@.inc\");\n",
    "<a href=\"page@.html\">link</a> <img src='img\\p@.png'>\n",
    "<html><body>\n",
    "</body></html>\n",
    "<script>var js@ = 1; function js@() {} // x\n</script>\n",
    "sub perl@ { my $x@ = shift; }\n",
    "=pod\nsub podded@ {}\n=cut\n",
    "",  // a long line, made below
    "/*\n",
    "*/\n",
    "function open@(\n",
    "class %@ extends Base {\n",
    "}\n",
    "$this->member@ = new %@(); $obj@->call@();\n",
    "<!-- function no@() {} -->\n",
    "<?php $x@ = 1; ?> inline <?php $y@ = 2; ?>\n",
    "<a href=\"http://host@.example/x\">ext</a> var $v@;\n",
};

// Short pieces typed into a line.
const char* const kPieces[32] = {
    "x",        "$",         "$b",        "/*",      "*/",      "'",        "\"",   "{",          "}",
    "\r\n",     "\n",        "\r",        "<?php ",  "?>",      "#",        "//",   "<<<END\r\n", "\r\nEND;\r\n",
    "class ",   "function ", "(",         ")",       ";",       " var $v;", "<!--", "-->",        "\n=pod\n",
    "\n=cut\n", "<script>",  "</script>", "Holder0", "holder0",
};

// Words typed a letter at a time.
const char* const kWords[8] = {
    "$typedname", "function typed($q) {}", "class Typed { var $t; }", "/* c */", "<?php $x",
    "'str'",      "include 'a.php';",      "\r\n$late = 1;",
};

// What a byte of the text goes looking for, to take it away (a class's brace, a comment's
// end, a quote...).
const char* const kTargets[8] = {"}", "{", "*/", "'", "\"", "?>", "\n", "<?php"};

const char* const kKeys[4] = {"page.php", "page.pl", "page.js", "page.html"};

std::string U(const std::string& S) { return klv::classlib::Cp1251ToUtf8(S); }

// The page's line break for the N-th fragment.
std::string Break(int Style, size_t N) {
  switch (Style) {
    case 0: return "\r\n";
    case 1: return "\n";
    case 2: return N % 2 ? "\n" : "\r\n";
    default: return "\r";
  }
}

// Fragment Id as the Rep-th repetition writes it; Variant chooses how its names repeat.
// With Stray, every fourth repetition of a class opens a brace in a string in its body that
// nothing closes (as a package's sources repeated hold now and then): the class has no
// body, and reads the rest of the page.
std::string Fragment(int Id, int Variant, size_t Rep, size_t Place, const std::string& Br, bool Stray = false) {
  size_t Number = 0;
  switch (Variant & 3) {
    case 0: Number = Rep; break;
    case 1: Number = 0; break;  // every repetition names the same: twins, repeated names
    case 2: Number = Rep % 3; break;
    default: Number = Place; break;
  }
  static const char* const Stems[3] = {"Twin", "twin", "TWIN"};
  const std::string Stem = (Variant & 4) ? Stems[Rep % 3] : "Holder";
  const std::string N = std::to_string(Number);
  std::string Template = kFragments[Id & 31];
  if ((Id & 31) == 22) {
    Template = "$long@ = array(";
    for (int I = 0; I < 200; ++I) Template += "'it', $v@, ";
    Template += ");\n";
  }
  if (Stray && Rep % 4 == 1 && Template.rfind("class ", 0) == 0)
    if (const size_t Open = Template.find('{'); Open != std::string::npos) Template.insert(Open + 1, " $s = '{';");
  std::string Out;
  for (char C : Template) {
    if (C == '\n')
      Out += Br;
    else if (C == '@')
      Out += N;
    else if (C == '%')
      Out += Stem;
    else
      Out += C;
  }
  return Out;
}

// A finding as a line of text: every field a record reads.
std::string RecordLine(const TCodeExplRec& E) {
  return U(E.Category.str()) + "|" + E.Name.str() + "|" + E.Additional.str() + "|" + std::to_string(E.Moves) + "|" +
         E.ClassName.str() + "|" + E.FileName.str() + "|" + std::to_string(E.Line) + ":" + std::to_string(E.Column) +
         "\n";
}

std::vector<std::string> Records(const TCodeExplFindings& F) {
  std::vector<std::string> Out;
  Out.reserve(F.size());
  for (const TCodeExplRec& E : F) Out.push_back(RecordLine(E));
  return Out;
}

// Findings of the same fields share one distinct entry: a lookup that missed one would have
// made a second entry of the same fields.
bool EntriesShared(const TCodeExplFindings& Found) {
  std::set<size_t> Entries;
  std::set<std::tuple<std::string, std::string, std::string, bool, bool, std::string, std::string>> Fields;
  for (size_t I = 0; I < Found.size(); ++I) {
    const TCodeExplEntry& E = *Found.EntryOf(I);
    Entries.insert(Found.EntryIndex(I));
    Fields.emplace(E.Category.str(), E.Name.str(), E.Additional.str(), bool(E.AdditionalIsOffset),
                   bool(E.AdditionalIsRelative), Found.ScopeOf(I).ClassName().str(), Found.ScopeOf(I).FileName().str());
  }
  return Entries.size() == Fields.size();
}

bool IsLineNode(const TExplorerNode& N) { return N.Kind == 30; }

// A node that a click may open or close: one with children, or an entry with line nodes to
// make (whether they are made yet or not).
bool Branch(const TExplorerNode& N) {
  if (N.HasLineNodes()) return true;
  for (const auto& C : N.Children)
    if (!IsLineNode(*C)) return true;
  return false;
}

// The tree as text: each node's five values, kind and (with States) open state, then its
// children. With MakeLines every entry's line nodes are made first (as the tree makes them
// when it opens); without, no line node is read and an entry shows how many occurrences it
// holds, so that entries never opened stay so.
void DumpNodes(const TExplorerNodes& Nodes, const TExplorerNode* Parent, int Depth, bool MakeLines, bool States,
               std::string& Out) {
  for (const auto& Ref : Nodes) {
    TExplorerNode& N = *Ref;
    Require(N.Parent == Parent, "a node's parent is not the node that holds it");
    if (!MakeLines && IsLineNode(N)) continue;
    Out += std::string(size_t(Depth) * 2, ' ');
    for (int32_t V = 0; V < 5; ++V) Out += U(N.Value(V)) + "|";
    Out += " #" + std::to_string(N.Kind);
    if (States) Out += N.Expanded ? " +" : " -";
    if (!MakeLines && N.HasLineNodes()) Out += " x" + std::to_string(N.OwnLine ? size_t(1) : N.Lines().size());
    Out += "\n";
    if (MakeLines) N.MakeLineNodes();
    DumpNodes(N.Children, &N, Depth + 1, MakeLines, States, Out);
  }
}

std::string Dump(const TCodeExplorerModel& M, bool MakeLines, bool States = true) {
  std::string Out;
  DumpNodes(M.Roots(), nullptr, 0, MakeLines, States, Out);
  return Out;
}

std::string FirstDifference(const std::string& A, const std::string& B) {
  size_t Line = 1, At = 0;
  while (At < A.size() && At < B.size()) {
    const size_t EndA = std::min(A.find('\n', At), A.size()), EndB = std::min(B.find('\n', At), B.size());
    if (A.compare(At, EndA - At, B, At, EndB - At) != 0)
      return "line " + std::to_string(Line) + ":\n  " + A.substr(At, EndA - At) + "\n  " + B.substr(At, EndB - At);
    At = EndA + 1;
    ++Line;
  }
  return A.size() == B.size() ? "" : "one ends first at line " + std::to_string(Line);
}

// The clicks of one turn: every Every-th branch from the Skip-th on changes its state; an
// entry opened gets its line nodes made (on the tree shown, some only in part, as the window
// makes a long list a part at a time).
struct TClicks {
  int Every = 3;
  int Skip = 0;
  bool Partly = false;
};

class TRun {
 public:
  // CopyPart: the page's breaks made CR LF, as a copy of a document holds them, and the
  // rescans copied that many bytes at a time as the worker copies (none: taken whole).
  TRun(std::string Key, bool CollapseCats, bool Prints, bool Lazy, size_t Slice, size_t CopyPart)
      : FKey(std::move(Key)),
        FCollapse(CollapseCats),
        FPrints(Prints),
        FLazy(Lazy),
        FSlice(Slice),
        FCopyPart(CopyPart) {
    FScanner.ReadFile = [](const std::string&, std::string&) { return false; };
  }

  // One edit's text: rescanned and whole scanned, the tree shown fed as the worker feeds it.
  // Overtaken: a wake comes before the plan is applied (the next step plans again). Skipped:
  // the window takes no tree this time.
  void Step(const std::string& Page, bool Overtaken, bool Skipped, const std::string& What) {
    ++FSteps;
    FWhat = What;
    const std::string Text = FCopyPart ? CrLf(Page) : Page;
    if (const char* Dir = std::getenv("KLV_EDITS_SHOW"))
      std::ofstream(std::string(Dir) + "/step" + std::to_string(FSteps) + ".txt", std::ios::binary) << Text;
    // The prints of the tree shown, let go while the worker waited, made again from the
    // findings it was built from before the scan changes them.
    if (FSpare && FSpare->PrintsGone() &&
        !(FShownValid && FScanner.ResultHash() == FShownHash && FSpare->DocumentKey() == FKey &&
          FSpare->MakePrints(FScanner.Entries())))
      FSpare.reset();
    if (FCopyPart) {
      // The lines the same at the end told as a document tells them: all, half, or none.
      const int32_t Same = klv::aids::test::LinesSameAtEnd(FLastText, Text);
      const int32_t Told = FSteps % 3 == 0 ? Same : FSteps % 3 == 1 ? Same / 2 : -1;
      // Every other time the end told is left out of the copy but for a few bytes, and asked
      // for a little at a time as the scan reads it.
      FScanner.SetFillStretch(128);
      klv::aids::test::ScanAsCopied(FScanner, Text, FKey, FCopyPart, Told, FSteps % 2 ? int64_t(FSteps % 7) * 40 : -1);
    } else {
      FScanner.ScanTaken(std::string(Text), FKey);
    }
    FLastText = Text;
    TCodeExplorerScanner Whole;
    Whole.ReadFile = [](const std::string&, std::string&) { return false; };
    Whole.ScanTaken(std::string(Text), FKey);
    CheckScan(Whole);
    FHow.clear();
    const bool Current = FPrints ? WorkerStep(Overtaken, Skipped) : NodesStep();
    if (FShownTook) FWhole.Rebuild(Whole.Entries(), FKey, FCollapse);
    if (std::getenv("KLV_EDITS_SHOW"))
      std::fprintf(stderr, "step %zu (%s): %zu bytes, %zu findings, %zu taken over, shift %d/%d/%lld;%s\n", FSteps,
                   What.c_str(), Text.size(), Whole.Entries().size(), FScanner.TakenOver(),
                   FScanner.Entries().Shift().FromLine, FScanner.Entries().Shift().Lines,
                   (long long)FScanner.Entries().Shift().Bytes, FHow.c_str());
    CheckTrees(Whole, Current);
  }

  void Click(const TClicks& C) {
    int A = C.Skip, B = C.Skip;
    ClickNodes(FShown.Roots(), true, C, A);
    ClickNodes(FWhole.Roots(), false, C, B);
  }

  // The end: the text once more (a tree left behind by a wake or a skipped refresh is brought
  // up to date), then every entry's line nodes made, on both.
  void Finish(const std::string& Text) {
    Step(Text, false, false, "the same text once more");
    const std::string S = Dump(FShown, true), W = Dump(FWhole, true);
    if (S != W) Fail("the tree shown, every line node made, is not the one a whole build gives", FirstDifference(S, W));
  }

 private:
  void Fail(const char* What, const std::string& Detail) {
    std::fprintf(stderr, "step %zu (%s), %s:\n%s\n", FSteps, FWhat.c_str(), FKey.c_str(), Detail.c_str());
    Require(false, What);
  }

  void CheckScan(const TCodeExplorerScanner& Whole) {
    const std::vector<std::string> Again = Records(FScanner.Entries()), Fresh = Records(Whole.Entries());
    for (size_t I = 0; I < std::max(Again.size(), Fresh.size()); ++I) {
      const std::string A = I < Again.size() ? Again[I] : "(none)\n", F = I < Fresh.size() ? Fresh[I] : "(none)\n";
      if (A != F)
        Fail("a rescan found other records than a whole scan",
             "finding " + std::to_string(I) + " of " + std::to_string(Again.size()) + " / " +
                 std::to_string(Fresh.size()) + "\n  rescan: " + A + "  whole:  " + F);
    }
    if (FScanner.ResultHash() != Whole.ResultHash()) Fail("a rescan's hash is not the whole scan's", "");
    if (!EntriesShared(FScanner.Entries())) Fail("a rescan holds two entries of the same fields", "");
    if (!EntriesShared(Whole.Entries())) Fail("a whole scan holds two entries of the same fields", "");
  }

  // The worker's way: a patch planned from the prints of the tree shown, or a whole tree.
  // True when the tree shown is now the one of these findings.
  bool WorkerStep(bool Overtaken, bool Skipped) {
    FShownTook = false;
    // A patch planned but not applied (a wake came first) still patches the tree shown.
    if (FPrepared && FPrepared->IsPatch() && !FPrepared->PatchRefused() && !FSpare) FSpare = std::move(FPrepared);
    FPrepared.reset();
    if (FShownValid && FScanner.ResultHash() == FShownHash) {  // findings as shown: no tree
      FHow = " as shown";
      return true;
    }
    FPrepared = FSpare ? std::move(FSpare) : std::make_unique<TCodeExplorerModel>();
    FSpare.reset();
    FPrepared->PrintsLater = true;
    FPrepared->Build(FScanner.Entries(), FKey);
    FHow = FPrepared->IsPatch() ? " patch of " + std::to_string(FPrepared->LastBuildChanges()) +
                                      (FPrepared->PatchMoves() ? ", moving" : "")
                                : " whole";
    if (Overtaken) {
      FHow += ", overtaken";
      return false;
    }
    std::unique_ptr<TCodeExplorerModel> Prints = FPrepared->SplitPrints();
    // The window moves the shown nodes a part a call, unless it skips this refresh.
    if (FPrepared->PatchMoves() && FSlice > 0 && !Skipped) {
      size_t Calls = 0;
      while (!FShown.MovePart(*FPrepared, FSlice)) Require(++Calls < 10000000, "the moves of a patch never end");
    }
    if (!Skipped) FShown.TakeOver(std::move(*FPrepared), FCollapse);
    if (Skipped) FHow += ", refresh skipped";
    if (FPrepared->PatchRefused()) {
      FHow += ", refused";
      FPrepared = std::make_unique<TCodeExplorerModel>();
      FPrepared->PrintsLater = true;
      FPrepared->Build(FScanner.Entries(), FKey);
      Prints = FPrepared->SplitPrints();
      FShown.TakeOver(std::move(*FPrepared), FCollapse);
    }
    FShownValid = FPrepared->Taken();
    FShownHash = FScanner.ResultHash();
    if (FShownValid) {
      if (Prints)
        FSpare = std::move(Prints);
      else if (FPrepared->BuiltFor(FKey))
        FSpare = std::move(FPrepared);
      if (FSpare) FSpare->LetPrintsGo();
    } else if (FPrepared->IsPatch() && !FPrepared->PatchRefused()) {
      FSpare = std::move(FPrepared);
    }
    FPrepared.reset();
    FShownTook = FShownValid;
    return FShownValid;
  }

  // The other way: each build from the nodes the takeover before gave back.
  bool NodesStep() {
    auto Prepared = FSpare ? std::move(FSpare) : std::make_unique<TCodeExplorerModel>();
    Prepared->Build(FScanner.Entries(), FKey);
    if (Prepared->IsPatch()) Fail("a build from nodes given back planned a patch", "");
    FHow = Prepared->LastBuildWasWhole() ? " whole" : " from nodes, " + std::to_string(Prepared->LastBuildChanges());
    FShown.TakeOver(std::move(*Prepared), FCollapse);
    if (Prepared->Taken()) FSpare = std::move(Prepared);
    FShownTook = true;
    return true;
  }

  void CheckTrees(const TCodeExplorerScanner& Whole, bool Current) {
    const std::string S = Dump(FShown, !FLazy), W = Dump(FWhole, !FLazy);
    if (S != W) Fail("the tree shown is not the one a whole build gives", FirstDifference(S, W));
    if (FShown.BuiltEntryCount() != FWhole.BuiltEntryCount())
      Fail("the tree shown counts other entries than a whole build",
           std::to_string(FShown.BuiltEntryCount()) + " / " + std::to_string(FWhole.BuiltEntryCount()));
    if (Current && !FShownTook) {
      // No tree was taken for findings equal to those shown: a tree built whole from these
      // findings alone has the same nodes (its open states are its own).
      TCodeExplorerModel Fresh;
      Fresh.Rebuild(Whole.Entries(), FKey, FCollapse);
      const std::string Shown = Dump(FShown, !FLazy, false), F = Dump(Fresh, !FLazy, false);
      if (Shown != F) Fail("the tree shown is not one of the findings scanned", FirstDifference(Shown, F));
    }
    CheckLookups();
    CheckCategoriesAlone(Whole);
  }

  // A tree of the categories alone (as a big document gets) has the roots a whole build
  // makes, each waiting for its entries; where it takes a whole build, it is one.
  void CheckCategoriesAlone(const TCodeExplorerScanner& Whole) {
    TCodeExplorerModel Later, Fresh;
    Later.EntriesLater = true;
    Later.Build(Whole.Entries(), FKey);
    Fresh.Build(Whole.Entries(), FKey);
    if (!Later.WaitsForEntries()) {
      const std::string L = Dump(Later, false, false), F = Dump(Fresh, false, false);
      if (L != F) Fail("a build of the categories alone that took a whole build is not one", FirstDifference(L, F));
      return;
    }
    const auto Roots = [](const TCodeExplorerModel& M, bool Waiting) {
      std::string Out;
      for (const auto& R : M.Roots()) {
        Out += U(R->Text()) + " #" + std::to_string(R->Kind) + (R->TakesState ? " takes" : "") +
               (R->HasPlace ? " placed" : "") + "\n";
        if (Waiting && (!R->EntriesWait || !R->Children.empty())) Out += "  (holds entries)\n";
      }
      return Out;
    };
    const std::string L = Roots(Later, true), F = Roots(Fresh, false);
    if (L != F) Fail("the categories alone are not the roots a whole build makes", FirstDifference(L, F));
  }

  // The entry a word names: the same answer from both trees, for the first and last entries
  // of each category (of the first and last 32 roots: a lookup walks the roots, and a page
  // may have thousands of one text).
  void CheckLookups() {
    const size_t Roots = FWhole.Roots().size();
    for (size_t I = 0; I < Roots; ++I) {
      if (I == 32 && Roots > 64) I = Roots - 32;
      const auto& R = FWhole.Roots()[I];
      if (R->Children.empty()) continue;
      for (const TExplorerNode* N : {R->Children.front().get(), R->Children.back().get()}) {
        std::string C1, F1, A1, C2, F2, A2;
        int32_t L1 = 0, K1 = 0, L2 = 0, K2 = 0;
        const bool B1 = FShown.FindCodeExplorerEntry(N->Text(), C1, F1, A1, L1, K1);
        const bool B2 = FWhole.FindCodeExplorerEntry(N->Text(), C2, F2, A2, L2, K2);
        if (B1 != B2 || C1 != C2 || F1 != F2 || A1 != A2 || L1 != L2 || K1 != K2)
          Fail("a word names another entry in the tree shown than in a whole build",
               N->Text() + ": " + U(C1) + "|" + F1 + "|" + A1 + "|" + std::to_string(L1) + ":" + std::to_string(K1) +
                   " / " + U(C2) + "|" + F2 + "|" + A2 + "|" + std::to_string(L2) + ":" + std::to_string(K2));
      }
    }
  }

  void ClickNodes(TExplorerNodes& Nodes, bool Shown, const TClicks& C, int& Counter) {
    for (auto& Ref : Nodes) {
      TExplorerNode& N = *Ref;
      if (IsLineNode(N)) continue;
      if (Branch(N) && ++Counter % C.Every == 0) {
        const bool Open = !N.Expanded;
        if (Shown) {
          FShown.SetExpanded(N, Open);
          // The window makes an entry's line nodes when it opens.
          if (Open && N.HasLineNodes()) N.MakeLineNodes(C.Partly ? size_t(1 + Counter % 2) : SIZE_MAX);
        } else {
          FWhole.SetExpanded(N, Open);  // a whole build keeps an opened entry's state too
        }
      }
      ClickNodes(N.Children, Shown, C, Counter);
    }
  }

  TCodeExplorerScanner FScanner;
  std::string FKey;
  bool FCollapse;
  bool FPrints;
  bool FLazy;
  size_t FSlice;
  TCodeExplorerModel FShown, FWhole;
  std::unique_ptr<TCodeExplorerModel> FPrepared, FSpare;
  bool FShownValid = false;
  uint64_t FShownHash = 0;
  bool FShownTook = false;
  size_t FSteps = 0;
  std::string FWhat, FHow;
  size_t FCopyPart;
  std::string FLastText;  // the text scanned last

  static std::string CrLf(const std::string& T) { return klv::aids::test::WithCrLfBreaks(T); }
};

size_t LineStartAt(const std::string& T, size_t P) {
  while (P > 0 && T[P - 1] != '\n' && T[P - 1] != '\r') --P;
  return P;
}

size_t LineEndAt(const std::string& T, size_t P) {
  const size_t E = T.find_first_of("\r\n", P);
  return E == std::string::npos ? T.size() : E;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 4) return 0;
  const uint8_t Flags = Data[0], More = Data[1];
  const size_t Repeats = 1 + Data[2] % 48;
  const size_t Count = 1 + Data[3] % 12;
  if (Size < 4 + Count) return 0;
  const uint8_t* Frags = Data + 4;
  const int BreakStyle = (Flags >> 2) & 3;
  static const size_t Slices[4] = {0, 1, 7, size_t(1) << 20};
  static const size_t CopyParts[4] = {0, 0, 4096, 1500};
  const bool Stray = (More & 8) != 0;
  TRun Run(kKeys[Flags & 3], (Flags & 0x10) != 0, (Flags & 0x20) == 0, (More & 1) != 0, Slices[Flags >> 6],
           CopyParts[More >> 1 & 3]);

  std::string Text;
  for (size_t R = 0; R < Repeats && Text.size() < kMaxPage; ++R)
    for (size_t I = 0; I < Count && Text.size() < kMaxPage; ++I)
      Text += Fragment(Frags[I] & 31, Frags[I] >> 5, R, I, Break(BreakStyle, R * Count + I), Stray);
  if (Text.size() > kMaxPage) Text.resize(kMaxPage);
  const std::string PageBreak = Break(BreakStyle, 0);

  size_t Steps = 0;
  Run.Step(Text, false, false, "the page");
  ++Steps;
  const uint8_t* E = Data + 4 + Count;
  const uint8_t* End = Data + Size;
  for (int K = 0; K < 4 && End - E >= 5 && Steps < kMaxSteps; ++K, E += 5) {
    const uint8_t Op = E[0], Arg = E[3], Ctl = E[4];
    const size_t At = size_t((uint32_t(E[1]) << 8 | E[2]) * uint64_t(Text.size() + 1) / 65536);
    if (Ctl & 1) Run.Click({2 + (Ctl >> 1 & 3), Ctl >> 5 & 3, (Ctl & 0x10) != 0});
    // Overtaken and skipped leave the tree shown behind: a later step brings it up to date.
    const bool Overtaken = (Ctl & 8) != 0;
    const bool Skipped = (Ctl & 0x80) && !Overtaken;
    const std::string Before = Text;
    std::string What = "edit " + std::to_string(K) + " kind " + std::to_string(Op & 7) + " at " + std::to_string(At);
    // Letters typed one at a time: a step each.
    const auto Type = [&](const char* Word, size_t From) {
      const size_t Letters = std::min<size_t>(std::char_traits<char>::length(Word), 1 + (Arg >> 3) % 12);
      for (size_t L = 0; L < Letters && Steps < kMaxSteps; ++L, ++Steps) {
        Text.insert(std::min(From + L, Text.size()), 1, Word[L]);
        Run.Step(Text, Overtaken && L + 1 < Letters, false, What + " letter " + std::to_string(L));
      }
    };
    if (Text.size() > kMaxPage + 8192) break;
    switch (Op & 7) {
      case 0: {  // a fragment inserted at the start of a line
        const size_t Line = LineStartAt(Text, At);
        Text.insert(Line, Fragment(Arg & 31, Arg >> 5, K, 0, PageBreak, Stray));
        break;
      }
      case 1: Text.insert(At, kPieces[Arg & 31]); break;
      case 2: Text.erase(std::min(At, Text.size()), 1 + size_t(Arg) * Arg / 8); break;
      case 3: {  // a line break at the top: before everything or after the first line
        static const char* const Breaks[3] = {"\r\n", "\n", "\r"};
        const std::string Br = (Arg >> 1 & 3) == 3 ? PageBreak : Breaks[Arg >> 1 & 3];
        size_t Top = 0;
        if (!(Arg & 1)) {
          const size_t First = LineEndAt(Text, 0);
          Top = First + (Text.compare(First, 2, "\r\n") == 0 ? 2 : First < Text.size() ? 1 : 0);
        }
        Text.insert(Top, Br);
        break;
      }
      case 4: Type(kWords[Arg & 7], Text.size()); break;
      case 5: Type(kWords[Arg & 7], At); break;
      case 6: {  // a brace, a quote, a comment's end... taken away
        const char* Target = kTargets[Arg & 7];
        size_t P = Text.find(Target, At);
        if (P == std::string::npos) P = Text.find(Target);
        if (P != std::string::npos) Text.erase(P, std::char_traits<char>::length(Target));
        break;
      }
      default: {  // the line copied above itself, a piece typed on the copy
        const size_t L0 = LineStartAt(Text, At), L1 = LineEndAt(Text, At);
        Text.insert(L0, Text.substr(L0, L1 - L0) + kPieces[Arg & 31] + PageBreak);
        break;
      }
    }
    if ((Op & 7) != 4 && (Op & 7) != 5) {
      Run.Step(Text, Overtaken, Skipped, What);
      ++Steps;
    }
    // And back, once more from what the edit left.
    if ((Op & 0x80) && Steps < kMaxSteps) {
      Text = Before;
      Run.Step(Text, false, false, What + ", taken back");
      ++Steps;
    }
  }
  Run.Finish(Text);
  return 0;
}
