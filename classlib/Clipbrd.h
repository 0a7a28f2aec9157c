// TClipboard: the clipboard as an object (text and handles of any format).
//
// Open/Close nest: while the clipboard is open, the first item put on it empties it and
// later ones join it, so several formats of one copy go together.
// CF_TEXT is text up to its first NUL byte (as every reader of the format takes it).
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Exceptions.h"
#include "classlib/Component.h"
#include "platform/win32_user.h"

KLV_EXCEPTION(EClipboardException, Exception);

inline constexpr const char* SCannotOpenClipboard = "Cannot open clipboard";

class TClipboard : public TPersistent {
  KLV_CLASS(TClipboard, TPersistent)
 public:
  TClipboard() = default;
  ~TClipboard() override;

  // Raises EClipboardException "Cannot open clipboard" when another window holds it.
  void Open();
  void Close();
  bool IsOpen() const { return FOpenRefCount > 0; }
  void Clear();
  bool HasFormat(UINT Format) const;
  int32_t GetFormatCount() const;
  UINT GetFormats(int32_t Index) const;

  std::string GetAsText();
  void SetAsText(const std::string& Value);
  // Copies at most BufSize - 1 bytes and a NUL; returns the bytes copied.
  int32_t GetTextBuf(char* Buffer, int32_t BufSize);
  void SetTextBuf(const char* Buffer);

  // The clipboard takes the handle (global memory) and frees it.
  void SetAsHandle(UINT Format, HANDLE Value);
  HANDLE GetAsHandle(UINT Format);
  // Puts Size bytes as Format; reads them back (empty when the format is absent).
  void SetBuffer(UINT Format, const void* Buffer, size_t Size);
  std::string GetBuffer(UINT Format);

 private:
  void Adding();
  HWND Window();
  int32_t FOpenRefCount = 0;
  bool FEmptied = false;
  HWND FWindow = nullptr;
};

// The program's clipboard object (made on first use).
TClipboard* Clipboard();
// Puts another object in its place (for tests); returns the old one.
TClipboard* SetClipboard(TClipboard* NewClipboard);
