#include "aids/FindInFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "appbase/uFuncs.h"
#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "editor/KlvEditRegexSearch.h"
#include "editor/KlvEditSearch.h"
#include "platform/CodePages.h"
#include "platform/TextFileEncoding.h"

KLV_CLASS_IMPL(klv::aids::TFindInFilesThread)

namespace klv::aids {

bool LooksBinary(std::string_view Head) {
  return std::memchr(Head.data(), 0, std::min(Head.size(), kBinaryProbeBytes)) != nullptr;
}

TTextSearcher::TTextSearcher(const TFindOptions& Options) : FOptions(Options) {
  TKlvSearchOptions O;
  if (Options.CaseSensitive) O.Include(ssoMatchCase);
  if (Options.WholeWords) O.Include(ssoWholeWord);
  if (Options.RegularExpression)
    FEngine = std::make_unique<TKlvEditRegexSearch>(nullptr);
  else
    FEngine = std::make_unique<TKlvEditSearch>(nullptr);
  FEngine->SetOptions(O);
  FEngine->SetPattern(Options.Text);
  FWholeBuffer = !Options.RegularExpression && Options.Text.find_first_of("\r\n") == std::string::npos;
  FLiteral = FWholeBuffer && Options.CaseSensitive && !Options.WholeWords;
  FAsciiLiteral = FLiteral && std::all_of(Options.Text.begin(), Options.Text.end(),
                                          [](char C) { return static_cast<unsigned char>(C) < 0x80 && C != '?'; });
}

TTextSearcher::~TTextSearcher() = default;

size_t FindLiteral(std::string_view Text, size_t From, std::string_view Pattern) {
  const size_t M = Pattern.size(), N = Text.size();
  if (M == 0 || N < M || From > N - M) return std::string_view::npos;
  const char* T = Text.data();
#if defined(__SSE2__)
  // The pattern's first and last bytes are looked for sixteen places at a time; only where
  // both stand is the rest compared. Most text is passed over without a byte-wise step.
  if (M >= 2) {
    const __m128i First = _mm_set1_epi8(Pattern[0]), Last = _mm_set1_epi8(Pattern[M - 1]);
    size_t I = From;
    for (; I + M - 1 + 16 <= N; I += 16) {
      const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + I));
      const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + I + M - 1));
      unsigned Mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(A, First), _mm_cmpeq_epi8(B, Last))));
      while (Mask != 0) {
        const size_t At = I + size_t(__builtin_ctz(Mask));
        if (std::memcmp(T + At + 1, Pattern.data() + 1, M - 2) == 0) return At;
        Mask &= Mask - 1;
      }
    }
    From = I;
  }
#endif
  const void* Hit = ::memmem(T + From, N - From, Pattern.data(), M);
  return Hit ? size_t(static_cast<const char*>(Hit) - T) : std::string_view::npos;
}

namespace {

inline bool IsBreak(char C) { return C == '\r' || C == '\n'; }

// The LFs in [P, End): sixteen bytes at a time (the compiler leaves a byte-wise count a
// byte loop, which was the largest cost of a search with many matches).
size_t CountLf(const char* P, const char* End) {
  size_t Count = 0;
#if defined(__SSE2__)
  const __m128i Lf = _mm_set1_epi8('\n');
  for (; End - P >= 16; P += 16) {
    const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    Count += size_t(__builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(A, Lf)))));
  }
#endif
  for (; P < End; ++P) Count += *P == '\n';
  return Count;
}

// The offset of the next line break at or after From (Text.size() when none).
size_t NextBreak(std::string_view Text, size_t From) {
  const char* P = Text.data();
  const size_t N = Text.size();
  while (From < N) {
    const void* Lf = std::memchr(P + From, '\n', N - From);
    const size_t LfAt = Lf ? size_t(static_cast<const char*>(Lf) - P) : N;
    const void* Cr = std::memchr(P + From, '\r', LfAt - From);
    return Cr ? size_t(static_cast<const char*>(Cr) - P) : LfAt;
  }
  return N;
}

