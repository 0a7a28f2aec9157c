// The status bar: a row of panels along the bottom of a form. Each panel has a width,
// a bevel and a text; its content is drawn by a panel style chosen by class name (text
// with an image, a container hosting child controls, the keyboard lock states, a row of
// state lamps). Everything else (bar background, bevels, gaps, size grip) and the
// metrics the layout needs come from a stateless painter class chosen from the bar's
// paint style. Widths are solved anew on every paint and hit test; nothing is cached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/Set.h"
#include "lookandfeel/kcClasses.h"
#include "lookandfeel/kcControls.h"
#include "lookandfeel/kcGraphics.h"
#include "lookandfeel/kdThemeManager.h"

// Splits a status bar into cooperating parts: the bar owns a collection of panels, each panel owns
// at most one style object for its content, and a shared painter supplies the surroundings and
// metrics. Property changes travel upwards, from panel to collection to the bar's Changed. Drawing
// travels downwards from PaintTo to the painter, which is also the object a style's DrawContent
// receives. A style influences layout through its minimum width, CanSizing and HidesPanelBevel,
// which the panel combines with its own assigned values before the bar solves the row.
class TkdCustomStatusBar;
class TkdStatusBarPanel;
class TkdStatusBarPanelStyle;
class TkdStatusBarContainerPanelStyle;

// The last value is a request rather than a look: GetPaintStyle resolves it to one of the others,
// so painter selection has no case for it.
enum TkdStatusBarPaintStyle { stpsStandard, stpsFlat, stpsXP, stpsOffice11, stpsUseLookAndFeel };
enum TkdStatusBarPanelBevel { dxpbNone, dxpbLowered, dxpbRaised };
enum TkdStatusBarEllipsisType { dxetNone, dxetTruncate, dxetSmartPath };
enum TkdStatusBarStateIndicatorType { sitOff, sitYellow, sitBlue, sitGreen, sitRed, sitTeal, sitPurple };
// The values also index FAppearances in the keyboard style, so they must stay consecutive from 0
// and match that array's size.
enum TkdStatusBarKeyboardState { dxksCapsLock, dxksNumLock, dxksScrollLock, dxksInsert };
using TkdStatusBarKeyboardStates = TSet<TkdStatusBarKeyboardState>;

// ---- Painters ---------------------------------------------------------------------------

class TkdStatusBarPainter;
// A painter class: its one shared instance (painters keep no state).
using TkdStatusBarPainterClass = const TkdStatusBarPainter*;

// Insets of the panel area inside the client bounds.
struct TkdStatusBarInsets {
  // GetPanelAt takes each value off its own side of the client bounds. For example, Left 2 and
  // Right 3 turn a client width of 600 into a panel area of 595.
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// All drawing methods are const and are given the bar, because one instance serves many bars at
// once. State kept in a painter would leak from one bar into another, so whatever varies must come
// from the arguments.
class TkdStatusBarPainter : public TObject {
  KLV_CLASS(TkdStatusBarPainter, TObject)
 public:
  // Static and declared again in each painter class, so the class named in the call decides which
  // shared instance comes back. Callers never delete it.
  static TkdStatusBarPainterClass Instance();

