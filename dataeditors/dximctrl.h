// dximctrl: the image list box (an owner-drawn list box showing an image beside every
// item's text, with a record "image,value" per item) and the image combo box.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/StdCtrls.h"

class TkdCustomImageListBox : public TListBox {
  KLV_CLASS(TkdCustomImageListBox, TListBox)
 public:
  explicit TkdCustomImageListBox(TComponent* AOwner);
};

class TkdImageListBox : public TkdCustomImageListBox {
  KLV_CLASS(TkdImageListBox, TkdCustomImageListBox)
 public:
  explicit TkdImageListBox(TComponent* AOwner) : TkdCustomImageListBox(AOwner) {}
};

class TkdCustomImageComboBox : public TComboBox {
  KLV_CLASS(TkdCustomImageComboBox, TComboBox)
 public:
  explicit TkdCustomImageComboBox(TComponent* AOwner);
};

class TkdImageComboBox : public TkdCustomImageComboBox {
  KLV_CLASS(TkdImageComboBox, TkdCustomImageComboBox)
 public:
  explicit TkdImageComboBox(TComponent* AOwner) : TkdCustomImageComboBox(AOwner) {}
};