// The start of the line after the break at At.
size_t AfterBreak(std::string_view Text, size_t At) {
  return Text[At] == '\r' && At + 1 < Text.size() && Text[At + 1] == '\n' ? At + 2 : At + 1;
}

}  // namespace

bool TTextSearcher::MayHold(std::string_view Text) const {
  return !FAsciiLiteral || FindLiteral(Text, 0, FOptions.Text) != std::string_view::npos;
}

void TTextSearcher::Search(std::string_view Text, const std::string& File, const std::string& NativePath,
                           std::vector<TFindHit>& Hits) {
  SearchIn(Text, false, File, NativePath, Hits);
}

bool TTextSearcher::SearchUtf8(std::string_view Text, const std::string& File, const std::string& NativePath,
                               std::vector<TFindHit>& Hits) {
  if (!FAsciiLiteral) return false;
  SearchIn(Text, true, File, NativePath, Hits);
  return true;
}

namespace {
inline bool StartsChar(char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }
}  // namespace

void TTextSearcher::SearchIn(std::string_view Text, bool Utf8, const std::string& File, const std::string& NativePath,
                             std::vector<TFindHit>& Hits) {
  std::shared_ptr<const TFindSourceFile> Source;
  // UTF-8 text: the line of the last hit decoded (its first kHitLineBytes characters), and
  // how far into it the characters were counted, so that many hits on one long line cost
  // one pass over it.
  const char* DecodedOf = nullptr;
  std::string DecodedLine;
  size_t CountedBytes = 0, CountedChars = 0;
  auto Add = [&](int32_t Line, std::string_view LineText, int32_t Column, int32_t Length) {
    if (!Source) Source = std::make_shared<const TFindSourceFile>(TFindSourceFile{File, NativePath});
    TFindHit H;
    H.Source = Source;
    H.Line = Line;
    H.Length = Length;
    if (Utf8) {
      // Each character of well-formed UTF-8 is one byte of Windows-1251 (or its '?'): the
      // column is the characters before the hit, the line the decoded characters.
      if (DecodedOf != LineText.data()) {
        DecodedOf = LineText.data();
        size_t Bytes = 0, Chars = 0;
        for (; Bytes < LineText.size(); ++Bytes)
          if (StartsChar(LineText[Bytes]) && Chars++ == kHitLineBytes) break;
        DecodedLine =
            klv::platform::Utf8ToCodePageCounted(klv::platform::kCodePage1251, LineText.substr(0, Bytes)).Text;
        CountedBytes = CountedChars = 0;
      }
      const size_t Before = size_t(Column - 1);
      for (; CountedBytes < Before; ++CountedBytes) CountedChars += StartsChar(LineText[CountedBytes]);
      H.Column = int32_t(CountedChars + 1);
      H.LineText = DecodedLine;
    } else {
      H.Column = Column;
      H.LineText.assign(LineText.substr(0, kHitLineBytes));
    }
    Hits.push_back(std::move(H));
  };
  if (FWholeBuffer) {
    // A match never spans a line break here, so the whole buffer is searched at once and
    // only the lines that hold matches are looked for.
    size_t LineStart = 0, LineEnd = NextBreak(Text, 0);
    int32_t Line = 1;
    int HasCr = -1;  // whether Text holds a CR: looked at when a match first needs it
    auto AddAt = [&](size_t Pos, int32_t Length) {
      if (Pos >= LineEnd && LineEnd < Text.size()) {
        if (HasCr < 0) HasCr = std::memchr(Text.data(), '\r', Text.size()) != nullptr;
        if (!HasCr) {
          // Lines end at LF alone (most text): the breaks passed are counted in one pass and
          // the match's line found around it, not every line before it walked one by one.
          const char* P = Text.data();
          Line += int32_t(CountLf(P + LineEnd, P + Pos));
          LineStart = size_t(static_cast<const char*>(::memrchr(P + LineEnd, '\n', Pos - LineEnd)) - P) + 1;
          const void* Lf = std::memchr(P + Pos, '\n', Text.size() - Pos);
          LineEnd = Lf ? size_t(static_cast<const char*>(Lf) - P) : Text.size();
        }
      }
      while (Pos >= LineEnd && LineEnd < Text.size()) {
        LineStart = AfterBreak(Text, LineEnd);
        LineEnd = NextBreak(Text, LineStart);
        ++Line;
      }
      Add(Line, Text.substr(LineStart, LineEnd - LineStart), int32_t(Pos - LineStart + 1), Length);
    };
    if (FLiteral) {
      // The bytes as they are: found as the engine finds them (left to right, a match
      // not overlapping the one before), without its table steps.
      const std::string_view Pattern = FOptions.Text;
      for (size_t Pos = FindLiteral(Text, 0, Pattern); Pos != std::string_view::npos;
           Pos = FindLiteral(Text, Pos + Pattern.size(), Pattern))
        AddAt(Pos, int32_t(Pattern.size()));
      return;
    }
    const int32_t Count = FEngine->FindAll(Text);
    for (int32_t I = 0; I < Count; ++I) AddAt(size_t(FEngine->GetMatchPos(I) - 1), FEngine->GetMatchLength(I));
    return;
  }
  // Line by line, as the edit control holds the text: a final line break leaves one more,
  // empty, line.
  size_t Start = 0;
  int32_t Line = 1;
  while (Start <= Text.size()) {
    const size_t End = NextBreak(Text, Start);
    if (Start == Text.size() && (Start == 0 || !IsBreak(Text[Start - 1]))) break;
    const std::string_view L = Text.substr(Start, End - Start);
    const int32_t Count = FEngine->FindAll(L);
    for (int32_t I = 0; I < Count; ++I) Add(Line, L, FEngine->GetMatchPos(I), FEngine->GetMatchLength(I));
    if (End >= Text.size()) break;
    Start = AfterBreak(Text, End);
    ++Line;
  }
}

