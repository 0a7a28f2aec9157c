// VxShellUtilities_Sort: TShellSortHelper, the orders of namespace objects the explorer's
// columns sort by (folders first, then size, time, text or type, the shell's order last).
#include "shell/VxShellUtilities.h"

KLV_CLASS_IMPL(TShellSortHelper)

int TShellSortHelper::CompareByShell(int32_t Column, TNamespace* A, TNamespace* B) {
  // An item without a parent folder ties with whatever it is compared to, because there is no
  // folder order to ask.
  if (!A->ParentFolder()) return 0;
  // B is asked about A's PIDL, since ComparePIDL gives the place of its argument relative to the
  // object: -1 here means A sorts before B.
  int R = B->ComparePIDL(A->RelativePIDL(), Column);
  if (Column > 0 && R == 0) R = WideStrCompareCodePoint(A->NameNormal(), B->NameNormal());
  return R;
}

int TShellSortHelper::FoldersFirst(TNamespace* A, TNamespace* B) {
  bool FA = A->IsFolder(), FB = B->IsFolder();
  if (FA == FB) return 0;
  return FA ? -1 : 1;
}

int TShellSortHelper::CompareSize(TNamespace* A, TNamespace* B) {
  if (int R = FoldersFirst(A, B)) return R;
  // The sizes are compared, not subtracted: a 64-bit unsigned difference would wrap and not fit an
  // int.
  uint64_t SA = A->FileSize(), SB = B->FileSize();
  if (SA != SB) return SA < SB ? -1 : 1;
  return CompareByShell(0, A, B);
}

int TShellSortHelper::CompareTime(const FILETIME& TimeA, const FILETIME& TimeB, TNamespace* A, TNamespace* B) {
  if (int R = FoldersFirst(A, B)) return R;
  if (int R = CompareFileTime(&TimeA, &TimeB)) return R;
  return CompareByShell(0, A, B);
}

int TShellSortHelper::CompareText(const std::u16string& TextA, const std::u16string& TextB, TNamespace* A,
                                  TNamespace* B) {
  if (int R = FoldersFirst(A, B)) return R;
  if (int R = WideStrCompareCodePoint(TextA, TextB)) return R;
  return CompareByShell(0, A, B);
}

int TShellSortHelper::CompareType(TNamespace* A, TNamespace* B) {
  if (FileSort == fsFileType) return CompareText(A->FileTypeText(), B->FileTypeText(), A, B);
  if (int R = FoldersFirst(A, B)) return R;
  // A pair with an item outside the file system ties, so no extension is cut from a virtual name.
  if (!A->IsFileSystem() || !B->IsFileSystem()) return 0;
  auto Ext = [](const std::u16string& Name) {
    size_t Dot = Name.rfind(u'.');
    size_t Sep = Name.find_last_of(u"/:");
    // A dot before the last separator belongs to a folder name: "/dir.x/file" gives an empty
    // extension, "/dir.x/a.txt" gives ".txt".
    if (Dot == std::u16string::npos || (Sep != std::u16string::npos && Sep > Dot)) return std::u16string();
    return Name.substr(Dot);
  };
  return CompareText(Ext(A->NameParseAddress()), Ext(B->NameParseAddress()), A, B);
}