  // Always what DrawBorder takes away, so that hit testing and painting agree.
  virtual TkdStatusBarInsets GetContentInsets(const TkdCustomStatusBar* ABar) const;
  // Counts twice: AddFrameWidth widens the last panel by cx, and the bar's WM_NCHITTEST handling
  // makes a corner of this size, plus 2 each way, resize the form.
  virtual TSize GetSizeGripSize() const { return TSize{16, 16}; }
  virtual TSize GetSizeGripEdgeSize() const { return TSize{12, 12}; }
  // Taken up once between each two panels as a fixed item of the layout, so a bar of four panels
  // gives 6 pixels to gaps by default.
  virtual int32_t GetSeparatorWidth() const { return 2; }
  virtual int32_t GetTopIndent() const { return 2; }
  // Paints the background outside the panels and shrinks R to the panel area.
  virtual void DrawBorder(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect& R) const;
  // Called in place of the panel loop when the bar has no panels, with the area DrawBorder left
  // over.
  virtual void DrawEmptyPanel(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect R) const;
  // R comes by value and is one panel's slot from the solver, without the gap. An override may
  // shrink it freely without moving the panels after it.
  virtual void DrawPanel(const TkdCustomStatusBar* ABar, TkdStatusBarPanel* APanel, TkcCanvas* ACanvas, TRect R) const;
  // Draws the bevel and shrinks R to its inside.
  virtual void DrawPanelBorder(const TkdCustomStatusBar* ABar, TkdStatusBarPanelBevel ABevel, TkcCanvas* ACanvas,
                               TRect& R) const {}
  // Draws nothing here, though the gap keeps its width; a painter that wants a visible separator
  // overrides this.
  virtual void DrawPanelSeparator(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, const TRect& R) const {}
  virtual void DrawSizeGrip(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect R) const;
  virtual void DrawTopIndent(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, const TRect& R) const;
  virtual void FillPanelBackground(const TkdCustomStatusBar* ABar, TkdStatusBarPanel* APanel, TkcCanvas* ACanvas,
                                   const TRect& R) const {}
  virtual TkdStatusBarPanelBevel GetPanelBevel(TkdStatusBarPanel* APanel) const;
  virtual TColor GetPanelColor(const TkdCustomStatusBar* ABar, TkdStatusBarPanel* APanel) const;
};

class TkdStatusBarStandardPainter : public TkdStatusBarPainter {
  KLV_CLASS(TkdStatusBarStandardPainter, TkdStatusBarPainter)
 public:
  static TkdStatusBarPainterClass Instance();
  void DrawPanelBorder(const TkdCustomStatusBar* ABar, TkdStatusBarPanelBevel ABevel, TkcCanvas* ACanvas,
                       TRect& R) const override;
  void DrawPanelSeparator(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, const TRect& R) const override;
  void FillPanelBackground(const TkdCustomStatusBar* ABar, TkdStatusBarPanel* APanel, TkcCanvas* ACanvas,
                           const TRect& R) const override;
};

// Replaces only the bevel of the standard painter, so gaps and panel backgrounds follow any change
// made there.
class TkdStatusBarFlatPainter : public TkdStatusBarStandardPainter {
  KLV_CLASS(TkdStatusBarFlatPainter, TkdStatusBarStandardPainter)
 public:
  static TkdStatusBarPainterClass Instance();
  void DrawPanelBorder(const TkdCustomStatusBar* ABar, TkdStatusBarPanelBevel ABevel, TkcCanvas* ACanvas,
                       TRect& R) const override;
};

class TkdStatusBarOffice11Painter : public TkdStatusBarPainter {
  KLV_CLASS(TkdStatusBarOffice11Painter, TkdStatusBarPainter)
 public:
  static TkdStatusBarPainterClass Instance();
  // Overridden together with DrawBorder: a change to one needs the same change in the other, or
  // clicks land on a different panel from the one drawn under the pointer.
  TkdStatusBarInsets GetContentInsets(const TkdCustomStatusBar* ABar) const override;
  void DrawBorder(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect& R) const override;
  void DrawPanelBorder(const TkdCustomStatusBar* ABar, TkdStatusBarPanelBevel ABevel, TkcCanvas* ACanvas,
                       TRect& R) const override;
  // The gap stays empty but still takes the inherited 2 pixels, so the layout matches that of
  // painters which draw one.
  void DrawPanelSeparator(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, const TRect& R) const override {}
  void DrawSizeGrip(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect R) const override;
};

// Draws with the "Status" visual style: part 0 background, 1 pane, 3 gripper. Chosen only
// while that style is usable.
class TkdStatusBarXPPainter : public TkdStatusBarPainter {
  KLV_CLASS(TkdStatusBarXPPainter, TkdStatusBarPainter)
 public:
  static TkdStatusBarPainterClass Instance();
  TkdStatusBarInsets GetContentInsets(const TkdCustomStatusBar* ABar) const override;
  // This and the separator width can differ from the base values, so layout code must ask the
  // current painter and not assume 16 and 2.
  TSize GetSizeGripSize() const override;
  int32_t GetSeparatorWidth() const override;
  void DrawBorder(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect& R) const override;
  void DrawPanelSeparator(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, const TRect& R) const override;
  void DrawSizeGrip(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect R) const override;
};

// Draws the system size grip over what the rectangle already shows (only the grip's own
// pixels change).
void DrawTransparentStatusSizeGrip(HDC DC, const TRect& R);

// ---- Panel styles -----------------------------------------------------------------------

class TkdStatusBarPanelStyle : public TPersistent {
  // A style is owned by its panel and dies with it or when the panel's style class changes. Do not
  // keep a pointer to a style across SetPanelStyleClass, as even a style of the same settings is a
  // new object afterwards.
  KLV_CLASS(TkdStatusBarPanelStyle, TPersistent)
 public:
  explicit TkdStatusBarPanelStyle(TkdStatusBarPanel* AOwner);
  ~TkdStatusBarPanelStyle() override;
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override;

