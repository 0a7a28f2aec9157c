// Docking and resizing zones: the places where a dragged dock control docks into a zone's
// owner, and the edges whose dragging resizes the owner (or a pair of neighbours).
#pragma once

#include <cstdint>

#include "docking/kdDockControl.h"

class TkdZone : public TObject {
  KLV_CLASS(TkdZone, TObject)
 public:
  TkdZone(TkdCustomDockControl* AOwner, int32_t AWidth);
  TkdCustomDockControl* GetOwner() const { return FOwner; }

  virtual int32_t Direction() const { return 0; }
  virtual int32_t DockIndex() const { return -1; }
  virtual TkdDockingType DockType() const { return dtNone; }
  virtual TRect Rectangle() const { return TRect{0, 0, 0, 0}; }
  virtual int32_t SelectionFrameWidth() const;
  virtual int32_t Width() const { return FWidth > 0 ? FWidth : 20; }
  virtual bool IsAllowedSize(int32_t NewWidth, int32_t NewHeight) const { return true; }
  virtual bool CanDock(TkdCustomDockControl* AControl);
  virtual bool CanResizeTo(const TPoint& StartPoint, const TPoint& Point) { return false; }
  virtual void GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect);
  virtual void GetResizingSelection(const TPoint& Point, TRect& ARect) { ARect = TRect{0, 0, 0, 0}; }
  virtual bool IsZonePoint(const TPoint& ScreenPoint);
  virtual void DoDock(TkdCustomDockControl* AControl);
  virtual void DoResize(const TPoint& StartPoint, const TPoint& EndPoint) {}
  virtual void DrawDockingSelection(HDC DC, TkdCustomDockControl* AControl, const TPoint& Point) {}
  virtual void DrawResizingSelection(HDC DC, const TPoint& Point) {}

 protected:
  TkdCustomDockControl* FOwner;
  int32_t FWidth;
};

#define KD_ZONE_CLASS(Name, Base)   \
  class Name : public Base {        \
    KLV_CLASS(Name, Base)           \
   public:                          \
    using Base::Base;               \
  };

KD_ZONE_CLASS(TkdLeftZone, TkdZone)
KD_ZONE_CLASS(TkdRightZone, TkdZone)
KD_ZONE_CLASS(TkdTopZone, TkdZone)
KD_ZONE_CLASS(TkdBottomZone, TkdZone)
KD_ZONE_CLASS(TkdAutoHideLeftZone, TkdLeftZone)
KD_ZONE_CLASS(TkdAutoHideRightZone, TkdRightZone)
KD_ZONE_CLASS(TkdAutoHideTopZone, TkdTopZone)
KD_ZONE_CLASS(TkdAutoHideBottomZone, TkdBottomZone)
KD_ZONE_CLASS(TkdAutoSizeLeftZone, TkdLeftZone)
KD_ZONE_CLASS(TkdAutoSizeRightZone, TkdRightZone)
KD_ZONE_CLASS(TkdAutoSizeTopZone, TkdTopZone)
KD_ZONE_CLASS(TkdAutoSizeBottomZone, TkdBottomZone)
KD_ZONE_CLASS(TkdHorizContainerZone, TkdRightZone)
KD_ZONE_CLASS(TkdVertContainerZone, TkdBottomZone)
KD_ZONE_CLASS(TkdClientZone, TkdZone)
KD_ZONE_CLASS(TkdInvisibleClientZone, TkdClientZone)
KD_ZONE_CLASS(TkdFloatZone, TkdClientZone)
KD_ZONE_CLASS(TkdAutoSizeClientZone, TkdClientZone)
KD_ZONE_CLASS(TkdInvisibleAutoSizeClientZone, TkdInvisibleClientZone)
KD_ZONE_CLASS(TkdTabContainerZone, TkdClientZone)
KD_ZONE_CLASS(TkdTabContainerCaptionZone, TkdTabContainerZone)
KD_ZONE_CLASS(TkdDockPanelClientZone, TkdClientZone)
KD_ZONE_CLASS(TkdDockPanelCaptionClientZone, TkdDockPanelClientZone)

class TkdTabContainerTabZone : public TkdTabContainerZone {
  KLV_CLASS(TkdTabContainerTabZone, TkdTabContainerZone)
 public:
  TkdTabContainerTabZone(TkdCustomDockControl* AOwner, int32_t ATabIndex)
      : TkdTabContainerZone(AOwner, 0), TabIndex(ATabIndex) {}
  int32_t TabIndex;
};

#undef KD_ZONE_CLASS

// The zone lists a host builds (the host's zone kinds, each when its class check accepts):
// dock zones into AControl's list (inserted at the front), resize zones likewise.
void kdCreateEdgeDockZones(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl, int32_t AWidth);
void kdCreateEdgeResizeZones(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl);
