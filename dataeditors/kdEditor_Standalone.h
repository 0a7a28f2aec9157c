// The standalone editors of the dialogs: form controls, 121 x 21 with a tab stop.
// Included by kdEditor.h.
#pragma once

// Declares the editors that stand on a form by themselves, in pairs built on the in-place editors.
// In each pair the TCustom class does the work: its constructor runs InitStandalone after the
// in-place base is built, and its IsInplaceClass answers false. The class derived from it only
// passes the owner on. IsInplaceClass is static, so the answer depends on the class it is called
// through, not on the object.
class TCustomkdEdit : public TkdInplaceTextEdit {
  KLV_CLASS(TCustomkdEdit, TkdInplaceTextEdit)
 public:
  explicit TCustomkdEdit(TComponent* AOwner);
  static bool IsInplaceClass() { return false; }
};

class TkdEdit : public TCustomkdEdit {
  KLV_CLASS(TkdEdit, TCustomkdEdit)
 public:
  explicit TkdEdit(TComponent* AOwner) : TCustomkdEdit(AOwner) {}
};

class TCustomkdMaskEdit : public TkdInplaceMaskEdit {
  KLV_CLASS(TCustomkdMaskEdit, TkdInplaceMaskEdit)
 public:
  explicit TCustomkdMaskEdit(TComponent* AOwner);
  static bool IsInplaceClass() { return false; }
};

class TkdMaskEdit : public TCustomkdMaskEdit {
  KLV_CLASS(TkdMaskEdit, TCustomkdMaskEdit)
 public:
  explicit TkdMaskEdit(TComponent* AOwner) : TCustomkdMaskEdit(AOwner) {}
};

class TCustomkdMemo : public TkdInplaceMemoEdit {
  KLV_CLASS(TCustomkdMemo, TkdInplaceMemoEdit)
 public:
  explicit TCustomkdMemo(TComponent* AOwner);
  static bool IsInplaceClass() { return false; }
};

class TkdMemo : public TCustomkdMemo {
  KLV_CLASS(TkdMemo, TCustomkdMemo)
 public:
  explicit TkdMemo(TComponent* AOwner) : TCustomkdMemo(AOwner) {}
};

class TCustomkdButtonEdit : public TkdInplaceButtonEdit {
  KLV_CLASS(TCustomkdButtonEdit, TkdInplaceButtonEdit)
 public:
  explicit TCustomkdButtonEdit(TComponent* AOwner);
  static bool IsInplaceClass() { return false; }
};

class TkdButtonEdit : public TCustomkdButtonEdit {
  KLV_CLASS(TkdButtonEdit, TCustomkdButtonEdit)
 public:
  explicit TkdButtonEdit(TComponent* AOwner) : TCustomkdButtonEdit(AOwner) {}
};

// Apart from the constructor, adds only setters that end in the inherited ones, so clamping and
// formatting stay in TkdInplaceSpinEdit.
class TCustomkdSpinEdit : public TkdInplaceSpinEdit {
  KLV_CLASS(TCustomkdSpinEdit, TkdInplaceSpinEdit)
 public:
  explicit TCustomkdSpinEdit(TComponent* AOwner);
  static bool IsInplaceClass() { return false; }

  // The published setters: the bounds and the value type are recorded as set locally.
  void SetIntValue(int32_t Value) { SetValue(static_cast<double>(Value)); }
  // The flag is set before the value is applied and stays even if the bound is adjusted: with a
  // minimum of 8, asking for 5 stores 8 and still sets kdsvMaxValue.
  void SetMaxValueProperty(double Value);
  void SetMinValueProperty(double Value);
  // Also rewrites the shown number for the new type: -2.7 becomes -3 under vtInt.
  void SetValueTypeProperty(TkdValueType Value);
};

class TkdSpinEdit : public TCustomkdSpinEdit {
  KLV_CLASS(TkdSpinEdit, TCustomkdSpinEdit)
 public:
  explicit TkdSpinEdit(TComponent* AOwner) : TCustomkdSpinEdit(AOwner) {}
};

class TCustomkdPickEdit : public TkdInplacePickEdit {
  KLV_CLASS(TCustomkdPickEdit, TkdInplacePickEdit)
 public:
  explicit TCustomkdPickEdit(TComponent* AOwner);
  static bool IsInplaceClass() { return false; }
};

class TkdPickEdit : public TCustomkdPickEdit {
  KLV_CLASS(TkdPickEdit, TCustomkdPickEdit)
 public:
  explicit TkdPickEdit(TComponent* AOwner) : TCustomkdPickEdit(AOwner) {}
};