  // Asked by the panel before it drops the style on a settled bar; false makes the change of style
  // class fail with an exception.
  virtual bool CanDelete() const { return true; }
  // False makes the panel fixed, whatever SetFixed stored, and makes GetMinWidth its whole content
  // width; assigned widths are then ignored.
  virtual bool CanSizing() const { return true; }
  virtual void Changed();
  // The last panel leaves the size grip free while it shows.
  virtual void AdjustContentRect(TRect& R) const;
  virtual TColor DefaultColor() const;
  virtual void DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter);
  // Content width without bevel or grip, which the panel's AddFrameWidth adds. It is asked for on
  // every layout, so a costly answer slows each paint and hit test.
  virtual int32_t GetMinWidth() { return 20; }
  // True drops the 2 pixels that AddFrameWidth otherwise reserves for the bevel.
  virtual bool HidesPanelBevel() const { return false; }
  virtual void VisibilityChanged() {}
  virtual void ParentFontChanged();
  virtual void RestoreDefaults();

  TkdStatusBarPanel* GetOwnerPanel() const { return FOwner; }
  TkdCustomStatusBar* GetStatusBar() const;
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // FColor starts as clBlack but is not returned until a colour counts as assigned; before that
  // the answer comes from DefaultColor on each call, so it can follow its source.
  TColor GetColor() const { return FIsColorAssigned ? FColor : DefaultColor(); }
  void SetColor(TColor Value);
  bool IsColorAssigned() const { return FIsColorAssigned; }
  TFont* GetFont() const { return FFont.get(); }
  // Copies the font's settings; the style keeps its own object and the caller keeps Value.
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);

 protected:
  void FontChanged(TObject* Sender);
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clBlack;
  std::unique_ptr<TFont> FFont;
  bool FIsColorAssigned = false;
  // Points back to the panel that owns this style, so it must not be deleted from here.
  TkdStatusBarPanel* FOwner;
  bool FParentFont = true;
  bool FCopyingParentFont = false;
};

using TkdStatusBarTextEvent = TDelegate<void(TObject* Sender, const TRect& R, std::string& AText)>;

class TkdStatusBarTextPanelStyle : public TkdStatusBarPanelStyle {
  KLV_CLASS(TkdStatusBarTextPanelStyle, TkdStatusBarPanelStyle)
 public:
  explicit TkdStatusBarTextPanelStyle(TkdStatusBarPanel* AOwner) : TkdStatusBarPanelStyle(AOwner) {}
  void Assign(TPersistent* Source) override;
  void DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter) override;
  void RestoreDefaults() override;

  // Marks the panel whose text ExecuteAction replaces with the hint of a hint action.
  bool GetAutoHint() const { return FAutoHint; }
  // Turning it on turns it off in every other text panel of the bar.
  void SetAutoHint(bool Value);
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  TkdStatusBarEllipsisType GetEllipsisType() const { return FEllipsisType; }
  void SetEllipsisType(TkdStatusBarEllipsisType Value);
  // AText is passed by reference, so a handler can replace the text for that call without touching
  // the panel's stored text.
  TkdStatusBarTextEvent OnGetText;

 private:
  bool FAutoHint = false;
  // Starts at -1, the usual index for no image; valid indices begin at 0 and refer to the bar's
  // image list.
  int32_t FImageIndex = -1;
  TkdStatusBarEllipsisType FEllipsisType = dxetNone;
};

