// The code explorer's scanner: what a document declares (variables, functions, classes)
// and what it points to (files, addresses), found on a private copy of its text by a
// worker thread that sleeps until woken, waits for the wakes to pause (one scan for a
// burst of keys), restarts when woken again mid-scan, builds the explorer's new tree
// model itself and hands it to the window thread once a scan ends undisturbed.
//
// A keyword scan, not a parser: one pass per word ("$", "var", "function", "sub", "class",
// and the link words "href", "src", "action", "background", "include", "require") finds
// each match with the edit control's search engine, drops those in comments and strings
// (CodeExplorerQuiet.h), and takes the name or the quoted text after it; a class's members
// come from the same passes over its body alone. A class's body closes at the "}" that
// matches its "{" brace for brace (strings and comments not told apart), found from one walk
// over the braces of the text from the first class a scan bodies on (TBraces: eight bytes a
// "{"), not a walk from each class. The files its links name (one level
// deep, of the kinds the program edits) are read and scanned with the declaration passes.
//
// When it scans. Before a scan the window is asked whether anyone would see it
// (ICodeExplorerHost::WantsScan): a panel closed or behind another tab puts it off until
// the panel paints, or until completion or a Ctrl+link needs the findings (the window's
// RequestExplorerEntries runs the scan put off at once, ScanNow skipping the quiet spell,
// and waits for its tree serving only the worker's synchronized calls).
//
// The copy. The document's text is copied a megabyte per synchronized call into pages of
// the worker's own (aids/TextPages.h): the first call answers every wake so far, the line
// list's text stamp begins the copy again after an edit between calls, a stop or a later
// wake ends it. The copy compares the blocks it copied with the hashes the last scan kept
// and gives back, as it goes, the pages before what the rescan will read (the first match
// of each pass that reads near the change, whole stretches of matches passed by their
// marks, a class with no body passed by unless a brace after it could close it; the first
// class whose members read past the blocks still the same, the comment lexer's last point
// before them); the rescan asks the window for any stretch of that text it reads after
// all, and is stale if the document changed since. After an edit the line list tells the
// first line changed since the text was last scanned (FirstLineChangedSince, a ring of its
// last 64 changes), and the copy begins at the line of what the rescan will read from
// there: the text before it is never copied. It also tells the lines the change left alone
// at the end (LinesSameAtEndSince): the copy ends kCodeExplorerTailMargin bytes after the
// second of them, the rest of the pages never touched. What the rescan reads past that end
// (its lexer until it meets a state it had, a match or a class body that reads on) it asks
// for (NeedTo); what it knows of those lines without their text (the blocks' hashes and
// braces, the lines' hashes and starts, the classes without a body) is the last scan's,
// moved.
//
// The rescan reuses the last scan's findings before the first changed block, and takes
// over those (with the classes' members) in the lines that are the same at the end, moved,
// when the text there lexes as it did. A class with no body (its "{" never closed) reads to
// the end of the text, yet keeps its finding before the change while the braces after it
// still close none: the scanner keeps, for each block of about 4 KB, its braces' balance
// and the most it closes beyond what it opens (TBlock), and for each such class how many of its
// braces are open at its block's end (TBodyless). Each finding keeps how far it read, in a
// packed list of its pass (CodeExplorerMatches.h), and each class how many entries its
// members yield and how far the furthest reads.
//
// The findings (record sizes in CodeExplorer.h) are places pointing into a table of
// distinct entries, found by a hash of their fields in an open table of four bytes a slot
// (the entry's number; its hash is read beside the entries; aids/OpenTable.h, sized to
// what it holds, a hash placed by multiplying its low half by the size rather than masked
// into the next power of two; let go after a scan of more than 250,000 entries, the next
// scan finding its first entries by reading the hashes in a row and making the table again
// only for more). The places are rewritten in place, pass by pass and class by class, so
// kept ones move only when those before them grew or shrank, and the result's hash folds
// each entry's hash with its offset and where the lines up to the last finding start (text
// typed after every finding leaves it the same). A copy in pages gives its pages back a
// megabyte at a time. Entries no finding uses stay until they
// outweigh the used ones; then the table is made anew. Their texts over eleven characters
// are borrowed from one copy each that the scanner keeps, made anew with the table or once
// what rescans stored there outweighs the rest.
//
// Twins. The members two classes of one name read at one place are told apart by a table
// let go once the next such class begins past the lines the last ones read. Before the
// change such a class keeps its members as any other does: the twins before it read the
// same text, and one whose body reads past the change still reads all of its lines, so its
// members are told apart as they were (those kept go into the table only when a twin after
// them that may meet them is found anew). In the lines the same at the end it takes them
// over, moved, when the twin its reach began with stands there too, began it there last
// time as well, and every twin from that one on took its members over; else it is scanned
// anew. The hashes the next scan tells its changes by are taken before the classes' bodies
// are read, and a copy in pages gives back the text before each class as they go.
//
// After the scan the sorted model (CodeExplorerTree.h) is built only when the findings
// differ from those shown. Before a whole tree goes to the window the worker takes from it
// what the prints and keys of its findings are made from (sixteen bytes a finding, up to
// four million), from which the next edit's patch is planned: a whole build makes none,
// and those a patch leaves go once it is applied. While the worker waits, the scanner's
// findings are those of the tree shown (its result hash tells), and the prints are made
// again from them before the next scan changes them (a document of millions of findings
// settles that much lighter; its next edit reads each finding once more). After a takeover
// of a big tree the worker hands the freed memory back to the system (malloc_trim) before
// the next copy, only when the allocator holds kCodeExplorerTrimFreedBytes more free than
// its least since the last trim (mallinfo2), so a typed letter's patch, which frees
// little, costs no trim.
//
// Big documents. A document of kCodeExplorerEntriesLaterFindings findings or more (about
// 16 MB of distinct names) gets a tree of its categories alone (EntriesLater: the roots a
// whole build makes, each waiting for its entries; a member of a class named otherwise,
// which makes a root of its own, takes a whole build): no nodes, prints or keys beside the
// scanner's findings, and each edit rebuilds the roots (no patch: one pass over the
// findings reading each distinct entry once and each scope's class once, the classes in an
// open table and the members' classes found by a cursor over the classes in the order the
// scanner lists them, in room the worker keeps from one build to the next, since fresh
// pages each time cost more than the build). The window asks for the
// entries (WantEntries) once a category opens, a word is looked up for a link or completion
// runs; the worker builds them whole, the findings unchanged, and from then on builds that
// document's trees with their entries (one document is remembered: the last that asked).
// Until they come a link or completion finds none of the document's names, and an open
// category shows no rows.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "aids/CodeExplorer.h"
#include "aids/CodeExplorerMatches.h"
#include "aids/CodeExplorerQuiet.h"
#include "aids/OpenTable.h"
#include "aids/TextPages.h"
#include "classlib/Threads.h"
#include "editor/KlvEditSearch.h"

