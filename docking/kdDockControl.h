// Docking panels: the dock tree (every window that takes part in docking is a node of a
// tree that stands apart from the window parent chain), the process-wide docking
// controller, the per-form docking manager, the sites and containers the tree builds, and
// the painters that draw their frames.
//
// Sources by topic:
//   kdDockControl.cpp            the node: properties, tree operations, zones, update locks
//   kdDockControl_Controller.cpp the controller and the manager
//   kdDockControl_Sites.cpp      custom site, layout site, container and side containers
//   kdDockControl_Tabs.cpp       the tab container
//   kdDockControl_Store.cpp      the layout store (registry sections)
//   kdDockControl_Painter.cpp    the standard painter; kdDockControl_ViewPainters.cpp the rest
//   kdDockControl_Caption.cpp    caption, mouse, drag-to-dock and resize loops
//   kdDockControl_AutoHide.cpp   visibility, auto-hide, stored position, activation
//   kdDockSite.cpp, kdFloatSite.cpp  the root site with its hide bars, the floating site
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/Events.h"
#include "classlib/Exceptions.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/Registry.h"
#include "classlib/Set.h"
#include "lookandfeel/kcLookAndFeels.h"

class TkdCustomDockControl;
class TkdCustomDockSite;
class TkdLayoutDockSite;
class TkdContainerDockSite;
class TkdSideContainerDockSite;
class TkdHorizContainerDockSite;
class TkdVertContainerDockSite;
class TkdTabContainerDockSite;
class TkdDockSite;
class TkdDockSiteAutoHideContainer;
class TkdFloatDockSite;
class TkdFloatForm;
class TkdDockingManager;
class TkdDockingController;
class TkdDockControlPainter;
class TkdZone;

// ---------------------------------------------------------------------------------------
// Types

enum TkdDockingType : uint8_t { dtNone, dtClient, dtLeft, dtTop, dtRight, dtBottom };
using TkdDockingTypes = TSet<TkdDockingType>;
inline TkdDockingTypes kdAllDockTypes() { return TkdDockingTypes{dtClient, dtLeft, dtTop, dtRight, dtBottom}; }

enum TkdAutoHidePosition : uint8_t { ahpLeft, ahpTop, ahpRight, ahpBottom, ahpUndefined };

enum TkdCaptionButton : uint8_t { cbMaximize, cbHide, cbClose };
using TkdCaptionButtons = TSet<TkdCaptionButton>;
inline TkdCaptionButtons kdAllCaptionButtons() { return TkdCaptionButtons{cbMaximize, cbHide, cbClose}; }

enum TkdTabContainerTabsPosition : uint8_t { tctpTop, tctpBottom };

enum TkdDockingViewStyle : uint8_t { vsStandard, vsNET, vsOffice11, vsXP, vsUseLookAndFeel };

enum TkdDockingOption : uint8_t {
  doActivateAfterDocking,
  doDblClickDocking,
  doFloatingOnTop,
  doFreeOnClose,
  doUndockOnClose,
  doTabContainerHasCaption,
  doTabContainerCanClose,
  doTabContainerCanAutoHide,
  doSideContainerHasCaption,
  doSideContainerCanClose,
  doSideContainerCanAutoHide,
  doTabContainerCanInSideContainer,
  doSideContainerCanInTabContainer,
  doSideContainerCanInSideContainer,
  doImmediatelyHideOnAutoHide,
  doHideAutoHideIfActive,
  doUseCaptionAreaToClientDocking
};
using TkdDockingOptions = TSet<TkdDockingOption>;
// The options a new manager starts with (bit value 3751), also the default without one.
TkdDockingOptions kdDefaultDockingOptions();
uint32_t kdDockingOptionsToBits(TkdDockingOptions Options);
TkdDockingOptions kdDockingOptionsFromBits(uint32_t Bits);

// The stored dock position (handed to the position events by reference).
struct TkdDockPosition {
  int32_t DockIndex = 0;
  TkdDockingType DockType = dtNone;
  int32_t OriginalHeight = 0;
  int32_t OriginalWidth = 0;
  TkdCustomDockControl* Parent = nullptr;
  TkdCustomDockControl* SiblingAfter = nullptr;
  TkdCustomDockControl* SiblingBefore = nullptr;
};

using TkdZoneList = std::vector<std::unique_ptr<TkdZone>>;

// Size limits of a dock control (0: no limit).
struct TkdSizeConstraints {
  int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// Events
using TkdDockControlNotifyEvent = TDelegate<void(TkdCustomDockControl* Sender)>;
using TkdActivateEvent = TDelegate<void(TkdCustomDockControl* Sender, bool Active)>;
using TkdCanDockingEvent = TDelegate<void(TkdCustomDockControl* Sender, TkdCustomDockControl* Source, TkdZone* Zone,
                                          int32_t X, int32_t Y, bool& Accept)>;
using TkdCanResizeEvent =
    TDelegate<void(TkdCustomDockControl* Sender, int32_t NewWidth, int32_t NewHeight, bool& Resize)>;
using TkdDockControlCloseQueryEvent = TDelegate<void(TkdCustomDockControl* Sender, bool& CanClose)>;
using TkdCreateSiteEvent = TDelegate<void(TkdCustomDockControl* Sender, TkdCustomDockControl* Site)>;
using TkdCustomDrawSelectionEvent = TDelegate<void(TkdCustomDockControl* Sender, HDC DC, TkdZone* Zone,
                                                   const TRect& ARect, bool Erasing, bool& Handled)>;
using TkdDockEvent =
    TDelegate<void(TkdCustomDockControl* Sender, TkdCustomDockControl* Site, TkdDockingType ADockType, int32_t AIndex)>;
using TkdDockingEvent =
    TDelegate<void(TkdCustomDockControl* Sender, TkdZone* Zone, int32_t X, int32_t Y, bool& Accept)>;
using TkdStartDockingEvent = TDelegate<void(TkdCustomDockControl* Sender, int32_t X, int32_t Y)>;
using TkdEndDockingEvent = TDelegate<void(TkdCustomDockControl* Sender, TkdZone* Zone, int32_t X, int32_t Y)>;
using TkdGetAutoHidePositionEvent = TDelegate<void(TkdCustomDockControl* Sender, TkdAutoHidePosition& APosition)>;
using TkdMakeFloatingEvent = TDelegate<void(TkdCustomDockControl* Sender, int32_t X, int32_t Y)>;
using TkdResizingEvent = TDelegate<void(TkdCustomDockControl* Sender, TkdZone* Zone, int32_t X, int32_t Y)>;
using TkdDockPositionEvent = TDelegate<void(TkdCustomDockControl* Sender, TkdDockPosition& APosition)>;
using TkdUnDockEvent = TDelegate<void(TkdCustomDockControl* Sender, TkdCustomDockControl* Site)>;
using TkdUpdateZonesEvent = TDelegate<void(TkdCustomDockControl* Sender, TkdZoneList& AZones)>;
using TkdActiveChildChangedEvent = TDelegate<void(TkdContainerDockSite* Sender, TkdCustomDockControl* Child)>;
using TkdDockSiteNotifyEvent = TDelegate<void(TkdDockSite* Sender, TkdCustomDockControl* AControl)>;
using TkdSetFloatFormCaptionEvent = TDelegate<void(TkdFloatDockSite* Sender, TkdFloatForm* AForm)>;

// The docking library's messages.
namespace kd {
extern const char* const sDockControlWrongParent;
extern const char* const sDockSiteWrongParent;
extern const char* const sFloatSiteWrongParent;
extern const char* const sDockPanelWrongChild;
extern const char* const sDockSiteWrongChild;
extern const char* const sZoneWithoutOwner;
extern const char* const sAutoHideInternalError;
extern const char* const sCreateLayoutInternalError;
extern const char* const sDestroyLayoutInternalError;
extern const char* const sSecondManager;
extern const char* const sAncestorFormOperation;
extern const char* const sCannotDeleteLayoutSite;
extern const char* const sCannotDeleteFloatSite;
extern const char* const sCannotDeleteFloatingSite;
extern const char* const sCannotSetParent;
extern const char* const sWrongOwner;
// Raises the docking library's "Internal error ..." assertion: EAssertionFailed (never an
// abort) whose text names the unit.
[[noreturn]] void InternalError(const char* Format, const std::string& ClassName, const char* Unit = "kdDockControl");
// Messages sent to the controller's window and to float forms.
constexpr UINT DM_FREEQUEUED = WM_APP + 101;
constexpr UINT DM_HIDEFLOATFORM = WM_APP + 102;
constexpr UINT DM_SHOWFLOATFORM = WM_APP + 103;
}  // namespace kd

// The library's general exception class.
class EkdDockingError : public Exception {
  KLV_CLASS(EkdDockingError, Exception)
 public:
  using Exception::Exception;
};

// ---------------------------------------------------------------------------------------
// The dock control base: a node of the dock tree.
class TkdCustomDockControl : public TCustomControl {
  KLV_CLASS(TkdCustomDockControl, TCustomControl)
 public:
  explicit TkdCustomDockControl(TComponent* AOwner);
  ~TkdCustomDockControl() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  // Properties
  TkdDockingTypes GetAllowDock() const { return FAllowDock; }
  void SetAllowDock(TkdDockingTypes Value);
  TkdDockingTypes GetAllowDockClients() const { return FAllowDockClients; }
  void SetAllowDockClients(TkdDockingTypes Value);
  bool GetAllowFloating() const { return FAllowFloating; }
  void SetAllowFloating(bool Value);
  bool GetAutoHide() const { return FAutoHide; }
  void SetAutoHide(bool Value);
  TkdAutoHidePosition GetAutoHidePosition() const { return FAutoHidePosition; }
  void SetAutoHidePositionValue(TkdAutoHidePosition Value) { FAutoHidePosition = Value; }
  TkdCaptionButtons GetCaptionButtons() const { return FCaptionButtons; }
  void SetCaptionButtons(TkdCaptionButtons Value);
  bool GetDockable() const { return FDockable; }
  void SetDockable(bool Value);
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  bool GetManagerColor() const { return FManagerColor; }
  void SetManagerColor(bool Value);
  bool GetManagerFont() const { return FManagerFont; }
  void SetManagerFont(bool Value);
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  TkdDockingType GetDockType() const { return FDockType; }
  void SetDockType(TkdDockingType Value);
  int32_t GetOriginalWidth() const { return FOriginalWidth; }
  void SetOriginalWidth(int32_t Value) { FOriginalWidth = Value; }
  int32_t GetOriginalHeight() const { return FOriginalHeight; }
  void SetOriginalHeight(int32_t Value) { FOriginalHeight = Value; }
  bool GetDestroying() const { return FDestroying; }
  int32_t GetUpdateCount() const { return FUpdateCount; }
  // Setting Color or Font directly clears ManagerColor / ManagerFont (unless loading).
  void SetDockColor(TColor Value);
  void SetDockFont(TFont* Value);