class TkdStatusBarStateIndicatorItem : public TCollectionItem {
  KLV_CLASS(TkdStatusBarStateIndicatorItem, TCollectionItem)
 public:
  explicit TkdStatusBarStateIndicatorItem(TCollection* ACollection);
  void Assign(TPersistent* Source) override;
  TkdStatusBarStateIndicatorType GetIndicatorType() const { return FIndicatorType; }
  void SetIndicatorType(TkdStatusBarStateIndicatorType Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  TBitmap* GetIndicatorBitmap() const { return FBitmap.get(); }

 private:
  void LoadBitmap();
  TkdStatusBarStateIndicatorType FIndicatorType = sitOff;
  bool FVisible = true;
  std::unique_ptr<TBitmap> FBitmap;
};

class TkdStatusBarStateIndicators : public TCollection {
  KLV_CLASS(TkdStatusBarStateIndicators, TCollection)
 public:
  explicit TkdStatusBarStateIndicators(TkdStatusBarPanelStyle* AOwner);
  // The unchecked cast holds only while the collection creates TkdStatusBarStateIndicatorItem
  // objects and nothing else, so its item class must not be changed alone.
  TkdStatusBarStateIndicatorItem* Add() { return static_cast<TkdStatusBarStateIndicatorItem*>(TCollection::Add()); }
  TkdStatusBarStateIndicatorItem* GetItem(int32_t I) const {
    return static_cast<TkdStatusBarStateIndicatorItem*>(TCollection::GetItem(I));
  }
  TPersistent* GetOwner() const override { return FOwner; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TkdStatusBarPanelStyle* FOwner;
};

class TkdStatusBarStateIndicatorPanelStyle : public TkdStatusBarPanelStyle {
  KLV_CLASS(TkdStatusBarStateIndicatorPanelStyle, TkdStatusBarPanelStyle)
 public:
  explicit TkdStatusBarStateIndicatorPanelStyle(TkdStatusBarPanel* AOwner);
  void Assign(TPersistent* Source) override;
  // The lamps decide the width: GetMinWidth is both minimum and desired width of the panel, and
  // GetFixed is always true for it.
  bool CanSizing() const override { return false; }
  void DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter) override;
  int32_t GetMinWidth() override;
  void RestoreDefaults() override;
  TkdStatusBarStateIndicators* GetIndicators() const { return FIndicators.get(); }
  // Copies the items into the style's own collection; the caller keeps Value.
  void SetIndicators(TkdStatusBarStateIndicators* Value) { FIndicators->Assign(Value); }
  int32_t GetSpacing() const { return FSpacing; }
  void SetSpacing(int32_t Value);

 private:
  std::unique_ptr<TkdStatusBarStateIndicators> FIndicators;
  int32_t FSpacing = 4;
};

class TkdStatusBarKeyboardStatePanelStyle;

class TkdStatusBarKeyStateAppearance : public TPersistent {
  KLV_CLASS(TkdStatusBarKeyStateAppearance, TPersistent)
 public:
  // The inactive font colour is not a parameter: it starts as clBtnShadow for every key and is
  // changed through its setter.
  TkdStatusBarKeyStateAppearance(TkdStatusBarKeyboardStatePanelStyle* AOwner, TkdStatusBarKeyboardState AId,
                                 int32_t ACode, const std::string& AActiveCaption, const std::string& AInactiveCaption,
                                 TColor AActiveFontColor);
  void Assign(TPersistent* Source) override;
  TkdStatusBarKeyboardState GetId() const { return FId; }
  int32_t GetCode() const { return FCode; }
  TColor GetActiveFontColor() const { return FActiveFontColor; }
  void SetActiveFontColor(TColor Value);
  TColor GetInactiveFontColor() const { return FInactiveFontColor; }
  void SetInactiveFontColor(TColor Value);
  const std::string& GetActiveCaption() const { return FActiveCaption; }
  void SetActiveCaption(const std::string& Value);
  const std::string& GetInactiveCaption() const { return FInactiveCaption; }
  void SetInactiveCaption(const std::string& Value);

