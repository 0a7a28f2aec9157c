// Blocks of megabytes for the line buffer and the undo images: a loaded file, its line
// records, a pasted block, the lines an edit replaced. They ask for transparent huge
// pages, and the last few freed are kept for the next such block instead of going back
// to the system: a fresh block costs a page fault and a cleared page per 4 KB touched,
// which for 100 MB takes longer than copying the bytes into it. Kept blocks are marked
// free to the kernel (MADV_FREE), which takes their pages back when memory runs short;
// until it does, writing into them faults nothing. A kept block that nothing takes
// within a while (a document closed, its undo cleared) is given back by then.
#pragma once

#include <chrono>
#include <cstddef>

namespace klv::editor {

// Blocks from this size on are advised huge pages and kept when freed.
inline constexpr size_t kBigBlock = size_t{4} << 20;

// malloc'd memory of at least Size bytes (freeable by std::free as well); throws
// std::bad_alloc. A kept block is handed out when one fits; when none does, the kept
// blocks are given back before a big block is allocated, so that kept blocks add to the
// memory of the process only where they are reused.
void* AllocBig(size_t Size);
// realloc with the same advice (from nullptr: AllocBig); nullptr on failure, P kept.
void* ReallocBig(void* P, size_t Size);
// Gives back the pages of block P (Size bytes) past its first Used bytes that its last
// huge page in use brought in whole: resident for nothing until written (a record array
// with room to grow). They read as zeros afterwards.
void TrimBig(void* P, size_t Size, size_t Used);
// Asks huge pages for a big block allocated elsewhere (a string sized for a whole
// document), so that its fresh pages fault 2 MB at a time; smaller ones are left.
void AdviseHugePages(void* P, size_t Size);
// Frees P (nullptr is ignored); a big block is kept for reuse.
void FreeBig(void* P);
// Bytes of the blocks kept, and giving them all back.
size_t SpareBlockBytes();
void ReleaseSpareBlocks();
// How long a kept block waits to be taken before it is given back (10 s; tests shorten it).
void SetSpareBlockIdleTime(std::chrono::milliseconds Idle);

struct TFreeDeleter {
  void operator()(void* P) const { FreeBig(P); }
};

}  // namespace klv::editor
