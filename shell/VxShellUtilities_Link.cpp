// VxShellUtilities_Link: TVxShellLink, a shortcut read into plain fields through the shell
// link object.
#include "shell/VxShellUtilities.h"

#include "classlib/Scopes.h"

// Reads a shortcut file through COM and copies its settings into plain fields. LoadShortcut
// creates the link object, loads the file and takes each value whose getter answers S_OK; a text
// field whose getter does not keeps its earlier content. The target PIDL is the one resource held
// between calls, freed on reload and on destruction.
KLV_CLASS_IMPL(TVxShellLink)

TVxShellLink::~TVxShellLink() { FreeTargetPIDL(); }

// Resets the pointer too, so a second call frees nothing twice.
void TVxShellLink::FreeTargetPIDL() {
  if (TargetPIDL) CoTaskMemFree(TargetPIDL);
  TargetPIDL = nullptr;
}

bool TVxShellLink::LoadShortcut(const std::u16string& AFileName) {
  IShellLinkW* Link = nullptr;
  if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                       reinterpret_cast<void**>(&Link)) != S_OK ||
      !Link)
    return false;
  // Declared before ReleaseFile, so the file interface is released first and the link last.
  TScopeExit ReleaseLink([&] { Link->Release(); });
  IPersistFile* File = nullptr;
  if (Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File)) != S_OK || !File) return false;
  TScopeExit ReleaseFile([&] { File->Release(); });
  FileName = AFileName;
  if (File->Load(AFileName.c_str(), STGM_READWRITE) != S_OK) {
    FileName.clear();
    return false;
  }
  std::vector<char16_t> Buf(1024);
  auto Text = [&](HRESULT R, std::u16string& Field) {
    if (R == S_OK) Field.assign(Buf.data(), WideStrLength(Buf.data()));
  };
  Buf[0] = 0;
  Text(Link->GetPath(Buf.data(), MAX_PATH, nullptr, SLGP_UNCPRIORITY), TargetPath);
  Buf[0] = 0;
  Text(Link->GetArguments(Buf.data(), 1024), Arguments);
  Buf[0] = 0;
  Text(Link->GetDescription(Buf.data(), 1024), Description);
  Buf[0] = 0;
  Text(Link->GetWorkingDirectory(Buf.data(), 1024), WorkingDirectory);
  Buf[0] = 0;
  int Icon = 0;
  if (Link->GetIconLocation(Buf.data(), 1024, &Icon) == S_OK) {
    IconLocation.assign(Buf.data(), WideStrLength(Buf.data()));
    IconIndex = Icon;
  }
  FreeTargetPIDL();
  if (Link->GetIDList(&TargetPIDL) != S_OK) TargetPIDL = nullptr;
  WORD Key = 0;
  if (Link->GetHotkey(&Key) == S_OK) {
    // The low byte is the key, the high byte its modifiers: 0x0341 gives key 0x41 with Shift (1)
    // and Control (2).
    HotKey = Key & 0xFF;
    uint8_t High = Key >> 8;
    HotKeyModifiers = ((High & HOTKEYF_ALT) ? 1 << hkmAlt : 0) | ((High & HOTKEYF_CONTROL) ? 1 << hkmControl : 0) |
                      ((High & HOTKEYF_EXT) ? 1 << hkmExtended : 0) | ((High & HOTKEYF_SHIFT) ? 1 << hkmShift : 0);
  }
  int Show = 0;
  if (Link->GetShowCmd(&Show) == S_OK && Show >= 0 && Show <= 10) ShowCmd = static_cast<uint8_t>(Show);
  return true;
}
