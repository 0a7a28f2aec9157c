/*
 * Keeps the list of copied texts and their files in step. Capture brings a text to CR LF form,
 * looks it up by size and hash, and either selects the entry found or puts a new one in front,
 * trimming the tail through Delete. Load hides whether a text lies in a file or in memory, both
 * from the search and from EntryText. The selection is an index into the list, so whatever inserts
 * or erases entries must also put it right.
 */
#include "app/services/ClipboardHistory.h"

#include <algorithm>
#include <utility>

#include "app/services/CbdFile.h"
#include "appbase/uFuncs.h"

uint64_t ClipboardTextHash(std::string_view Text) {
  uint64_t H = 14695981039346656037ull;
  // The bytes must be unsigned: a negative char would be sign-extended and flip the upper bits of
  // H too.
  for (unsigned char C : Text) {
    H ^= C;
    H *= 1099511628211ull;
  }
  return H;
}

bool TClipboardHistoryMemory::Write(const std::string& Name, std::string_view Bytes) {
  if (Full) return false;
  Files[Name] = std::string(Bytes);
  return true;
}

std::optional<std::string> TClipboardHistoryMemory::Read(const std::string& Name) {
  auto It = Files.find(Name);
  if (It == Files.end()) return std::nullopt;
  return It->second;
}

bool TClipboardHistoryMemory::Remove(const std::string& Name) { return Files.erase(Name) > 0; }

std::vector<std::string> TClipboardHistoryMemory::List() {
  std::vector<std::string> Names;
  for (const auto& [Name, Bytes] : Files) Names.push_back(Name);
  return Names;
}

TClipboardHistory::TClipboardHistory(std::unique_ptr<TClipboardHistoryFiles> Files, bool Writable)
    : FFiles(std::move(Files)), FWritable(Writable) {}

TClipboardHistory::~TClipboardHistory() = default;

// The early returns leave the selection, the last capture time and the exit check as they were. A
// text already in the history still renews the exit check, as it is the last one copied.
TClipboardHistory::TCapture TClipboardHistory::Capture(std::string_view Text, time_t Now, bool Active, bool Secret) {
  if (Text.empty()) return TCapture::NoText;
  if (Secret) return TCapture::Secret;
  // A double Ctrl+C puts the same text twice within a second; the second is not a copy of
  // its own.
  if (FLastCapture && *FLastCapture == Now) return TCapture::SameSecond;
  FLastCapture = Now;
  std::string Whole = EditControlText(Text);
  FCheck = TClipboardCheck{Whole.size(), ClipboardTextHash(Whole), Active};
  const int Found = FindEntry(Whole, FCheck.Hash);
  // A new text gives -1 here, which drops the selection, so the insertion at the front below has
  // no index to shift.
  FSelected = Found;
  if (Found >= 0) return TCapture::Found;
  TClipboardHistoryEntry E;
  E.Stamp = UniqueStamp(Now);
  // Cut first, then flattened, so the shown line can be shorter than kShownChars when spaces and
  // breaks collapse.
  E.Shown = TextToOneLine(std::string_view(Whole).substr(0, kShownChars));
  E.Size = Whole.size();
  E.Hash = FCheck.Hash;
  E.InFile = FWritable && FFiles->Write(E.Stamp + ".cbd", EncodeCbd(Whole));
  // Whole is moved away only after the file write, the size and the shown line have used it.
  if (!E.InFile) E.Memory = std::move(Whole);
  FEntries.insert(FEntries.begin(), std::move(E));
  while (Count() > kMaxEntries) Delete(Count() - 1);
  return TCapture::Added;
}

std::string TClipboardHistory::UniqueStamp(time_t Now) const {
  const std::string Base = ClipboardStamp(Now);
  std::string Stamp = Base;
  // The first repeat of a stamp gets "_2", the next "_3", until no listed entry has it.
  for (int N = 2; FindItem(Stamp) >= 0; ++N) Stamp = Base + "_" + std::to_string(N);
  return Stamp;
}

int TClipboardHistory::FindItem(std::string_view Stamp) const {
  for (size_t I = 0; I < FEntries.size(); ++I)
    if (FEntries[I].Stamp == Stamp) return int(I);
  return -1;
}

std::optional<std::string> TClipboardHistory::Load(const TClipboardHistoryEntry& E) {
  if (!E.InFile) return E.Memory;
  const std::optional<std::string> Bytes = FFiles->Read(E.Stamp + ".cbd");
  if (!Bytes) return std::nullopt;
  TCbdRead R = DecodeCbd(*Bytes);
  if (!R.Ok) return std::nullopt;
  // Without the move the text would be copied, since a member of a local is not moved from by
  // itself.
  return std::move(R.Text);
}

int TClipboardHistory::FindEntry(std::string_view Text) { return FindEntry(Text, ClipboardTextHash(Text)); }

int TClipboardHistory::FindEntry(std::string_view Text, uint64_t Hash) {
  for (size_t I = 0; I < FEntries.size(); ++I) {
    const TClipboardHistoryEntry& E = FEntries[I];
    // Both numbers are in memory, so an entry that differs in either costs no file read.
    if (E.Size != Text.size() || E.Hash != Hash) continue;
    // The same length and hash: the text itself decides (a file changed or removed by
    // someone else no longer matches).
    if (const std::optional<std::string> T = Load(E); T && *T == Text) return int(I);
  }
  return -1;
}

std::optional<std::string> TClipboardHistory::EntryText(int Index) {
  if (Index < 0 || Index >= Count()) return std::nullopt;
  return Load(FEntries[size_t(Index)]);
}

// An unknown stamp gives index -1, which EntryText answers with nothing.
std::optional<std::string> TClipboardHistory::StampText(std::string_view Stamp) { return EntryText(FindItem(Stamp)); }

void TClipboardHistory::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  const TClipboardHistoryEntry& E = FEntries[size_t(Index)];
  // The file goes first, because E refers into the list and is gone after the erase.
  if (E.InFile) FFiles->Remove(E.Stamp + ".cbd");  // a file already gone is no matter
  FEntries.erase(FEntries.begin() + Index);
  if (FSelected == Index)
    FSelected = -1;
  else if (FSelected > Index)
    --FSelected;
}

void TClipboardHistory::Clear() {
  while (Count() > 0) Delete(Count() - 1);
  if (!FWritable) return;
  // The listed entries have already removed their own files; this pass takes history files that no
  // entry names.
  std::vector<std::string> Names = FFiles->List();
  for (auto It = Names.rbegin(); It != Names.rend(); ++It)
    if (IsClipboardHistoryFileName(*It)) FFiles->Remove(*It);
}