  // Tree queries
  int32_t GetChildCount() const { return static_cast<int32_t>(FChildren.size()); }
  TkdCustomDockControl* GetChild(int32_t Index) const { return FChildren.at(static_cast<size_t>(Index)); }
  int32_t IndexOfChild(const TkdCustomDockControl* Child) const;
  // The index of this control in its dock parent, -1 without one.
  int32_t GetDockIndex() const;
  TkdCustomDockControl* ParentDockControl() const { return FParentDockControl; }
  // 0 destroying, 1 unplaced, 2 hidden, 3 docked, 4 floating.
  int32_t GetDockState() const;
  bool IsInside(const TkdCustomDockControl* AControl) const;
  bool IsDestroying() const;
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  int32_t GetDockLevel() const;
  TkdZoneList& DockZones() { return FDockZones; }
  TkdZoneList& ResizeZones() { return FResizeZones; }
  int32_t GetValidChildCount() const;
  // How many times this control's frame was recalculated (the frame recalculation runs
  // once per update lock; tests and the benchmark count it).
  int64_t NCCalculationCount() const { return FNCCalculationCount; }

  // Tree operations
  void DockTo(TkdCustomDockControl* ATarget, TkdDockingType AType, int32_t AIndex);
  void UnDock();
  void MakeFloating();
  void MakeFloating(int32_t X, int32_t Y);
  void DockIntoContainer(TkdContainerDockSite* AContainer, TkdCustomDockControl* AControl, int32_t AIndex,
                         TkdDockingType AType);
  void DestroyDeferred();
  void BeginUpdate();
  void EndUpdate();
  void LayoutChanged();
  void UpdateDockZones();
  void UpdateResizeZones();
  // The frame is recalculated now, or queued while the controller holds its update.
  void RecalculateNC(bool Repaint = true);
  // The frame is repainted now, or queued while the controller holds its update.
  void InvalidateNC(bool Recalculate);
  void NotifyBoundsChanged();

  // Per-form settings (from the form's manager, else the defaults)
  TkdDockingManager* GetManager() const;
  int32_t AutoHideInterval() const;
  int32_t AutoHideMovingInterval() const;
  int32_t AutoHideMovingSize() const;
  int32_t AutoShowInterval() const;
  TColor ManagerColorValue() const;
  int32_t DockZonesWidth() const;
  TFont* ManagerFontValue() const;
  TCustomImageList* Images() const;
  TkdDockingOptions Options() const;
  int32_t ResizeZonesWidth() const;
  int32_t SelectionFrameWidth() const;
  int32_t TabsScrollInterval() const;
  TkdDockControlPainter* Painter();
  void FreePainter();