TSearchedFile::~TSearchedFile() {
  if (FFd >= 0) ::close(FFd);
}

bool TSearchedFile::Open(const std::string& NativePath) { return OpenIn(AT_FDCWD, NativePath.c_str()); }

bool TSearchedFile::OpenIn(int FolderFd, const char* Name) {
  if (FFd >= 0) ::close(std::exchange(FFd, -1));
  FSizeHint = 0;
  FRead = 0;
  FAtEnd = false;
  // Without O_NONBLOCK a FIFO's open waits for a writer that may never come; the type is
  // known only once it is open.
  const int Fd = ::openat(FolderFd, Name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (Fd < 0) return false;
  struct stat St {};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    return false;
  }
  FFd = Fd;
  FSizeHint = size_t(St.st_size);
  return true;
}

size_t TSearchedFile::ReadBlock(std::string& Buffer, size_t Bytes) {
  if (FFd < 0 || Bytes == 0 || FAtEnd) return 0;
  // The room is cleared before it is read into: a small file gets room for what it said it
  // holds and one byte more, not a whole block (clearing a megabyte for each file of a tree
  // cost more than searching it).
  constexpr size_t kGrownBytes = 64 * 1024;
  if (FRead < FSizeHint)
    Bytes = std::min(Bytes, FSizeHint - FRead + 1);
  else if (FSizeHint > 0)
    Bytes = std::min(Bytes, kGrownBytes);
  const size_t Old = Buffer.size();
  Buffer.resize(Old + Bytes);
  ssize_t N;
  do N = ::read(FFd, Buffer.data() + Old, Bytes);
  while (N < 0 && errno == EINTR);
  const size_t Got = N > 0 ? size_t(N) : 0;
  Buffer.resize(Old + Got);
  FRead += Got;
  // A regular file that gave all it said it held and then less than asked is at its end:
  // no further read is needed to see it. (The system's status files say 0 and are read on
  // until a read gives nothing.)
  if (Got == 0 || (FSizeHint > 0 && FRead >= FSizeHint && Got < Bytes)) FAtEnd = true;
  return Got;
}

