// VxWideStrings: the UTF-16 pieces of the shell explorer. TWideStringList (a list of
// UTF-16 strings with objects and a UTF-16 text file form), TWideFileStream (a file
// stream opened by a UTF-16 name) and free routines on UTF-16 texts and paths.
//
// Linux notes: every platform text function here takes UTF-16 directly, so there are no
// 8-bit fallbacks. Paths use '/' as their one separator; '\' is an ordinary name
// character. A "drive root" is the root folder "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Streams.h"
#include "platform/win32.h"
#include "platform/win32_shell.h"

using WideString = std::u16string;

class TStrings;

// The one path separator of shell paths.
inline constexpr char16_t WidePathDelim = u'/';

enum TWideDuplicates : uint8_t { wdupIgnore = 0, wdupAccept = 1, wdupError = 2 };

struct TWideStringItem {
  WideString FString;
  TObject* FObject = nullptr;
};

class TWideStringList;
using TWideStringListSortCompare = int (*)(TWideStringList* List, int32_t Index1, int32_t Index2);

class TWideStringList : public TPersistent {
  KLV_CLASS(TWideStringList, TPersistent)
 public:
  static constexpr int32_t MaxCapacity = 0x7FFFFFF;

  TWideStringList() = default;
  ~TWideStringList() override;

  void Assign(TPersistent* Source) override;

  virtual void Changed();
  virtual void Changing();
  virtual WideString Get(int32_t Index) const;
  virtual int32_t GetCapacity() const { return FCapacity; }
  virtual int32_t GetCount() const { return static_cast<int32_t>(FList.size()); }
  virtual TObject* GetObject(int32_t Index) const;
  virtual void Put(int32_t Index, const WideString& S);
  virtual void PutObject(int32_t Index, TObject* AObject);
  virtual void SetCapacity(int32_t NewCapacity);
  virtual void SetUpdateState(bool Updating);
  virtual int32_t Add(const WideString& S);
  // A string the caller gives up: moved in, not copied (long lists are filled this way).
  int32_t Add(WideString&& S);
  virtual int32_t AddObject(const WideString& S, TObject* AObject);
  virtual void AddStrings(TWideStringList* Strings);
  // 8-bit entries are Windows-1251 (the program's code page).
  virtual void AddAnsiStrings(TStrings* Strings);
  virtual void Clear();
  virtual void CustomSort(TWideStringListSortCompare Compare);
  virtual void Delete(int32_t Index);
  virtual void Exchange(int32_t Index1, int32_t Index2);
  virtual bool Find(const WideString& S, int32_t& Index) const;
  virtual int32_t IndexOf(const WideString& S) const;
  virtual void Insert(int32_t Index, const WideString& S);
  virtual void Sort();
  // Failures to open or read become EOSError for the platform's last error; the list is
  // unchanged when the file cannot be opened or read.
  virtual void LoadFromFile(const WideString& FileName);
  virtual void LoadFromStream(TStream* Stream);
  // Written to a temporary file that replaces the old one only when complete.
  virtual void SaveToFile(const WideString& FileName);
  virtual void SaveToStream(TStream* Stream);

  WideString GetText() const;
  void SetText(const WideString& Text);

  int32_t Count() const { return GetCount(); }
  WideString operator[](int32_t Index) const { return Get(Index); }
  // The stored entry itself, for scans over long lists that need no copies.
  const WideString& At(int32_t Index) const {
    CheckIndex(Index);
    return FList[Index].FString;
  }
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  TWideDuplicates GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(TWideDuplicates Value) { FDuplicates = Value; }
  bool GetOwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // Order and equality of entries: case-insensitive, in the user's locale.
  static int CompareEntries(const WideString& A, const WideString& B);

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  [[noreturn]] void Error(const char* Msg, int32_t Value) const;
  void CheckIndex(int32_t Index) const;
  void InsertItem(int32_t Index, WideString&& S, TObject* AObject);
  int32_t AddItem(WideString&& S, TObject* AObject);
  void Grow();
  void QuickSort(int32_t L, int32_t R, TWideStringListSortCompare Compare);

