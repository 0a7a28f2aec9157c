// Docking and resizing zones: the places where a dragged dock control docks into a zone's
// owner, and the edges whose dragging resizes the owner (or a pair of neighbours).
//
// A zone's rectangle is in the owner's window coordinates (frame included); selection
// rectangles are in screen coordinates. Selections are drawn by inverting bars with the
// brush selected into the desktop's DC (PATINVERT), so drawing one twice erases it.
#pragma once

#include <cstdint>
#include <memory>

#include "docking/kdDockControl.h"

class TkdZone : public TObject {
  KLV_CLASS(TkdZone, TObject)
 public:
  TkdZone(TkdCustomDockControl* AOwner, int32_t AWidth);
  TkdCustomDockControl* GetOwner() const { return FOwner; }

  // 0 none, 1 a vertical edge (horizontal-split cursor), 2 a horizontal edge.
  virtual int32_t Direction() const { return 0; }
  virtual int32_t DockIndex() const { return -1; }
  virtual TkdDockingType DockType() const { return dtNone; }
  virtual TRect Rectangle() const { return TRect{0, 0, 0, 0}; }
  virtual int32_t SelectionFrameWidth() const;
  virtual int32_t Width() const { return FWidth > 0 ? FWidth : 20; }
  // The owner's size limits, every one strict (a limit that is set is never reached).
  virtual bool IsAllowedSize(int32_t NewWidth, int32_t NewHeight) const;
  virtual bool CanDock(TkdCustomDockControl* AControl);
  virtual bool CanResizeTo(const TPoint& StartPoint, const TPoint& Point) { return false; }
  virtual void GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect);
  virtual void GetResizingSelection(const TPoint& Point, TRect& ARect) { ARect = TRect{0, 0, 0, 0}; }
  virtual bool IsZonePoint(const TPoint& ScreenPoint);
  virtual void DoDock(TkdCustomDockControl* AControl);
  virtual void DoResize(const TPoint& StartPoint, const TPoint& EndPoint) {}
  virtual void DrawDockingSelection(HDC DC, TkdCustomDockControl* AControl, const TPoint& Point);
  virtual void DrawResizingSelection(HDC DC, const TPoint& Point);

  // May AOwner put this kind of dock zone into AControl's list / get this resize zone.
  static bool ValidateDockZone(TkdCustomDockControl* AOwner, TkdCustomDockControl* AControl) {
    return AOwner == AControl;
  }
  static bool ValidateResizeZone(TkdCustomDockControl* AOwner) { return false; }

  // The owner's window rectangle on the screen.
  TRect OwnerWindowRect() const;

 protected:
  TkdCustomDockControl* FOwner;
  int32_t FWidth;
};

// The hollow frame of the docking selections: four bars F wide, no pixel inverted twice.
void kdDrawSelectionFrame(HDC DC, const TRect& R, int32_t F);

// ---- edge zones: each docks at its side of the owner, or is the owner's resizable edge on
// that side. The four share their rules through the side they stand for.
#define KD_EDGE_ZONE(Name, Side, Dir)                                                     \
  class Name : public TkdZone {                                                           \
    KLV_CLASS(Name, TkdZone)                                                              \
   public:                                                                                \
    using TkdZone::TkdZone;                                                               \
    int32_t Direction() const override { return Dir; }                                    \
    TkdDockingType DockType() const override { return Side; }                             \
    TRect Rectangle() const override;                                                     \
    bool IsAllowedSize(int32_t NewWidth, int32_t NewHeight) const override;               \
    bool CanResizeTo(const TPoint& StartPoint, const TPoint& Point) override;             \
    void GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) override;      \
    void GetResizingSelection(const TPoint& Point, TRect& ARect) override;                \
    void DoResize(const TPoint& StartPoint, const TPoint& EndPoint) override;             \
    static bool ValidateDockZone(TkdCustomDockControl* AOwner, TkdCustomDockControl* AC); \
    static bool ValidateResizeZone(TkdCustomDockControl* AOwner);                         \
    /* The new width or height a drag from S to P gives, and its (exclusive) bound. */    \
    int32_t NewSize(const TPoint& S, const TPoint& P) const;                              \
    virtual int32_t SizeLimit() const;                                                    \
  };
KD_EDGE_ZONE(TkdLeftZone, dtLeft, 1)
KD_EDGE_ZONE(TkdRightZone, dtRight, 1)
KD_EDGE_ZONE(TkdTopZone, dtTop, 2)
KD_EDGE_ZONE(TkdBottomZone, dtBottom, 2)
#undef KD_EDGE_ZONE