 private:
  void Changed();
  // Plain pointer to the style that holds this object in FAppearances, so the owner outlives it.
  TkdStatusBarKeyboardStatePanelStyle* FOwner;
  TkdStatusBarKeyboardState FId;
  int32_t FCode;
  TColor FActiveFontColor;
  TColor FInactiveFontColor = clBtnShadow;
  std::string FActiveCaption, FInactiveCaption;
};

// Polls the watched keys' toggle states every 100 ms and asks the bar for one repaint
// when any of them changed.
class TkdStatusBarKeyboardStateNotifier : public TObject {
  KLV_CLASS(TkdStatusBarKeyboardStateNotifier, TObject)
 public:
  explicit TkdStatusBarKeyboardStateNotifier(TkdCustomStatusBar* ABar);
  ~TkdStatusBarKeyboardStateNotifier() override;
  void AddKey(int32_t ACode);
  void RemoveKey(int32_t ACode);
  // One poll (what the timer runs); true when a key changed and the bar was repainted.
  bool CheckKeys();
  int32_t WatchedCount() const { return static_cast<int32_t>(FKeys.size()); }
  TTimer* GetTimer() const { return FTimer.get(); }

 private:
  // The state is kept between polls, since a change shows only against the previous reading.
  struct TWatchedKey {
    int32_t Code;
    uint8_t State;
  };
  // The result of the poll is dropped here; it is of use to callers that run CheckKeys directly.
  void TimerFired(TObject*) { CheckKeys(); }
  // Not owned. The notifier belongs to a style, the style to a panel and the panel to the bar's
  // collection, which the bar deletes in its destructor, so the bar is still there while the timer
  // can fire.
  TkdCustomStatusBar* FBar;
  std::unique_ptr<TTimer> FTimer;
  std::vector<TWatchedKey> FKeys;
};

// Whether a lock key is on: its toggle bit alone (a held key still counts by its toggle).
bool IsKeyToggled(int32_t ACode);

class TkdStatusBarKeyboardStatePanelStyle : public TkdStatusBarPanelStyle {
  KLV_CLASS(TkdStatusBarKeyboardStatePanelStyle, TkdStatusBarPanelStyle)
 public:
  explicit TkdStatusBarKeyboardStatePanelStyle(TkdStatusBarPanel* AOwner);
  ~TkdStatusBarKeyboardStatePanelStyle() override;
  void Assign(TPersistent* Source) override;
  // The captions decide the width, so a width assigned to the panel has no effect while this style
  // is set.
  bool CanSizing() const override { return false; }
  void DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter) override;
  int32_t GetMinWidth() override;
  // FFullRect starts false, so by default the panel's own bevel is left out and AddFrameWidth adds
  // nothing for it. Turning it on makes the panel 2 pixels wider for the same captions.
  bool HidesPanelBevel() const override { return !FFullRect; }
  void RestoreDefaults() override;

  TkdStatusBarKeyboardStates GetKeyboardStates() const { return FKeyboardStates; }
  void SetKeyboardStates(TkdStatusBarKeyboardStates Value);
  bool GetFullRect() const { return FFullRect; }
  void SetFullRect(bool Value);
  // Returns an object the style owns. AKey is used as an array index without a check, so it must
  // be one of the four enum values.
  TkdStatusBarKeyStateAppearance* GetKeyAppearance(TkdStatusBarKeyboardState AKey) const {
    return FAppearances[AKey].get();
  }
  TkdStatusBarKeyStateAppearance* GetCapsLockKeyAppearance() const { return GetKeyAppearance(dxksCapsLock); }
  TkdStatusBarKeyStateAppearance* GetNumLockKeyAppearance() const { return GetKeyAppearance(dxksNumLock); }
  TkdStatusBarKeyStateAppearance* GetScrollLockKeyAppearance() const { return GetKeyAppearance(dxksScrollLock); }
  TkdStatusBarKeyStateAppearance* GetInsertKeyAppearance() const { return GetKeyAppearance(dxksInsert); }
  TkdStatusBarKeyboardStateNotifier* GetNotifier() const { return FNotifier.get(); }
  // The width of a key's box: the wider caption in the style's font, plus 4.
  int32_t KeyCaptionWidth(TkcCanvas* ACanvas, TkdStatusBarKeyboardState AKey) const;

 private:
  TkdStatusBarKeyboardStates FKeyboardStates{dxksCapsLock, dxksNumLock, dxksScrollLock, dxksInsert};
  bool FFullRect = false;
  // One slot for each key state, indexed by the enum. A fifth state would need a longer array, or
  // GetKeyAppearance would read past the end.
  std::unique_ptr<TkdStatusBarKeyStateAppearance> FAppearances[4];
  std::unique_ptr<TkdStatusBarKeyboardStateNotifier> FNotifier;
};