class TKlvEditStringList;

// One remembered node state of the explorer tree.
struct TExpandedCats {
  std::string Caption;
  bool Expanded = false;
};

namespace klv::aids {

class TCodeExplorerModel;

// The category captions (Windows-1251).
const std::string& CatVariables();
const std::string& CatFunctions();
const std::string& CatClasses();
const std::string& CatFiles();
const std::string& CatAddresses();

// The identifier at the start of Text: with AtOnce it must begin there; otherwise blanks,
// tabs and line breaks before it are skipped. Empty when there is none.
std::string ExtractIdentifier(std::string_view Text, bool AtOnce);
// Word in Text with no word character ("!-./0-9:@A-Za-z\_") on either side; the first
// occurrence in each line counts, then once more on the text after the first occurrence.
bool ContainsWord(std::string_view Word, std::string_view Text);
// The body of a class in Text (from its "{" to the matching "}", both included) and the
// 1-based position Q of the "{"; false when the class has no body here.
bool ExtractClassBody(std::string_view Text, std::string& Body, size_t& Q);
// The one-line signature of a function whose text starts at "function" or "sub".
std::string ExtractSignature(std::string_view Text);

// A text held as lines, as the edit control holds it: offsets count a line break as two
// characters. Every match of a word is walked line by line, left to right, with the
// edit control's plain search engine.
class TScanBuffer {
 public:
  void SetText(std::string_view Text);
  // Takes Text over without a copy when its lines end in CR LF only (as the edit
  // control's whole text does, a final break or not); copies it otherwise.
  void SetText(std::string&& Text);
  // The same for a copy of a document in pages whose bytes before Base are not held (they
  // read as zeros): they are those of the last text held here, whose line starts Starts
  // gives (those beyond Base + 1 are let go; the rest are found here). A copy whose lines
  // do not all end in CR LF is held whole: false, Text not taken (nor the rest held).
  // TailLines: the last text's last lines, known to end this one too, Moved bytes further
  // (the last text's breaks were all CR LF): their starts are the last ones moved, not
  // looked for.
  // Held: the bytes from here on are not held either (they read as zeros), but for a copy
  // whose lines at the end TailLines tells: a copy held so is refused otherwise (false,
  // Text not taken), as is one whose held bytes end before the second of those lines.
  // (FinalBreak: whether a line break ends such a copy, as it ended the last text.)
  bool SetText(TTextPages&& Text, int64_t Base, std::vector<uint32_t>&& Starts, size_t TailLines = 0, int64_t Moved = 0,
               int64_t Held = INT64_MAX, bool FinalBreak = false);
  void Clear();
  bool IsEmpty() const { return FStarts.empty(); }
  // The text with CR LF between lines (what the edit control's whole text reads).
  std::string_view Text() const { return FText; }
  // Where the bytes held begin (0 but for a copy in pages), and the pages to write those
  // before it into; Lower: they were written from From on.
  int64_t Base() const { return FBase; }
  char* Pages() { return FPages.data(); }
  void Lower(int64_t From) { FBase = std::min(FBase, From); }
  // Where the bytes held end (the text's size but for a copy that left its end out), and
  // Raise: they were written up to To.
  int64_t Held() const { return FHeld; }
  void Raise(int64_t To) { FHeld = std::max(FHeld, std::min<int64_t>(To, int64_t(FText.size()))); }
  // A copy in pages gives back the whole pages before To (the text read after that is
  // read from From on, asking for what is not held), once they are kLetGoStretch bytes or
  // more.
  void LetGoBefore(int64_t To);
  static constexpr int64_t kLetGoStretch = int64_t{1} << 20;
  int32_t LineCount() const { return int32_t(FStarts.size()); }
  // Whether a line break ends the text (it ends the last line and opens none).
  bool EndsWithBreak() const { return FBodyEnd < FText.size(); }
  // Whether the text held ended every line in CR LF as given (no break made so here).
  bool GivenCrLf() const { return FGivenCrLf; }
  // Where each line starts, taken out (the text goes too).
  std::vector<uint32_t> TakeStarts();
  // The offset of the start of the line that holds offset P.
  int64_t LineStartOf(int64_t P) const;
  // Where the line after the one that holds offset P starts (the text's size after the last).
  int64_t LineEndOf(int64_t P) const;
  // A hash of line L, its break left out.
  uint32_t LineHash(size_t L) const;
  // The line that holds offset P, and where line L starts.
  size_t LineOf(int64_t P) const;
  // The same, searched from line Near, which becomes the line found (for places asked for
  // near one another).
  size_t LineOf(int64_t P, size_t& Near) const;
  int64_t StartOf(size_t L) const { return FStarts[L]; }
  // Calls Found(Line, Column, Offset) for every match without regard to case, whole words
  // only when asked, on the lines that hold offsets From..To. Found returns false to stop
  // the walk.
  void ForEachMatch(TKlvEditSearch& Engine, const std::string& Word, bool WholeWord,
                    const std::function<bool(int32_t, int32_t, int32_t)>& Found, int64_t From = 0,
                    int64_t To = INT64_MAX) const;