bool ReadWholeFile(const std::string& NativePath, std::string& Buffer, size_t Limit) {
  Buffer.clear();
  TSearchedFile F;
  if (!F.Open(NativePath) || F.SizeHint() > Limit) return false;
  // The size seen first is a hint: the file may have grown since, or say 0 while it holds
  // text (the system's status files).
  // The one byte more lets the read that sees the end go without growing the buffer.
  Buffer.reserve(F.SizeHint() + 1);
  for (;;) {
    const size_t Room = Buffer.capacity() - Buffer.size();
    if (F.ReadBlock(Buffer, Room ? Room : 64 * 1024) == 0) break;
    if (Buffer.size() > Limit) {  // grown since it was opened
      Buffer.clear();
      return false;
    }
  }
  return true;
}

namespace {

// Where the text before the last line break ends and the lines still to be searched begin:
// the start of the last whole line, so that the file's end is searched as the whole text
// would be (a final break leaves one more, empty, line). A CR at the very end may be half
// of a CR LF: it ends no line yet. npos when fewer than two lines are whole.
size_t LastWholeLineStart(std::string_view Text) {
  size_t End = Text.size();
  if (End > 0 && Text[End - 1] == '\r') --End;
  size_t Breaks = 0, At = End;
  while (At > 0) {
    --At;
    if (!IsBreak(Text[At])) continue;
    // A CR LF pair is one break.
    if (Text[At] == '\n' && At > 0 && Text[At - 1] == '\r') --At;
    if (++Breaks == 2) return AfterBreak(Text, At);
  }
  return std::string_view::npos;
}

// The line breaks in Text (CR LF one). Text without a CR, the most common, has its LFs
// counted in one pass, not looked for line by line.
int32_t CountBreaks(std::string_view Text) {
  if (!std::memchr(Text.data(), '\r', Text.size())) return int32_t(CountLf(Text.data(), Text.data() + Text.size()));
  int32_t Count = 0;
  for (size_t I = NextBreak(Text, 0); I < Text.size(); I = NextBreak(Text, AfterBreak(Text, I))) ++Count;
  return Count;
}

}  // namespace

TFileSearched SearchFileInBlocks(TTextSearcher& Searcher, const std::string& NativePath, const std::string& File,
                                 std::string& Buffer, std::vector<TFindHit>& Hits, const std::function<bool()>& Stop,
                                 size_t BlockBytes) {
  Buffer.clear();
  TSearchedFile F;
  if (!F.Open(NativePath)) return TFileSearched::NotRead;
  return SearchOpenFileInBlocks(Searcher, F, NativePath, File, Buffer, Hits, Stop, BlockBytes);
}