  // ---- virtual operations, in slot order
  virtual bool CanResizing(int32_t NewWidth, int32_t NewHeight);
  virtual bool CanResizeAtPos(const TPoint& P);
  virtual void StartResizing(TkdZone* Zone, int32_t X, int32_t Y);
  virtual void Resizing(int32_t X, int32_t Y);
  virtual void EndResizing(bool Cancel);
  virtual void CreateResizeZones(TkdCustomDockControl* AControl);
  virtual void StartDocking(const TPoint& Pt);
  virtual void Docking(int32_t X, int32_t Y);
  virtual void EndDocking(bool Cancel);
  virtual void CheckDockRules();
  virtual void CheckDockClientsRules();
  virtual void CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth);
  virtual void IncludeToDock(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex);
  virtual void ExcludeFromDock();
  virtual void CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex);
  virtual void DestroyLayout(TkdCustomDockControl* AControl);
  virtual void DetachFromDock();
  virtual void UpdateLayout();
  virtual void LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                                       TkdCustomDockControl* AParent);
  virtual void SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section);
  // The values every control's section holds, from "DockType" to "AutoHide", in their order.
  void SaveBaseLayoutValues(TRegistryIniFile* Ini, const std::string& Section);
  virtual TkdCustomDockControl* GetParentDockControl() const { return FParentDockControl; }
  virtual TCustomForm* GetDockParentForm() const;
  virtual bool IsParentFormActive() const;
  virtual bool IsParentFormVisible() const;
  virtual TkdCustomDockControl* GetTopMostDockControl() const;
  virtual void AssignLayoutSiteProperties(TkdLayoutDockSite* ASite);
  virtual TkdLayoutDockSite* GetLayoutDockSite() const;
  virtual TkdContainerDockSite* GetContainer() const;
  virtual void AssignSideContainerSiteProperties(TkdSideContainerDockSite* ASite);
  virtual bool CanAbsorbSideContainer(TkdCustomDockControl* AContainer) const { return false; }
  virtual void CreateContainerLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex);
  virtual void DoMaximize();
  virtual TkdSideContainerDockSite* GetSideContainer() const;
  virtual TkdCustomDockControl* GetSideContainerItem() const;
  virtual int32_t GetSideContainerIndex() const;
  virtual int32_t GetMinimizedHeight();
  virtual int32_t GetMinimizedWidth();
  virtual void AssignTabContainerSiteProperties(TkdTabContainerDockSite* ASite);
  virtual bool CanAbsorbTabContainer(TkdCustomDockControl* AContainer) const { return false; }
  virtual void CreateTabContainerLayout(TkdCustomDockControl* AControl, int32_t AIndex);
  virtual TkdTabContainerDockSite* GetTabContainer() const;
  virtual void AutoHideChanged();
  virtual TkdAutoHidePosition GetAutoHidePositionFor(TkdCustomDockControl* AControl);
  virtual TkdDockSite* GetDockSite() const;
  virtual TkdDockSiteAutoHideContainer* GetAutoHideContainer() const;
  virtual TkdCustomDockControl* GetAutoHideHostSite() const;
  virtual void DoAutoHide();
  virtual TkdDockSite* GetAutoSizeDockSite() const;
  virtual void AssignFloatSiteProperties(TkdFloatDockSite* ASite);
  virtual TkdFloatDockSite* GetFloatDockSite() const;
  virtual TkdFloatForm* GetFloatForm() const;
  virtual bool IsFloatFormActive() const;
  virtual bool IsFloatFormVisible() const;
  virtual void StoreDockPosition(TkdDockPosition& APosition);
  virtual void RestoreDockPosition(TkdDockPosition& APosition);
  virtual void UpdateCaption();
  virtual void AssignOriginalSize(TkdCustomDockControl* ASource);
  virtual void UpdateOriginalSize(TkdCustomDockControl* AChild);
  virtual void Activate();
  virtual void DoActiveChanged(bool Active);
  virtual bool IsActive() const;
  virtual void DoClose();
  virtual bool CanDestroy() const;
  virtual void ChildVisibilityChanged(TkdCustomDockControl* AChild) {}
  virtual void UpdateAutoHideState();
  virtual void UpdateAutoHideHostState();
  virtual void UpdateLayoutSiteVisibility();
  virtual void UpdateParentVisibility();
  virtual void UpdateVisibility();
  virtual void CalculateNC(TRect& ARect);
  virtual bool HasBorder() const { return false; }
  virtual bool HasCaption() const { return false; }
  virtual bool HasCloseButton() const;
  virtual bool HasHideButton() const;
  virtual bool HasMaximizeButton() const;
  virtual bool HasTabs() const { return false; }
  virtual bool IsCaptionActive() const;
  virtual bool IsCaptionVertical() const;
  virtual void NCPaint(TCanvas* ACanvas);
  virtual bool CanActive() const { return false; }
  virtual bool CanAutoHide() const { return false; }
  virtual bool CanDock() const { return false; }
  virtual bool CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const;
  virtual bool CanMaximize() const { return false; }
  virtual TkdZone* GetDockZoneAtPos(TkdCustomDockControl* AControl, const TPoint& P);
  virtual TkdZone* GetResizeZoneAtPos(const TPoint& P);
  virtual bool IsValidChild(const TkdCustomDockControl* AControl) const;

  // Events
  TkdActivateEvent OnActivate;
  TkdDockControlNotifyEvent OnAutoHideChanging;
  TkdDockControlNotifyEvent OnAutoHideChanged;
  TkdCanDockingEvent OnCanDocking;
  TkdCanResizeEvent OnCanResize;
  TkdDockControlNotifyEvent OnClose;
  TkdDockControlCloseQueryEvent OnCloseQuery;
  TkdCreateSiteEvent OnCreateFloatSite;
  TkdCreateSiteEvent OnCreateLayoutSite;
  TkdCreateSiteEvent OnCreateSideContainer;
  TkdCreateSiteEvent OnCreateTabContainer;
  TkdCustomDrawSelectionEvent OnCustomDrawDockingSelection;
  TkdCustomDrawSelectionEvent OnCustomDrawResizingSelection;
  TkdDockEvent OnDock;
  TkdDockingEvent OnDocking;
  TkdStartDockingEvent OnStartDocking;
  TkdEndDockingEvent OnEndDocking;
  TkdGetAutoHidePositionEvent OnGetAutoHidePosition;
  TkdDockControlNotifyEvent OnLayoutChanged;
  TkdMakeFloatingEvent OnMakeFloating;
  TkdDockControlNotifyEvent OnParentChanging;
  TkdDockControlNotifyEvent OnParentChanged;
  TkdResizingEvent OnStartResizing;
  TkdResizingEvent OnResizing;
  TkdResizingEvent OnEndResizing;
  TkdDockPositionEvent OnStoreDockPosition;
  TkdDockPositionEvent OnRestoreDockPosition;
  TkdUnDockEvent OnUnDock;
  TkdUpdateZonesEvent OnUpdateDockZones;
  TkdUpdateZonesEvent OnUpdateResizeZones;
  TkdDockControlNotifyEvent OnVisibleChanging;
  TkdDockControlNotifyEvent OnVisibleChanged;

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void SetParent(TWinControl* AParent) override;

 protected:
  friend class TkdDockingController;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void AdjustClientRect(TRect& Rect) override;
  void CreateHandle() override;
  void VisibleChanging() override;
  // The frame recalculation proper, run by RecalculateNC or by the controller's queue.
  void DoRecalculateNC();
  void DoLayoutSiteCreated(TkdLayoutDockSite* ASite);
  void InsertChild(TkdCustomDockControl* AChild, int32_t AIndex);
  void RemoveChild(TkdCustomDockControl* AChild);
  // Sets Color / Font from the manager with the Manager flag kept on.
  void SetDockColorKeepingFlag(TColor Value);
  void SetDockFontKeepingFlag(TFont* Value);
  // Set while a docking operation sets the window parent (sites refuse other changes).
  static int32_t FParentChangeAllowed;

 public:
  static int32_t& ParentChangeDepth() { return FParentChangeAllowed; }
  static bool ParentChangeAllowed() { return FParentChangeAllowed > 0; }

 protected:
  TkdDockingTypes FAllowDock;
  TkdDockingTypes FAllowDockClients;
  bool FAllowFloating = true;
  bool FAutoHide = false;
  TkdAutoHidePosition FAutoHidePosition = ahpUndefined;
  TkdCaptionButtons FCaptionButtons;
  bool FDestroying = false;
  bool FDockable = true;
  std::vector<TkdCustomDockControl*> FChildren;
  TkdDockingType FDockType = dtNone;
  TkdZoneList FDockZones;
  int32_t FImageIndex = -1;
  bool FManagerColor = true;
  bool FManagerFont = true;
  int32_t FOriginalHeight = 0;
  int32_t FOriginalWidth = 0;
  std::unique_ptr<TkdDockControlPainter> FPainter;
  TkdCustomDockControl* FParentDockControl = nullptr;
  bool FNCChanged = false;
  TkdZoneList FResizeZones;
  bool FShowCaption = true;
  int32_t FUpdateCount = 0;
  int32_t FVisibilityLock = 0;
  bool FWasAutoHide = false;
  TkdDockPosition FDockPosition;
  TRect FClientRectNC{0, 0, 0, 0};
  TRect FWindowRectNC{0, 0, 0, 0};
  // The client size of the last WM_SIZE.
  TPoint FSizedClient{-1, -1};
  int64_t FNCCalculationCount = 0;
  bool FSettingColor = false;

  // ---- caption, drag and resize state (dragging and resizing side)
 public:
  TPoint LastMousePos{0, 0};
  TPoint DragOffset{0, 0};
  TPoint DragPos{0, 0};
  TkdZone* DragZone = nullptr;
  TPoint ResizeStart{0, 0};
  TPoint ResizePos{0, 0};
  TkdZone* ResizeZone = nullptr;
  TControl* SavedCaptureControl = nullptr;
  TPoint PressPos{0, 0};
  bool CaptionDown = false, CloseDown = false, CloseHot = false, HideDown = false, HideHot = false,
       MaximizeDown = false, MaximizeHot = false;
  TRect CaptionRect{0, 0, 0, 0};
  TRect CaptionTextRect{0, 0, 0, 0};
  TRect CloseButtonRect{0, 0, 0, 0};
  TRect HideButtonRect{0, 0, 0, 0};
  TRect MaximizeButtonRect{0, 0, 0, 0};
  // Non-client painting goes through NCBuffer while this is on (no flicker of the frame on
  // slow repaints); the buffer is made by the next frame calculation and only grows.
  bool NCBuffered = false;
  std::unique_ptr<TBitmap> NCBuffer;
  // Mouse, hit-test and non-client messages; true when taken.
  bool HandleNCMessage(TMessage& Message);

  // ---- dragging, resizing, frame and auto-hide (kdDockControl_Caption.cpp,
  // kdDockControl_AutoHide.cpp, kdDockZones.cpp)
 public:
  // Size limits the resize zones keep to; 0 is no limit, and every limit is strict.
  TkdSizeConstraints Constraints;
  // Point checks on a client point.
  bool PointOnCaption(const TPoint& P) const;
  bool PointOnCloseButton(const TPoint& P) const;
  bool PointOnHideButton(const TPoint& P) const;
  bool PointOnMaximizeButton(const TPoint& P) const;
  // The drop target under a screen point.
  TkdCustomDockControl* GetDockControlAtPos(const TPoint& P);
  // Selections on the desktop, drawn by inverting: drawing one twice erases it.
  void DrawDockingSelection(TkdZone* AZone, const TPoint& P, bool Erasing);
  void DrawResizingSelection(TkdZone* AZone, const TPoint& P, bool Erasing);
  // Ends, as cancelled, a drag or resize still running of this control or over its zones.
  void CancelOwnLoop();
  // The drag and resize loops at a screen point (the virtual slots take X, Y or only
  // Cancel; these carry the point the user released or pressed Esc at).
  void EndDockingAt(const TPoint& P, bool Cancel);
  void EndResizingAt(const TPoint& P, bool Cancel);
  // The floating frame a drag shows away from every zone (at 0, 0).
  TRect FloatingFrame() const;
  // The client area's position in window coordinates (after CalculateNC).
  TRect GetClientRectNC() const { return FClientRectNC; }
  TRect GetWindowRectNC() const { return FWindowRectNC; }
  bool IsNCChanged() const { return FNCChanged; }
  void SetNCChanged(bool Value) { FNCChanged = Value; }
  bool GetWasAutoHide() const { return FWasAutoHide; }
  TkdDockPosition& DockPositionRecord() { return FDockPosition; }
  // While above 0, visibility changes do not run the visibility rules.
  int32_t& VisibilityLockRef() { return FVisibilityLock; }
  // The site that showed this control from a hide bar is going away: no longer hidden.
  void ForgetAutoHide() {
    FAutoHide = false;
    FAutoHidePosition = ahpUndefined;
  }
  // The hide-bar side for this control: asked of its auto-size site, side container, tab
  // container or itself, then OnGetAutoHidePosition.
  TkdAutoHidePosition ChooseAutoHidePosition();
  // The control's point in screen coordinates, from a client point.
  TPoint ClientToScreenPoint(const TPoint& P);

 protected:
  void AfterAutoHideChanged();
  void KeyDuringDrag(TMessage& Message);
  void NCCalcSize(TMessage& Message);
  void NCPaintMessage();
  TPoint FDragEndPoint{0, 0};
};

