// Files on the clipboard in the desktop's forms (platform/FileClipboard.h).
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ClipboardRead.h"
#include "platform/CodePages.h"
#include "platform/FileClipboard.h"
#include "platform/FileDrop.h"
#include "platform/win32_user.h"

namespace klv::platform {

namespace {

// Puts file lists on the clipboard in several forms at once and reads back whichever form it
// finds. The builders turn paths into text and the parsers turn text into paths without touching
// the clipboard; SetClipboardFiles and GetClipboardFiles join them to it. Reading tries the
// copied-files form, then the URI list with its cut mark, then plain text. The read helpers open
// and close the clipboard themselves, while PutBytes needs it already open.
std::string_view Trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '\r' || S.front() == '\n'))
    S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r' || S.back() == '\n'))
    S.remove_suffix(1);
  return S;
}

// The lines of a text, CR LF or LF ended, the CR dropped.
std::vector<std::string_view> Lines(std::string_view Text) {
  std::vector<std::string_view> V;
  size_t Start = 0;
  // The test is <= so that a final LF yields one more, empty line: "a\n" gives "a" and "". Empty
  // text gives one empty line. The views point into Text, which must outlive them.
  while (Start <= Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    std::string_view L = Text.substr(Start, End - Start);
    if (!L.empty() && L.back() == '\r') L.remove_suffix(1);
    V.push_back(L);
    if (End == Text.size()) break;
    Start = End + 1;
  }
  return V;
}

HGLOBAL BlockOf(const void* Bytes, size_t Size) {
  // SetClipboardData wants a movable block and owns it once it succeeds.
  HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE, Size);
  if (!H) return nullptr;
  if (void* P = GlobalLock(H)) {
    std::memcpy(P, Bytes, Size);
    GlobalUnlock(H);
  }
  return H;
}

bool PutBytes(const char* Mime, const std::string& Bytes) {
  std::string Z = Bytes;
  // The block may be larger than asked for, so the zero marks where the data ends; ReadForm stops
  // there.
  Z += '\0';
  HGLOBAL H = BlockOf(Z.data(), Z.size());
  return H && SetClipboardData(RegisterClipboardFormat(Mime), H);
}

// A form of the clipboard by MIME type, whoever holds it.
bool ReadForm(const char* Mime, std::string& Bytes) {
  if (ReadForeignClipboardBytes(Mime, Bytes) == ClipboardRead::Ok) return true;
  if (!OpenClipboard(nullptr)) return false;
  bool Ok = false;
  if (HGLOBAL H = GetClipboardData(RegisterClipboardFormat(Mime))) {
    const char* P = static_cast<const char*>(GlobalLock(H));
    if (P) {
      const size_t N = GlobalSize(H);
      Bytes.assign(P, strnlen(P, N));
      GlobalUnlock(H);
      Ok = true;
    }
  }
  CloseClipboard();
  return Ok;
}

bool ReadText(std::string& Utf8) {
  if (!OpenClipboard(nullptr)) return false;
  bool Ok = false;
  if (HGLOBAL H = GetClipboardData(CF_UNICODETEXT)) {
    const char16_t* P = static_cast<const char16_t*>(GlobalLock(H));
    if (P) {
      // The block's size is in bytes and a unit takes two; the scan stops at the zero or at the
      // block's end.
      const size_t N = GlobalSize(H) / 2;
      size_t Len = 0;
      while (Len < N && P[Len]) ++Len;
      if (auto U = Utf16ToUtf8(std::u16string_view(P, Len))) {
        Utf8 = *U;
        Ok = true;
      }
      GlobalUnlock(H);
    }
  }
  CloseClipboard();
  return Ok;
}

}  // namespace

std::string FileUriOf(const std::string& Path) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out = "file://";
  // The byte must be unsigned, or one above 0x7F would give a negative index into Hex. 0xC3 gives
  // 12 and 3, hence "%C3".
  for (unsigned char C : Path) {
    const bool Plain = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '/' ||
                       C == '-' || C == '_' || C == '.' || C == '~';
    if (Plain) {
      Out += char(C);
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    }
  }
  return Out;
}

std::string MakeUriList(const std::vector<std::string>& Paths) {
  std::string Out;
  for (const std::string& P : Paths) Out += FileUriOf(P) + "\r\n";
  return Out;
}