TFileSearched SearchOpenFileInBlocks(TTextSearcher& Searcher, TSearchedFile& F, const std::string& NativePath,
                                     const std::string& File, std::string& Buffer, std::vector<TFindHit>& Hits,
                                     const std::function<bool()>& Stop, size_t BlockBytes) {
  Buffer.clear();
  BlockBytes = std::max<size_t>(BlockBytes, 1);
  int32_t LinesBefore = 0;  // lines searched in the blocks before
  bool Probed = false, End = false;
  size_t Unscanned = 0;  // where the bytes not yet looked at for line breaks begin
  // Searches Text as lines LinesBefore + 1 on.
  // A UTF-8 block is searched as its document shows it, decoded into Windows-1251: the
  // search text, the columns and the result lines are then the opened document's. Blocks
  // end at line breaks, so none splits a character.
  // A block of bytes (most files) is searched where it was read: the decoding's own copy
  // of it would cost an allocation and a copy of every block of every file.
  std::string Decoded;
  auto SearchLines = [&](std::string_view Text) {
    if (!Searcher.MayHold(Text)) return;
    using klv::platform::TTextFileEncoding;
    const TTextFileEncoding Encoding = klv::platform::DetectTextFileEncoding(Text);
    if (Encoding != TTextFileEncoding::Bytes) {
      if (Encoding == TTextFileEncoding::Utf8Bom) Text.remove_prefix(klv::platform::kUtf8Bom.size());
      const size_t First = Hits.size();
      // An ASCII text is found in the bytes; only the lines of its hits are decoded.
      if (Searcher.SearchUtf8(Text, File, NativePath, Hits)) {
        for (size_t I = First; I < Hits.size(); ++I) Hits[I].Line += LinesBefore;
        return;
      }
      Decoded = klv::platform::Utf8ToCodePageCounted(klv::platform::kCodePage1251, Text).Text;
      Text = Decoded;
    }
    const size_t First = Hits.size();
    Searcher.Search(Text, File, NativePath, Hits);
    for (size_t I = First; I < Hits.size(); ++I) Hits[I].Line += LinesBefore;
  };
  while (!End) {
    End = F.ReadBlock(Buffer, BlockBytes) == 0;
    if (!Probed) {
      // The binary probe sees the file's first bytes whatever the block.
      if (!End && Buffer.size() < kBinaryProbeBytes) continue;
      if (LooksBinary(Buffer)) return TFileSearched::Binary;
      Probed = true;
    }
    // A file read whole by now (most of a tree's) is searched at once, without being cut
    // at its last whole line and its lines counted first.
    if (End || F.AtEnd()) break;
    // Bytes without a line break end no line: a line longer than many blocks is looked
    // through once, not again with every block.
    const bool NewBreak = std::memchr(Buffer.data() + Unscanned, '\n', Buffer.size() - Unscanned) ||
                          std::memchr(Buffer.data() + Unscanned, '\r', Buffer.size() - Unscanned);
    const size_t Keep = NewBreak ? LastWholeLineStart(Buffer) : std::string_view::npos;
    if (Keep != std::string_view::npos) {
      // The lines before the last whole one, with the break that ends them; the empty line
      // the search sees after that break is the next block's first, and is left to it.
      const std::string_view Lines(Buffer.data(), Keep);
      const int32_t Count = CountBreaks(Lines);
      const size_t First = Hits.size();
      SearchLines(Lines);
      while (Hits.size() > First && Hits.back().Line > LinesBefore + Count) Hits.pop_back();
      LinesBefore += Count;
      Buffer.erase(0, Keep);
    }
    Unscanned = Buffer.size();
    if (Stop && Stop()) return TFileSearched::Stopped;
  }
  SearchLines(Buffer);
  return TFileSearched::Searched;
}

namespace {
// Appends N in decimal.
void AppendNumber(std::string& To, int64_t N) {
  char Digits[24];
  const auto R = std::to_chars(Digits, Digits + sizeof Digits, N);
  To.append(Digits, R.ptr);
}
}  // namespace

void FormFindResult(const TFindHit& Hit, const std::function<std::string(const std::string&)>& Fit, std::string& Text,
                    std::string* Value) {
  // Each hit of a large search passes here on the window thread: the line and the value are
  // formed together, from one prefix, without passing through temporary texts.
  Text.clear();
  Text.reserve(Hit.File().size() + 16 + Hit.LineText.size());
  Text += Hit.File();
  Text += '(';
  AppendNumber(Text, Hit.Line);
  Text += "): ";
  const size_t PrefixLength = Text.size();
  if (PrefixLength + Hit.LineText.size() > 256 && Fit)
    Text += Fit(Hit.LineText);
  else
    Text += Hit.LineText;
  if (!Value) return;
  Value->clear();
  *Value += '(';
  AppendNumber(*Value, int64_t(Hit.Column) + int64_t(PrefixLength));
  *Value += ')';
  AppendNumber(*Value, Hit.Length);
  *Value += '-';
  AppendNumber(*Value, Hit.Column);
}

std::string FindResultLine(const TFindHit& Hit, const std::function<std::string(const std::string&)>& Fit) {
  std::string Text;
  FormFindResult(Hit, Fit, Text, nullptr);
  return Text;
}