 private:
  struct TLine {
    size_t Start;
    size_t Length;
  };
  TLine LineAt(size_t L) const;
  // The starts of the lines after the breaks in Text from From to To, appended to Starts,
  // when every break there is CR LF: false (Starts then holds some of them) for any other.
  static bool FindCrLfStarts(std::string_view Text, size_t From, size_t To, std::vector<uint32_t>& Starts);
  static size_t BodyEnd(std::string_view Text);

  std::string FOwn;
  TTextPages FPages;
  std::string_view FText;
  int64_t FBase = 0;
  int64_t FHeld = 0;
  // Where each line starts: the breaks between lines are all CR LF, so a line ends two
  // characters before the next one starts (the last at FBodyEnd). A big document has
  // millions of lines, so four bytes each (offsets are 32-bit throughout the scan).
  std::vector<uint32_t> FStarts;
  size_t FBodyEnd = 0;
  bool FGivenCrLf = false;
};

// The longer texts of a scanner's findings, one copy each, in blocks that never move: the
// findings borrow them (TCompactText::Borrow). A big document's findings repeat the same
// signatures and names millions of times, and a block of its own for each cost more than
// the text. Equal texts are told by a table that lives for a scan only.
class TTextStore {
 public:
  TTextStore() = default;
  TTextStore(const TTextStore&) = delete;
  TTextStore& operator=(const TTextStore&) = delete;
  TTextStore(TTextStore&&) noexcept = default;
  TTextStore& operator=(TTextStore&&) noexcept = default;
  // Text as a finding holds it: in place when short, else borrowed from here. With Shared
  // an equal text stored during this scan is borrowed again (texts known to be unique, as
  // offsets are, skip the lookup).
  TCompactText Keep(std::string_view Text, bool Shared = true);
  // The scan ended: the table of equal texts goes (the texts stay).
  void EndScan();
  // Frees everything: no finding may borrow from here any more.
  void Clear();
  void Swap(TTextStore& Other) noexcept;
  // Bytes of the texts stored (the table not counted).
  size_t Bytes() const { return FBytes; }
  size_t Reserved() const;
  // Keeps From's own blocks alive as long as this store, so that Lend may borrow what they
  // hold (From may clear or refill itself meanwhile: its blocks never change what they
  // hold). Blocks From shares from another store are not passed on: a text in them is kept.
  void Share(const TTextStore& From);
  // Text as a node holds it: borrowed where it lies in a block shared here, else kept here
  // (not looked up: the texts lent are the distinct ones already).
  TCompactText Lend(std::string_view Text);

 private:
  struct TSlot {
    const char* Text = nullptr;  // none: a free slot
    uint32_t Size = 0;
    uint32_t Hash = 0;
    bool Taken() const { return Text; }
  };
  const char* Store(std::string_view Text);
  // Shared: a tree built from the findings may keep them after the scanner let them go.
  std::vector<std::shared_ptr<char[]>> FBlocks;
  // Another store's blocks kept alive here, by their addresses: where they start and end.
  struct TSharedBlock {
    const char* Begin;
    const char* End;
    std::shared_ptr<char[]> Block;
  };
  std::vector<TSharedBlock> FShared;
  std::vector<size_t> FBlockSizes;
  size_t FUsed = 0;  // of the last block
  size_t FBytes = 0;
  TOpenTable<TSlot> FTable;
};

// One scan over a document and the files it references (no thread, no window): the part
// of the worker that tests drive directly.
// How many of the shown tree's nodes one synchronized call moves, when an edit that
// inserted or removed text before them moved their places (some thirty nanoseconds a node
// on the window thread): a big tree's million are moved a part per call, the window serving
// its messages between the parts, before the patch's takeover applies the rest.
constexpr size_t kCodeExplorerMoveSlice = 200000;
// Up to how many findings a build keeps what a patch of its tree needs: sixteen bytes a
// finding (the worker holds them) and sixteen an entry node. Beyond it the next build is
// whole.
constexpr size_t kCodeExplorerPrintsLimit = 4000000;
// From how many findings the worker builds a document's tree without its entries (its
// categories' roots only) until the window asks for them: about 16 MB of source with
// distinct names, whose entries take more memory than its text and the edit control.
constexpr size_t kCodeExplorerEntriesLaterFindings = 1000000;
// (The scanner keeps the hashes of a document's lines, that tell what an edit moved, for
// any number of findings: four bytes a line, a tenth of a script's text, for a rescan after
// an edit in the middle of 100 MB that takes the findings after it over, moved, rather than
// find them again.)

// How much of the lines an edit left alone at the end of a document the worker copies after
// all (from the second of them): where the rescan goes on reading until its lexer of
// comments and strings meets a state it had there (every 16 KB), and the lines its last
// findings read.
constexpr int64_t kCodeExplorerTailMargin = 256 * 1024;

class TCodeExplorerScanner {
 public:
  TCodeExplorerScanner();
  ~TCodeExplorerScanner();

