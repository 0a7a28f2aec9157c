// VxSystemImageLists: an image list that shows the shell's system image list of one
// size without owning it, and the two shared instances. The class library's image list
// draws only its own images, so the component keeps a mirror of the system list's
// images under the same indexes.
#pragma once

#include <cstdint>

#include "classlib/ImageList.h"
#include "platform/win32_shell.h"

class VxSysImages : public TCustomImageList {
  KLV_CLASS(VxSysImages, TCustomImageList)
 public:
  explicit VxSysImages(TComponent* AOwner);
  ~VxSysImages() override;
  // 0 small, 1 large: takes the handle of the system image list of that size.
  void SetSizeKind(int32_t Kind);
  int32_t GetSizeKind() const { return FSizeKind; }
  // The system image list shown (never destroyed here).
  HIMAGELIST SystemHandle() const { return FSystemHandle; }
  // Copies the system list's images this list lacks (all of them again after the
  // system list was reloaded in place).
  void Sync(bool Reload = false);

 private:
  int32_t FSizeKind = 0;
  HIMAGELIST FSystemHandle = nullptr;
};

VxSysImages* SmallSysImages();
VxSysImages* LargeSysImages();
// Syncs the shared instances that exist (after new icon indexes were handed out, or
// with Reload after the system lists were reloaded).
void SyncSysImages(bool Reload = false);
// Frees the shared instances (at exit).
void FreeSysImages();
