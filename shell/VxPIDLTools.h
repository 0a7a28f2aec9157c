// VxPIDLTools: item-identifier lists (PIDLs) as the explorer handles them. TPIDLManager
// builds, measures, cuts, compares and streams PIDLs in the shell's task allocator;
// TPIDLList owns a list of them with a stream form; free routines compare PIDLs through
// the shell and find the desktop's own My Documents item.
//
// Stream forms (little-endian): one PIDL is a u32 byte count N and N bytes (the PIDL with
// its terminator; N <= 0 is an absent PIDL); a list is a u32 count and that many PIDLs.
// Reading checks what it reads: a count or size larger than the bytes the stream has
// left, or a PIDL whose item sizes do not chain exactly to its terminator, is refused
// with EReadError before anything is allocated or handed on.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/List.h"
#include "classlib/Streams.h"
#include "platform/win32_shell.h"

// The longest PIDL a stream may hold; real ones are a few hundred bytes.
inline constexpr int32_t MaxStreamedPIDLSize = 1 << 20;

class TPIDLManager : public TObject {
  KLV_CLASS(TPIDLManager, TObject)
 public:
  // Use Create(): it answers nullptr when the allocator cannot be had.
  TPIDLManager();
  ~TPIDLManager() override;
  TPIDLManager(const TPIDLManager&) = delete;
  TPIDLManager& operator=(const TPIDLManager&) = delete;
  static TPIDLManager* Create();

  LPITEMIDLIST AppendPIDL(LPCITEMIDLIST First, LPCITEMIDLIST Second);
  LPITEMIDLIST CopyPIDL(LPCITEMIDLIST PIDL);
  void FreePIDL(LPITEMIDLIST PIDL);
  void FreeAndClearPIDL(LPITEMIDLIST& PIDL);
  void FreeShellMemory(void* Block);
  static uint32_t PIDLSize(LPCITEMIDLIST PIDL);
  static int32_t ItemCount(LPCITEMIDLIST PIDL);
  static LPITEMIDLIST NextItem(LPCITEMIDLIST PIDL);
  static LPITEMIDLIST LastItem(LPCITEMIDLIST PIDL);
  static bool IsDesktopPIDL(LPCITEMIDLIST PIDL);
  static LPITEMIDLIST StripLastItem(LPITEMIDLIST PIDL);
  static LPITEMIDLIST CutLastItem(LPITEMIDLIST PIDL, uint16_t& OldCB, LPITEMIDLIST& Item);
  bool BeginsWith(LPITEMIDLIST Long, LPCITEMIDLIST Prefix);
  // Raises EReadError for a short stream or a malformed PIDL (header comment).
  LPITEMIDLIST ReadPIDL(TStream* Stream);
  void WritePIDL(TStream* Stream, LPCITEMIDLIST PIDL);

  IMalloc* Allocator() const { return FMalloc; }

 private:
  IMalloc* FMalloc = nullptr;
};

// True when Bytes (Size bytes) holds item sizes that chain exactly to a terminator at
// its end: every item at least 3 bytes, no item past the end, nothing after the end.
bool PIDLBytesValid(const uint8_t* Bytes, size_t Size);

class TPIDLList : public TList {
  KLV_CLASS(TPIDLList, TList)
 public:
  TPIDLList() = default;
  ~TPIDLList() override;

  TPIDLManager* Manager();
  int32_t CopyAdd(LPCITEMIDLIST PIDL);
  void Clear() override;
  LPITEMIDLIST GetPIDL(int32_t Index) const { return static_cast<LPITEMIDLIST>(Get(Index)); }
  // Appends what it reads; all or nothing: on a malformed or short stream nothing is
  // added, the stream is set back and the answer is false.
  bool LoadFromStream(TStream* Stream);
  bool SaveToStream(TStream* Stream);

 private:
  TPIDLManager* FManager = nullptr;
  bool FDestroying = false;
};

void LoadPIDLCompareFunctions();
bool PIDLsEqual(LPCITEMIDLIST A, LPCITEMIDLIST B);
bool PIDLIsParent(LPCITEMIDLIST Parent, LPCITEMIDLIST Child, bool ImmediateOnly);
// A one-item PIDL owned by the caller, or nullptr.
LPITEMIDLIST FindMyDocumentsOnDesktop();
