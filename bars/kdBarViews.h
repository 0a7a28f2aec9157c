// Item views: one per shown link in a bar or menu window, made through the item-kind
// registry. A view is not a window; it paints and takes input inside its window.
#pragma once

#include <cstdint>

#include "bars/kdBarTypes.h"
#include "classlib/Object.h"
#include "platform/win32_types.h"

class TkdBarItemControl;

// The class-level constructor of the view family.
class TkdBarItemControlClassOps {
 public:
  virtual ~TkdBarItemControlClassOps() = default;
  virtual TkdBarItemControl* CreateView(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink) const = 0;
};

template <class T>
class TkdBarItemControlMeta : public klv::classlib::TMetaClassOf<T>, public TkdBarItemControlClassOps {
 public:
  using klv::classlib::TMetaClassOf<T>::TMetaClassOf;
  TkdBarItemControl* CreateView(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink) const override {
    if constexpr (std::is_abstract_v<T>)
      klv::classlib::RaiseCannotCreate(this);
    else
      return new T(AParent, AItemLink);
  }
};

// The view constructor of a view class (nullptr for another class).
const TkdBarItemControlClassOps* ItemControlClassOps(TClass AClass);

class TkdBarItemControl : public TObject {
  KLV_CLASS(TkdBarItemControl, TObject)
 public:
  template <class T>
  using TMetaOf = TkdBarItemControlMeta<T>;

  TkdBarItemControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink);
  ~TkdBarItemControl() override;
  TkdBarItemControl(const TkdBarItemControl&) = delete;
  TkdBarItemControl& operator=(const TkdBarItemControl&) = delete;

  TCustomkdBarControl* Parent() const { return FParent; }
  TkdBarItemLink* ItemLink() const { return FItemLink; }
  TkdBarItem* Item() const;

  // Notifications from the item and the link.
  virtual void CaptionChanged() { Repaint(); }
  virtual void GlyphChanged() { Repaint(); }
  virtual void EnabledChanged() { Repaint(); }
  virtual void ShortCutChanged() {}
  virtual void BeginGroupChanged() {}
  virtual void VisibleChanged() {}
  virtual void WidthChanged() {}
  // Repaints the view's rectangle in its window.
  virtual void Repaint() {}
  // Whether the keyboard can select the view.
  virtual bool CanSelect() const { return true; }

 protected:
  TCustomkdBarControl* FParent;
  TkdBarItemLink* FItemLink;
};

class TkdBarButtonControl : public TkdBarItemControl {
  KLV_CLASS(TkdBarButtonControl, TkdBarItemControl)
 public:
  TkdBarButtonControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink);

  virtual void ButtonStyleChanged() { Repaint(); }
  virtual void DownChanged() { Repaint(); }
  virtual void DropDownEnabledChanged() { Repaint(); }
  virtual void PaintStyleChanged() {}
  // Whether the open drop-down was opened with the mouse.
  bool OpenedByMouse() const { return FOpenedByMouse; }

 protected:
  bool FOpenedByMouse = false;
};