// ---------------------------------------------------------------------------------------
// Sites

class TkdCustomDockSite : public TkdCustomDockControl {
  KLV_CLASS(TkdCustomDockSite, TkdCustomDockControl)
 public:
  explicit TkdCustomDockSite(TComponent* AOwner);
  // Only dock controls may be inserted into a site.
  void ValidateChildInsert(TControl* AControl) override;
};

class TkdLayoutDockSite : public TkdCustomDockSite {
  KLV_CLASS(TkdLayoutDockSite, TkdCustomDockSite)
 public:
  explicit TkdLayoutDockSite(TComponent* AOwner);
  void BeforeDestruction() override;
  virtual TkdCustomDockControl* SiblingDockControl() const;
  bool CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const override;
  void CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) override;
  void CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) override;
  void DestroyLayout(TkdCustomDockControl* AControl) override;
  bool CanDestroy() const override;
  void SetParent(TWinControl* AParent) override;
};

class TkdContainerDockSite : public TkdCustomDockSite {
  KLV_CLASS(TkdContainerDockSite, TkdCustomDockSite)
 public:
  explicit TkdContainerDockSite(TComponent* AOwner);
  TkdCustomDockControl* GetActiveChild() const { return FActiveChild; }
  void SetActiveChild(TkdCustomDockControl* AChild);
  int32_t GetActiveChildIndex() const;
  void SetActiveChildIndex(int32_t Value);
  void Loaded() override;
  void SetParent(TWinControl* AParent) override;

  virtual void ActiveChildChanged();
  virtual TkdDockingType HeadDockType() const { return dtClient; }
  virtual TkdDockingType TailDockType() const { return dtClient; }
  virtual bool CanActivateChild(TkdCustomDockControl* AChild) const;
  virtual void ValidateActiveChild(int32_t AIndex);
  virtual bool CanContainerDock(TkdDockingType AType) const;

  // Shown children: first, last, next after an index, previous before an index.
  TkdCustomDockControl* GetFirstValidChild() const;
  TkdCustomDockControl* GetLastValidChild() const;
  TkdCustomDockControl* GetNextValidChild(int32_t AIndex) const;
  TkdCustomDockControl* GetPrevValidChild(int32_t AIndex) const;
  int32_t GetFirstValidChildIndex() const;
  int32_t GetLastValidChildIndex() const;
  int32_t GetNextValidChildIndex(int32_t AIndex) const;
  int32_t GetPrevValidChildIndex(int32_t AIndex) const;

  bool CanDock() const override { return true; }
  void CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) override;
  void DestroyLayout(TkdCustomDockControl* AControl) override;
  void ChildVisibilityChanged(TkdCustomDockControl* AChild) override;
  void UpdateLayout() override;
  void LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                               TkdCustomDockControl* AParent) override;
  void SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) override;

  TkdActiveChildChangedEvent OnActiveChildChanged;

 protected:
  // Docks every member where this container was to go (last first, each at AIndex) and
  // frees the emptied container later: a container absorbed by a parent of its kind.
  void PassChildrenTo(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex);
  // The values a container kind writes after ActiveChildIndex.
  virtual void SaveContainerValues(TRegistryIniFile* Ini, const std::string& Section);
  TkdCustomDockControl* FActiveChild = nullptr;
  int32_t FStoredActiveChildIndex = -1;
};

class TkdSideContainerDockSite : public TkdContainerDockSite {
  KLV_CLASS(TkdSideContainerDockSite, TkdContainerDockSite)
 public:
  explicit TkdSideContainerDockSite(TComponent* AOwner);

  virtual int32_t GetContainerSize() const = 0;
  virtual int32_t GetDimension(int32_t W, int32_t H) const = 0;
  virtual int32_t GetMinSize(int32_t Index) = 0;
  virtual int32_t GetOriginalSize(int32_t Index) const = 0;
  virtual int32_t GetSize(int32_t Index) const = 0;
  virtual int32_t GetPosition(int32_t Index) const = 0;
  virtual void SetOriginalSize(int32_t Index, int32_t Value) = 0;
  virtual void SetSize(int32_t Index, int32_t Value) = 0;
  virtual void SetPosition(int32_t Index, int32_t Value) = 0;

  void UpdateChildrenLayout(TkdCustomDockControl* AExcludeChild = nullptr);
  bool CanResizeChild(TkdCustomDockControl* AMember, int32_t Delta);
  void ResizeChild(TkdCustomDockControl* AMember, int32_t Delta);
  void BeginLayout();
  void EndLayout();
  int32_t GetLayoutLock() const { return FLayoutLock; }
  // A member's bounds changed directly: its new length becomes its remembered length.
  void ChildBoundsChanged(TkdCustomDockControl* AChild, int32_t AWidth, int32_t AHeight);
  bool IsMaximized(const TkdCustomDockControl* AChild) const { return AChild && AChild == FActiveChild; }
  // Members lie in child order along the axis (not in window creation order).
  void AlignControls(TControl* AControl, TRect& Rect) override;

  bool CanContainerDock(TkdDockingType AType) const override;
  bool CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const override;
  void CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) override;
  void CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) override;
  void CreateResizeZones(TkdCustomDockControl* AControl) override;
  void IncludeToDock(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex) override;
  bool CanAbsorbSideContainer(TkdCustomDockControl* AContainer) const override;
  bool CanAbsorbTabContainer(TkdCustomDockControl* AContainer) const override;
  void ActiveChildChanged() override;
  void UpdateLayout() override;
  bool CanActivateChild(TkdCustomDockControl* AChild) const override;
  void ValidateActiveChild(int32_t AIndex) override;
  void ChildVisibilityChanged(TkdCustomDockControl* AChild) override;
  void UpdateCaption() override;
  bool HasBorder() const override;
  bool HasCaption() const override;
  bool CanActive() const override { return true; }
  bool CanAutoHide() const override;
  bool CanMaximize() const override;
  // The caption's close and hide buttons act on the whole container only with the
  // matching option; otherwise on the maximized member, or the first shown one.
  void DoClose() override;
  void DoAutoHide() override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                               TkdCustomDockControl* AParent) override;

 protected:
  // The member the caption buttons act on when the container does not act itself.
  TkdCustomDockControl* ButtonTarget() const;
  int32_t FLayoutLock = 0;
};

class TkdHorizContainerDockSite : public TkdSideContainerDockSite {
  KLV_CLASS(TkdHorizContainerDockSite, TkdSideContainerDockSite)
 public:
  explicit TkdHorizContainerDockSite(TComponent* AOwner);
  TkdDockingType HeadDockType() const override { return dtLeft; }
  TkdDockingType TailDockType() const override { return dtRight; }
  int32_t GetContainerSize() const override;
  int32_t GetDimension(int32_t W, int32_t H) const override { return W; }
  int32_t GetMinSize(int32_t Index) override;
  int32_t GetOriginalSize(int32_t Index) const override;
  int32_t GetSize(int32_t Index) const override;
  int32_t GetPosition(int32_t Index) const override;
  void SetOriginalSize(int32_t Index, int32_t Value) override;
  void SetSize(int32_t Index, int32_t Value) override;
  void SetPosition(int32_t Index, int32_t Value) override;
  void UpdateOriginalSize(TkdCustomDockControl* AChild) override;
};