std::string FindItemValue(const TFindHit& Hit) {
  std::string Text, Value;
  FormFindResult(Hit, nullptr, Text, &Value);
  return Value;
}

bool ParseFindResult(std::string_view Text, std::string_view Value, std::string& File, int32_t& Line, int32_t& Column) {
  const size_t Close = Text.find("): ");
  if (Close == std::string_view::npos) return false;
  const size_t Open = Text.rfind('(', Close);
  if (Open == std::string_view::npos) return false;
  File.assign(Text.substr(0, Open));
  auto Number = [](std::string_view S) {
    int64_t N = 0;
    bool Any = false;
    for (char C : S) {
      if (C < '0' || C > '9') return int32_t(-1);
      N = std::min<int64_t>(N * 10 + (C - '0'), INT32_MAX);
      Any = true;
    }
    return Any ? int32_t(N) : int32_t(-1);
  };
  Line = Number(Text.substr(Open + 1, Close - Open - 1));
  const size_t Dash = Value.find('-');
  Column = Dash == std::string_view::npos ? -1 : Number(Value.substr(Dash + 1));
  return true;
}

namespace {

// The files of the source, listed before any is searched (the progress has its range).
struct TListed {
  std::string Native, Shown;
};

bool ListSource(const TFindSource& Source, std::vector<TListed>& Files, const std::function<bool()>& Stop) {
  if (Source.Folder.empty()) return true;
  std::string Root = Source.Folder;
  while (Root.size() > 1 && Root.back() == '/') Root.pop_back();
  std::string Shown = klv::platform::FileNameTo1251(Root);
  if (Shown != "/") Shown += '/';
  return WalkFiles(
      Root, Source.Mask, Source.Subfolders,
      [&](const TWalkedFile& F) {
        Files.push_back({F.Native, Shown + F.Relative});
        return true;
      },
      Stop);
}

// The folder of the files being searched, kept open while its files are searched one
// after another: each file is then opened by its name in it, not its whole path looked up
// again folder by folder (that lookup was a large part of each small file's cost).
class TFolderHandle {
 public:
  TFolderHandle() = default;
  TFolderHandle(const TFolderHandle&) = delete;
  TFolderHandle& operator=(const TFolderHandle&) = delete;
  ~TFolderHandle() {
    if (FFd >= 0) ::close(FFd);
  }
  bool Open(TSearchedFile& F, const std::string& NativePath) {
    const size_t Slash = NativePath.rfind('/');
    if (Slash == std::string::npos || Slash + 1 == NativePath.size()) return F.Open(NativePath);
    const std::string_view Folder(NativePath.data(), Slash);
    if (FFd < 0 || Folder != FFolder) {
      if (FFd >= 0) ::close(std::exchange(FFd, -1));
      FFolder.assign(Folder);
      FFd = ::open(Slash == 0 ? "/" : FFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    return FFd >= 0 ? F.OpenIn(FFd, NativePath.c_str() + Slash + 1) : F.Open(NativePath);
  }

 private:
  int FFd = -1;
  std::string FFolder;
};

TFileSearched SearchListed(TTextSearcher& Searcher, TFolderHandle& Folder, const TListed& L, std::string& Buffer,
                           std::vector<TFindHit>& Hits, const std::function<bool()>& Stop) {
  TSearchedFile F;
  if (!Folder.Open(F, L.Native)) return TFileSearched::NotRead;
  return SearchOpenFileInBlocks(Searcher, F, L.Native, L.Shown, Buffer, Hits, Stop);
}

}  // namespace

size_t FindInFilesNow(const TFindOptions& Options, const TFindSource& Source, const TFindSink& Sink,
                      const std::function<bool()>& Stop) {
  TTextSearcher Searcher(Options);
  std::vector<TFindHit> Hits;
  size_t Count = 0;
  auto Hand = [&] {
    if (Hits.empty()) return;
    Count += Hits.size();
    if (Sink) Sink(std::move(Hits));
    Hits.clear();
  };
  if (Source.Folder.empty()) {
    for (const TFindDocument& D : Source.Documents) {
      if (Stop && Stop()) break;
      Searcher.Search(D.Text, D.Key, "", Hits);
      Hand();
    }
    return Count;
  }
  std::vector<TListed> Files;
  if (!ListSource(Source, Files, Stop)) return Count;
  std::string Buffer;
  TFolderHandle Folder;
  for (const TListed& F : Files) {
    if (Stop && Stop()) break;
    SearchListed(Searcher, Folder, F, Buffer, Hits, Stop);
    Hand();
  }
  return Count;
}

// ---------------------------------------------------------------------------------------

TFindInFilesThread::TFindInFilesThread(TFindOptions Options, TFindSource Source)
    : TThread(true), FOptions(std::move(Options)), FSource(std::move(Source)) {}

TFindInFilesThread::~TFindInFilesThread() {
  // The thread ends before its handlers and texts go.
  if (!GetSuspended() && !GetFinished()) {
    Cancel();
    Terminate();
    WaitFor();
  }
}

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void TFindInFilesThread::Flush(bool Force) {
  const int64_t Now = NowMs();
  if (!Force && FPending.size() < 1000 && Now - FLastFlushMs < 250) return;
  FLastFlushMs = Now;
  // The search goes on while the window lists a batch (waiting for the listing, and for
  // its painting on the display, made the search take more than twice as long); but one
  // batch at a time is on its way, so that the list fills as the search goes and a
  // cancelled search stops close to where it was. The last batch is waited for, and the
  // calls run in order, so OnDone follows every batch.
  std::shared_ptr<TBatchGate> Gate = FGate;
  {
    std::unique_lock<std::mutex> Lock(Gate->Lock);
    Gate->Freed.wait(Lock, [&] { return !Gate->Busy; });
    Gate->Busy = !Force;
  }
  auto Batch = std::make_shared<std::vector<TFindHit>>(std::move(FPending));
  FPending.clear();
  const int32_t Done = FDone, Total = FTotal;
  auto Deliver = [this, Gate, Batch, Done, Total, Current = FCurrent, Alive = std::weak_ptr<char>(FAlive)] {
    // The worker may go on whatever the handlers do (they may raise).
    TScopeExit Free([&Gate] {
      std::lock_guard<std::mutex> Lock(Gate->Lock);
      Gate->Busy = false;
      Gate->Freed.notify_all();
    });
    if (Alive.expired()) return;  // the thread object went first: nobody to tell
    if (!Batch->empty() && OnHits) OnHits(std::move(*Batch));
    if (OnProgress) OnProgress(Done, Total, Current);
  };
  if (Force)
    Synchronize(TThreadMethod(Deliver));
  else
    Queue(TThreadMethod(Deliver));
}

void TFindInFilesThread::Execute() {
  std::string Error;
  try {
    TTextSearcher Searcher(FOptions);
    auto Stop = [this] { return FCancel.load() || Terminated(); };
    if (FSource.Folder.empty()) {
      FTotal = int32_t(FSource.Documents.size());
      for (const TFindDocument& D : FSource.Documents) {
        if (Stop()) break;
        FCurrent = D.Key;
        Searcher.Search(D.Text, D.Key, "", FPending);
        ++FDone;
        Flush(false);
      }
    } else {
      std::vector<TListed> Files;
      if (ListSource(FSource, Files, Stop)) {
        FTotal = int32_t(Files.size());
        std::string Buffer;
        TFolderHandle Folder;
        for (const TListed& F : Files) {
          if (Stop()) break;
          FCurrent = F.Shown;
          SearchListed(Searcher, Folder, F, Buffer, FPending, Stop);
          ++FDone;
          Flush(false);
        }
      }
    }
  } catch (const Exception& E) {
    Error = E.Message();
  }
  Flush(true);
  const bool WasCancelled = FCancel.load();
  Synchronize(TThreadMethod([&] {
    if (OnDone) OnDone(WasCancelled, Error);
  }));
}

}  // namespace klv::aids
