// The find in files' engine: the files of a folder (or the texts of the open documents)
// searched for the search text on a worker thread, its hits handed to the window thread
// in batches, and the result list's lines and item values formed from them.
// Texts are Windows-1251; files are read as their bytes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Threads.h"

class TKlvEditSearchCustom;

namespace klv::aids {

struct TFindOptions {
  std::string Text;  // never empty when searching
  bool CaseSensitive = false;
  bool WholeWords = false;
  bool RegularExpression = false;
};

// The text an occurrence was found in; shared by its occurrences.
struct TFindSourceFile {
  std::string File;        // the document key, or the file's path in Windows-1251 ("?" where it cannot say)
  std::string NativePath;  // the file's real path (empty for an open document)
};

// One occurrence.
struct TFindHit {
  std::shared_ptr<const TFindSourceFile> Source;
  const std::string& File() const { return Source->File; }
  const std::string& NativePath() const { return Source->NativePath; }
  int32_t Line = 0;      // 1-based
  int32_t Column = 0;    // 1-based, in bytes of the line
  int32_t Length = 0;    // of the matched text: the search text's, or the expression's own match
  std::string LineText;  // the line of the occurrence: its first kHitLineBytes when longer
};

// A hit keeps no more of its line than this: the result list shows a line that long fitted
// to its width, whose start this holds many times over, and a minified page's line of
// megabytes with thousands of hits would otherwise be copied whole for each of them.
constexpr size_t kHitLineBytes = 1024;

// Files whose first 32 KiB hold a NUL are binary and are not searched.
constexpr size_t kBinaryProbeBytes = 32 * 1024;
bool LooksBinary(std::string_view Head);

// One search over texts with the edit control's engines (plain or regular expression),
// line by line as the edit control's search visits them (lines end at CR LF, CR or LF).
class TTextSearcher {
 public:
  // Raises ERegExpr for an expression the engine rejects.
  explicit TTextSearcher(const TFindOptions& Options);
  ~TTextSearcher();
  // Appends every occurrence in Text to Hits with File and NativePath as given.
  void Search(std::string_view Text, const std::string& File, const std::string& NativePath,
              std::vector<TFindHit>& Hits);
  // False only when Text surely holds no occurrence, whether it is searched as its bytes or
  // decoded from UTF-8 first: the search text is matched as its bytes and is ASCII other
  // than the decoding's '?', so it stands in the decoded text exactly where it stands in
  // the bytes. A block without it is then neither checked for UTF-8 nor decoded.
  bool MayHold(std::string_view Text) const;
  // Text being well-formed UTF-8 (the mark left out): when the search text is ASCII as
  // MayHold says, appends the hits of Text decoded into Windows-1251, found in its bytes
  // with only their lines decoded, and is true; false (nothing done) for any other search.
  bool SearchUtf8(std::string_view Text, const std::string& File, const std::string& NativePath,
                  std::vector<TFindHit>& Hits);

 private:
  void SearchIn(std::string_view Text, bool Utf8, const std::string& File, const std::string& NativePath,
                std::vector<TFindHit>& Hits);
  TFindOptions FOptions;
  std::unique_ptr<TKlvEditSearchCustom> FEngine;
  bool FWholeBuffer = false;   // a plain text without line breaks is found in the whole buffer at once
  bool FLiteral = false;       // and, matched case sensitively in part of words too, as its bytes
  bool FAsciiLiteral = false;  // and ASCII without '?': found in UTF-8 bytes where it is found decoded
};

// The first place at or after From where Pattern's bytes stand in Text; npos when none.
size_t FindLiteral(std::string_view Text, size_t From, std::string_view Pattern);

// A file opened for searching. The open never waits (a FIFO or a device without a writer
// would hold the search for good) and only regular files are taken; the file is then read
// in blocks, so a large file never sits in memory whole.
class TSearchedFile {
 public:
  TSearchedFile() = default;
  TSearchedFile(const TSearchedFile&) = delete;
  TSearchedFile& operator=(const TSearchedFile&) = delete;
  ~TSearchedFile();
  // False when it cannot be read (gone, a folder, a FIFO or device, no permission). With
  // a folder's handle, Name is looked up in that folder alone (a tree's files are opened by
  // their names, not their whole paths again).
  bool Open(const std::string& NativePath);
  bool OpenIn(int FolderFd, const char* Name);
  // The size the file gave when opened (0 for the system's status files, which still hold text).
  size_t SizeHint() const { return FSizeHint; }
  // Appends up to Bytes bytes to Buffer; the count appended, 0 at the end of the file.
  size_t ReadBlock(std::string& Buffer, size_t Bytes);
  // The end was seen: the next ReadBlock gives nothing.
  bool AtEnd() const { return FAtEnd; }