class TkdVertContainerDockSite : public TkdSideContainerDockSite {
  KLV_CLASS(TkdVertContainerDockSite, TkdSideContainerDockSite)
 public:
  explicit TkdVertContainerDockSite(TComponent* AOwner);
  TkdDockingType HeadDockType() const override { return dtTop; }
  TkdDockingType TailDockType() const override { return dtBottom; }
  int32_t GetContainerSize() const override;
  int32_t GetDimension(int32_t W, int32_t H) const override { return H; }
  int32_t GetMinSize(int32_t Index) override;
  int32_t GetOriginalSize(int32_t Index) const override;
  int32_t GetSize(int32_t Index) const override;
  int32_t GetPosition(int32_t Index) const override;
  void SetOriginalSize(int32_t Index, int32_t Value) override;
  void SetSize(int32_t Index, int32_t Value) override;
  void SetPosition(int32_t Index, int32_t Value) override;
  void UpdateOriginalSize(TkdCustomDockControl* AChild) override;
};

class TkdTabContainerDockSite : public TkdContainerDockSite {
  KLV_CLASS(TkdTabContainerDockSite, TkdContainerDockSite)
 public:
  explicit TkdTabContainerDockSite(TComponent* AOwner);
  ~TkdTabContainerDockSite() override;
  void Assign(TPersistent* Source) override;

  TkdTabContainerTabsPosition GetTabsPosition() const { return FTabsPosition; }
  void SetTabsPosition(TkdTabContainerTabsPosition Value);
  bool GetTabsScroll() const { return FTabsScroll; }
  void SetTabsScroll(bool Value);
  int32_t GetFirstTabIndex() const { return FFirstTabIndex; }
  int32_t GetTabAtPos(const TPoint& P);
  TRect GetTabRect(int32_t Index) const;
  int32_t TabRectCount() const { return static_cast<int32_t>(FTabRects.size()); }
  int32_t GetLastVisibleTabIndex();
  void MakeActiveTabVisible();
  void ScrollBack();
  void ScrollForward();
  TRect GetTabsRect() const { return FTabsRect; }
  TRect GetForwardButtonRect() const { return FForwardButtonRect; }
  TRect GetBackButtonRect() const { return FBackButtonRect; }
  bool IsForwardEnabled() const { return FForwardEnabled; }
  bool IsBackEnabled() const { return FBackEnabled; }
  bool ScrollButtonsShown() const { return FTabsScroll && (FForwardEnabled || FBackEnabled); }
  // Lays out the tab strip inside R (the client rectangle left after border and caption)
  // and takes the strip off R when the tabs are shown.
  void CalculateTabs(TRect& R);
  void PaintTabs(TCanvas* ACanvas);
  // The next shown page after Index exists (the hide-bar button draws a separator).
  bool HasNextShownPage(int32_t Index) const { return GetNextValidChildIndex(Index) >= 0; }

  bool CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const override;
  void CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) override;
  void DestroyLayout(TkdCustomDockControl* AControl) override;
  void IncludeToDock(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex) override;
  bool CanAbsorbSideContainer(TkdCustomDockControl* AContainer) const override;
  bool CanAbsorbTabContainer(TkdCustomDockControl* AContainer) const override;
  void ValidateActiveChild(int32_t AIndex) override;
  void ActiveChildChanged() override;
  void UpdateLayout() override;
  void ChildVisibilityChanged(TkdCustomDockControl* AChild) override;
  void UpdateCaption() override;
  bool HasBorder() const override;
  bool HasCaption() const override;
  bool HasTabs() const override;
  bool IsCaptionActive() const override;
  bool CanActive() const override { return true; }
  bool CanAutoHide() const override;
  bool CanMaximize() const override;
  // The caption's close and hide buttons act on the front page unless the options let
  // the whole group close or auto-hide.
  void DoClose() override;
  void DoAutoHide() override;
  // The tab strip is no resize zone.
  bool CanResizeAtPos(const TPoint& P) override;
  void CalculateNC(TRect& ARect) override;
  void NCPaint(TCanvas* ACanvas) override;
  void LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                               TkdCustomDockControl* AParent) override;
  void SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) override;

  // Mouse on the tab strip (client coordinates); the scroll repeat timer.
  void TabsMouseDown(const TPoint& P);
  void TabsMouseUp(const TPoint& P);
  void TabsMouseMove(const TPoint& P);
  void TabsMouseLeave();
  void ScrollTimerTick();
  void SaveContainerValues(TRegistryIniFile* Ini, const std::string& Section) override;
  int32_t GetPressedTabIndex() const { return FPressedTabIndex; }
  bool ForwardPressed() const { return FForwardPressed; }
  bool BackPressed() const { return FBackPressed; }
  int32_t ScrollTimerId() const { return FScrollTimerId; }

 protected:
  // The strip's mouse input (what the caption and its buttons did not take).
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  void WndProc(TMessage& Message) override;
  void BringBackScrolledTabs(const std::vector<int32_t>& Widths, int32_t Margin);
  TkdTabContainerTabsPosition FTabsPosition = tctpBottom;
  bool FTabsScroll = true;
  int32_t FFirstTabIndex = 0;
  int32_t FPressedTabIndex = -1;
  TRect FTabsRect{0, 0, 0, 0};
  std::vector<TRect> FTabRects;
  TRect FForwardButtonRect{0, 0, 0, 0};
  TRect FBackButtonRect{0, 0, 0, 0};
  bool FForwardEnabled = false, FForwardHot = false, FForwardPressed = false;
  bool FBackEnabled = false, FBackHot = false, FBackPressed = false;
  int32_t FScrollTimerId = -1;
  TPoint FPressPoint{0, 0};

  // ---- dock zones (kdDockZones.cpp)
 public:
  void CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) override;
};

// The root site on a form edge, with its hide bars and the sliding container of the
// auto-hidden control.
class TkdDockSiteHideBar : public TObject {
  KLV_CLASS(TkdDockSiteHideBar, TObject)
 public:
  explicit TkdDockSiteHideBar(TkdDockSite* AOwner) : FOwner(AOwner) {}
  TkdDockSite* GetOwner() const { return FOwner; }
  std::vector<TkdCustomDockControl*> Controls;
  TRect Bounds{0, 0, 0, 0};
  // One button rectangle per control (site window coordinates; kdDockSite.cpp).
  std::vector<TRect> ButtonRects;
  virtual TkdAutoHidePosition GetPosition() const { return ahpUndefined; }

 protected:
  TkdDockSite* FOwner;
};
class TkdDockSiteLeftHideBar : public TkdDockSiteHideBar {
  KLV_CLASS(TkdDockSiteLeftHideBar, TkdDockSiteHideBar)
 public:
  using TkdDockSiteHideBar::TkdDockSiteHideBar;
  TkdAutoHidePosition GetPosition() const override { return ahpLeft; }
};
class TkdDockSiteTopHideBar : public TkdDockSiteHideBar {
  KLV_CLASS(TkdDockSiteTopHideBar, TkdDockSiteHideBar)
 public:
  using TkdDockSiteHideBar::TkdDockSiteHideBar;
  TkdAutoHidePosition GetPosition() const override { return ahpTop; }
};
class TkdDockSiteRightHideBar : public TkdDockSiteHideBar {
  KLV_CLASS(TkdDockSiteRightHideBar, TkdDockSiteHideBar)
 public:
  using TkdDockSiteHideBar::TkdDockSiteHideBar;
  TkdAutoHidePosition GetPosition() const override { return ahpRight; }
};
class TkdDockSiteBottomHideBar : public TkdDockSiteHideBar {
  KLV_CLASS(TkdDockSiteBottomHideBar, TkdDockSiteHideBar)
 public:
  using TkdDockSiteHideBar::TkdDockSiteHideBar;
  TkdAutoHidePosition GetPosition() const override { return ahpBottom; }
};

class TkdDockSiteAutoHideContainer : public TCustomControl {
  KLV_CLASS(TkdDockSiteAutoHideContainer, TCustomControl)
 public:
  explicit TkdDockSiteAutoHideContainer(TComponent* AOwner);
  // The control it carries belongs to the form: it is let go, never freed with it.
  ~TkdDockSiteAutoHideContainer() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
};