// The control a container panel hosts its child controls on.
class TkdStatusBarContainerControl : public TkcControl {
  KLV_CLASS(TkdStatusBarContainerControl, TkcControl)
 public:
  explicit TkdStatusBarContainerControl(TComponent* AOwner);
  ~TkdStatusBarContainerControl() override;
  bool AllowsScrollBars() const override { return false; }
  bool FocusesOnClick() const override { return false; }
  TkdStatusBarContainerPanelStyle* GetPanelStyle() const { return FPanelStyle; }

 protected:
  void PaintContent() override;

 private:
  friend class TkdStatusBarContainerPanelStyle;
  // Counterpart of FContainer in the style: the two plain pointers describe one link, so code that
  // changes either has to keep the other in step. The friend declarations on both sides give
  // access for this.
  TkdStatusBarContainerPanelStyle* FPanelStyle = nullptr;
};

class TkdStatusBarContainerPanelStyle : public TkdStatusBarPanelStyle {
  KLV_CLASS(TkdStatusBarContainerPanelStyle, TkdStatusBarPanelStyle)
 public:
  explicit TkdStatusBarContainerPanelStyle(TkdStatusBarPanel* AOwner);
  ~TkdStatusBarContainerPanelStyle() override;
  void Assign(TPersistent* Source) override;
  // DestroyPanelStyle consults this before deleting the style, since the style may be hosting
  // child controls.
  bool CanDelete() const override;
  void DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter) override;
  // SetVisible on the panel calls this after storing the new flag, which gives the style its
  // chance to bring the hosted control into line.
  void VisibilityChanged() override;

  bool GetAlignControl() const { return FAlignControl; }
  void SetAlignControl(bool Value);
  TkdStatusBarContainerControl* GetContainer() const { return FContainer; }
  void SetContainer(TkdStatusBarContainerControl* Value);

 private:
  friend class TkdStatusBarContainerControl;
  bool FAlignControl = true;
  // Starts null, as a style can exist before a container is attached; the pointer does not keep
  // the control alive.
  TkdStatusBarContainerControl* FContainer = nullptr;
};

// The registry of panel styles by class name, in registration order.
TkcRegisteredClasses* StatusBarPanelStyles();
using TkdStatusBarPanelStyleCreator = TkdStatusBarPanelStyle* (*)(TkdStatusBarPanel*);
// The creator is a plain function pointer, so it cannot capture anything; what it needs has to
// come from the panel it is given.
void RegisterStatusBarPanelStyle(TClass AClass, const std::string& ADescription,
                                 TkdStatusBarPanelStyleCreator ACreator);
void UnregisterStatusBarPanelStyle(TClass AClass);
// A new style of a registered class for APanel; nullptr for a class not registered.
TkdStatusBarPanelStyle* CreateStatusBarPanelStyle(TClass AClass, TkdStatusBarPanel* APanel);

// ---- Panels -----------------------------------------------------------------------------

using TkdStatusBarDrawPanelEvent =
    TDelegate<void(TkdStatusBarPanel* Sender, TkcCanvas* ACanvas, const TRect& ARect, bool& ADone)>;

class TkdStatusBarPanel : public TCollectionItem {
  // Keeps stored and effective values apart. The getters for fixed state, minimum and width
  // combine the stored field with the style's CanSizing, so reading a field directly can give a
  // value the layout does not use.
  KLV_CLASS(TkdStatusBarPanel, TCollectionItem)
 public:
  explicit TkdStatusBarPanel(TCollection* ACollection);
  ~TkdStatusBarPanel() override;
  void Assign(TPersistent* Source) override;
  std::string GetDisplayName() const override;

  virtual void Click();
  virtual void DblClick();
  virtual int32_t GetDefaultMinWidth() const;
  virtual int32_t GetDefaultWidth() const;
  // The layout asks for this and CalcWidth, while GetMinWidth and GetWidth are content widths. A
  // minimum of 20 in a bevelled panel that is not last is laid out as 22.
  virtual int32_t CalcMinWidth() const { return AddFrameWidth(GetMinWidth()); }
  virtual int32_t CalcWidth() const { return AddFrameWidth(GetWidth()); }
  virtual int32_t AddFrameWidth(int32_t AWidth) const;
  // Lets a style report a change through its panel; Changed(false) passes it on to the collection
  // and so to the bar.
  virtual void PanelStyleChanged() { Changed(false); }
  virtual void RestoreDefaults();