  // Scans Text under the key Key; Restart is polled at every match and, once set, makes
  // the scan find nothing more.
  void Scan(std::string_view Text, const std::string& Key, const std::atomic<bool>* Restart = nullptr);
  // The same, taking the text over (no second copy of a big document).
  void ScanTaken(std::string&& Text, const std::string& Key, const std::atomic<bool>* Restart = nullptr);
  // The same for a copy in pages whose first Dropped bytes were let go as CopyAdvanced
  // allowed (they read as zeros). What the scan reads of them after all (a class that a
  // new one of its name makes a twin, say) it asks FillText for.
  // SameAtEnd: the lines at its end known to be those at the end of the last text scanned
  // under Key (a document tells which of its lines an edit left alone), taken over without
  // being compared; -1: not known, they are compared.
  // Held: the copy ends here, the rest left out (it reads as zeros) as the last text's end,
  // moved, that SameAtEnd tells; what the scan reads of it, it asks FillText for.
  void ScanTaken(TTextPages&& Text, const std::string& Key, const std::atomic<bool>* Restart, int64_t Dropped,
                 int32_t SameAtEnd = -1, int64_t Held = INT64_MAX);
  // While a document is copied for the next scan a part at a time: what of the copy that
  // scan will not read, by what the last scan of the same document kept. BeginCopy for a
  // copy of Size bytes under Key; then CopyAdvanced with what is copied so far (the bytes
  // before what it last returned unread): the offset below which the copy may be let go,
  // growing from 0 (always 0 for another document, or none scanned).
  void BeginCopy(const std::string& Key, int64_t Size);
  int64_t CopyAdvanced(std::string_view Copied);
  // After BeginCopy, when the document itself tells that the copy's first Same bytes are
  // the last text's: the offset below which the copy need not be made at all (as
  // CopyAdvanced would return had they been copied; 0 for another document, or none scanned).
  int64_t CopySameUpTo(int64_t Same);
  // Writes the text from the start of line Line (offset From) up to To into Out at the
  // same offsets; false when the document no longer holds the text copied (the scan then
  // ends as a stale one does, finding nothing more).
  std::function<bool(int32_t Line, int64_t From, int64_t To, char* Out)> FillText;
  // The bytes FillText was asked for by the last scan (for the tests and the trace).
  int64_t Refilled() const { return FRefilled; }
  // The last scan ended before its end (a restart, or text FillText could not give): its
  // findings are not the document's, and the next scan reads it whole.
  bool Abandoned() const { return FAbandoned; }
  // The findings, read as records (valid until the next scan or release).
  TCodeExplFindings Entries() const {
    return TCodeExplFindings(FTable.data(), FScopes.data(), FEntries.data(), FEntries.size(),
                             TLineStarts(FDocumentLines.data(), FDocumentLines.size()), FForeignFrom, FForeign.data())
        .WithTexts(&FTexts)
        .WithShift(FShift);
  }
  // How many matches the last scan took over from the one before, moved, rather than find
  // them again (those after an edit's change that lex as they did).
  size_t TakenOver() const { return FTakenOver; }
  // The findings, each holding its own texts (they outlive the scanner's store).
  std::vector<TCodeExplRec> TakeEntries();
  // Frees the findings and their index (a big document's findings are many).
  void ReleaseEntries();

  // Index of the first entry with this name and class (case ignored), line and column.
  int32_t FindEntry(const std::string& Name, const std::string& ClassName, int32_t Line, int32_t Column) const;

  // Reads a referenced file; false when it cannot be read (it is then skipped). Tests
  // replace it to show an unreadable file.
  std::function<bool(const std::string& Path, std::string& Text)> ReadFile;

  // Up to how many distinct entries their lookup is kept from one scan to the next (tests
  // use none, so that each rescan finds its entries without it first).
  static constexpr size_t kKeptLookupEntries = 250000;
  void SetKeptLookupEntries(size_t Value) { FKeptLookupEntries = Value; }
  // At least how much of the end a copy left out the scan asks for at once (tests ask for
  // little, so that what is asked for shows).
  static constexpr int64_t kFillStretch = 256 * 1024;
  void SetFillStretch(int64_t Value) { FFillStretch = Value; }
  // The distinct entries held, those no finding uses any more counted too (for the trace
  // and the tests).
  size_t DistinctCount() const { return FTable.size(); }

  // A hash of the last scan's findings and document: equal findings give an equal tree.
  uint64_t ResultHash() const { return FLastHash; }
  // Forgets what the next scan could reuse: it reads the whole document again.
  void Forget();
  // What the scanner holds, in megabytes by part (for the trace).
  std::string MemoryNote() const;

 private:
  // A match of a pass in the document is kept for the next scan (TFound): where it is,
  // one past the last byte its finding read, and whether it yields an entry (not when it
  // declares nothing, nor for a member already there for a class of the same name). The
  // entries of a pass or class are its yielding matches' in their order: the n-th of these
  // yields the n-th entry from the start of its pass or class, so that the findings after a
  // change that adds or drops one shift without a renumbering.
  // Where a class's members stand among the kept members' matches: a big document has
  // hundreds of thousands of classes, with a few members each.
  struct TMembers {
    int32_t P = 0;       // the class's place
    uint32_t Begin = 0;  // the byte its run starts at in the members' list
    uint32_t Count : 30 = 0;
    uint32_t Twin : 1 = 0;  // found as one of two classes of a name (told apart from the other)
    // Its members were told apart from those another twin had read (else they are all its
    // matches found, as a class with no twin has them).
    uint32_t Shared : 1 = 0;
    // A twin that began past the lines the twins before it read: what its members were
    // told apart from is its own and the next ones' alone.
    bool Leads = false;
    uint32_t Yields = 0;     // how many of its matches yield an entry, and
    uint32_t MaxExtent = 0;  // the furthest one reads (both read without its list)
  };
  // A stretch of the text, about kBlock bytes, remembered by a hash and by its braces. The
  // blocks begin at multiples of kBlock but where an edit left the end of a text alone:
  // those there are the last ones, moved (their bytes were not read again).
  struct TBlock {
    uint32_t At = 0;      // where it begins (it ends where the next one does, or the text)
    int32_t Net = 0;      // "{" less "}"
    int32_t Deficit = 0;  // the most "}" beyond "{" over any start of the block
    uint64_t Hash = 0;
  };
  // A class with no body: the text from its place P up to Until decides it has none, by
  // itself (Depth 0: a scan word before its "{", or an empty body) or unless the text from
  // Until (a block's start) on closes Depth braces more than it opens at some point (its
  // "{" was never closed, and Depth of the braces it opened are open at Until).
  struct TBodyless {
    uint32_t P = 0;
    uint32_t Until = 0;
    int32_t Depth = 0;
  };
  // What the next scan of the same document may reuse: each pass's matches, each class's
  // members (class by class, by the place of the class, all in one list), and the text as
  // hashes of its blocks. The entries these yield stand in the findings in the passes'
  // order, then the members class by class in the order the class pass found the classes.
  struct TKept {
    bool Valid = false;
    std::string Key;
    int64_t Size = 0;
    // Whether a line break ended it: lines the same at the end moved as the text's size
    // did only when both texts end alike.
    bool EndsWithBreak = false;
    // The blocks of the text, from its start to its end (24 bytes a block).
    std::vector<TBlock> Blocks;
    // A hash of each line of the text: the lines an edit left the same at the end tell
    // the findings there moved (FShift).
    std::vector<uint32_t> LineHashes;
    std::vector<TFoundList> Passes;
    std::vector<TMembers> Members;  // by place
    TFoundList MemberFinds;         // a run for each class
    // The classes found without a body (read to the end of the text: a "}" typed anywhere
    // after could close them), by place: what tells, after an edit past them, that they
    // still have none.
    std::vector<TBodyless> Bodyless;
  };