class TkdDockSite : public TkdCustomDockSite {
  KLV_CLASS(TkdDockSite, TkdCustomDockSite)
 public:
  explicit TkdDockSite(TComponent* AOwner);
  ~TkdDockSite() override;
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                               TkdCustomDockControl* AParent) override;
  void SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) override;
  void SetParent(TWinControl* AParent) override;
  // Registers an auto-hidden control on the hide bar of its side.
  virtual void RegisterAutoHideDockControl(TkdCustomDockControl* AControl, TkdAutoHidePosition APosition);
  virtual void UnregisterAutoHideDockControl(TkdCustomDockControl* AControl);
  TkdDockSiteAutoHideContainer* GetAutoHideContainerWindow() const { return FAutoHideContainer; }

 protected:
  bool FAutoSize = false;
  TkdDockSiteAutoHideContainer* FAutoHideContainer = nullptr;
  std::unique_ptr<TkdDockSiteHideBar> FHideBars[4];

  // ---- auto-size, hide bars and sliding (kdDockSite.cpp)
 public:
  static constexpr UINT_PTR kSlidingTimer = 1, kHideTimer = 2, kShowTimer = 3;
  void AdjustAutoSize();
  bool CanAutoSize() const;
  TkdCustomDockControl* GetAutoSizeClientControl() const;
  void SetAutoSizeBounds(int32_t AWidth, int32_t AHeight);
  int32_t GetAutoSizeWidth() const { return FAutoSizeWidth; }
  int32_t GetAutoSizeHeight() const { return FAutoSizeHeight; }
  // Shows an auto-hidden control at once, slides one out (none: the shown one back), hides
  // the shown one at once, or puts the shown one at its final place again.
  void ShowImmediately(TkdCustomDockControl* AControl);
  void SlideTo(TkdCustomDockControl* AControl);
  void HideImmediately(bool AKeepContainer);
  void UpdateShownPosition(TkdCustomDockControl* AControl);
  TkdDockSiteHideBar* GetHideBarByControl(const TkdCustomDockControl* AControl) const;
  TkdDockSiteHideBar* GetHideBarByPosition(TkdAutoHidePosition APosition) const;
  TkdAutoHidePosition GetAutoHidePositionOf(const TkdCustomDockControl* AControl) const;
  bool HasAutoHideControls() const;
  // The hide bars in list order: top, bottom, left, right.
  TkdDockSiteHideBar* HideBar(int32_t Index) const;
  // The control whose hide-bar button holds the point (site window coordinates), and for
  // a tab container the child whose segment it is.
  TkdCustomDockControl* GetControlAtPos(const TPoint& P, TkdCustomDockControl*& ASubControl) const;
  TkdCustomDockControl* ShowingControl() const { return FShowingControl; }
  TkdCustomDockControl* MovingControl() const { return FMovingControl; }
  TkdCustomDockControl* HoverControl() const { return FHoverControl; }
  bool TimerRunning(UINT_PTR Id) const;
  // One slide step; the hide check (the hide timer's tick); the show timer's tick.
  void ShowingStep();
  void HidingStep();
  void HideCheck();
  void RestartHideTimer();
  void ShowTimerTick();
  void HideBarMouseMove(const TPoint& P);
  // The bar's length for a control's button, its container's thickness now.
  int32_t GetButtonLength(const TkdDockSiteHideBar* ABar, TkdCustomDockControl* AControl);
  int32_t ContainerThickness(const TkdDockSiteHideBar* ABar, TkdCustomDockControl* AControl) const;

  TkdDockSiteNotifyEvent OnHideControl;
  TkdDockSiteNotifyEvent OnShowControl;

  void CalculateNC(TRect& ARect) override;
  void NCPaint(TCanvas* ACanvas) override;
  bool CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const override;
  void CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) override;
  void CreateResizeZones(TkdCustomDockControl* AControl) override;
  TkdAutoHidePosition GetAutoHidePositionFor(TkdCustomDockControl* AControl) override;
  void CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) override;
  void DestroyLayout(TkdCustomDockControl* AControl) override;
  void ChildVisibilityChanged(TkdCustomDockControl* AChild) override;
  void UpdateOriginalSize(TkdCustomDockControl* AChild) override;

 protected:
  void WndProc(TMessage& Message) override;
  // A control on a hide bar that is freed leaves the bar.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void StartTimer(UINT_PTR Id, int32_t Interval);
  void StopTimer(UINT_PTR Id);
  void SetInitialPosition(TkdDockSiteHideBar* ABar, TkdCustomDockControl* AControl);
  void SetFinalPosition(TkdDockSiteHideBar* ABar, TkdCustomDockControl* AControl);
  void MoveContainer(TkdDockSiteHideBar* ABar, TkdCustomDockControl* AControl, int32_t ADelta);
  TRect ClientAreaInParent() const;
  int32_t FAutoSizeWidth = 0, FAutoSizeHeight = 0;
  TkdCustomDockControl* FMovingControl = nullptr;
  TkdDockSiteHideBar* FMovingBar = nullptr;
  TkdCustomDockControl* FShowingControl = nullptr;
  TkdCustomDockControl* FHoverControl = nullptr;
  bool FTimers[4] = {false, false, false, false};
};

// The floating window and the site inside it.
class TkdFloatForm : public TCustomForm {
  KLV_CLASS(TkdFloatForm, TCustomForm)
 public:
  explicit TkdFloatForm(TComponent* AOwner);
  TkdFloatDockSite* GetDockSite() const { return FDockSite; }
  void SetDockSite(TkdFloatDockSite* Value) { FDockSite = Value; }

 protected:
  TkdFloatDockSite* FDockSite = nullptr;

  // ---- the floating window's behaviour (kdFloatSite.cpp)
 public:
  ~TkdFloatForm() override;
  void AttachSite(TkdFloatDockSite* ASite);
  void DetachSite();
  bool GetAttached() const { return FAttached; }
  // Kept above (and owned by) the site's form: a utility window transient for it.
  bool GetOnTop() const { return FOnTop; }
  void SetOnTop();
  void ClearOnTop();
  bool GetCaptionPressed() const { return FCaptionPressed; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  bool FAttached = false;
  bool FOnTop = false;
  bool FCaptionPressed = false;
  TPoint FPressPoint{0, 0};
};

class TkdFloatDockSite : public TkdCustomDockSite {
  KLV_CLASS(TkdFloatDockSite, TkdCustomDockSite)
 public:
  explicit TkdFloatDockSite(TComponent* AOwner);
  ~TkdFloatDockSite() override;
  TkdFloatForm* GetFloatFormObject() const { return FFloatForm.get(); }
  TkdCustomDockControl* GetChildControl() const { return GetChildCount() > 0 ? GetChild(0) : nullptr; }
  void CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) override;
  void DestroyLayout(TkdCustomDockControl* AControl) override;
  void LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                               TkdCustomDockControl* AParent) override;
  void SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) override;
  void SetParent(TWinControl* AParent) override;
  // Places the floating window with its top-left corner at (X, Y), its client area
  // W by H (kept on the work area, never larger than it).
  virtual void SetFloatFormPosition(int32_t X, int32_t Y);
  virtual void SetFloatFormClientSize(int32_t W, int32_t H);
  virtual void ShowFloatForm();
  virtual void HideFloatForm();
  void AssignFloatSiteProperties(TkdFloatDockSite* ASite) override {}

 protected:
  std::unique_ptr<TkdFloatForm> FFloatForm;

  // ---- the floating site's behaviour (kdFloatSite.cpp)
 public:
  int32_t GetFloatLeft() const;
  int32_t GetFloatTop() const;
  void SetFloatLeft(int32_t Value);
  void SetFloatTop(int32_t Value);
  int32_t GetFloatWidth() const;
  int32_t GetFloatHeight() const;
  virtual void CreateFloatForm();
  virtual void StoreFloatPosition();
  bool CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const override { return false; }
  void CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) override;
  void StartDocking(const TPoint& Pt) override;
  void Activate() override;
  void DoClose() override;
  void RestoreDockPosition(TkdDockPosition& APosition) override;
  void ChildVisibilityChanged(TkdCustomDockControl* AChild) override;
  void UpdateCaption() override;
  void AssignOriginalSize(TkdCustomDockControl* ASource) override;
  void UpdateOriginalSize(TkdCustomDockControl* AChild) override;
  TkdSetFloatFormCaptionEvent OnSetFloatFormCaption;

 protected:
  int32_t FStoredFloatLeft = 0, FStoredFloatTop = 0, FStoredFloatWidth = 0, FStoredFloatHeight = 0;
};

// ---------------------------------------------------------------------------------------
// Default properties the manager hands to the sites the library creates.

class TkdCustomDockControlProperties : public TPersistent {
  KLV_CLASS(TkdCustomDockControlProperties, TPersistent)
 public:
  explicit TkdCustomDockControlProperties(TkdDockingManager* AOwner);
  ~TkdCustomDockControlProperties() override;
  void Assign(TPersistent* Source) override;
  // Sets the properties on a dock control through its setters.
  virtual void AssignToControl(TkdCustomDockControl* AControl);
  TkdDockingManager* GetManagerOwner() const { return FOwner; }