  std::vector<TWideStringItem> FList;
  int32_t FCapacity = 0;
  bool FSorted = false;
  TWideDuplicates FDuplicates = wdupIgnore;
  bool FOwnsObjects = false;
};

// Mode: 0xFFFF creates; else the low two bits the access (0 read, 1 write, 2 both) and
// bits 4 to 7 the sharing (0..4). Raises EFCreateError "Cannot create file %s" or
// EFOpenError "Cannot open file %s"; ERangeError for access 3 or sharing above 4.
class TWideFileStream : public THandleStream {
  KLV_CLASS(TWideFileStream, THandleStream)
 public:
  TWideFileStream(const WideString& FileName, uint16_t Mode);
  ~TWideFileStream() override;
  TWideFileStream(const TWideFileStream&) = delete;
  TWideFileStream& operator=(const TWideFileStream&) = delete;
};

HANDLE WideFileCreate(const WideString& FileName);
HANDLE WideFileOpen(const WideString& FileName, uint16_t Mode);

// Buffers are zero-terminated; a null buffer counts as empty where it is allowed.
size_t WideStrLength(const char16_t* S);
char16_t* WideStrMove(char16_t* Dest, const char16_t* Source, size_t Count);
const char16_t* WideStrScan(const char16_t* S, char16_t C);
const char16_t* WideStrScanBack(const char16_t* S, char16_t C);
const char16_t* WideStrFind(const char16_t* S, const char16_t* Sought);
// 0-based position of ":\" or -1.
int32_t WideFindDriveSeparator(const WideString& S);
int WideStrCompareCodePoint(const char16_t* A, const char16_t* B);
int WideStrCompareCodePoint(const WideString& A, const WideString& B);
int WideStrCompareNoCase(const char16_t* A, const char16_t* B);
char16_t* WideStrLowerInPlace(char16_t* S);
char16_t* WideStrUpperInPlace(char16_t* S);
WideString WideLowerCaseCopy(const WideString& S);
void WideSwapByteOrder(char16_t* S);
void WideInsertText(const WideString& Text, WideString& S, int32_t Index);
WideString WideInsertThousandSeparators(const WideString& S);
WideString WideIntToText(int64_t Value);
bool WideIsDriveRoot(const WideString& S);
bool WideIsBackslashAt(const WideString& S, int32_t Index);  // 1-based; the separator
WideString WideAddTrailingBackslash(const WideString& S);
WideString WideRemoveTrailingBackslash(const WideString& S, bool Force = false);
WideString WideExtractDrive(const WideString& Path);
WideString WideExtractDirectory(const WideString& Path);
WideString WideExtractExtension(const WideString& Name);
bool WideFileExists(const WideString& Path);
bool WideDirectoryExists(const WideString& Path);
bool WideCreateDirectory(const WideString& Path);
WideString WideNewFolderName(const WideString& Folder, const WideString& Suggested = {});
bool DriveHasMedia(const WideString& Root);
void WideMessageBox(HWND Window, const WideString& Caption, const WideString& Text);
SIZE WideTextExtent(const char16_t* S, HDC DC);
class TFont;
// (0, 0) for an empty text; else measured on a screen context with the font selected.
SIZE WideTextExtentForFont(const WideString& S, TFont* Font);
// The text of a shell STRRET (a wide text in it is freed); PIDL is the item for the
// offset form (empty without it).
WideString StrRetToWide(STRRET& Ret, LPCITEMIDLIST PIDL);

// UTF-16 text of the program's 8-bit (Windows-1251) text, and back; a character
// Windows-1251 cannot hold becomes '?' in the 8-bit form.
WideString AnsiToWide(const std::string& S);
std::string WideToAnsi(const WideString& S);