// ---- resize edges of a control slid out of an auto-hide bar
#define KD_AUTOHIDE_ZONE(Name, Base)                              \
  class Name : public Base {                                      \
    KLV_CLASS(Name, Base)                                         \
   public:                                                        \
    using Base::Base;                                             \
    int32_t SizeLimit() const override;                           \
    void DoResize(const TPoint& S, const TPoint& E) override;     \
    static bool ValidateResizeZone(TkdCustomDockControl* AOwner); \
  };
KD_AUTOHIDE_ZONE(TkdAutoHideLeftZone, TkdLeftZone)
KD_AUTOHIDE_ZONE(TkdAutoHideRightZone, TkdRightZone)
KD_AUTOHIDE_ZONE(TkdAutoHideTopZone, TkdTopZone)
KD_AUTOHIDE_ZONE(TkdAutoHideBottomZone, TkdBottomZone)
#undef KD_AUTOHIDE_ZONE

// ---- resize edges of an auto-sizing dock site
#define KD_AUTOSIZE_ZONE(Name, Base)                              \
  class Name : public Base {                                      \
    KLV_CLASS(Name, Base)                                         \
   public:                                                        \
    using Base::Base;                                             \
    static bool ValidateResizeZone(TkdCustomDockControl* AOwner); \
  };
KD_AUTOSIZE_ZONE(TkdAutoSizeLeftZone, TkdLeftZone)
KD_AUTOSIZE_ZONE(TkdAutoSizeRightZone, TkdRightZone)
KD_AUTOSIZE_ZONE(TkdAutoSizeTopZone, TkdTopZone)
KD_AUTOSIZE_ZONE(TkdAutoSizeBottomZone, TkdBottomZone)
#undef KD_AUTOSIZE_ZONE

// ---- splitters between two members of a side container (owner: the member)
class TkdHorizContainerZone : public TkdRightZone {
  KLV_CLASS(TkdHorizContainerZone, TkdRightZone)
 public:
  using TkdRightZone::TkdRightZone;
  bool CanResizeTo(const TPoint& StartPoint, const TPoint& Point) override;
  void DoResize(const TPoint& StartPoint, const TPoint& EndPoint) override;
};
class TkdVertContainerZone : public TkdBottomZone {
  KLV_CLASS(TkdVertContainerZone, TkdBottomZone)
 public:
  using TkdBottomZone::TkdBottomZone;
  bool CanResizeTo(const TPoint& StartPoint, const TPoint& Point) override;
  void DoResize(const TPoint& StartPoint, const TPoint& EndPoint) override;
};

// ---- client zones
class TkdClientZone : public TkdZone {
  KLV_CLASS(TkdClientZone, TkdZone)
 public:
  explicit TkdClientZone(TkdCustomDockControl* AOwner, int32_t AWidth = 0) : TkdZone(AOwner, AWidth) {}
  TkdDockingType DockType() const override { return dtClient; }
  TRect Rectangle() const override;
  static bool ValidateDockZone(TkdCustomDockControl* AOwner, TkdCustomDockControl* AControl);
};
class TkdInvisibleClientZone : public TkdClientZone {
  KLV_CLASS(TkdInvisibleClientZone, TkdClientZone)
 public:
  using TkdClientZone::TkdClientZone;
  bool CanDock(TkdCustomDockControl* AControl) override;
  void DoDock(TkdCustomDockControl* AControl) override;
  static bool ValidateDockZone(TkdCustomDockControl* AOwner, TkdCustomDockControl* AControl);
  // The control a drop docks into, found from the owner (none when there is none).
  TkdCustomDockControl* DockTarget() const;
  // The first of dtClient, dtRight, dtBottom that the target accepts AControl with.
  bool TargetType(TkdCustomDockControl* AControl, TkdDockingType& AType) const;
};
class TkdFloatZone : public TkdClientZone {
  KLV_CLASS(TkdFloatZone, TkdClientZone)
 public:
  using TkdClientZone::TkdClientZone;
  bool IsZonePoint(const TPoint& ScreenPoint) override;
  bool CanDock(TkdCustomDockControl* AControl) override;
  void DoDock(TkdCustomDockControl* AControl) override;
  void DrawDockingSelection(HDC DC, TkdCustomDockControl* AControl, const TPoint& Point) override;
  static bool ValidateDockZone(TkdCustomDockControl* AOwner, TkdCustomDockControl* AControl);
  // The client zone of the float site's docked child, which does the work.
  TkdZone* ChildClientZone() const;
};
class TkdAutoSizeClientZone : public TkdClientZone {
  KLV_CLASS(TkdAutoSizeClientZone, TkdClientZone)
 public:
  using TkdClientZone::TkdClientZone;
  void GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) override;
  bool IsZonePoint(const TPoint& ScreenPoint) override;
};
class TkdInvisibleAutoSizeClientZone : public TkdInvisibleClientZone {
  KLV_CLASS(TkdInvisibleAutoSizeClientZone, TkdInvisibleClientZone)
 public:
  using TkdInvisibleClientZone::TkdInvisibleClientZone;
  void GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) override;
  bool IsZonePoint(const TPoint& ScreenPoint) override;
};