  TkdDockingTypes AllowDock;
  TkdDockingTypes AllowDockClients;
  bool AllowFloating = true;
  std::string Caption;
  TkdCaptionButtons CaptionButtons;
  bool Dockable = true;
  int32_t ImageIndex = -1;
  bool ShowCaption = true;
  TCursor Cursor = 0;
  std::string Hint;
  TComponent* PopupMenu = nullptr;
  bool ShowHint = false;
  intptr_t Tag = 0;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value);
  bool GetManagerColor() const { return FManagerColor; }
  void SetManagerColor(bool Value);
  bool GetManagerFont() const { return FManagerFont; }
  void SetManagerFont(bool Value);
  // The manager's colour and font, keeping the Manager flags on.
  void TakeManagerColor(TColor Value);
  void TakeManagerFont(TFont* Value);

 protected:
  TkdDockingManager* FOwner;
  TColor FColor = clBtnFace;
  std::unique_ptr<TFont> FFont;
  bool FManagerColor = true;
  bool FManagerFont = true;
};
class TkdLayoutDockSiteProperties : public TkdCustomDockControlProperties {
  KLV_CLASS(TkdLayoutDockSiteProperties, TkdCustomDockControlProperties)
 public:
  using TkdCustomDockControlProperties::TkdCustomDockControlProperties;
};
class TkdFloatDockSiteProperties : public TkdCustomDockControlProperties {
  KLV_CLASS(TkdFloatDockSiteProperties, TkdCustomDockControlProperties)
 public:
  using TkdCustomDockControlProperties::TkdCustomDockControlProperties;
};
class TkdSideContainerDockSiteProperties : public TkdCustomDockControlProperties {
  KLV_CLASS(TkdSideContainerDockSiteProperties, TkdCustomDockControlProperties)
 public:
  using TkdCustomDockControlProperties::TkdCustomDockControlProperties;
};
class TkdTabContainerDockSiteProperties : public TkdCustomDockControlProperties {
  KLV_CLASS(TkdTabContainerDockSiteProperties, TkdCustomDockControlProperties)
 public:
  using TkdCustomDockControlProperties::TkdCustomDockControlProperties;
  void Assign(TPersistent* Source) override;
  void AssignToControl(TkdCustomDockControl* AControl) override;
  TkdTabContainerTabsPosition TabsPosition = tctpBottom;
  bool TabsScroll = true;
};

// ---------------------------------------------------------------------------------------
// The docking manager: the docking settings of one form.

class TkdDockingManager : public TComponent {
  KLV_CLASS(TkdDockingManager, TComponent)
 public:
  explicit TkdDockingManager(TComponent* AOwner);
  ~TkdDockingManager() override;
  void Loaded() override;

  int32_t GetAutoHideInterval() const { return FAutoHideInterval; }
  void SetAutoHideInterval(int32_t Value) { FAutoHideInterval = Value; }
  int32_t GetAutoHideMovingInterval() const { return FAutoHideMovingInterval; }
  void SetAutoHideMovingInterval(int32_t Value) { FAutoHideMovingInterval = Value; }
  int32_t GetAutoHideMovingSize() const { return FAutoHideMovingSize; }
  void SetAutoHideMovingSize(int32_t Value) { FAutoHideMovingSize = Value; }
  int32_t GetAutoShowInterval() const { return FAutoShowInterval; }
  void SetAutoShowInterval(int32_t Value) { FAutoShowInterval = Value; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TkcLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
  void SetLookAndFeel(TkcLookAndFeel* Value);
  TkdDockingOptions GetOptions() const { return FOptions; }
  void SetOptions(TkdDockingOptions Value);
  int32_t GetDockZonesWidth() const { return FDockZonesWidth; }
  void SetDockZonesWidth(int32_t Value);
  int32_t GetResizeZonesWidth() const { return FResizeZonesWidth; }
  void SetResizeZonesWidth(int32_t Value);
  int32_t GetSelectionFrameWidth() const { return FSelectionFrameWidth; }
  void SetSelectionFrameWidth(int32_t Value) { FSelectionFrameWidth = Value; }
  int32_t GetTabsScrollInterval() const { return FTabsScrollInterval; }
  void SetTabsScrollInterval(int32_t Value) { FTabsScrollInterval = Value; }
  bool GetUseDefaultSitesProperties() const { return FUseDefaultSitesProperties; }
  void SetUseDefaultSitesProperties(bool Value) { FUseDefaultSitesProperties = Value; }
  TkdDockingViewStyle GetViewStyle() const { return FViewStyle; }
  void SetViewStyle(TkdDockingViewStyle Value);

  TkdLayoutDockSiteProperties* DefaultLayoutSiteProperties() const { return FLayoutSiteProperties.get(); }
  TkdFloatDockSiteProperties* DefaultFloatSiteProperties() const { return FFloatSiteProperties.get(); }
  TkdSideContainerDockSiteProperties* DefaultHorizContainerSiteProperties() const { return FHorizProperties.get(); }
  TkdSideContainerDockSiteProperties* DefaultVertContainerSiteProperties() const { return FVertProperties.get(); }
  TkdTabContainerDockSiteProperties* DefaultTabContainerSiteProperties() const { return FTabProperties.get(); }
  void SetDefaultLayoutSiteProperties(TkdLayoutDockSiteProperties* Value);
  void SetDefaultFloatSiteProperties(TkdFloatDockSiteProperties* Value);
  void SetDefaultHorizContainerSiteProperties(TkdSideContainerDockSiteProperties* Value);
  void SetDefaultVertContainerSiteProperties(TkdSideContainerDockSiteProperties* Value);
  void SetDefaultTabContainerSiteProperties(TkdTabContainerDockSiteProperties* Value);

  // The painter class of the view style (cached until the view changes).
  TClass GetPainterClass();
  void ResetPainterClass();
  TCustomForm* ParentForm() const;

  void LoadLayoutFromRegistry(const std::string& Path);
  void SaveLayoutToRegistry(const std::string& Path);

  TNotifyEvent OnActiveDockControlChanged;
  TkdCreateSiteEvent OnCreateFloatSite;
  TkdCreateSiteEvent OnCreateLayoutSite;
  TkdCreateSiteEvent OnCreateSideContainer;
  TkdCreateSiteEvent OnCreateTabContainer;
  TkdCustomDrawSelectionEvent OnCustomDrawDockingSelection;
  TkdCustomDrawSelectionEvent OnCustomDrawResizingSelection;
  TkdDockControlNotifyEvent OnLayoutChanged;
  TkdSetFloatFormCaptionEvent OnSetFloatFormCaption;
  TNotifyEvent OnViewChanged;
  TkdUpdateZonesEvent OnUpdateDockZones;
  TkdUpdateZonesEvent OnUpdateResizeZones;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void FontChanged(TObject* Sender);
  void LookAndFeelChanged(TObject* Sender);
  void ImagesChanged(TObject* Sender);
  int32_t FAutoHideInterval = 500;
  int32_t FAutoHideMovingInterval = 1;
  int32_t FAutoHideMovingSize = 20;
  int32_t FAutoShowInterval = 300;
  TColor FColor = clBtnFace;
  int32_t FDockZonesWidth = 20;
  std::unique_ptr<TFont> FFont;
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TkcLookAndFeel> FLookAndFeel;
  TkdDockingOptions FOptions;
  int32_t FResizeZonesWidth = 3;
  int32_t FSelectionFrameWidth = 4;
  int32_t FTabsScrollInterval = 300;
  bool FUseDefaultSitesProperties = true;
  TkdDockingViewStyle FViewStyle = vsStandard;
  std::unique_ptr<TkdLayoutDockSiteProperties> FLayoutSiteProperties;
  std::unique_ptr<TkdFloatDockSiteProperties> FFloatSiteProperties;
  std::unique_ptr<TkdSideContainerDockSiteProperties> FHorizProperties;
  std::unique_ptr<TkdSideContainerDockSiteProperties> FVertProperties;
  std::unique_ptr<TkdTabContainerDockSiteProperties> FTabProperties;
  TClass FPainterClass = nullptr;

  // Listening to Images: a change of its images or size reaches the form's dock
  // controls as a new Images does.
 public:
  TChangeLink* ImagesChangeLink() const { return FImagesChangeLink.get(); }

 private:
  std::unique_ptr<TChangeLink> FImagesChangeLink;
};

// ---------------------------------------------------------------------------------------
// The process-wide docking controller.

class TkdDockingController : public TObject {
  KLV_CLASS(TkdDockingController, TObject)
 public:
  TkdDockingController();
  ~TkdDockingController() override;