  void Pass(const std::string& Word, int64_t From, int64_t To = INT64_MAX);
  // The text from From on is held (asking FillText for what is not): false when it could
  // not be, the scan then abandoned.
  bool Need(int64_t From);
  // The same for the text up to To, of a copy that left its end out (FillText asked for a
  // stretch of kFillStretch bytes at least).
  bool NeedTo(int64_t To);
  // Asks FillText for the text from the start of the line that holds At up to Until: that
  // start, or -1 (the scan then abandoned).
  int64_t Fill(int64_t At, int64_t Until);
  int64_t FFillStretch = kFillStretch;
  // The end of block K of the last text kept, and the first block that begins at or after At.
  int64_t BlockEnd(size_t K) const;
  size_t BlockFrom(int64_t At) const;
  // What a scan whose first change is at Changed reads first of what the last one kept, by
  // CopyAdvanced's cursors (which only move forward, as Changed grows).
  int64_t ReadsFrom(int64_t Changed);
  // What the copy may let go, by the blocks it found the same so far.
  int64_t WatchSameUpTo();
  void CollectMatch(const std::string& Word, int32_t Line, int32_t Column, int32_t P);
  // The distinct entry of these fields with the current class and file: found, or added.
  uint32_t EntryFor(const TExplCategory& Category, std::string_view Name, std::string_view Additional,
                    bool AdditionalIsOffset, bool AdditionalIsRelative = false);
  void AddEntry(const TCodeExplPlace& Place, int32_t Line, int32_t Column);
  void ClassPasses(const std::string& Name, const std::string& Additional, int64_t From);
  // The body of the class whose name ends before At, as ExtractClassBody finds it in the
  // text from At on: the offsets of its "{" and the "}" that closes it.
  bool ClassBodyAt(int64_t At, int64_t& Open, int64_t& Close);
  // The "}" that closes the "{" at Open (-1: none does), from one walk over the braces of
  // the text from the first asked for, a scan (or a referenced file), taken only as far as
  // the braces asked for close: a class whose "{" is never closed (one "{" in a string in a
  // method) read the rest of the text for every class of its kind, and a big document of a
  // package repeated has hundreds of them.
  int64_t MatchingBrace(int64_t Open);
  struct TBraces {
    const char* Text = nullptr;
    size_t Size = 0;
    int64_t From = INT64_MAX;
    int64_t Reached = 0;                  // walked up to here
    std::vector<uint32_t> Opens, Closes;  // each "{" by place, and its "}" (UINT32_MAX: none)
    std::vector<uint32_t> Stack;          // the "{" still open, by number
  };
  TBraces FBraces;
  void Run(const std::string& Key, const std::atomic<bool>* Restart);
  int64_t FirstChange(std::string_view Text);
  // The lines at the end that are those at the end of the last text, the first Known of
  // them taken as such.
  size_t SameLinesAtEnd(size_t Known);
  // The lines at the end the caller of ScanTaken knew the same (-1: none known), and whether
  // the last text held ended its lines in CR LF as given (the starts kept then serve the
  // lines the same at the end).
  int32_t FKnownSameAtEnd = -1;
  bool FLastGivenCrLf = false;
  size_t FTakenOver = 0;
  void KeepLineHashes(bool SameDocument, bool Same, int64_t Changed, size_t SameLines);
  // (Those of Finds that Passes passes by read past the change but are as they were.)
  int64_t KeepBefore(TFoundList& Finds, int64_t Changed,
                     bool (TCodeExplorerScanner::*Passes)(const TFound&, int64_t) const = nullptr) const;
  // The class pass's: a class with no body that still has none, the text up to Changed as
  // it was (by the braces of the text scanned now, FBraceSuffix). Surely: the same with
  // Changed by what the copy of the text knows so far (whether the text after closes it is
  // known only once it is copied: a copy that lets go of text before such a class may
  // have to ask for it back).
  bool BodylessStill(const TFound& F, int64_t Changed) const;
  bool BodylessMayStay(const TFound& F, int64_t Changed) const;
  const TBodyless* BodylessAt(int32_t P) const;
  // The blocks of the text scanned now: those before Changed kept, those from TailWas on
  // (the last text's end, Moved bytes further: -1 none) moved, the rest read. Then, for
  // each block, the most "}" beyond "{" from its start over any stretch to the end.
  void KeepBlocks(bool SameDocument, bool Same, int64_t Changed, int64_t TailWas, int64_t Moved);
  std::vector<int32_t> FBraceSuffix;
  // The classes without a body the class pass found from From on, recorded anew (those
  // from TailFrom on moved, as they were Moved bytes before).
  void KeepBodyless(const TFoundList& Classes, int64_t From, int64_t TailFrom, int64_t Moved);
  void Emit(const TCodeExplPlace& Place);
  void KeepSegment(size_t Old, size_t Kept);
  void EndSegment();
  static std::string EntryKey(const std::string& Name, const std::string& ClassName, int32_t Line, int32_t Column);
  // After a scan: when what rescans stored since the store was last filled anew outweighs
  // what it held, the store is made again from the findings' texts alone.
  void CompactTexts();
  // After a rescan: when the distinct entries no finding uses outweigh the used ones, the
  // table is made again from the used ones alone (and the texts with it).
  void CompactEntries();
  // Empties the findings, their entries and texts.
  void ClearFindings();