 private:
  int FFd = -1;
  size_t FSizeHint = 0;
  size_t FRead = 0;     // bytes read so far
  bool FAtEnd = false;  // the end was seen: nothing more to read
};

// Reads a file into Buffer; false when it cannot be read (gone, a folder, a FIFO or device,
// no permission) or holds more than Limit bytes.
bool ReadWholeFile(const std::string& NativePath, std::string& Buffer, size_t Limit = SIZE_MAX);

// Files are searched a block at a time: whole lines of it, the unfinished last line kept
// for the next block.
constexpr size_t kSearchBlockBytes = 1024 * 1024;
enum class TFileSearched {
  Searched,
  NotRead,  // gone, not a regular file, no permission
  Binary,   // a NUL in its first kBinaryProbeBytes
  Stopped,  // Stop said so between two blocks; the hits before are kept
};
// Searches the file at NativePath, its hits shown under File. Buffer is the caller's, kept
// between files; it holds a block and the line being read, never the whole file (a line
// longer than a block is held whole, as its hits show it). Stop is asked after each block.
TFileSearched SearchFileInBlocks(TTextSearcher& Searcher, const std::string& NativePath, const std::string& File,
                                 std::string& Buffer, std::vector<TFindHit>& Hits,
                                 const std::function<bool()>& Stop = {}, size_t BlockBytes = kSearchBlockBytes);
// The same for a file opened already (F.Open or F.OpenIn), NativePath being its path.
TFileSearched SearchOpenFileInBlocks(TTextSearcher& Searcher, TSearchedFile& F, const std::string& NativePath,
                                     const std::string& File, std::string& Buffer, std::vector<TFindHit>& Hits,
                                     const std::function<bool()>& Stop = {}, size_t BlockBytes = kSearchBlockBytes);

// The result list's text of a hit: the file, "(", the line, "): " and the line's text;
// when that is longer than 256 characters the line's text is replaced by Fit of it (the
// main window fits it to 350 pixels and ends it with "...").
std::string FindResultLine(const TFindHit& Hit, const std::function<std::string(const std::string&)>& Fit);
// The item value: "(" the 1-based position of the occurrence in the full (unshortened)
// result line ")" the match length "-" the column.
std::string FindItemValue(const TFindHit& Hit);
// Both at once, into texts the caller keeps (the result list's way: one prefix formed per
// hit); Value may be null.
void FormFindResult(const TFindHit& Hit, const std::function<std::string(const std::string&)>& Fit, std::string& Text,
                    std::string* Value);
// Going to a result: the file is the text before the "(" that opens the line number (the
// last "(" before the first "): "), the line the number between, the column the number
// after the value's "-". False when the text holds no "): ".
bool ParseFindResult(std::string_view Text, std::string_view Value, std::string& File, int32_t& Line, int32_t& Column);

// What a find in files searches: the open documents' texts (taken on the window thread
// before the start), or the files of a folder.
struct TFindDocument {
  std::string Key;
  std::string Text;
};
struct TFindSource {
  std::vector<TFindDocument> Documents;  // used when Folder is empty
  std::string Folder;                    // a native path
  std::string Mask = "*.*";
  bool Subfolders = false;
};

// Runs a find in files on its own thread. The window thread gets the hits in batches
// (OnHits, about four times a second or every 1000 hits), the progress (OnProgress: files
// done, files listed, the file being searched), and at the end OnDone (whether it was
// cancelled, and an error text when the expression was rejected). Every handler runs on
// the window thread. Cancel stops the listing at its next entry and the searching after
// the block being searched; the hits found before are still handed over.
class TFindInFilesThread : public TThread {
  KLV_CLASS(TFindInFilesThread, TThread)
 public:
  TFindInFilesThread(TFindOptions Options, TFindSource Source);
  ~TFindInFilesThread() override;

  std::function<void(std::vector<TFindHit>&&)> OnHits;
  std::function<void(int32_t Done, int32_t Total, const std::string& File)> OnProgress;
  std::function<void(bool Cancelled, const std::string& Error)> OnDone;

  void Cancel() { FCancel = true; }
  bool Cancelled() const { return FCancel; }

 protected:
  void Execute() override;

 private:
  void Flush(bool Force);
  TFindOptions FOptions;
  TFindSource FSource;
  std::atomic<bool> FCancel{false};
  std::vector<TFindHit> FPending;
  int64_t FLastFlushMs = 0;
  int32_t FDone = 0, FTotal = 0;
  std::string FCurrent;
  // Batches queued for the window thread run only while the thread object lives.
  std::shared_ptr<char> FAlive = std::make_shared<char>();
  // Busy while a batch is on its way to the window thread (shared with it: the batch's
  // call frees it even after the thread object went).
  struct TBatchGate {
    std::mutex Lock;
    std::condition_variable Freed;
    bool Busy = false;
  };
  std::shared_ptr<TBatchGate> FGate = std::make_shared<TBatchGate>();
};

// Runs the whole search on the calling thread (the benchmark and tests use it): the hits
// of each text go to Sink as soon as that text is searched; Stop is asked before each
// file and after each block of one. Returns the number of hits.
using TFindSink = std::function<void(std::vector<TFindHit>&& Hits)>;
size_t FindInFilesNow(const TFindOptions& Options, const TFindSource& Source, const TFindSink& Sink,
                      const std::function<bool()>& Stop = {});

}  // namespace klv::aids