  TkdCustomDockControl* ActiveDockControl() const { return FActiveDockControl; }
  TkdCustomDockControl* DraggingControl() const { return FDraggingControl; }
  void SetDraggingControl(TkdCustomDockControl* C) { FDraggingControl = C; }
  TkdCustomDockControl* ResizingControl() const { return FResizingControl; }
  void SetResizingControl(TkdCustomDockControl* C) { FResizingControl = C; }
  TkdCustomDockControl* ProcessingControl() const { return FProcessingControl; }
  const std::vector<TkdCustomDockControl*>& DockControls() const { return FDockControls; }
  int32_t DockControlCount() const { return static_cast<int32_t>(FDockControls.size()); }
  TkdCustomDockControl* DockControl(int32_t Index) const { return FDockControls.at(static_cast<size_t>(Index)); }
  const std::vector<TkdDockingManager*>& Managers() const { return FManagers; }
  HWND Window() const { return FWindow; }
  HBRUSH SelectionBrush() const { return FSelectionBrush; }
  int32_t UpdateLockCount() const { return FUpdateLockCount; }
  int32_t DestroyQueueCount() const { return static_cast<int32_t>(FDestroyQueue.size()); }

  void RegisterDockControl(TkdCustomDockControl* C);
  void UnregisterDockControl(TkdCustomDockControl* C);
  void QueueDestroy(TkdCustomDockControl* C);
  int32_t IndexOfDockControl(const TkdCustomDockControl* C) const;
  void BeginUpdate();
  void EndUpdate();
  bool CanRecalculateNC(TkdCustomDockControl* C);
  bool CanPaintNC(TkdCustomDockControl* C);
  void SetActiveDockControl(TkdCustomDockControl* C);
  void CancelDocking();
  void CancelResizing();
  TkdDockingManager* GetManager(const TCustomForm* Form) const;
  TkdDockingManager* FindManager(const TCustomForm* Form) const;
  void RegisterManager(TkdDockingManager* M);
  void UnregisterManager(TkdDockingManager* M);
  TkdCustomDockControl* GetDockControlAtPos(const TPoint& P);
  // Records a frame recalculation (in order; tests and the benchmark read the log while
  // it is switched on).
  void NoteRecalculation(TkdCustomDockControl* C);
  void SetRecalculationLog(std::vector<TkdCustomDockControl*>* Log) { FRecalcLog = Log; }
  // Frees the controls queued for destruction (what the free message does).
  void FreeQueued();
  // Sends the free message to the controller's window.
  void SendFreeMessage();

  // Per-form settings
  int32_t AutoHideInterval(const TCustomForm* Form) const;
  int32_t AutoHideMovingInterval(const TCustomForm* Form) const;
  int32_t AutoHideMovingSize(const TCustomForm* Form) const;
  int32_t AutoShowInterval(const TCustomForm* Form) const;
  TColor Color(const TCustomForm* Form) const;
  int32_t DockZonesWidth(const TCustomForm* Form) const;
  TFont* Font(const TCustomForm* Form) const;
  TCustomImageList* Images(const TCustomForm* Form) const;
  TkdDockingOptions Options(const TCustomForm* Form) const;
  int32_t ResizeZonesWidth(const TCustomForm* Form) const;
  int32_t SelectionFrameWidth(const TCustomForm* Form) const;
  int32_t TabsScrollInterval(const TCustomForm* Form) const;
  TClass PainterClass(const TCustomForm* Form) const;
  TkdLayoutDockSiteProperties* DefaultLayoutSiteProperties(const TCustomForm* Form) const;
  TkdFloatDockSiteProperties* DefaultFloatSiteProperties(const TCustomForm* Form) const;
  TkdSideContainerDockSiteProperties* DefaultHorizContainerSiteProperties(const TCustomForm* Form) const;
  TkdSideContainerDockSiteProperties* DefaultVertContainerSiteProperties(const TCustomForm* Form) const;
  TkdTabContainerDockSiteProperties* DefaultTabContainerSiteProperties(const TCustomForm* Form) const;

  // Forwarded manager events
  void DoActiveDockControlChanged(TkdCustomDockControl* C);
  void DoCreateFloatSite(TkdCustomDockControl* C, TkdCustomDockControl* Site);
  void DoCreateLayoutSite(TkdCustomDockControl* C, TkdCustomDockControl* Site);
  void DoCreateSideContainer(TkdCustomDockControl* C, TkdCustomDockControl* Site);
  void DoCreateTabContainer(TkdCustomDockControl* C, TkdCustomDockControl* Site);
  bool DoCustomDrawDockingSelection(TkdCustomDockControl* C, HDC DC, TkdZone* Zone, const TRect& R, bool Erasing);
  bool DoCustomDrawResizingSelection(TkdCustomDockControl* C, HDC DC, TkdZone* Zone, const TRect& R, bool Erasing);
  void DoSetFloatFormCaption(TkdFloatDockSite* Site, TkdFloatForm* Form);
  void DoLayoutChanged(TkdCustomDockControl* C);
  void DoUpdateDockZones(TkdCustomDockControl* C);
  void DoUpdateResizeZones(TkdCustomDockControl* C);

  // Form-wide updates
  void UpdateColors(const TCustomForm* Form);
  void UpdateFonts(const TCustomForm* Form);
  void UpdateImages(const TCustomForm* Form);
  void UpdateOptions(const TCustomForm* Form);
  void ViewChanged(const TCustomForm* Form, bool Reinit);
  void UpdateForm(const TCustomForm* Form);
  void ZonesWidthChanged(const TCustomForm* Form);
  void HideFloatForms(const TCustomForm* Form);
  void ShowFloatForms(const TCustomForm* Form);

  // The layout store
  void LoadLayoutFromRegistry(const std::string& Path, TCustomForm* Form);
  void SaveLayoutToRegistry(const std::string& Path, TCustomForm* Form);
  void LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* Form);
  void SaveLayoutToCustomIni(TRegistryIniFile* Ini, TCustomForm* Form);
  TkdCustomDockControl* LoadControlFromCustomIni(TRegistryIniFile* Ini, TCustomForm* Form, const std::string& Section,
                                                 TkdCustomDockControl* Parent);
  void SaveControlToCustomIni(TRegistryIniFile* Ini, TkdCustomDockControl* Control);
  // Checks a stored layout for a load: every class registered, each root's tree with
  // classes where they may stand, each section reached once, child counts the tree
  // allows, values in range, names free or naming a dock control of the form, auto-hide
  // only where allowed. Raises with the library's message; changes nothing.
  void CheckLayout(TRegistryIniFile* Ini, TCustomForm* Form);
  // Whether a checked stored layout of Form names its arrangement as it stands (the same
  // dock sites, layout sites, tab containers and panels, docked alike, nothing floating
  // or auto-hidden): the load then gives each control its stored values in place.
  bool DescribesFormAsItStands(TRegistryIniFile* Ini, TCustomForm* Form) const;

 private:
  bool TakesPart(const TkdCustomDockControl* C, const TCustomForm* Form) const;
  void ProcessDeferred();
  void WndMethod(TMessage& Message);
  TkdCustomDockControl* FActiveDockControl = nullptr;
  TkdCustomDockControl* FProcessingControl = nullptr;
  std::vector<TkdCustomDockControl*> FDestroyQueue;
  std::vector<TkdCustomDockControl*> FDockControls;
  std::vector<TkdDockingManager*> FManagers;
  TkdCustomDockControl* FDraggingControl = nullptr;
  std::unique_ptr<TFont> FDefaultFont;
  HWND FWindow = nullptr;
  std::vector<TkdCustomDockControl*> FRepaintQueue;
  std::vector<TkdCustomDockControl*> FRecalcQueue;
  std::vector<TkdCustomDockControl*> FRedrawLocked;
  TkdCustomDockControl* FResizingControl = nullptr;
  HBRUSH FSelectionBrush = nullptr;
  HBITMAP FSelectionBitmap = nullptr;
  int32_t FUpdateLockCount = 0;
  std::vector<TkdCustomDockControl*>* FRecalcLog = nullptr;
};

// The controller, made on the first call; it lives until kdFreeDockingController (the
// program's shut-down, after its forms are gone).
TkdDockingController* kdDockingController();
void kdFreeDockingController();

// The tab strip of a tab container or a panel's single tab: Height high at the top or the
// bottom of R (kept inside R when R is lower than that). When Shown, R keeps the rest.
TRect kdCutTabStrip(TRect& R, int32_t Height, TkdTabContainerTabsPosition Pos, bool Shown);