  TkdCustomStatusBar* GetStatusBar() const;
  TkdStatusBarPanelStyle* GetPanelStyle() const { return FPanelStyle.get(); }
  // Assigns settings to the existing style; use SetPanelStyleClass to replace the object.
  void SetPanelStyle(TkdStatusBarPanelStyle* Value);
  TClass GetPanelStyleClass() const { return FPanelStyleClass; }
  void SetPanelStyleClass(TClass Value);
  std::string GetPanelStyleClassName() const;
  void SetPanelStyleClassName(const std::string& Value);
  TkdStatusBarPanelBevel GetBevel() const { return FBevel; }
  void SetBevel(TkdStatusBarPanelBevel Value);
  bool GetFixed() const;
  void SetFixed(bool Value);
  int32_t GetMinWidth() const;
  void SetMinWidth(int32_t Value);
  int32_t GetWidth() const;
  void SetWidth(int32_t Value);
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool IsMinWidthAssigned() const { return FIsMinWidthAssigned; }
  bool IsWidthAssigned() const { return FIsWidthAssigned; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  // ADone is passed by reference so that the handler can report whether it drew the panel itself.
  TkdStatusBarDrawPanelEvent OnDrawPanel;

 private:
  friend class TkdStatusBarContainerControl;
  // A panel without a style counts as sizeable, so its assigned widths apply and GetFixed returns
  // the stored flag.
  bool IsSizeable() const { return !FPanelStyle || FPanelStyle->CanSizing(); }
  void DestroyPanelStyle();
  void CreatePanelStyle();
  TkdStatusBarPanelBevel FBevel = dxpbLowered;
  // The stored wish only. GetFixed overrides it with true for styles that cannot size, and the
  // value returns unchanged when a sizeable style follows.
  bool FFixed = true;
  // Separates a default from a set value, so an unassigned minimum keeps following the style.
  // Assign copies the number only when this is set.
  bool FIsMinWidthAssigned = false;
  bool FIsWidthAssigned = false;
  // Also the lower bound in SetWidth, even while it is unassigned and GetMinWidth answers from the
  // style.
  int32_t FMinWidth = 20;
  std::unique_ptr<TkdStatusBarPanelStyle> FPanelStyle;
  // Set before the style is created and cleared by SetPanelStyleClass when creation fails.
  TClass FPanelStyleClass = nullptr;
  std::string FText;
  bool FVisible = true;
  int32_t FWidth = 50;
};

class TkdStatusBarPanels : public TCollection {
  KLV_CLASS(TkdStatusBarPanels, TCollection)
 public:
  explicit TkdStatusBarPanels(TkdCustomStatusBar* AOwner);
  // The cast holds because the constructor hands TCollection the TkdStatusBarPanel class to create
  // items from.
  TkdStatusBarPanel* Add() { return static_cast<TkdStatusBarPanel*>(TCollection::Add()); }
  TkdStatusBarPanel* GetItem(int32_t Index) const {
    return static_cast<TkdStatusBarPanel*>(TCollection::GetItem(Index));
  }
  TkdStatusBarPanel* operator[](int32_t Index) const { return GetItem(Index); }
  TPersistent* GetOwner() const override;
  TkdCustomStatusBar* GetStatusBar() const { return FStatusBar; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  // The bar that owns this collection; panels reach the bar through it, and GetOwner returns it.
  TkdCustomStatusBar* FStatusBar;
};

// ---- The bar ----------------------------------------------------------------------------

class TkdCustomStatusBar : public TkcControl {
  KLV_CLASS(TkdCustomStatusBar, TkcControl)
 public:
  explicit TkdCustomStatusBar(TComponent* AOwner);
  ~TkdCustomStatusBar() override;

