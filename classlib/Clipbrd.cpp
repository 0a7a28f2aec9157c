/*
 * Wraps the Win32 clipboard in a counted open and close, with a window of its own as the owner.
 * Text goes through SetBuffer and GetBuffer, and SetBuffer hands its memory block to SetAsHandle.
 * Each put opens the clipboard itself and calls Adding, which empties it once per outermost Open,
 * so callers need their own Open only to join several formats.
 */
#include "classlib/Clipbrd.h"

#include <cstring>

#include "classlib/Controls.h"
#include "classlib/Scopes.h"

KLV_CLASS_IMPL(TClipboard)
KLV_CLASS_IMPL(EClipboardException)

namespace {
TClipboard* gClipboard = nullptr;

void NoMessages(TMessage& M) { M.Result = 0; }
}  // namespace

TClipboard* Clipboard() {
  if (!gClipboard) gClipboard = new TClipboard();
  return gClipboard;
}

// Deletes nothing: the caller gets the old object back. After a null, the next Clipboard call
// makes a fresh one.
TClipboard* SetClipboard(TClipboard* NewClipboard) {
  TClipboard* Old = gClipboard;
  gClipboard = NewClipboard;
  return Old;
}

TClipboard::~TClipboard() {
  while (FOpenRefCount > 0) Close();
  // Comes after the closes, since the clipboard was opened in this window's name.
  DeallocateHWnd(FWindow);
}

HWND TClipboard::Window() {
  // The window may have been destroyed behind the object's back; a dead handle is dropped and a
  // new window made.
  if (FWindow && !IsWindow(FWindow)) FWindow = nullptr;
  if (!FWindow) FWindow = AllocateHWnd(TWndMethod(&NoMessages));
  return FWindow;
}

void TClipboard::Open() {
  if (FOpenRefCount == 0) {
    // Throws before the count rises, so a failed Open must not be paired with a Close.
    if (!OpenClipboard(Window())) throw EClipboardException(SCannotOpenClipboard);
    FEmptied = false;
  }
  ++FOpenRefCount;
}

void TClipboard::Close() {
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0) {
    CloseClipboard();
    FEmptied = false;
  }
}

void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  // Spares later puts within the same outer Open from emptying again.
  FEmptied = true;
  Close();
}

void TClipboard::Adding() {
  if (!FEmptied) {
    EmptyClipboard();
    FEmptied = true;
  }
}

bool TClipboard::HasFormat(UINT Format) const { return IsClipboardFormatAvailable(Format) != FALSE; }

int32_t TClipboard::GetFormatCount() const { return CountClipboardFormats(); }

UINT TClipboard::GetFormats(int32_t Index) const {
  const_cast<TClipboard*>(this)->Open();
  UINT F = 0;
  // Each step feeds the last format back in, starting from 0, so index 1 takes two calls. A
  // negative index makes none, leaves F at 0 and raises the error below.
  for (int32_t I = 0; I <= Index; ++I) {
    F = EnumClipboardFormats(F);
    if (!F) break;
  }
  const_cast<TClipboard*>(this)->Close();
  if (!F) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return F;
}

void TClipboard::SetAsHandle(UINT Format, HANDLE Value) {
  Open();
  // Closes on the throw below as well, which keeps the count balanced.
  TScopeExit Closing([this] { Close(); });
  Adding();
  if (!SetClipboardData(Format, Value)) throw EClipboardException(SCannotOpenClipboard);
}

HANDLE TClipboard::GetAsHandle(UINT Format) {
  Open();
  HANDLE H = GetClipboardData(Format);
  Close();
  return H;
}

void TClipboard::SetBuffer(UINT Format, const void* Buffer, size_t Size) {
  HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Size);
  if (!Mem) throw EOutOfMemory("Out of memory");
  if (Size) {
    void* P = GlobalLock(Mem);
    std::memcpy(P, Buffer, Size);
    GlobalUnlock(Mem);
  }
  // The clipboard owns the memory once it took it; until then it is ours to free.
  TScopeExit FreeMem([Mem] { GlobalFree(Mem); });
  SetAsHandle(Format, Mem);
  FreeMem.Dismiss();
}

std::string TClipboard::GetBuffer(UINT Format) {
  Open();
  std::string Out;
  if (HANDLE H = GetClipboardData(Format)) {
    if (const void* P = GlobalLock(H)) {
      Out.assign(static_cast<const char*>(P), GlobalSize(H));
      GlobalUnlock(H);
    }
  }
  Close();
  return Out;
}

std::string TClipboard::GetAsText() {
  std::string S = GetBuffer(CF_TEXT);
  // The buffer includes the terminator: the four bytes of "abc" and its NUL come back as "abc".
  const size_t Nul = S.find('\0');
  if (Nul != std::string::npos) S.resize(Nul);
  return S;
}

void TClipboard::SetAsText(const std::string& Value) {
  // The text ends at its first NUL byte: that is all the format can hold.
  const size_t Len = std::strlen(Value.c_str());
  // The extra byte is the NUL that c_str supplies, so empty text still puts one byte.
  SetBuffer(CF_TEXT, Value.c_str(), Len + 1);
}

void TClipboard::SetTextBuf(const char* Buffer) { SetAsText(Buffer ? Buffer : ""); }

int32_t TClipboard::GetTextBuf(char* Buffer, int32_t BufSize) {
  if (!Buffer || BufSize <= 0) return 0;
  const std::string S = GetAsText();
  // With BufSize 5 and "abcdefgh", N is 4 and the NUL goes to index 4.
  const size_t N = std::min(S.size(), static_cast<size_t>(BufSize - 1));
  std::memcpy(Buffer, S.data(), N);
  Buffer[N] = '\0';
  return static_cast<int32_t>(N);
}
