// VxShellUtilities_Streams: the bases of the explorer's stream objects, each with an
// optional leading version; files are written whole or not at all.
#include "shell/VxShellUtilities.h"

#include "classlib/SafeSave.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TStreamableClass)
KLV_CLASS_IMPL(TStreamableList)

void TStreamableClass::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  // With a leading version in the stream, the Version argument is ignored.
  if (ReadVerFromStream)
    S->ReadBuffer(&StreamVersion, 4);
  else
    StreamVersion = Version;
}

void TStreamableClass::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  if (WriteVerToStream) S->WriteBuffer(&Version, 4);
  // Set after the write, so a write that throws leaves the old version in place.
  StreamVersion = Version;
}

void TStreamableClass::LoadFromFile(const std::u16string& FileName, int32_t Version, bool ReadVerFromStream) {
  TWideFileStream S(FileName, fmShareExclusive);
  LoadFromStream(&S, Version, ReadVerFromStream);
}

void TStreamableClass::SaveToFile(const std::u16string& FileName, int32_t Version, bool WriteVerToStream) {
  auto Native = klv::platform::Utf16ToUtf8(FileName);
  // The name goes from UTF-16 through UTF-8 to code page 1251. If either step fails, Ansi is empty
  // and the save throws before SafeSaveFile is reached.
  auto Ansi = Native ? klv::platform::Utf8ToCp1251(*Native) : std::nullopt;
  if (!Ansi) throw EFCreateError(SFCreateErrorName, {WideToAnsi(FileName)});
  SafeSaveFile(*Ansi, [&](TStream& S) { SaveToStream(&S, Version, WriteVerToStream); });
}

void TStreamableList::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  // Loading replaces the list: the old items go even if the read that follows throws.
  Clear();
  if (ReadVerFromStream)
    S->ReadBuffer(&StreamVersion, 4);
  else
    StreamVersion = Version;
}

void TStreamableList::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  if (WriteVerToStream) S->WriteBuffer(&Version, 4);
  StreamVersion = Version;
}

void TStreamableList::LoadFromFile(const std::u16string& FileName) {
  TWideFileStream S(FileName, fmShareExclusive);
  // No version is read, so StreamVersion becomes 0. This must match SaveToFile, which writes none;
  // changing one side alone would shift the data by four bytes.
  LoadFromStream(&S, 0, false);
}

void TStreamableList::SaveToFile(const std::u16string& FileName) {
  auto Native = klv::platform::Utf16ToUtf8(FileName);
  auto Ansi = Native ? klv::platform::Utf8ToCp1251(*Native) : std::nullopt;
  if (!Ansi) throw EFCreateError(SFCreateErrorName, {WideToAnsi(FileName)});
  // The lambda holds references to locals and is valid only during this call.
  SafeSaveFile(*Ansi, [&](TStream& S) { SaveToStream(&S, 0, false); });
}