  TScanBuffer FBuffer;
  std::unique_ptr<TKlvEditSearch> FEngine;
  // The findings' longer texts; declared before them, so that it goes after them. Bytes
  // stored by rescans since it was last filled anew: texts of findings dropped since stay
  // in it until it is.
  TTextStore FTexts;
  size_t FTextsByRescans = 0;
  // The distinct entries, each with a hash of its fields (the lookup and the result's hash
  // read it), and the table that finds one by its fields during a scan. Entries stay while
  // no finding uses them, until they outweigh the used ones.
  std::vector<TCodeExplEntry> FTable;
  std::vector<uint32_t> FTableHashes;
  // The entries by the hashes of their fields, in an open table of four bytes a slot: the
  // entry's number (one past it; 0 a free slot), its hash read from FTableHashes. A
  // document of distinct names has millions of entries, and each rescan makes this anew
  // beside its copy of the text.
  struct TEntryHashes {
    const std::vector<uint32_t>* Hashes;
    uint32_t HashOf(uint32_t Slot) const { return (*Hashes)[Slot - 1]; }
    static bool Taken(uint32_t Slot) { return Slot != 0; }
  };
  // It holds every entry or none (let go after a scan of many): then a scan finds its first
  // kLinearLookups entries by reading the hashes, and makes it again for the rest.
  TOpenTable<uint32_t, TEntryHashes> FLookup{TEntryHashes{&FTableHashes}};
  static constexpr size_t kLinearLookups = 64;
  size_t FLinearLookups = 0;
  size_t FKeptLookupEntries = kKeptLookupEntries;
  size_t FAddedByRescans = 0;
  // The findings (eight bytes each: a big document has millions of them). Those of the
  // document are placed by where its lines start (four bytes a line, kept from its last
  // scan: the findings kept stand where they did); those of the files it references, from
  // FForeignFrom on, by their own places.
  std::vector<TCodeExplPlace> FEntries;
  std::vector<uint32_t> FDocumentLines;
  size_t FForeignFrom = SIZE_MAX;
  std::vector<TForeignPlace> FForeign;
  // A scan rewrites the findings in place: those before FWrite are this scan's, those from
  // FRead on the last scan's yet to be passed (kept or dropped); between them lie dropped
  // ones, free to write over. A kept finding moves only when the findings before it grew
  // or shrank, within the same storage: a big document's findings are tens of megabytes,
  // and fresh pages for them cost more than the scan. What a pass finds when no room is
  // left waits in FOverflow until the pass ends. FSegment: where the entries of the pass
  // or class being collected start.
  size_t FWrite = 0;
  size_t FRead = 0;
  size_t FSegment = 0;
  std::vector<TCodeExplPlace> FOverflow;
  std::unordered_map<std::string, int32_t> FIndex;
  int32_t FClassStart = 0;
  int32_t FClassEnd = 0;
  // Shared by the entries found while they hold.
  TSharedText FCurrentClass;
  TSharedText FCurrentFile;
  // Their hashes, for the entries' lookup, while they hold (the texts kept so that an
  // address is never taken for another text's).
  TSharedText FHashedClass, FHashedFile;
  uint64_t FClassHash = 0, FFileHash = 0;
  // The pairs of class and file the entries name by number (0: neither), and the one new
  // entries get while the class and the file hold. A pair is added for the first entry
  // made under it, and the unused ones go when the entries are made anew.
  std::vector<TExplScope> FScopes = std::vector<TExplScope>(1);
  uint32_t FScope = 0;
  const std::atomic<bool>* FRestart = nullptr;
  bool FAbandoned = false;
  TKept FKept;
  TQuietMap FQuiet;
  const TQuietMap* FQuietNow = nullptr;
  TFoundList* FCollecting = nullptr;
  bool FTwinClass = false;
  // The members the twins met so far found, each by its place and its class's name (a
  // place holds one word, and so one name): the place plus one in the high half, the
  // name's number in FTwinNames in the low one.
  struct TTwinMet {
    uint64_t Key = 0;
    bool Taken() const { return Key != 0; }
  };
  struct TTwinMetReader {
    static uint64_t HashOf(const TTwinMet& S) { return (S.Key * 0x9E3779B97F4A7C15ull) >> 32; }
    static bool Taken(const TTwinMet& S) { return S.Taken(); }
  };
  TOpenTable<TTwinMet, TTwinMetReader> FTwinSeen;
  std::unordered_map<std::string, uint32_t> FTwinNames;  // a twin's name, case folded: its number
  uint32_t FTwinName = 0;                                // the number of the twin being read
  // Notes a member of the twin named Name at P; false if a twin of its name met it before.
  bool TwinMeets(uint32_t Name, uint32_t P);
  void ForgetTwinsMet();
  uint64_t FLastHash = 0;
  TCodeExplShift FShift;
  int64_t FRefilled = 0;
  bool FStale = false;
  // What BeginCopy and CopyAdvanced keep: the blocks hashed so far and whether all were as
  // kept; the first match of each pass, and the first class, that reads past the blocks
  // the same so far.
  struct TCopyWatch {
    bool Active = false;
    bool Differs = false;
    int64_t Size = 0;
    size_t Blocks = 0;
    int64_t Dropped = 0;
    std::vector<TFoundList::TReader> Readers;
    std::vector<size_t> Read;  // the matches each reader read
    std::vector<TFound> Firsts;
    std::vector<bool> Ended;
    size_t Member = 0;
  };
  TCopyWatch FWatch;
};

// A copy of a document's text taken a part at a time on the window thread, so that no
// single call holds the window long whatever the document's size: the lines joined by
// CR LF, as their GetTextStr joins them.
struct TTextCopy {
  TTextPages Text;            // Size bytes, made by the worker before the parts are copied in
  char* Into = nullptr;       // else the copy is written here (Text left empty)
  int64_t Until = INT64_MAX;  // the copy ends once it is in up to here
  std::string Key;            // the document's key; empty for no document
  uint64_t Stamp = 0;         // the text's stamp when the copy began; 0 for no document
  int64_t Size = 0;           // bytes of the whole text
  int64_t At = 0;             // bytes copied so far
  int32_t Line = 0;           // the line copied next, and how much of it is in
  int32_t Offset = 0;
  bool Begun = false;
  bool TooLarge = false;  // the text is more than the scanner reads: an empty one instead
};

enum class TCopyStep {
  Begun,   // the copy began (again): Text must be Size bytes before the next step
  Copied,  // a part went in
  Done,    // Text is the whole text
};

// The longest referenced file read (its breaks may double in the scanner's text).
constexpr int64_t kMaxReferencedFile = INT32_MAX / 2;
// Reads a referenced file (by its native name) whole: false, Text as it was, for any but a
// plain file of at most kMaxReferencedFile bytes, or one that cannot be read.
bool ReadReferencedFile(const std::string& NativePath, std::string& Text);

// The longest text the scanner reads: its offsets are 32-bit. (A file the edit control
// loads may be as long, and its line breaks are counted two bytes each here.)
constexpr int64_t kMaxScannedText = INT32_MAX;

// One step of the copy of Lines (nullptr: no document) known by Key, on the window thread.
// Begins the copy when it has not begun or when the text (its stamp) or the key changed
// since it did; else copies about Budget bytes more (at least one, and a line break
// whole). A text longer than Limit is copied as an empty one (no outline rather than a
// wrong one), in one step.
TCopyStep CopyTextStep(const TKlvEditStringList* Lines, const std::string& Key, TTextCopy& Copy, size_t Budget,
                       int64_t Limit = kMaxScannedText);

// The bytes one step of the copy takes: a few milliseconds of the window thread.
inline constexpr size_t kTextCopyStepBytes = size_t{1} << 20;
// The memory the worker's allocator must have freed since it last gave its free memory back
// to the system before it does so again.
inline constexpr size_t kCodeExplorerTrimFreedBytes = size_t{64} << 20;

// What the worker needs from the window thread: the active document, and the rebuild.
class ICodeExplorerHost {
 public:
  virtual ~ICodeExplorerHost() = default;
  // On the window thread: the active document's lines and key, nullptr when none is active.
  // The lines are read during the call only; a big text takes several calls, the document
  // asked for again each time.
  virtual const TKlvEditStringList* GetActiveDocument(std::string& Key) = 0;
  // On the window thread, while the worker waits: the explorer's new tree, built (and
  // sorted) on the worker; the host takes its nodes over (TCodeExplorerModel::TakeOver).
  virtual void TakeTree(TCodeExplorerModel& Prepared, bool CollapseCats, const std::atomic<bool>& Stopping) = 0;
  // On the window thread, before a scan: false when nobody would see its findings now (the
  // explorer's panel is hidden); the host wakes the worker again when they would be.
  virtual bool WantsScan() { return true; }
  // On the window thread: the model its tree shows, when the worker may move a part of its
  // nodes' places per call ahead of a patch's takeover (TCodeExplorerModel::MovePart); none:
  // the takeover moves them all at once.
  virtual TCodeExplorerModel* ShownModel() { return nullptr; }
};

// The worker. Wake, Stop and the shut-down run on the window thread.
class TCodeExplorerThread : public TThread {
  KLV_CLASS(TCodeExplorerThread, TThread)
 public:
  TCodeExplorerThread(ICodeExplorerHost* Host, bool CollapseCats);
  ~TCodeExplorerThread() override;
  void BeforeDestruction() override;