  // Virtual, so a derived bar can decide how a panel is added; the collection owns the result.
  virtual TkdStatusBarPanel* CreatePanel() { return FPanels->Add(); }
  virtual void CreatePanels() {}
  // Fires OnHint; true when a handler took the hint.
  virtual bool DoHint();
  // Given to each new panel outside loading. An override must return a class registered with
  // RegisterStatusBarPanelStyle, or the panel starts without a style.
  virtual TClass GetDefaultPanelStyleClass() const;
  virtual TkdStatusBarPainterClass GetPainterClass() const;
  // The effective paint style (never stpsUseLookAndFeel).
  virtual TkdStatusBarPaintStyle GetPaintStyle() const;
  virtual void UpdatePainter();
  // The one route by which a new painter comes into use with a repaint; an override of
  // GetPainterClass has no effect until this or UpdatePainter runs.
  virtual void PaintStyleChanged();
  virtual bool IsSizeGripVisible() const;
  // Whether the status theme is usable may have changed, so the painter is chosen again and not
  // merely repainted with.
  virtual void ThemeChanged() { PaintStyleChanged(); }
  // Every change repaints the whole bar.
  virtual void Changed();
  // Takes client coordinates and returns null outside the panel area, over a gap, or when there
  // are no panels.
  virtual TkdStatusBarPanel* GetPanelAt(int32_t X, int32_t Y);

  bool ExecuteAction(TBasicAction* Action) override;
  bool AllowsScrollBars() const override { return false; }
  bool FocusesOnClick() const override { return false; }

  TkdStatusBarPanels* GetPanels() const { return FPanels.get(); }
  void SetPanels(TkdStatusBarPanels* Value) { FPanels->Assign(Value); }
  // The value as set, which may be stpsUseLookAndFeel; GetPaintStyle gives the style in effect.
  TkdStatusBarPaintStyle GetPaintStyleProperty() const { return FPaintStyle; }
  void SetPaintStyle(TkdStatusBarPaintStyle Value);
  bool GetSizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool Value);
  int32_t GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  // The choice made at the last UpdatePainter, not worked out anew on each call.
  TkdStatusBarPainterClass GetPainter() const { return FPainter; }
  bool IsStatusThemeUsable() const { return FThemeUsable; }

  // The widths of the 2N-1 items (panel, separator, panel ...) for a panel area AWidth wide.
  void CalculatePanelWidths(int32_t AWidth, std::vector<int32_t>& AWidths) const;
  // Paints the whole bar onto ACanvas over R (what Paint does with the bar's own canvas).
  void PaintTo(TkcCanvas* ACanvas, TRect R);
  // How many times the bar asked for a repaint (for tests and benchmarks).
  int64_t GetChangeCount() const { return FChangeCount; }
  // True between the collection's BeginUpdate and EndUpdate; during that time panel styles are
  // replaced without asking CanDelete.
  bool IsInUpdate() const;

  TNotifyEvent OnHint;

 protected:
  void PaintContent() override;
  void WndProc(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void FontChanged() override;
  // Reacts alike to any changed value, since both the native style and the kind take part in
  // choosing the painter.
  void LookAndFeelChanged(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues) override { PaintStyleChanged(); }
  void BoundsChanged(bool Resized) override;

 private:
  void ImagesChanged(TObject*) { Changed(); }
  std::unique_ptr<TkdStatusBarPanels> FPanels;
  TkdStatusBarPaintStyle FPaintStyle = stpsStandard;
  bool FSizeGrip = true;
  int32_t FBorderWidth = 0;
  // Not owned. Notification sets it to null when the list is removed, so it never outlives the
  // list while the bar is registered with it.
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TChangeLink> FImageChangeLink;
  std::unique_ptr<TkdThemeChangedNotificator> FThemeNotificator;
  // A shared instance that the bar must not delete. It is null only until the constructor runs
  // PaintStyleChanged.
  TkdStatusBarPainterClass FPainter = nullptr;
  // Read by GetPaintStyle and GetPainterClass but refreshed only in UpdatePainter, so a theme
  // change counts after that call.
  bool FThemeUsable = false;
  int64_t FChangeCount = 0;
};

class TkdStatusBar : public TkdCustomStatusBar {
  KLV_CLASS(TkdStatusBar, TkdCustomStatusBar)
 public:
  explicit TkdStatusBar(TComponent* AOwner) : TkdCustomStatusBar(AOwner) {}
};