std::string MakeGnomeCopiedFiles(const std::vector<std::string>& Paths, bool Cut) {
  std::string Out = Cut ? "cut" : "copy";
  for (const std::string& P : Paths) Out += "\n" + FileUriOf(P);
  return Out;
}

bool ParseGnomeCopiedFiles(std::string_view Text, ClipboardFiles& Out) {
  std::vector<std::string_view> L = Lines(Text);
  size_t First = 0;
  if (!L.empty() && Trim(L[0]) == "x-special/nautilus-clipboard") First = 1;
  // Out is untouched on the false returns, so a caller can go on to another form. True may still
  // come with no paths.
  if (First >= L.size()) return false;
  const std::string_view Verb = Trim(L[First]);
  if (Verb != "copy" && Verb != "cut") return false;
  Out.Cut = Verb == "cut";
  Out.Paths.clear();
  std::string Rest;
  for (size_t I = First + 1; I < L.size(); ++I) {
    Rest += L[I];
    Rest += '\n';
  }
  Out.Paths = ParseUriList(Rest);
  return true;
}

bool ParseKdeCutSelection(std::string_view Bytes) { return Trim(Bytes) == "1"; }

std::vector<std::string> PathsOfText(std::string_view Text) {
  std::vector<std::string> Paths;
  for (std::string_view Line : Lines(Text)) {
    Line = Trim(Line);
    if (Line.empty()) continue;
    if (Line.find('\0') != std::string_view::npos) return {};
    // An absolute path is taken as it stands, with no unescaping: "/a%20b" keeps its percent sign.
    if (Line[0] == '/') {
      Paths.emplace_back(Line);
      continue;
    }
    std::vector<std::string> One = ParseUriList(Line);
    // One line that names no file rejects the whole text, so ordinary prose is not taken for a
    // list.
    if (One.size() != 1) return {};
    Paths.push_back(std::move(One[0]));
  }
  return Paths;
}

bool SetClipboardFiles(HWND Owner, const std::vector<std::string>& Paths, bool Cut) {
  if (Paths.empty() || !OpenClipboard(Owner)) return false;
  EmptyClipboard();
  bool Ok = PutBytes(kMimeGnomeCopiedFiles, MakeGnomeCopiedFiles(Paths, Cut));
  // PutBytes stands left of && so that this form goes out even when the one before failed.
  Ok = PutBytes(kMimeUriList, MakeUriList(Paths)) && Ok;
  Ok = PutBytes(kMimeKdeCutSelection, Cut ? "1" : "0") && Ok;
  std::string Text;
  for (const std::string& P : Paths) Text += (Text.empty() ? "" : "\r\n") + P;
  // A name that is no valid UTF-8 goes out in the lists alone.
  if (auto W = Utf8ToUtf16(Text)) {
    W->push_back(u'\0');
    // The text form does not count towards the result.
    if (HGLOBAL H = BlockOf(W->data(), W->size() * 2)) SetClipboardData(CF_UNICODETEXT, H);
  }
  CloseClipboard();
  return Ok;
}

bool GetClipboardFiles(ClipboardFiles& Out) {
  Out = {};
  std::string Bytes;
  // Once this form parses its answer is final, even with an empty list; the other forms are not
  // consulted.
  if (ReadForm(kMimeGnomeCopiedFiles, Bytes) && ParseGnomeCopiedFiles(Bytes, Out)) return !Out.Paths.empty();
  if (ReadForm(kMimeUriList, Bytes)) {
    Out.Paths = ParseUriList(Bytes);
    std::string Mark;
    Out.Cut = ReadForm(kMimeKdeCutSelection, Mark) && ParseKdeCutSelection(Mark);
    if (!Out.Paths.empty()) return true;
  }
  std::string Text;
  if (!ReadText(Text)) return false;
  // The copied-files form can also arrive as plain text, under a marker line.
  if (ParseGnomeCopiedFiles(Text, Out)) return !Out.Paths.empty();
  // The cut mark may have been read beside a URI list that held no usable file.
  Out.Cut = false;
  Out.Paths = PathsOfText(Text);
  return !Out.Paths.empty();
}

void ClearClipboardCut(HWND Owner, const std::vector<std::string>& Paths) {
  ClipboardFiles Now;
  // The lists must match in order too. A copy, or other files put there since, stays.
  if (!GetClipboardFiles(Now) || !Now.Cut || Now.Paths != Paths) return;
  if (!OpenClipboard(Owner)) return;
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace klv::platform