// ---- tab zones
class TkdTabContainerZone : public TkdClientZone {
  KLV_CLASS(TkdTabContainerZone, TkdClientZone)
 public:
  using TkdClientZone::TkdClientZone;
  void DrawDockingSelection(HDC DC, TkdCustomDockControl* AControl, const TPoint& Point) override;
  static bool ValidateDockZone(TkdCustomDockControl* AOwner, TkdCustomDockControl* AControl);
  virtual void GetTabRect(TkdCustomDockControl* AControl, TRect& ARect);
  virtual void GetTabsRect(TRect& ARect);
  TkdTabContainerDockSite* Container() const;
};
class TkdTabContainerCaptionZone : public TkdTabContainerZone {
  KLV_CLASS(TkdTabContainerCaptionZone, TkdTabContainerZone)
 public:
  using TkdTabContainerZone::TkdTabContainerZone;
  bool IsZonePoint(const TPoint& ScreenPoint) override;
};
class TkdTabContainerTabZone : public TkdTabContainerZone {
  KLV_CLASS(TkdTabContainerTabZone, TkdTabContainerZone)
 public:
  TkdTabContainerTabZone(TkdCustomDockControl* AOwner, int32_t ATabIndex)
      : TkdTabContainerZone(AOwner, 0), TabIndex(ATabIndex) {}
  int32_t DockIndex() const override { return TabIndex; }
  bool IsZonePoint(const TPoint& ScreenPoint) override;
  static bool ValidateDockZone(TkdCustomDockControl* AOwner, TkdCustomDockControl* AControl);
  int32_t TabIndex;
};
class TkdDockPanelClientZone : public TkdClientZone {
  KLV_CLASS(TkdDockPanelClientZone, TkdClientZone)
 public:
  using TkdClientZone::TkdClientZone;
  void DrawDockingSelection(HDC DC, TkdCustomDockControl* AControl, const TPoint& Point) override;
};
class TkdDockPanelCaptionClientZone : public TkdDockPanelClientZone {
  KLV_CLASS(TkdDockPanelCaptionClientZone, TkdDockPanelClientZone)
 public:
  using TkdDockPanelClientZone::TkdDockPanelClientZone;
  bool IsZonePoint(const TPoint& ScreenPoint) override;
};

// The outline of a tabbed page: R the page on the screen, S the tab strip and T the tab
// (both relative to R's corner), F the bar width; tabs at the bottom or the top.
void kdDrawTabbedSelection(HDC DC, const TRect& R, const TRect& S, const TRect& T, int32_t F, bool TabsAtBottom);

// The zone lists a host builds (each kind when its class check accepts it), inserted at the
// front of AControl's list: the edge zones (left, right, top, bottom), the resize edges
// (right, left, bottom, top; the auto-hide kinds for a control shown from a hide bar).
void kdCreateEdgeDockZones(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl, int32_t AWidth);
void kdCreateEdgeResizeZones(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl);
// What the other hosts build, in their order: a layout site (nothing when its sibling is
// docked as dtClient; else a client or invisible client zone, then the edges); a tab
// container (tab-container zone, edges, one tab zone per shown child, caption zone); a
// dock panel (tab-container zone of its tab container or its own client zone, edges,
// caption zone); a side container's resize zones (its edges and a splitter per member
// that is not the last shown one).
void kdCreateLayoutSiteDockZones(TkdLayoutDockSite* AHost, TkdCustomDockControl* AControl, int32_t AWidth);
void kdCreateTabContainerDockZones(TkdTabContainerDockSite* AHost, TkdCustomDockControl* AControl, int32_t AWidth);
void kdCreateDockPanelDockZones(TkdCustomDockControl* APanel, TkdCustomDockControl* AControl, int32_t AWidth);
void kdCreateSideContainerResizeZones(TkdSideContainerDockSite* AHost, TkdCustomDockControl* AControl);
// Inserts Z at the front of AControl's dock-zone (resize-zone) list.
void kdInsertDockZone(TkdCustomDockControl* AControl, std::unique_ptr<TkdZone> Z);
void kdInsertResizeZone(TkdCustomDockControl* AControl, std::unique_ptr<TkdZone> Z);