  // Flags a restart and wakes the worker; the scan starts once no wake has come for
  // QuietMs (what SetQuietMs gave, 200 by default).
  void Wake();
  // The same without the quiet spell: someone waits for the findings of the text as it is.
  void ScanNow();
  void SetQuietMs(uint32_t Value) { FQuietMs = Value; }
  // Asks the worker to end and wakes it.
  void Stop();
  // The window thread's shut-down: Stopping, a restart, Stop, then waits for the end
  // (running the worker's synchronized calls meanwhile).
  void ShutDown();
  void SetCollapseCats(bool Value) { FCollapseCats = Value; }
  bool GetCollapseCats() const { return FCollapseCats; }
  bool GetStopping() const { return FStopping; }
  void SetStopping(bool Value) { FStopping = Value; }
  // Finished scans (for tests and the host's report).
  int32_t ScanCount() const { return FScanCount; }
  // The memory freed since the worker last handed the allocator's free memory back to the
  // system from which it does so again after a tree is taken (tests use a little), and the
  // times it did.
  void SetTrimFreedBytes(size_t Value) { FTrimFreedBytes = Value; }
  int32_t TrimCount() const { return FTrims; }
  // Whether a copy of the document after an edit skips the lines before its first change
  // (else it copies the whole text, as before), and the bytes the last copy skipped.
  void SetCopyChangedOnly(bool Value) { FCopyChangedOnly = Value; }
  int64_t LastCopySkipped() const { return FLastCopySkipped; }
  // True when every wake so far has been answered (scanned, found unchanged, or put off
  // because the host wants no scan): nothing is pending on the worker.
  bool Idle() const { return FAnswered.load() == FWakes.load(); }
  // Every scan reads the whole document and every finished one gives a tree, as before
  // scans reused anything (for the benchmarks' side-by-side figures).
  void SetWholeScans(bool Value) { FWholeScans = Value; }
  // Trees of documents of at least Findings findings are built without their entries
  // until WantEntries (tests use a few).
  void SetEntriesLaterFrom(size_t Findings) { FEntriesLaterFrom = Findings; }
  // On the window thread: the tree of DocumentKey needs its entries (a category opened, a
  // word looked up). The worker builds them, and keeps building them for that document.
  // True when this woke the worker (the first call for DocumentKey).
  bool WantEntries(const std::string& DocumentKey);
  // The bytes each synchronized step of the document's copy takes (tests use a few).
  void SetCopyStepBytes(size_t Value) { FCopyStepBytes = Value > 0 ? Value : 1; }
  // The nodes each synchronized step of a patch's moves takes (tests use a few), and the
  // steps taken so far.
  void SetMoveSlice(size_t Value) { FMoveSlice = Value > 0 ? Value : 1; }
  int32_t MoveSteps() const { return FMoveSteps; }
  // Copies of the document begun, a start over after a change of the text counted too.
  int32_t CopyStarts() const { return FCopyStarts; }
  // The last scan's findings (for tests, while Idle).
  TCodeExplFindings Findings() const { return FScanner.Entries(); }
  // The bytes of the last copy let go before its scan, and those the scan asked for again.
  int64_t LastLetGo() const { return FLastLetGo; }
  int64_t LastRefilled() const { return FLastRefilled; }
  // How much of the lines an edit left alone at the end is copied after all (tests use a
  // little), and the bytes at the end the last copy left out.
  void SetTailMargin(int64_t Value) { FTailMargin = Value; }
  int64_t LastLeftOut() const { return FLastLeftOut; }

 protected:
  void Execute() override;

 private:
  // On the worker: the active document's text into FText and its key into FDocumentKey,
  // copied in synchronized steps; false when a stop or a wake ended the copy first.
  bool TakeActiveDocument();
  void BeginTake();
  void TakeStep();
  void DoRebuild();
  // FPrepared: From, built from the findings scanned (patched when From allows it).
  void BuildPrepared(std::unique_ptr<TCodeExplorerModel> From);
  // A part of the shown nodes' moves that FPrepared's patch makes (FMoved once all are).
  void MoveStep();
  void EmptyCall() {}

  // On the worker, in synchronized steps: the text the scan asks for after all (see
  // TCodeExplorerScanner::FillText), from the document copied, while it holds that text.
  bool FillText(int32_t Line, int64_t From, int64_t To, char* Out);
  void FillStep();

  ICodeExplorerHost* FHost;
  TCodeExplorerScanner FScanner;
  TTextPages FText;
  // The copy's stamp and size, and the bytes of it let go before the scan.
  uint64_t FCopiedStamp = 0;
  int64_t FCopiedSize = 0;
  int64_t FDropped = 0;
  // The copy's start: made from the first line the document changed since the text the
  // scanner keeps (FKeptStamp, 0 for none), the text before it known the same and not copied.
  void CopyFrom(const TKlvEditStringList& Lines);
  uint64_t FKeptStamp = 0;
  int64_t FCopySame = 0;
  // The lines at the end the document tells the same since FKeptStamp (-1: not known).
  // They are not copied but for the first kCodeExplorerTailMargin bytes after the second of
  // them: the scan takes their findings over, and asks for what it reads of them after all
  // (FillText). FCopiedHeld: where the copy ended.
  int32_t FCopyTail = -1;
  int64_t FCopiedHeld = INT64_MAX;
  int64_t FCopyJump = 0;
  std::atomic<int64_t> FLastCopySkipped{0};
  std::atomic<bool> FCopyChangedOnly{true};
  TTextCopy FFill;
  TCopyStep FFillStep = TCopyStep::Begun;
  std::atomic<int64_t> FLastLetGo{0}, FLastRefilled{0}, FLastLeftOut{0};
  std::atomic<int64_t> FTailMargin{kCodeExplorerTailMargin};
  std::string FDocumentKey;
  TTextCopy FCopy;
  TCopyStep FCopyStep = TCopyStep::Begun;
  std::atomic<size_t> FCopyStepBytes{kTextCopyStepBytes};
  std::atomic<int32_t> FCopyStarts{0};
  double FCopyStepMaxMs = 0;
  std::atomic<bool> FRestart{false};
  // A wake that skips the quiet spell (ScanNow), until the next copy begins.
  std::atomic<bool> FUrgent{false};
  std::atomic<bool> FStopping{false};
  std::atomic<bool> FCollapseCats{false};
  std::atomic<int32_t> FScanCount{0};
  // After a take: hands the allocator's free memory back when a lot was freed since it last did.
  void TrimIfMuchFreed();
  std::atomic<size_t> FTrimFreedBytes{kCodeExplorerTrimFreedBytes};
  size_t FFreeLeast = 0;
  std::atomic<int32_t> FTrims{0};
  std::atomic<uint32_t> FQuietMs{200};
  std::unique_ptr<TCodeExplorerModel> FPrepared;
  // What the next build starts from: the prints of the tree the window shows (SplitPrints),
  // from which it plans a patch that the window applies in place; or the nodes a takeover
  // gave back, built for the document scanned, which it patches.
  std::unique_ptr<TCodeExplorerModel> FSpare;
  HANDLE FWakeEvent = nullptr;
  // Wakes asked, the count a scan took its document at, and the count answered.
  std::atomic<int64_t> FWakes{0};
  int64_t FTakenAt = 0;
  std::atomic<int64_t> FAnswered{0};
  bool FSkipped = false;
  bool FMoved = false;
  std::atomic<size_t> FMoveSlice{kCodeExplorerMoveSlice};
  std::atomic<int32_t> FMoveSteps{0};
  // The findings the window's tree shows (by ResultHash), so an equal scan changes nothing.
  uint64_t FShownHash = 0;
  bool FShownValid = false;
  std::atomic<bool> FWholeScans{false};
  // The document whose trees are built with their entries whatever its size (the last one
  // asked for), and from how many findings the others' are not.
  bool WantsEntries();
  // Whether the next build of the findings scanned makes the roots only.
  bool EntriesLater() { return !FWholeScans && FScanner.Entries().size() >= FEntriesLaterFrom && !WantsEntries(); }
  std::mutex FEntriesMutex;
  std::string FEntriesFor;
  std::atomic<size_t> FEntriesLaterFrom{kCodeExplorerEntriesLaterFindings};
  // The tree shown holds its roots only.
  bool FShownRootsOnly = false;
};

}  // namespace klv::aids
