// The virtual tree view: a tree control that keeps one small record per node and asks
// its owner, through events, for everything else. Nodes are created in bulk by count
// and initialized when something first touches them; positions come from the subtree
// heights kept in every record, helped by a sparse position cache that one worker
// thread per process builds in the background.
//
// Sizes differ from the 32-bit original where an address or a pixel total lives:
// node user data holds a pointer-sized datum, and subtree heights, scroll offsets and
// ranges are 64-bit so very tall trees never overflow.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Controls.h"
#include "classlib/Events.h"
#include "classlib/Exceptions.h"
#include "classlib/Graphics.h"
#include "classlib/Set.h"
#include "classlib/StdCtrls.h"
#include "treeview/VxTrees_Columns.h"
#include "treeview/VxTrees_PaintInfo.h"

class TBaseVxTree;
class TCustomImageList;
class TPopupMenu;
class TStream;
class TStrings;
class TChangeLink;
class TVxDragImage;
class TCustomVxTreeOptions;
class TVxColors;
class TScrollBarOptions;
struct IDataObject;
struct IVxDragManager;
struct IVxEditLink;
struct THeaderPaintInfo;
struct TVxPaintInfo;

// The records by which a tree names and hands over clipboard data. There is no OLE on
// this platform: these stand in for its records, and the tree puts every rendering on
// the clipboard itself instead of handing out a data object.
constexpr DWORD DVASPECT_CONTENT = 1, DVASPECT_ICON = 4;
constexpr DWORD TYMED_NULL = 0, TYMED_HGLOBAL = 1, TYMED_FILE = 2, TYMED_ISTREAM = 4, TYMED_ISTORAGE = 8;
struct tagFORMATETC {
  UINT cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = TYMED_HGLOBAL;
};
struct tagSTGMEDIUM {
  DWORD tymed = TYMED_NULL;
  HGLOBAL hGlobal = nullptr;
  void* pUnkForRelease = nullptr;
};

// ---------------------------------------------------------------------------------------
// Node record.

enum TVxNodeState : uint8_t {
  nsInitialized = 0,
  nsChecking = 1,
  nsCutOrCopy = 2,
  nsDisabled = 3,
  nsDeleting = 4,
  nsExpanded = 5,
  nsHasChildren = 6,
  nsVisible = 7,
  nsSelected = 8,
  nsInitialUserData = 9,
  nsAllChildrenHidden = 10,
  nsClearing = 11,
  nsMultiline = 12,
  nsHeightMeasured = 13
};

enum TCheckState : uint8_t {
  chsUnchecked = 0,
  chsUncheckedPressed = 1,
  chsChecked = 2,
  chsCheckedPressed = 3,
  chsMixed = 4,
  chsMixedPressed = 5
};
enum TCheckType : uint8_t { chtNone = 0, chtTriStateCheckBox = 1, chtCheckBox = 2, chtRadioButton = 3, chtButton = 4 };
// Pressed and normal forms of a check state.
extern const TCheckState PressedState[6];
extern const TCheckState UnpressedState[6];

struct TVxNodeRec;
using PVxNode = TVxNodeRec*;

// One record per node, allocated as one zero-filled block with the internal data of the
// tree class and the user data behind it. 72 bytes on a 64-bit machine.
struct TVxNodeRec {
  uint32_t Index;       // position among the siblings
  uint32_t ChildCount;  // child records that exist now
  uint16_t NodeHeight;  // height of the node's own row
  uint16_t States;      // TVxNodeState bits
  uint8_t Align;        // tree-line/button position in the row (see NodeAlignment)
  uint8_t CheckState;   // TCheckState
  uint8_t CheckType;    // TCheckType
  uint8_t Reserved;
  uint32_t TotalCount;   // nodes in the subtree, the node included
  uint64_t TotalHeight;  // own row plus, while expanded, the visible children's totals
  PVxNode Parent;        // for the hidden root: the tree object (see OwnerTreeOf)
  PVxNode PrevSibling;
  PVxNode NextSibling;
  PVxNode FirstChild;
  PVxNode LastChild;

  // The state bits are read by the cache-validation thread while the window thread may
  // set flags such as nsSelected, so they are accessed atomically (relaxed: they order
  // nothing else; structural fields are only written while validation is halted).
  bool Has(TVxNodeState S) const {
    return (std::atomic_ref<uint16_t>(const_cast<uint16_t&>(States)).load(std::memory_order_relaxed) >> S) & 1u;
  }
  void Include(TVxNodeState S) {
    std::atomic_ref<uint16_t>(States).fetch_or(static_cast<uint16_t>(1u << S), std::memory_order_relaxed);
  }
  void Exclude(TVxNodeState S) {
    std::atomic_ref<uint16_t>(States).fetch_and(static_cast<uint16_t>(~(1u << S)), std::memory_order_relaxed);
  }
  // The internal data area (right behind the header).
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};
static_assert(sizeof(TVxNodeRec) % 8 == 0, "node header keeps 8-byte alignment");

enum TVxNodeInitState { ivsDisabled, ivsExpanded, ivsHasChildren, ivsMultiline, ivsSelected };
using TVxNodeInitStates = TSet<TVxNodeInitState>;

enum TVxNodeAttachMode { amNoWhere, amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast };

enum TChangeReason {
  crNoReason,  // no particular reason (crNone is taken by the cursor constant)
  crAccumulated,
  crChildAdded,
  crChildDeleted,
  crNodeAdded,
  crNodeCopied,
  crNodeMoved
};

using TNodeArray = std::vector<PVxNode>;

// ---------------------------------------------------------------------------------------
// Tree states (56 bits, 49 used).
enum TVxTreeState : uint8_t {
  tsHintAnimationStop,
  tsChangeEventPending,
  tsCheckPropagating,
  tsFullCollapsing,
  tsToggleSelectionOnRelease,
  tsClearSelectionOnRelease,
  tsFlushingClipboard,
  tsCopyPending,
  tsCutPending,
  tsRubberBandPending,
  tsRubberBandActive,
  tsEditorActive,
  tsEditStartPending,
  tsFullExpanding,
  tsHintShown,
  tsAnimating,
  tsSearchActive,
  tsSearchKeyPending,
  tsIterating,
  tsCheckKeyPending,
  tsLeftButtonDown,
  tsMouseCheckPending,
  tsMiddleButtonDown,
  tsScaleNeeded,
  tsRootCountPending,
  tsOLEDragging,
  tsOLEDragPending,
  tsPainting,
  tsRightButtonDown,
  tsPopupMenuShown,
  tsAutoScrolling,
  tsAutoScrollPending,
  tsSizing,
  tsStopValidation,
  tsStructureChangePending,
  tsSynchronousChanges,
  tsThumbTracking,
  tsHiddenFlagsPending,
  tsUpdating,
  tsUseCache,
  tsOwnDragObject,
  tsUseThemes,
  tsValidating,
  tsValidationNeeded,
  tsLibDragging,
  tsLibDragPending,
  tsPanning,
  tsPanningUnmoved,
  tsCreatingWindow
};
using TVxTreeStates = TSet<TVxTreeState>;

// Message the worker thread sends to a tree window: WParam states to enter, LParam
// states to leave (1 tsStopValidation, 2 tsUseCache, 4 tsValidating, 8 tsValidationNeeded).
constexpr UINT WM_CHANGESTATE = 0x8020;
// The common tree-view control's messages a tree answers.
constexpr UINT TVM_GETITEMRECT = 0x1104, TVM_GETNEXTITEM = 0x110A, TVM_GETITEMA = 0x110C;

// The common tree-view control's item record (8-bit text) and its constants.
struct TVITEMA {
  UINT mask;
  PVxNode hItem;
  UINT state;
  UINT stateMask;
  char* pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
constexpr UINT TVIF_TEXT = 0x1, TVIF_IMAGE = 0x2, TVIF_PARAM = 0x4, TVIF_STATE = 0x8, TVIF_HANDLE = 0x10,
               TVIF_SELECTEDIMAGE = 0x20, TVIF_CHILDREN = 0x40;
constexpr UINT TVIS_FOCUSED = 0x1, TVIS_SELECTED = 0x2, TVIS_CUT = 0x4, TVIS_DROPHILITED = 0x8, TVIS_EXPANDED = 0x20;
constexpr WPARAM TVGN_ROOT = 0, TVGN_NEXT = 1, TVGN_PREVIOUS = 2, TVGN_PARENT = 3, TVGN_CHILD = 4,
                 TVGN_FIRSTVISIBLE = 5, TVGN_NEXTVISIBLE = 6, TVGN_PREVIOUSVISIBLE = 7, TVGN_DROPHILITE = 8,
                 TVGN_CARET = 9, TVGN_LASTVISIBLE = 10;

enum TVxUpdateState { usBegin, usBeginSynch, usSynch, usEndSynch, usEnd, usUpdate };

// ---------------------------------------------------------------------------------------
// Hit testing.
enum THitPosition : uint8_t {
  hpAbove,
  hpBelow,
  hpNowhere,
  hpOnItem,
  hpOnItemButton,
  hpOnItemCheckbox,
  hpOnItemIndent,
  hpOnItemLabel,
  hpOnItemLeft,
  hpOnItemRight,
  hpOnNormalIcon,
  hpOnStateIcon,
  hpToLeft,
  hpToRight
};
using THitPositions = TSet<THitPosition>;

struct THitInfo {
  PVxNode HitNode = nullptr;
  THitPositions HitPositions;
  TColumnIndex HitColumn = NoColumn;
};

// ---------------------------------------------------------------------------------------
// Options (Part of TCustomVxTreeOptions).
enum TVxPaintOption {
  toHideFocusRect,
  toHideSelection,
  toHotTrack,
  toPopupMode,
  toShowBackground,
  toShowButtons,
  toShowDropmark,
  toShowHorzGridLines,
  toShowRoot,
  toShowTreeLines,
  toShowVertGridLines,
  toThemeAware,
  toUseBlendedImages,
  toGhostedIfUnfocused,
  toFullVertGridLines,
  toAlwaysHideSelection,
  toUseBlendedSelection
};
using TVxPaintOptions = TSet<TVxPaintOption>;

enum TVxAnimationOption { toAnimatedToggle };
using TVxAnimationOptions = TSet<TVxAnimationOption>;

enum TVxAutoOption {
  toAutoDropExpand,
  toAutoExpand,
  toAutoScroll,
  toAutoScrollOnExpand,
  toAutoSort,
  toAutoSpanColumns,
  toAutoTristateTracking,
  toAutoHideButtons,
  toAutoDeleteMovedNodes,
  toDisableAutoscrollOnFocus,
  toAutoChangeScale,
  toAutoFreeOnCollapse
};
using TVxAutoOptions = TSet<TVxAutoOption>;

enum TVxSelectionOption {
  toDisableDrawSelection,
  toExtendedFocus,
  toFullRowSelect,
  toLevelSelectConstraint,
  toMiddleClickSelect,
  toMultiSelect,
  toRightClickSelect,
  toSiblingSelectConstraint,
  toCenterScrollIntoView,
  toSimpleDrawSelection
};
using TVxSelectionOptions = TSet<TVxSelectionOption>;

enum TVxMiscOption {
  toAcceptOLEDrop,
  toCheckSupport,
  toEditable,
  toFullRepaintOnResize,
  toGridExtensions,
  toInitOnSave,
  toReportMode,
  toToggleOnDblClick,
  toWheelPanning,
  toReadOnly,
  toVariableNodeHeight,
  toFullRowDrag
};
using TVxMiscOptions = TSet<TVxMiscOption>;

enum TVxStringOption { toSaveCaptions, toShowStaticText, toAutoAcceptEditChange };
using TVxStringOptions = TSet<TVxStringOption>;

// The single option set of older forms ("Options"); each maps to one of the five sets.
enum TOldVxOption {
  voAcceptOLEDrop,
  voAnimatedToggle,
  voAutoDropExpand,
  voAutoExpand,
  voAutoScroll,
  voAutoSort,
  voAutoSpanColumns,
  voAutoTristateTracking,
  voCheckSupport,
  voDisableDrawSelection,
  voEditable,
  voExtendedFocus,
  voFullRowSelect,
  voGridExtensions,
  voHideFocusRect,
  voHideSelection,
  voHotTrack,
  voInitOnSave,
  voLevelSelectConstraint,
  voMiddleClickSelect,
  voMultiSelect,
  voPopupMode,
  voRightClickSelect,
  voShowBackground,
  voShowButtons,
  voShowDropmark,
  voShowHorzGridLines,
  voShowRoot,
  voShowTreeLines,
  voShowVertGridLines,
  voSiblingSelectConstraint,
  voToggleOnDblClick
};

class TCustomVxTreeOptions : public TPersistent {
  KLV_CLASS(TCustomVxTreeOptions, TPersistent)
 public:
  explicit TCustomVxTreeOptions(TBaseVxTree* AOwner);
  ~TCustomVxTreeOptions() override;

  TBaseVxTree* Owner() const { return FOwner; }
  TVxAnimationOptions GetAnimationOptions() const { return FAnimationOptions; }
  void SetAnimationOptions(TVxAnimationOptions Value);
  TVxAutoOptions GetAutoOptions() const { return FAutoOptions; }
  void SetAutoOptions(TVxAutoOptions Value);
  TVxMiscOptions GetMiscOptions() const { return FMiscOptions; }
  void SetMiscOptions(TVxMiscOptions Value);
  TVxPaintOptions GetPaintOptions() const { return FPaintOptions; }
  void SetPaintOptions(TVxPaintOptions Value);
  TVxSelectionOptions GetSelectionOptions() const { return FSelectionOptions; }
  void SetSelectionOptions(TVxSelectionOptions Value);

 protected:
  friend class TBaseVxTree;
  void AssignTo(TPersistent* Dest) override;

  TBaseVxTree* FOwner;
  TVxPaintOptions FPaintOptions;
  TVxAnimationOptions FAnimationOptions;
  TVxAutoOptions FAutoOptions;
  TVxSelectionOptions FSelectionOptions;
  TVxMiscOptions FMiscOptions;
};

class TCustomStringTreeOptions : public TCustomVxTreeOptions {
  KLV_CLASS(TCustomStringTreeOptions, TCustomVxTreeOptions)
 public:
  explicit TCustomStringTreeOptions(TBaseVxTree* AOwner);
  TVxStringOptions GetStringOptions() const { return FStringOptions; }
  void SetStringOptions(TVxStringOptions Value);

 protected:
  void AssignTo(TPersistent* Dest) override;
  TVxStringOptions FStringOptions{toSaveCaptions, toAutoAcceptEditChange};
};

class TStringTreeOptions : public TCustomStringTreeOptions {
  KLV_CLASS(TStringTreeOptions, TCustomStringTreeOptions)
 public:
  using TCustomStringTreeOptions::TCustomStringTreeOptions;
};

// The tree's 15 indexed colours.
class TVxColors : public TPersistent {
  KLV_CLASS(TVxColors, TPersistent)
 public:
  enum : int32_t {
    DisabledColorIndex,
    DropMarkColorIndex,
    DropTargetColorIndex,
    FocusedSelectionColorIndex,
    GridLineColorIndex,
    TreeLineColorIndex,
    UnfocusedSelectionColorIndex,
    BorderColorIndex,
    HotColorIndex,
    FocusedSelectionBorderColorIndex,
    UnfocusedSelectionBorderColorIndex,
    DropTargetBorderColorIndex,
    SelectionRectangleBlendColorIndex,
    SelectionRectangleBorderColorIndex,
    HeaderHotColorIndex,
    ColorCount
  };
  explicit TVxColors(TBaseVxTree* AOwner);
  void Assign(TPersistent* Source) override;
  TColor GetIndexedColor(int32_t Index) const { return FColors[Index]; }
  void SetIndexedColor(int32_t Index, TColor Value);
  static TColor DefaultColor(int32_t Index);

  TColor GetDisabledColor() const { return FColors[DisabledColorIndex]; }
  TColor GetDropMarkColor() const { return FColors[DropMarkColorIndex]; }
  TColor GetDropTargetColor() const { return FColors[DropTargetColorIndex]; }
  TColor GetFocusedSelectionColor() const { return FColors[FocusedSelectionColorIndex]; }
  TColor GetGridLineColor() const { return FColors[GridLineColorIndex]; }
  TColor GetTreeLineColor() const { return FColors[TreeLineColorIndex]; }
  TColor GetUnfocusedSelectionColor() const { return FColors[UnfocusedSelectionColorIndex]; }
  TColor GetBorderColor() const { return FColors[BorderColorIndex]; }
  TColor GetHotColor() const { return FColors[HotColorIndex]; }
  TColor GetFocusedSelectionBorderColor() const { return FColors[FocusedSelectionBorderColorIndex]; }
  TColor GetUnfocusedSelectionBorderColor() const { return FColors[UnfocusedSelectionBorderColorIndex]; }
  TColor GetDropTargetBorderColor() const { return FColors[DropTargetBorderColorIndex]; }
  TColor GetSelectionRectangleBlendColor() const { return FColors[SelectionRectangleBlendColorIndex]; }
  TColor GetSelectionRectangleBorderColor() const { return FColors[SelectionRectangleBorderColorIndex]; }
  TColor GetHeaderHotColor() const { return FColors[HeaderHotColorIndex]; }

 private:
  TBaseVxTree* FOwner;
  TColor FColors[ColorCount];
};

enum TScrollBarStyle { sbmRegular, sbmFlat, sbm3D };
using TVxScrollIncrement = int32_t;  // 1 .. 10000

class TScrollBarOptions : public TPersistent {
  KLV_CLASS(TScrollBarOptions, TPersistent)
 public:
  explicit TScrollBarOptions(TBaseVxTree* AOwner);
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override;

  bool GetAlwaysVisible() const { return FAlwaysVisible; }
  void SetAlwaysVisible(bool Value);
  TVxScrollIncrement GetHorizontalIncrement() const { return FIncrementX; }
  void SetHorizontalIncrement(TVxScrollIncrement Value);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  TScrollBarStyle GetScrollBarStyle() const { return FScrollBarStyle; }
  void SetScrollBarStyle(TScrollBarStyle Value);
  TVxScrollIncrement GetVerticalIncrement() const { return FIncrementY; }
  void SetVerticalIncrement(TVxScrollIncrement Value);

 private:
  TBaseVxTree* FOwner;
  bool FAlwaysVisible = false;
  TScrollStyle FScrollBars = ssBoth;
  TScrollBarStyle FScrollBarStyle = sbmRegular;
  TVxScrollIncrement FIncrementX = 20;
  TVxScrollIncrement FIncrementY = 20;
};

// ---------------------------------------------------------------------------------------
// Other settings' enumerations.
enum TVxDragOperation { doCopy, doMove, doLink };
using TDragOperations = TSet<TVxDragOperation>;
enum TVxDragType { dtOLE, dtLib };
enum TVxDragImageKind { diComplete, diMainColumnOnly, diNoImage };
enum THintAnimationType { hatNone, hatFade, hatSlide, hatSystemDefault };
enum TVxHintMode { hmDefault, hmHint, hmHintAndDefault, hmTooltip };
// What a tree hands its hint window (TVxTreeHintWindow) for one showing.
struct TVxHintData {
  TBaseVxTree* Tree = nullptr;
  PVxNode Node = nullptr;  // nil: a hint of the tree itself
  TColumnIndex Column = -1;
  TRect HintRect{0, 0, 0, 0};  // draw trees: the hint's rectangle as their event gave it
  std::u16string DefaultHint;  // shown instead of the node's text when not empty
  std::u16string HintText;
  TBiDiMode BiDiMode = bdLeftToRight;
  TAlignment Alignment = taLeftJustify;
};
enum TVxButtonStyle { bsRectangle, bsTriangle };
enum TVxButtonFillMode { fmTreeColor, fmWindowColor, fmShaded, fmTransparent };
enum TCheckImageKind {
  ckLightCheck,
  ckDarkCheck,
  ckLightTick,
  ckDarkTick,
  ckFlat,
  ckXP,
  ckCustom,
  ckSystem,
  ckSystemFlat
};
enum TVxLineStyle { lsCustomStyle, lsDotted, lsSolid };
enum TVxLineMode { lmNormal, lmBands };
enum TVxNodeAlignment { naFromBottom, naFromTop, naProportional };
enum TVxIncrementalSearch { isAll, isNone, isInitializedOnly, isVisibleOnly };
enum TSearchStart { ssAlwaysStartOver, ssLastHit, ssFocusedNode };
enum TVxSearchDirection { sdForward, sdBackward };
enum TVxDrawSelectionMode { smDottedRectangle, smBlendedRectangle };
enum TVxImageKind { ikNormal, ikSelected, ikState, ikOverlay };
enum TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
enum TItemEraseAction { eaColor, eaDefault, eaNone };
enum TVxDropMarkMode { dmkNone, dmkBefore, dmkAfter };
// TDragState (enter, leave, move) is the class library's, shared with control dragging.

// Scroll flags of SetScrollOffset.
enum TVxScrollFlag { sfRepaintHeader = 1, sfRepaintScrollBars = 2, sfScrollClientArea = 4, sfUpdateNonClient = 8 };
using TVxScrollFlags = uint32_t;
constexpr TVxScrollFlags DefaultScrollUpdateFlags =
    sfRepaintHeader | sfRepaintScrollBars | sfScrollClientArea | sfUpdateNonClient;

// Window timer ids.
constexpr UINT_PTR ExpandTimer = 1, EditTimer = 2, HeaderTimer = 3, ScrollTimer = 4, ChangeTimer = 5,
                   StructureChangeTimer = 6, SearchTimer = 7;

// Edit actions a tree carries out (PerformEditAction).
enum TVxEditAction { eaSelectAll, eaCopy, eaCut, eaPaste, eaDelete };

using TFormatArray = std::vector<uint16_t>;
using TFormatEtcArray = std::vector<tagFORMATETC>;

// The clipboard formats trees offer, by tree class, in the order of their priority (a
// smaller number first). One registry for the process, filled on first use with the
// tree's own formats.
struct TClipboardFormatListEntry {
  std::string Description;
  TClass TreeClass;
  int32_t Priority;
  tagFORMATETC FormatEtc;
};
class TClipboardFormatList {
 public:
  void AddEntry(const std::string& Description, TClass TreeClass, const tagFORMATETC& FormatEtc, int32_t Priority);
  void SortByPriority();
  // The formats of TreeClass and its ancestors, by priority; with Allowed only those
  // whose names it holds (without regard to case).
  void FormatsForClass(TClass TreeClass, TFormatEtcArray& Formats, TStrings* Allowed = nullptr) const;
  // The class and format number of the last entry of that name (case ignored), or null.
  TClass FindByName(const std::string& Name, UINT& Format) const;
  void ClearEntries() { FEntries.clear(); }
  const std::vector<TClipboardFormatListEntry>& Entries() const { return FEntries; }

 private:
  std::vector<TClipboardFormatListEntry> FEntries;
};
TClipboardFormatList& TreeClipboardFormatList();
UINT AddNamedClipboardFormat(const std::string& Description, TClass TreeClass, int32_t Priority,
                             DWORD Tymed = TYMED_HGLOBAL, void* TargetDevice = nullptr, DWORD Aspect = DVASPECT_CONTENT,
                             LONG Index = -1);
// The wheel-panning pictures ("VX_MOVEALL", "VX_MOVEEW", "VX_MOVENS": 32 x 32, fuchsia
// where nothing is drawn) and cursors ("VX_MOVEALL", "VX_MOVEEW", "VX_MOVENS", "VX_MOVEN",
// "VX_MOVES", "VX_MOVEE", "VX_MOVEW", "VX_MOVENE", "VX_MOVENW", "VX_MOVESE", "VX_MOVESW"),
// drawn by the program; a cursor handle lives as long as the program.
std::unique_ptr<TBitmap> LoadPanningPicture(const char* Name);
HCURSOR PanningCursor(const char* Name);
// A predefined format (1 .. 16) under its name, or a registered one under the name the
// system keeps for it.
void AddVxClipboardFormat(UINT Format, TClass TreeClass, int32_t Priority);

// ---------------------------------------------------------------------------------------
// Events.
using TVxChangeEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node)>;
using TVxChangingEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, bool& Allowed)>;
using TVxCheckChangingEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TCheckState& NewState, bool& Allowed)>;
using TVxFocusChangeEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column)>;
using TVxFocusChangingEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode OldNode, PVxNode NewNode,
                                             TColumnIndex OldColumn, TColumnIndex NewColumn, bool& Allowed)>;
using TVxFreeNodeEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node)>;
using TVxInitNodeEvent =
    TDelegate<void(TBaseVxTree* Sender, PVxNode ParentNode, PVxNode Node, TVxNodeInitStates& InitialStates)>;
using TVxInitChildrenEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, uint32_t& ChildCount)>;
using TVxMeasureItemEvent =
    TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, PVxNode Node, int32_t& NodeHeight)>;
using TVxGetNodeDataSizeEvent = TDelegate<void(TBaseVxTree* Sender, int32_t& NodeDataSize)>;
using TVxStructureChangeEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TChangeReason Reason)>;
using TVxStateChangeEvent = TDelegate<void(TBaseVxTree* Sender, TVxTreeStates Enter, TVxTreeStates Leave)>;
using TVxUpdatingEvent = TDelegate<void(TBaseVxTree* Sender, TVxUpdateState State)>;
using TVxScrollEvent = TDelegate<void(TBaseVxTree* Sender, int64_t DeltaX, int64_t DeltaY)>;
using TVxHotNodeChangeEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode OldNode, PVxNode NewNode)>;
using TVxGetImageEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TVxImageKind Kind, TColumnIndex Column,
                                        bool& Ghosted, int32_t& ImageIndex)>;
using TVxGetCellIsEmptyEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, bool& IsEmpty)>;
using TVxGetCursorEvent = TDelegate<void(TBaseVxTree* Sender, TCursor& Cursor)>;
using TVxGetHeaderCursorEvent = TDelegate<void(TVxHeader* Sender, HCURSOR& Cursor)>;
using TVxHelpContextEvent =
    TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, int32_t& HelpContext)>;
using TVxKeyActionEvent = TDelegate<void(TBaseVxTree* Sender, uint16_t& CharCode, TShiftState& Shift, bool& DoDefault)>;
using TVxGetLineStyleEvent = TDelegate<void(TBaseVxTree* Sender, const void*& Bits)>;
using TVxPopupEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, const TPoint& P,
                                     bool& AskParent, TPopupMenu*& PopupMenu)>;
using TVxCompareEvent =
    TDelegate<void(TBaseVxTree* Sender, PVxNode Node1, PVxNode Node2, TColumnIndex Column, int32_t& Result)>;
using TVxIncrementalSearchEvent =
    TDelegate<void(TBaseVxTree* Sender, PVxNode Node, const std::u16string& SearchText, int32_t& Result)>;
using TVxSaveNodeEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TStream* Stream)>;
using TVxNodeCopiedEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node)>;
using TVxNodeMovedEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node)>;
using TVxNodeCopyingEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, PVxNode Target, bool& Allowed)>;
using TVxNodeMovingEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, PVxNode Target, bool& Allowed)>;
using TVxPaintEvent = TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas)>;
using TVxBackgroundPaintEvent =
    TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, const TRect& R, bool& Handled)>;
using TVxBeforeItemEraseEvent =
    TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, PVxNode Node, const TRect& ItemRect, TColor& ItemColor,
                   TItemEraseAction& EraseAction)>;
using TVxAfterItemEraseEvent =
    TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, PVxNode Node, const TRect& ItemRect)>;
using TVxBeforeItemPaintEvent =
    TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, PVxNode Node, const TRect& ItemRect, bool& CustomDraw)>;
using TVxAfterItemPaintEvent =
    TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, PVxNode Node, const TRect& ItemRect)>;
using TVxBeforeCellPaintEvent = TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, PVxNode Node,
                                               TColumnIndex Column, const TRect& CellRect)>;
using TVxAfterCellPaintEvent = TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, PVxNode Node,
                                              TColumnIndex Column, const TRect& CellRect)>;
using TVxColumnClickEvent = TDelegate<void(TBaseVxTree* Sender, TColumnIndex Column, TShiftState Shift)>;
using TVxColumnDblClickEvent = TDelegate<void(TBaseVxTree* Sender, TColumnIndex Column, TShiftState Shift)>;
using TVxHeaderNotifyEvent = TDelegate<void(TVxHeader* Sender, TColumnIndex Column)>;
using TVxHeaderClickEvent = TDelegate<void(TVxHeader* Sender, TColumnIndex Column, TMouseButton Button,
                                           TShiftState Shift, int32_t X, int32_t Y)>;
using TVxHeaderDraggedEvent = TDelegate<void(TVxHeader* Sender, TColumnIndex Column, int32_t OldPosition)>;
using TVxHeaderDraggedOutEvent = TDelegate<void(TVxHeader* Sender, TColumnIndex Column, const TPoint& DropPosition)>;
using TVxHeaderDraggingEvent = TDelegate<void(TVxHeader* Sender, TColumnIndex Column, bool& Allowed)>;
using TVxHeaderPaintEvent = TDelegate<void(TVxHeader* Sender, TCanvas* HeaderCanvas, TVxTreeColumn* Column,
                                           const TRect& R, bool Hover, bool Pressed, TVxDropMarkMode DropMark)>;
using TVxHeaderMouseEvent =
    TDelegate<void(TVxHeader* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TVxHeaderMouseMoveEvent = TDelegate<void(TVxHeader* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TVxAdvancedHeaderPaintEvent = TDelegate<void(TVxHeader* Sender, THeaderPaintInfo& PaintInfo, uint32_t Elements)>;
using TVxHeaderPaintQueryElementsEvent =
    TDelegate<void(TVxHeader* Sender, THeaderPaintInfo& PaintInfo, uint32_t& Elements)>;
using TVxDragAllowedEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, bool& Allowed)>;
using TVxDragOverEvent = TDelegate<void(TBaseVxTree* Sender, TObject* Source, TShiftState Shift, TDragState State,
                                        const TPoint& Pt, TDropMode Mode, int32_t& Effect, bool& Accept)>;
using TVxDragDropEvent =
    TDelegate<void(TBaseVxTree* Sender, TObject* Source, IDataObject* DataObject, const TFormatArray& Formats,
                   TShiftState Shift, const TPoint& Pt, int32_t& Effect, TDropMode Mode)>;
using TVxCreateDataObjectEvent = TDelegate<void(TBaseVxTree* Sender, IDataObject*& DataObject)>;
using TVxCreateDragManagerEvent = TDelegate<void(TBaseVxTree* Sender, IVxDragManager*& DragManager)>;
using TVxCreateEditorEvent =
    TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, IVxEditLink*& EditLink)>;
using TVxEditCancelEvent = TDelegate<void(TBaseVxTree* Sender, TColumnIndex Column)>;
using TVxEditChangeEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column)>;
using TVxEditChangingEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, bool& Allowed)>;
using TVxGetUserClipboardFormatsEvent = TDelegate<void(TBaseVxTree* Sender, TFormatEtcArray& Formats)>;
using TVxRenderOLEDataEvent = TDelegate<void(TBaseVxTree* Sender, const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium,
                                             bool ForClipboard, HRESULT& Result)>;

// ---------------------------------------------------------------------------------------
// Errors and helpers shared by all trees.
KLV_EXCEPTION(EVxTreeError, Exception);
// Raises EVxTreeError with Message and the number as its help context.
[[noreturn]] void ReportTreeError(const std::string& Message, int32_t Number);
extern const char* const SEditLinkIsNil;       // 2000
extern const char* const SWrongMoveError;      // 2001
extern const char* const SWrongStreamFormat;   // 2002
extern const char* const SWrongStreamVersion;  // 2003
extern const char* const SStreamTooSmall;      // 2004
extern const char* const SCorruptStream1;      // 2005
extern const char* const SCorruptStream2;      // 2006
extern const char* const SClipboardFailed;     // 2007
extern const char* const SCannotSetUserData;   // 2008
constexpr int32_t hcTFEditLinkIsNil = 2000, hcTFWrongMoveError = 2001, hcTFWrongStreamFormat = 2002,
                  hcTFWrongStreamVersion = 2003, hcTFStreamTooSmall = 2004, hcTFCorruptStream1 = 2005,
                  hcTFCorruptStream2 = 2006, hcTFClipboardFailed = 2007, hcTFCannotSetUserData = 2008;

// The tree that owns a node (walks up to the hidden root).
TBaseVxTree* OwnerTreeOf(PVxNode Node);

// ---------------------------------------------------------------------------------------
// The tree.
class TBaseVxTree : public TCustomControl {
  KLV_CLASS(TBaseVxTree, TCustomControl)
 public:
  explicit TBaseVxTree(TComponent* AOwner);
  ~TBaseVxTree() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override { CopyPropertiesFrom(Source); }

  // ----- node model and structure
  PVxNode GetRootNode() const { return FRoot; }
  uint32_t GetRootNodeCount() const;
  void SetRootNodeCount(uint32_t Value);
  uint32_t GetChildCount(PVxNode Node) const;
  void SetChildCount(PVxNode Node, uint32_t NewCount);
  bool GetChildrenInitialized(PVxNode Node) const;
  bool GetHasChildren(PVxNode Node) const;
  void SetHasChildren(PVxNode Node, bool Value);
  // Adds one child at the end; a non-null UserDatum is stored at the start of the new
  // node's user data (NodeDataSize must hold a pointer, else error 2008).
  PVxNode AppendChild(PVxNode Parent, void* UserDatum = nullptr);
  int32_t GetNodeDataSize() const { return FNodeDataSize; }
  void SetNodeDataSize(int32_t Value);
  void* UserDataOf(PVxNode Node);
  template <class T>
  T* GetNodeData(PVxNode Node) {
    return static_cast<T*>(UserDataOf(Node));
  }
  void InitializeNode(PVxNode Node);
  void InitChildren(PVxNode Node);
  void InitializeChildren(PVxNode Node, bool Recursive);
  void InitializeSubtree(PVxNode Node, bool Recursive);
  virtual void ReinitNode(PVxNode Node, bool Recursive);
  virtual void ReinitChildren(PVxNode Node, bool Recursive);
  virtual void ResetNode(PVxNode Node);
  int32_t GetNodeHeight(PVxNode Node);
  void SetNodeHeight(PVxNode Node, int32_t Value);
  void MeasureItemHeight(TCanvas* Canvas, PVxNode Node);
  void PropagateTotalCount(PVxNode Node, int64_t Value, bool Relative);
  void PropagateTotalHeight(PVxNode Node, int64_t Value, bool Relative);
  uint32_t CountDisplayedBelow(PVxNode Node) const;
  void RecomputeHiddenChildren(PVxNode Node);
  void RecomputeHiddenChildren();
  bool GetExpanded(PVxNode Node) const;
  void SetExpanded(PVxNode Node, bool Value);
  bool IsNodeVisible(PVxNode Node);
  bool HasVisiblePath(PVxNode Node) const;
  bool IsFullyVisible(PVxNode Node) const;
  bool GetDisabled(PVxNode Node) const { return Node && Node->Has(nsDisabled); }
  void SetDisabled(PVxNode Node, bool Value);
  bool GetMultiline(PVxNode Node) const { return Node && Node->Has(nsMultiline); }
  void SetMultiline(PVxNode Node, bool Value);
  uint32_t GetVisibleCount() const { return FVisibleCount; }
  uint32_t GetTotalCount() const;
  int32_t ReserveInternalNodeData(int32_t Size);
  int32_t GetTotalInternalDataSize() const { return FTotalInternalDataSize; }
  // The record size of a node (header, internal data and user data), for the memory
  // figures of the benchmark.
  size_t NodeRecordSize() const;

  // ----- linking and deletion
  void ConnectNode(PVxNode Node, PVxNode Destination, TVxNodeAttachMode Mode, TBaseVxTree* TargetTree);
  void DisconnectNode(PVxNode Node, bool KeepFocus, bool Reindex);
  void RemoveNode(PVxNode Node, bool Reindex = true);
  void DeleteNode(PVxNode Node, bool Reindex = true) { RemoveNode(Node, Reindex); }
  void RemoveChildren(PVxNode Node, bool ResetHasChildren = false);
  void DeleteChildren(PVxNode Node, bool ResetHasChildren = false) { RemoveChildren(Node, ResetHasChildren); }
  virtual void DeleteAllNodes();
  void Clear() { DeleteAllNodes(); }
  // Moves Source (or, with ChildrenOnly, its children) to Target with Mode, in this tree
  // or into the tree that holds Target; a Target inside Source raises error 2001.
  void MoveNodeTo(PVxNode Source, PVxNode Target, TVxNodeAttachMode Mode, bool ChildrenOnly);
  virtual void DeleteSelectedNodes();

  // ----- navigation and iteration
  PVxNode FirstNode();
  PVxNode FirstNodeUninitialized() const;
  PVxNode FirstInitializedNode() const;
  PVxNode FirstChildOf(PVxNode Node);
  PVxNode FirstVisibleNode();
  PVxNode FirstVisibleNodeUninitialized() const;
  PVxNode FirstVisibleChildOf(PVxNode Node);
  PVxNode FirstSelectedNode();
  PVxNode FirstCutCopyNode();
  PVxNode LastChildOf(PVxNode Node);
  PVxNode LastChildOfUninitialized(PVxNode Node) const;
  PVxNode LastNode(PVxNode Node = nullptr);
  PVxNode LastNodeUninitialized(PVxNode Node = nullptr) const;
  PVxNode LastVisibleChildOf(PVxNode Node);
  PVxNode LastVisibleChildOfUninitialized(PVxNode Node) const;
  PVxNode LastVisibleNode(PVxNode Node = nullptr);
  PVxNode LastVisibleNodeUninitialized(PVxNode Node = nullptr) const;
  PVxNode NextNode(PVxNode Node);
  PVxNode NextNodeUninitialized(PVxNode Node) const;
  PVxNode NextInitializedNode(PVxNode Node) const;
  PVxNode NextSelectedNode(PVxNode Node);
  PVxNode NextCutCopyNode(PVxNode Node);
  PVxNode NextSiblingOf(PVxNode Node);
  PVxNode NextVisibleSiblingOf(PVxNode Node);
  PVxNode NextVisibleNode(PVxNode Node);
  PVxNode NextVisibleNodeUninitialized(PVxNode Node) const;
  PVxNode PreviousNode(PVxNode Node);
  PVxNode PreviousNodeUninitialized(PVxNode Node) const;
  PVxNode PreviousSiblingOf(PVxNode Node);
  PVxNode PreviousVisibleSiblingOf(PVxNode Node);
  PVxNode PreviousVisibleSiblingOfUninitialized(PVxNode Node) const;
  PVxNode PreviousVisibleNode(PVxNode Node);
  PVxNode PreviousVisibleNodeUninitialized(PVxNode Node) const;
  uint32_t NodeLevel(PVxNode Node) const;
  int32_t LevelDistance(PVxNode Node1, PVxNode Node2) const;
  bool IsDescendantOf(PVxNode Node, PVxNode PotentialParent) const;
  PVxNode VisibleParentOf(PVxNode Node) const;
  int32_t CompareNodePositions(PVxNode Node1, PVxNode Node2) const;
  TNodeArray SortedSelection(bool Resolve);
  TNodeArray CutCopyNodes(bool Resolve);
  PVxNode NodeParent(PVxNode Node) const;  // nil for top-level nodes and the root

  // ----- geometry, position cache and scrolling
  PVxNode NodeAtPosition(int32_t X, int64_t Y, bool Relative, int64_t* NodeTop = nullptr);
  PVxNode NodeAtPoint(int32_t X, int64_t Y) { return NodeAtPosition(X, Y, true, nullptr); }
  PVxNode GetTopNode();
  void SetTopNode(PVxNode Node);
  // The node's rectangle in client coordinates. Top and bottom of a 64-bit position
  // that falls outside 32 bits are clamped (the node is then far out of view);
  // NodeTopAbsolute gives the exact position.
  TRect NodeDisplayRect(PVxNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped = false);
  TRect GetDisplayRect(PVxNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped = false) {
    return NodeDisplayRect(Node, Column, TextOnly, Unclipped);
  }
  // Absolute top of a displayed node; -1 when it is not displayed.
  int64_t NodeTopAbsolute(PVxNode Node);
  void HitTestAt(int32_t X, int32_t Y, THitInfo& HitInfo, bool Relative = true);
  void GetHitTestInfoAt(int32_t X, int32_t Y, bool Relative, THitInfo& HitInfo) { HitTestAt(X, Y, HitInfo, Relative); }
  TRect TreeExtentRect();
  int32_t WidestCellInColumn(TColumnIndex Column);
  bool BringNodeIntoView(PVxNode Node, bool Center, bool Horizontally = false);
  bool ScrollIntoView(PVxNode Node, bool Center, bool Horizontally = false) {
    return BringNodeIntoView(Node, Center, Horizontally);
  }
  int64_t GetOffsetX() const { return FOffsetX; }
  int64_t GetOffsetY() const { return FOffsetY; }
  void SetOffsetX(int64_t Value);
  bool SetOffsetY(int64_t Value);
  int64_t GetRangeX() const { return FRangeX; }
  int64_t GetRangeY() const { return FRangeY; }
  void RefreshScrollBars(bool DoRepaint);
  void UpdateHorizontalScrollBar(bool DoRepaint);
  void UpdateVerticalScrollBar(bool DoRepaint);
  virtual TRect InvalidateNodeRect(PVxNode Node);
  void InvalidateFromNode(PVxNode Node);
  void InvalidateColumnRect(TColumnIndex Column);
  void RepaintNode(PVxNode Node);
  uint32_t CacheEntryCount() const;
  void InvalidateCache();
  void StartCacheValidation();
  bool ValidateCacheInThread();
  // Stops a queued or running validation; true when one was stopped.
  bool HaltCacheValidation();
  int32_t HorzTrackPosition();
  int32_t VertTrackPosition();
  // The cache as it stands (for tests and the benchmark).
  size_t PositionCacheSize() const { return FPositionCache.size(); }
  // Waits (serving sent messages, never spinning) until no validation of this tree is
  // queued or running; false when TimeoutMs passed first.
  bool WaitForCacheValidation(uint32_t TimeoutMs);

  // ----- selection, focus and check states
  bool GetSelected(PVxNode Node) const { return Node && Node->Has(nsSelected); }
  void SetSelected(PVxNode Node, bool Value);
  uint32_t GetSelectedCount() const { return FSelectionCount; }
  void AddNodeToSelection(PVxNode Node);
  void AddNodesToSelection(const PVxNode* Nodes, int32_t Count, bool ForceInsert);
  void UnselectAll();
  void ClearSelection() { UnselectAll(); }
  void SelectAll(bool VisibleOnly);
  void FlipSelection(bool VisibleOnly);
  void HandleClickSelection(PVxNode LastFocused, PVxNode NewNode, TShiftState Shift, bool DragPending);
  bool UpdateRubberBandSelection();
  // The nodes whose selection changes between the previous and the new selection
  // rectangle, for a main column written left to right or right to left.
  bool CollectRubberBandNodes(TColumnIndex MainColumn, int32_t ColumnLeft, const TRect& NewRect, const TRect& OldRect,
                              TAlignment Alignment, int32_t ColumnRight);
  bool CollectRubberBandNodesRTL(TColumnIndex MainColumn, int32_t ColumnLeft, const TRect& NewRect,
                                 const TRect& OldRect, TAlignment Alignment, int32_t ColumnRight);
  bool IsRubberBandSelecting() const;
  static int32_t PackNodeArray(TNodeArray& Array, int32_t Count);
  void RemoveNodeFromSelection(PVxNode Node);
  // The range operations of the selection list: the displayed nodes from StartNode to
  // EndNode (either order); AddOnly keeps what is selected outside the range.
  void SelectRange(PVxNode StartNode, PVxNode EndNode, bool AddOnly);
  // The keyboard range: flips the nodes between the range anchor and EndNode, so that
  // extending back past the anchor gives up what lay on the other side of it.
  void FlipVisibleRange(PVxNode StartNode, PVxNode EndNode);
  void AnchorAtFocus();
  // Empties the selection list without reporting a change.
  void ClearSelectionList();
  // Puts one node into the selection list without reporting a change.
  bool SelectNode(PVxNode Node, bool ForceInsert);
  PVxNode GetRangeAnchor() const { return FRangeAnchor; }
  PVxNode GetFocusedNode() const { return FFocusedNode; }
  void SetFocusedNode(PVxNode Node);
  TColumnIndex GetFocusedColumn() const { return FFocusedColumn; }
  void SetFocusedColumn(TColumnIndex Column);
  PVxNode GetHotNode() const { return FCurrentHotNode; }
  PVxNode GetDropTargetNode() const { return FDropTargetNode; }
  TCheckState GetCheckState(PVxNode Node) const;
  void SetCheckState(PVxNode Node, TCheckState Value);
  TCheckType GetCheckType(PVxNode Node) const;
  void SetCheckType(PVxNode Node, TCheckType Value);
  bool ApplyCheckState(PVxNode Node, TCheckState Value);
  // Press and release of a node's check image (Space or the mouse).
  void PressCheckImage(PVxNode Node, bool ByMouse);
  void ReleaseCheckImage(bool ByMouse, PVxNode NodeUnderMouse);
  void CancelCheckKey();

  // ----- expanding and collapsing
  virtual void ToggleExpansion(PVxNode Node);
  virtual void FullExpand(PVxNode Node = nullptr);
  virtual void FullCollapse(PVxNode Node = nullptr);
  using TAnimateCallback = TDelegate<bool(int32_t Step, int32_t StepSize, void* Data)>;
  void Animate(uint32_t Steps, uint32_t Duration, TAnimateCallback Callback, void* Data);
  bool AnimateToggleStep(int32_t Step, int32_t StepSize, void* Data);
  void EraseToggleBand(HDC DC, const TRect& Band);

  // ----- state, settings, update suspension
  TVxTreeStates GetTreeStates() const;
  bool HasState(TVxTreeState S) const { return (FStates.load(std::memory_order_acquire) >> S) & 1u; }
  virtual void ChangeTreeStates(TVxTreeStates EnterStates, TVxTreeStates LeaveStates);
  void SuspendUpdates();
  void ResumeUpdates();
  void BeginUpdate() { SuspendUpdates(); }
  void EndUpdate() { ResumeUpdates(); }
  int32_t GetUpdateCount() const { return FUpdateCount; }
  void SwitchRedraw(bool Updating);
  void KillTreeTimer(UINT_PTR ID);
  // Copies a tree's settings (a tree of a derived kind adds its own); other sources go to
  // the class library's assignment.
  virtual void CopyPropertiesFrom(TPersistent* Source);
  // Reads the legacy "Options" set (element names as the form stream holds them).
  void ReadOldOptions(const std::vector<std::string>& ElementNames, bool IsSet = true);
  bool PerformEditAction(TVxEditAction Action);
  bool RefreshEditAction(TVxEditAction Action, bool& Enabled);
  bool AcceptsFocus() const;
  TAlignment ControlsAlignment() const { return FAlignment; }
  void ImageListChanged(TObject* Sender);
  bool EditNodeCell(PVxNode Node, TColumnIndex Column);
  bool CancelEditing();
  bool EndEditing();
  bool EditorActive() const { return HasState(tsEditorActive); }
  bool IsDragging() const;

  // Published settings.
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  uint32_t GetAnimationDuration() const { return FAnimationDuration; }
  void SetAnimationDuration(uint32_t Value);
  uint32_t GetAutoExpandDelay() const { return FAutoExpandDelay; }
  void SetAutoExpandDelay(uint32_t Value) { FAutoExpandDelay = Value; }
  uint32_t GetAutoScrollDelay() const { return FAutoScrollDelay; }
  void SetAutoScrollDelay(uint32_t Value) { FAutoScrollDelay = Value; }
  uint32_t GetAutoScrollInterval() const { return FAutoScrollInterval; }
  void SetAutoScrollInterval(uint32_t Value) { FAutoScrollInterval = Value; }
  TPicture* GetBackground() const { return FBackground.get(); }
  void SetBackground(TPicture* Value);
  int32_t GetBackgroundOffsetX() const { return FBackgroundOffsetX; }
  int32_t GetBackgroundOffsetY() const { return FBackgroundOffsetY; }
  void SetBackgroundOffset(int32_t Index, int32_t Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TVxButtonFillMode GetButtonFillMode() const { return FButtonFillMode; }
  void SetButtonFillMode(TVxButtonFillMode Value);
  TVxButtonStyle GetButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TVxButtonStyle Value);
  uint32_t GetChangeDelay() const { return FChangeDelay; }
  void SetChangeDelay(uint32_t Value) { FChangeDelay = Value; }
  TCheckImageKind GetCheckImageKind() const { return FCheckImageKind; }
  void SetCheckImageKind(TCheckImageKind Value);
  TCustomImageList* GetCheckImages() const { return FCheckImages; }
  TStrings* GetClipboardFormats() const { return FClipboardFormats.get(); }
  void SetClipboardFormats(TStrings* Value);
  TVxColors* GetColors() const { return FColors.get(); }
  void SetColors(TVxColors* Value);
  TCustomImageList* GetCustomCheckImages() const { return FCustomCheckImages; }
  void SetCustomCheckImages(TCustomImageList* Value);
  uint32_t GetDefaultNodeHeight() const { return FDefaultNodeHeight; }
  void SetDefaultNodeHeight(uint32_t Value);
  uint32_t GetDefaultPasteMode() const { return FDefaultPasteMode; }
  void SetDefaultPasteMode(TVxNodeAttachMode Value) { FDefaultPasteMode = Value; }
  int32_t GetDragHeight() const { return FDragHeight; }
  void SetDragHeight(int32_t Value) { FDragHeight = Value; }
  int32_t GetDragWidth() const { return FDragWidth; }
  void SetDragWidth(int32_t Value) { FDragWidth = Value; }
  TVxDragImageKind GetDragImageKind() const { return FDragImageKind; }
  void SetDragImageKind(TVxDragImageKind Value) { FDragImageKind = Value; }
  TDragOperations GetDragOperations() const { return FDragOperations; }
  void SetDragOperations(TDragOperations Value) { FDragOperations = Value; }
  TVxDragType GetDragType() const { return FDragType; }
  void SetDragType(TVxDragType Value) { FDragType = Value; }
  TVxDrawSelectionMode GetDrawSelectionMode() const { return FDrawSelectionMode; }
  void SetDrawSelectionMode(TVxDrawSelectionMode Value) { FDrawSelectionMode = Value; }
  uint32_t GetEditDelay() const { return FEditDelay; }
  void SetEditDelay(uint32_t Value) { FEditDelay = Value; }
  TColumnIndex GetEditColumn() const { return FEditColumn; }
  TVxHeader* GetHeader() const { return FHeader.get(); }
  void SetHeader(TVxHeader* Value);
  THintAnimationType GetHintAnimation() const { return FHintAnimation; }
  void SetHintAnimation(THintAnimationType Value) { FHintAnimation = Value; }
  TVxHintMode GetHintMode() const { return FHintMode; }
  void SetHintMode(TVxHintMode Value) { FHintMode = Value; }
  // The rectangle (client coordinates) in which the hint shown last stays; its window
  // empties it when it hides.
  const TRect& GetLastHintRect() const { return FLastHintRect; }
  void ClearLastHintRect() { FLastHintRect = TRect{0, 0, 0, 0}; }
  const TVxHintData& GetHintData() const { return FHintData; }
  TCursor GetHotCursor() const { return FHotCursor; }
  void SetHotCursor(TCursor Value) { FHotCursor = Value; }
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TVxIncrementalSearch GetIncrementalSearch() const { return FIncrementalSearch; }
  void SetIncrementalSearch(TVxIncrementalSearch Value);
  TVxSearchDirection GetIncrementalSearchDirection() const { return FSearchDirection; }
  void SetIncrementalSearchDirection(TVxSearchDirection Value) { FSearchDirection = Value; }
  TSearchStart GetIncrementalSearchStart() const { return FSearchStart; }
  void SetIncrementalSearchStart(TSearchStart Value) { FSearchStart = Value; }
  uint32_t GetIncrementalSearchTimeout() const { return FSearchTimeout; }
  void SetIncrementalSearchTimeout(uint32_t Value) { FSearchTimeout = Value; }
  uint32_t GetIndent() const { return FIndent; }
  void SetIndent(uint32_t Value);
  TVxLineMode GetLineMode() const { return FLineMode; }
  void SetLineMode(TVxLineMode Value);
  TVxLineStyle GetLineStyle() const { return FLineStyle; }
  void SetLineStyle(TVxLineStyle Value);
  int32_t GetMargin() const { return FMargin; }
  void SetMargin(int32_t Value);
  TVxNodeAlignment GetNodeAlignment() const { return FNodeAlignment; }
  void SetNodeAlignment(TVxNodeAlignment Value);
  TScrollBarOptions* GetScrollBarOptions() const { return FScrollBarOptions.get(); }
  void SetScrollBarOptions(TScrollBarOptions* Value);
  uint8_t GetSelectionBlendFactor() const { return FSelectionBlendFactor; }
  void SetSelectionBlendFactor(uint8_t Value) { FSelectionBlendFactor = Value; }
  uint32_t GetSelectionCurveRadius() const { return FSelectionCurveRadius; }
  void SetSelectionCurveRadius(uint32_t Value);
  TCustomImageList* GetStateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* Value);
  int32_t GetTextMargin() const { return FTextMargin; }
  void SetTextMargin(int32_t Value);
  TCustomVxTreeOptions* GetTreeOptions() const { return FOptions.get(); }
  void SetTreeOptions(TCustomVxTreeOptions* Value);
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  TBiDiMode GetBiDiMode() const { return FBiDiMode; }
  void SetBiDiModeOverride(TBiDiMode Value);
  int32_t GetHelpContext() const { return FHelpContext; }
  // The help context the last F1 asked for (0: none found).
  int32_t GetLastHelpContext() const { return FLastHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }
  bool GetCtl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  int32_t GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t Value);

  // Options, read through overridable queries.
  TVxPaintOptions PaintOptions() const;
  TVxAnimationOptions AnimationOptions() const;
  TVxAutoOptions AutoOptions() const;
  TVxSelectionOptions SelectionOptions() const;
  TVxMiscOptions MiscOptions() const;
  bool HasPaintOption(TVxPaintOption O) const { return PaintOptions().Contains(O); }
  bool HasAutoOption(TVxAutoOption O) const { return AutoOptions().Contains(O); }
  bool HasSelectionOption(TVxSelectionOption O) const { return SelectionOptions().Contains(O); }
  bool HasMiscOption(TVxMiscOption O) const { return MiscOptions().Contains(O); }
  bool IsReadOnly() const { return HasMiscOption(toReadOnly); }

  // ----- window and messages
  void PrepareBitmaps(bool NeedButtons, bool NeedLines);
  void ComputeHeaderRect();
  TRect BorderInsets();
  // The main column: the header's MainColumn when it shows columns, else -1.
  TColumnIndex MainColumn() const;
  bool UsesColumns() const;

  // ----- events and overridable operations (in the order descendants override them)
  virtual void AdjustCellSpan(TVxPaintInfo& PaintInfo, TColumnIndex& NextColumn);
  virtual bool AutoScrollAllowed();
  virtual bool EditAllowed(PVxNode Node, TColumnIndex Column);
  virtual bool DragImageWanted();
  virtual bool FireOnGetCellIsEmpty(PVxNode Node, TColumnIndex Column);
  virtual void HitZonesLeftToRight(THitInfo& HitInfo, int32_t Offset, int32_t Right, TAlignment Alignment);
  virtual void HitZonesRightToLeft(THitInfo& HitInfo, int32_t Offset, int32_t Right, TAlignment Alignment);
  virtual TCheckState NextCheckState(TCheckType CheckType, TCheckState CheckState);
  virtual void FireOnAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, uint32_t Elements);
  virtual void FireOnAfterCellPaint(TCanvas* Canvas, PVxNode Node, TColumnIndex Column, const TRect& CellRect);
  virtual void FireOnAfterItemErase(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect);
  virtual void FireOnAfterItemPaint(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect);
  virtual void FireOnAfterPaint(TCanvas* Canvas);
  virtual void CheckAutoScroll(int32_t X, int32_t Y);
  virtual bool FireOnDragAllowed(PVxNode Node, TColumnIndex Column);
  virtual void FireOnBeforeCellPaint(TCanvas* Canvas, PVxNode Node, TColumnIndex Column, const TRect& CellRect);
  virtual void FireOnBeforeItemErase(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect, TColor& Color,
                                     TItemEraseAction& EraseAction);
  virtual bool FireOnBeforeItemPaint(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect);
  virtual void FireOnBeforePaint(TCanvas* Canvas);
  virtual bool AbortEditing();
  virtual void FireOnEditing(PVxNode Node, TColumnIndex Column, bool& Allowed);
  virtual void FireOnChange(PVxNode Node);
  virtual void ApplyCheckStateAndNotify(PVxNode Node, TCheckState NewState);
  virtual void FireOnChecked(PVxNode Node);
  virtual bool FireOnChecking(PVxNode Node, TCheckState& NewState);
  virtual void FireOnCollapsed(PVxNode Node);
  virtual bool FireOnCollapsing(PVxNode Node);
  virtual void FireOnColumnClick(TColumnIndex Column, TShiftState Shift);
  virtual void FireOnColumnDblClick(TColumnIndex Column, TShiftState Shift);
  virtual void ColumnResized(TColumnIndex Column);
  virtual int32_t FireOnCompareNodes(PVxNode Node1, PVxNode Node2, TColumnIndex Column);
  virtual void FireOnCreateDataObject(IDataObject*& DataObject);
  // Adds the renderings of the dragged selection beyond the tree's own (a tree of files
  // adds them as files); the drag of the tree's selection calls it.
  virtual void AddDragFormats(IDataObject& Data) { (void)Data; }
  virtual void FireOnCreateDragManager(IVxDragManager*& DragManager);
  virtual void FireOnCreateEditor(PVxNode Node, TColumnIndex Column, IVxEditLink*& EditLink);
  virtual bool FireOnDragOver(TObject* Source, TShiftState Shift, TDragState State, const TPoint& Pt, TDropMode Mode,
                              int32_t& Effect);
  virtual void FireOnDragDrop(TObject* Source, IDataObject* DataObject, const TFormatArray& Formats, TShiftState Shift,
                              const TPoint& Pt, int32_t& Effect, TDropMode Mode);
  virtual void StartEditing();
  virtual bool FinishEditing();
  virtual void FireOnExpanded(PVxNode Node);
  virtual bool FireOnExpanding(PVxNode Node);
  virtual void FireOnFocusChanged(PVxNode Node, TColumnIndex Column);
  virtual bool FireOnFocusChanging(PVxNode OldNode, PVxNode NewNode, TColumnIndex OldColumn, TColumnIndex NewColumn);
  virtual void ChangeFocusedNode(PVxNode Node, bool Ask);
  virtual void FreeNodeMemory(PVxNode Node);
  virtual THintAnimationType EffectiveHintAnimation();
  virtual void FireOnGetCursor(TCursor& Cursor);
  virtual void FireOnGetHeaderCursor(HCURSOR& Cursor);
  virtual void FireOnGetImageIndex(PVxNode Node, TVxImageKind Kind, TColumnIndex Column, bool& Ghosted, int32_t& Index);
  virtual void FireOnGetLineStyle(const void*& Bits);
  virtual std::u16string NodeHint(PVxNode Node, TColumnIndex Column);
  virtual std::u16string NodeTooltip(PVxNode Node, TColumnIndex Column);
  virtual int32_t NodeWidth(PVxNode Node, TColumnIndex Column, TCanvas* Canvas = nullptr);
  virtual TPopupMenu* FireOnGetPopupMenu(PVxNode Node, TColumnIndex Column, const TPoint& Position);
  virtual void FireOnGetUserClipboardFormats(TFormatEtcArray& Formats);
  virtual void FireOnHeaderClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void FireOnHeaderDblClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void FireOnHeaderDragged(TColumnIndex Column, int32_t OldPosition);
  virtual void FireOnHeaderDraggedOut(TColumnIndex Column, const TPoint& DropPosition);
  virtual bool FireOnHeaderDragging(TColumnIndex Column);
  virtual void FireOnHeaderDraw(TCanvas* Canvas, TVxTreeColumn* Column, const TRect& R, bool Hover, bool Pressed,
                                TVxDropMarkMode DropMark);
  virtual void FireOnHeaderDrawQueryElements(THeaderPaintInfo& PaintInfo, uint32_t& Elements);
  virtual void FireOnHeaderMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void FireOnHeaderMouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void FireOnHeaderMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void FireOnHotChange(PVxNode OldNode, PVxNode NewNode);
  virtual int32_t FireOnIncrementalSearch(PVxNode Node, const std::u16string& SearchText);
  virtual void FireOnInitChildren(PVxNode Node, uint32_t& ChildCount);
  virtual void FireOnInitNode(PVxNode ParentNode, PVxNode Node, TVxNodeInitStates& InitialStates);
  virtual bool FireOnKeyAction(uint16_t& CharCode, TShiftState& Shift);
  virtual void FireOnLoadNode(PVxNode Node, TStream* Stream);
  virtual void FireOnMeasureItem(TCanvas* Canvas, PVxNode Node, int32_t& NodeHeight);
  virtual void FireOnNodeCopied(PVxNode Node);
  virtual bool FireOnNodeCopying(PVxNode Node, PVxNode Target);
  virtual void FireOnNodeMoved(PVxNode Node);
  virtual bool FireOnNodeMoving(PVxNode Node, PVxNode Target);
  virtual bool FireOnPaintBackground(TCanvas* Canvas, const TRect& R);
  virtual void PaintDropMark(TCanvas* Canvas, PVxNode Node, const TRect& R);
  // The selection rectangle over a painted area: Rect is the area in the canvas's logical
  // coordinates, XOffset the logical x of the bitmap's first column, SelectionRect the
  // rectangle in the same coordinates.
  virtual void PaintRubberBand(TCanvas* Canvas, int32_t XOffset, const TRect& Rect, const TRect& SelectionRect);
  virtual void PaintNodeContent(TVxPaintInfo& PaintInfo);
  virtual void ShowNodePopupMenu(PVxNode Node, TColumnIndex Column, const TPoint& Position);
  virtual HRESULT FireOnRenderOLEData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard);
  virtual void FireOnResetNode(PVxNode Node);
  virtual void FireOnSaveNode(PVxNode Node, TStream* Stream);
  virtual void FireOnScroll(int64_t DeltaX, int64_t DeltaY);
  virtual bool SetScrollOffset(int64_t X, int64_t Y, TVxScrollFlags Options, const TRect* ClipRect);
  virtual void FireOnStructureChange(PVxNode Node, TChangeReason Reason);
  virtual void FireOnUpdating(TVxUpdateState State);
  virtual HRESULT HandleOleDrop(IDataObject* DataObject, uint32_t KeyState, const TPoint& Pt, uint32_t& Effect);
  virtual HRESULT HandleOleDragEnter(uint32_t KeyState, const TPoint& Pt, uint32_t& Effect);
  virtual void HandleOleDragLeave();
  virtual HRESULT HandleOleDragOver(TObject* Source, uint32_t KeyState, TDragState DragState, const TPoint& Pt,
                                    uint32_t& Effect);
  virtual int32_t CheckImageIndex(PVxNode Node);
  virtual TClass ColumnClass();
  virtual TClass HeaderClass();
  virtual void CollectClipboardFormats(TFormatEtcArray& Formats);
  virtual TClass OptionsClass();
  virtual void TextInfo(PVxNode Node, TColumnIndex Column, TFont* Font, TRect& R, std::u16string& Text);
  virtual bool HasPopupFor(PVxNode Node, TColumnIndex Column, const TPoint& Position);
  virtual void NotifyMainColumnChanged();
  virtual void DrawCheckImage(TVxPaintInfo& PaintInfo);
  virtual void DrawNodeImage(TVxPaintInfo& PaintInfo, TVxImageKind Which, bool DoOverlay, TCustomImageList* Images);
  virtual void DrawExpandButton(TCanvas* Canvas, PVxNode Node, const TRect& R, int32_t ButtonX, int32_t ButtonY,
                                TBiDiMode BidiMode);
  virtual void DrawTreeLines(TVxPaintInfo& PaintInfo, int32_t VAlignment, int32_t IndentSize,
                             const std::vector<uint8_t>& LineImage);
  virtual bool ReadStreamChunk(TStream* Stream, int32_t Version, PVxNode Node, int32_t ChunkType, int32_t ChunkSize);
  virtual void ReadStreamNode(TStream* Stream, int32_t Version, PVxNode Node);
  virtual HRESULT RenderTreeData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard);
  virtual void SkipStreamNode(TStream* Stream);
  virtual int32_t ProposeDropEffect(TObject* Source, TShiftState Shift, const TPoint& Pt, int32_t AllowedEffects);
  virtual void FireOnGetNodeDataSize(int32_t& NodeDataSize);
  virtual void WriteNodeChunks(TStream* Stream, PVxNode Node);
  virtual void CopySelectionToClipboard();
  virtual void CutSelectionToClipboard();
  virtual void LoadFromFile(const std::string& FileName);
  virtual void LoadFromStream(TStream* Stream);
  virtual bool PasteFromOleClipboard();
  virtual void SaveToStream(TStream* Stream, PVxNode Node = nullptr);
  virtual void SortChildren(PVxNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit = true);
  virtual void SortAllNodes(TColumnIndex Column, TSortDirection Direction, bool DoInit = true);

  void NoteChange(PVxNode Node);
  void NoteStructureChange(PVxNode Node, TChangeReason Reason);
  void RecordPendingChange(PVxNode Node, TChangeReason Reason, bool Structure);
  void MarkSelectionCutOrCopy();
  void UnmarkCutOrCopy();
  void UpdateHotNode(int32_t X, int32_t Y);
  void SetHotNode(PVxNode Node);
  void FinishDrag();
  // Registers (true) or revokes (false) the window as a drop target.
  void DropTargetChanged(bool Accept);
  // Drag image and drag manager. The image follows the mouse while this tree's nodes are
  // dragged; the manager is the tree's drop target and drop source (made on first use,
  // unless OnCreateDragManager gives another one).
  TVxDragImage* GetDragImage();
  IVxDragManager* AcquireDragManager();
  // Whether the tree is registered as a drop target (toAcceptOLEDrop with a window).
  bool IsDropTargetRegistered() const { return FDropTargetRegistered; }
  // The image of the dragged nodes, DragWidth x DragHeight centred on HotSpot (client).
  void PrepareDragImage(const TPoint& HotSpot, IDataObject* DataObject);
  // Repaints TreeRect (client coordinates) under SourceTree's shown drag image, whose saved
  // background then takes the new pixels (shown again with ReshowDragImage).
  void RedrawAroundDragImage(TBaseVxTree* SourceTree, const TRect& TreeRect, bool UpdateNCArea, bool ReshowDragImage);
  // Runs a drag of the selection from the screen point StartPoint until Button is released
  // (see RunTreeDrag): an open edit ends, a focused unselected node is selected first,
  // OnStartDrag and OnEndDrag fire around it and the image follows the mouse. The effect.
  uint32_t StartOleDrag(const TPoint& StartPoint, TMouseButton Button = mbLeft);
  // Starts a drag of the selection by DragType: the class library's drag (dtLib) at once or
  // past Threshold pixels, or the tree's own drag (dtOLE), which waits for the mouse to
  // move past Threshold unless Immediate (Threshold < 0: the system's drag threshold).
  void StartNodeDrag(bool Immediate, int32_t Threshold);
  int32_t GetDragThreshold() const { return FDragThreshold; }
  // The class library's drags over the tree (as its drop target) and from it (as source).
  void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int32_t X, int32_t Y) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int32_t X, int32_t Y) override;
  // The steps of a class-library drag's start, end and cancel on the source tree.
  void HandleLibStartDrag(TDragObject*& DragObject);
  void FinishLibDrag(TObject* Target, int32_t X, int32_t Y);
  void HandleLibDragCanceled(int32_t X, int32_t Y);

 private:
  // Frees them where their types are known (the drag and drop unit).
  struct TDragPartsDeleter {
    void operator()(TVxDragImage* Image) const;
    void operator()(IVxDragManager* Manager) const;
  };
  std::unique_ptr<TVxDragImage, TDragPartsDeleter> FDragImage;
  std::unique_ptr<IVxDragManager, TDragPartsDeleter> FOwnDragManager;
  IVxDragManager* FDragManager = nullptr;
  bool FDropTargetRegistered = false;
  int32_t FDragThreshold = 4;
  TObject* DragSourceNow();
  // A class-library drag over the tree: its drop target and effect for the drop.
  PVxNode FLibDropTarget = nullptr;
  int32_t FLibDropEffect = 0;
  friend class TVxDragManager;

 public:
  void EndWheelPanning();
  void StartWheelPanning(const TPoint& Position);
  // The marker of wheel panning: its window shows Picture where it is not fuchsia.
  static HRGN PanningRegion(TBitmap* Picture);
  void PanningWindowHandler(TMessage& Message);
  void SetPanningCursor(int32_t X, int32_t Y);
  HWND GetPanningWindow() const { return FPanningWindow; }
  // Mouse click handling (down, up, double click) after the hit test.
  virtual void HandleMouseDown(TMessage& Message, THitInfo& HitInfo);
  // Whether a press at Hit may start a drag of the node (drag mode, full-row rules, OnDragAllowed).
  bool NodeDragAllowed(const THitInfo& Hit);
  virtual void HandleMouseUp(TMessage& Message, const THitInfo& HitInfo);
  virtual void HandleMouseDblClick(TMessage& Message, const THitInfo& HitInfo);
  virtual void TrackMouseMove(TShiftState Shift, int32_t X, int32_t Y);
  // Moves the selection rectangle's end to a client point (clamped to the tree); true
  // when it moved.
  bool UpdateRubberBandRect(int32_t X, int32_t Y);
  void InvalidateRubberBand(const TRect& R);
  // Incremental search with one character (Backspace shortens the buffer).
  virtual void DoIncrementalSearch(char16_t Char);
  bool ShouldCenterOnFocus() const;

  // The control's own paint entry and the whole-tree painter.
  virtual void PaintClientArea();
  virtual void PaintTreeArea(TCanvas* TargetCanvas, const TRect& Window, const TPoint& Target, uint32_t PaintOptions);
  void PaintBorder(HDC DC);
  // Painting helpers (VxTrees_Paint.cpp).
  int32_t QueryImageIndex(PVxNode Node, TVxImageKind Kind, TColumnIndex Column, bool& Ghosted);
  int32_t VisibleContentWidth();
  friend struct TVxTreePainter;
  TDropMode GetLastDropMode() const { return FLastDropMode; }
  // Tree stream (VxTrees_Stream.cpp): one node chunk; node chunks (no magic) read from
  // the stream's position to its end and inserted at Target with Mode.
  void WriteStreamNode(TStream* Stream, PVxNode Node);
  bool InsertNodeChunks(TStream* Stream, PVxNode Target, TVxNodeAttachMode Mode);
  // Relinks the children of Node in the given order (sorting).
  void RelinkChildren(PVxNode Node, const TNodeArray& Order);
  // Clipboard (VxTrees_Clipboard.cpp): the token that names this tree in the "Kelvora
  // Tree Reference" data, and the live tree a reference names (nil for a stale, foreign
  // or malformed reference).
  uint32_t TreeToken();
  static TBaseVxTree* TreeFromReference(const void* Data, size_t Size);
  // Inserts the node chunks of global memory (a uint32 size, then the chunks).
  bool InsertFromGlobal(HGLOBAL Data, PVxNode Target, TVxNodeAttachMode Mode);
  void DeleteCutNodes();
  // Moves nodes of this tree (roots of separate subtrees) to Target, each linked with
  // Mode relative to Target in the given order; a node that contains Target stays where
  // it is, and so does one that OnNodeMoving refuses. Siblings are renumbered once per
  // parent, so the cost is linear in the nodes moved. Returns how many moved.
  size_t MoveNodesTo(const TNodeArray& Nodes, PVxNode Target, TVxNodeAttachMode Mode);
  // In-place editing (VxTrees_Edit.cpp): the open editor's link and its placement.
  IVxEditLink* GetEditLink() const { return FEditLink.Link; }
  void PositionEditor();

 protected:
  void FreeStagedNodes(std::vector<PVxNode>& Staged);
  void ComputeSubtreeTotals(PVxNode Top);
  void ReadStagedNodes(TStream* Stream, int32_t Version, PVxNode Parent, uint32_t Count, std::vector<PVxNode>& Staged);
  void LinkStagedNodes(std::vector<PVxNode>& Staged, PVxNode Target, TVxNodeAttachMode Mode);
  int32_t FStreamDepth = 0;
  // Owns the edit link while an editor exists (released in VxTrees_Edit.cpp).
  struct TEditLinkRef {
    IVxEditLink* Link = nullptr;
    ~TEditLinkRef();
    void Reset(IVxEditLink* L = nullptr);
  };
  TEditLinkRef FEditLink;
  // Registers the tree under a token while it lives (cleared when the tree goes).
  struct TLiveToken {
    uint32_t Value = 0;
    ~TLiveToken();
  };
  TLiveToken FLiveToken;

 public:
  // Events.
  TVxAdvancedHeaderPaintEvent OnAdvancedHeaderDraw;
  TVxAfterCellPaintEvent OnAfterCellPaint;
  TVxAfterItemEraseEvent OnAfterItemErase;
  TVxAfterItemPaintEvent OnAfterItemPaint;
  TVxPaintEvent OnAfterPaint;
  TVxPaintEvent OnBeforePaint;
  TVxBeforeCellPaintEvent OnBeforeCellPaint;
  TVxBeforeItemEraseEvent OnBeforeItemErase;
  TVxBeforeItemPaintEvent OnBeforeItemPaint;
  TVxChangeEvent OnChange;
  TVxChangeEvent OnChecked;
  TVxCheckChangingEvent OnChecking;
  TVxChangeEvent OnCollapsed;
  TVxChangingEvent OnCollapsing;
  TVxColumnClickEvent OnColumnClick;
  TVxColumnDblClickEvent OnColumnDblClick;
  TVxHeaderNotifyEvent OnColumnResize;
  TVxCompareEvent OnCompareNodes;
  TVxCreateDataObjectEvent OnCreateDataObject;
  TVxCreateDragManagerEvent OnCreateDragManager;
  TVxCreateEditorEvent OnCreateEditor;
  TVxDragAllowedEvent OnDragAllowed;
  TVxDragOverEvent OnDragOver;
  TVxDragDropEvent OnDragDrop;
  TVxEditCancelEvent OnEditCancelled;
  TVxEditChangeEvent OnEdited;
  TVxEditChangingEvent OnEditing;
  TVxChangeEvent OnExpanded;
  TVxChangingEvent OnExpanding;
  TVxFocusChangeEvent OnFocusChanged;
  TVxFocusChangingEvent OnFocusChanging;
  TVxFreeNodeEvent OnFreeNode;
  TVxGetCellIsEmptyEvent OnGetCellIsEmpty;
  TVxGetCursorEvent OnGetCursor;
  TVxGetHeaderCursorEvent OnGetHeaderCursor;
  TVxHelpContextEvent OnGetHelpContext;
  TVxGetImageEvent OnGetImageIndex;
  TVxGetLineStyleEvent OnGetLineStyle;
  TVxGetNodeDataSizeEvent OnGetNodeDataSize;
  TVxPopupEvent OnGetPopupMenu;
  TVxGetUserClipboardFormatsEvent OnGetUserClipboardFormats;
  TVxHeaderClickEvent OnHeaderClick;
  TVxHeaderClickEvent OnHeaderDblClick;
  TVxHeaderDraggedEvent OnHeaderDragged;
  TVxHeaderDraggedOutEvent OnHeaderDraggedOut;
  TVxHeaderDraggingEvent OnHeaderDragging;
  TVxHeaderPaintEvent OnHeaderDraw;
  TVxHeaderPaintQueryElementsEvent OnHeaderDrawQueryElements;
  TVxHeaderMouseEvent OnHeaderMouseDown;
  TVxHeaderMouseMoveEvent OnHeaderMouseMove;
  TVxHeaderMouseEvent OnHeaderMouseUp;
  TVxHotNodeChangeEvent OnHotChange;
  TVxIncrementalSearchEvent OnIncrementalSearch;
  TVxInitChildrenEvent OnInitChildren;
  TVxInitNodeEvent OnInitNode;
  TVxKeyActionEvent OnKeyAction;
  TVxSaveNodeEvent OnLoadNode;
  TVxMeasureItemEvent OnMeasureItem;
  TVxNodeCopiedEvent OnNodeCopied;
  TVxNodeCopyingEvent OnNodeCopying;
  TVxNodeMovedEvent OnNodeMoved;
  TVxNodeMovingEvent OnNodeMoving;
  TVxBackgroundPaintEvent OnPaintBackground;
  TVxRenderOLEDataEvent OnRenderOLEData;
  TVxChangeEvent OnResetNode;
  TVxSaveNodeEvent OnSaveNode;
  TVxScrollEvent OnScroll;
  TVxStateChangeEvent OnStateChange;
  TVxStructureChangeEvent OnStructureChange;
  TVxUpdatingEvent OnUpdating;

 protected:
  // Construction helpers.
  PVxNode AllocateNode();
  void SetUpRootNode(size_t KeepBytes);
  void CompleteConstruction();
  void FreeNodeRecord(PVxNode Node);

  // Window and messages.
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  LRESULT DialogCode() override;
  virtual void SetWindowStyles(TCreateParams& Params) { CreateParams(Params); }
  virtual void SetUpWindow() { CreateWnd(); }
  virtual void FinishLoading() { Loaded(); }
  virtual void HandleFreeNotification(TComponent* AComponent, TOperation Operation) {
    Notification(AComponent, Operation);
  }
  virtual void WindowProcedure(TMessage& Message) { WndProc(Message); }
  virtual void ChangeScaleOverride(int32_t M, int32_t D);

  void HandleKeyDown(TMessage& Message);
  void HandleKeyUp(TMessage& Message);
  void HandleChar(TMessage& Message);
  void HandleGetDlgCode(TMessage& Message);
  void HandleLButtonDown(TMessage& Message);
  void HandleLButtonUp(TMessage& Message);
  void HandleLButtonDblClk(TMessage& Message);
  void HandleRButtonDown(TMessage& Message);
  void HandleRButtonUp(TMessage& Message);
  void HandleRButtonDblClk(TMessage& Message);
  void HandleMButtonDown(TMessage& Message);
  void HandleMButtonUp(TMessage& Message);
  void HandleMButtonDblClk(TMessage& Message);
  void HandleMouseMove(TMessage& Message);
  void HandleMouseLeave(TMessage& Message);
  void HandleMouseWheel(TMessage& Message);
  void HandleContextMenu(TMessage& Message);
  void HandleSetCursor(TMessage& Message);
  void HandleSetFocus(TMessage& Message);
  void HandleKillFocus(TMessage& Message);
  void HandleCancelMode(TMessage& Message);
  void HandleHintShow(TMessage& Message);
  void HandleHintShowPause(TMessage& Message);
  void HandleTimer(TMessage& Message);
  void HandleVScroll(TMessage& Message);
  void HandleHScroll(TMessage& Message);
  void HandleColorChange(TMessage& Message);
  void HandleFontChange(TMessage& Message);
  void HandleCtl3DChange(TMessage& Message);
  void HandleEnabledChange(TMessage& Message);
  void HandleSysColorChange(TMessage& Message);
  void HandleDenySubclassing(TMessage& Message);
  void HandleThemeChange(TMessage& Message);
  void HandleEnable(TMessage& Message);
  void HandleEraseBackground(TMessage& Message);
  void HandleNCCalcSize(TMessage& Message);
  void HandleNCHitTest(TMessage& Message);
  void HandleNCPaint(TMessage& Message);
  void HandlePaint(TMessage& Message);
  void HandlePrint(TMessage& Message);
  void HandlePrintClient(TMessage& Message);
  void HandleSize(TMessage& Message);
  void HandleNCDestroy(TMessage& Message);
  void HandleValidationState(TMessage& Message);
  void HandleGetNextItem(TMessage& Message);
  void HandleGetItemRect(TMessage& Message);
  void HandleGetItem(TMessage& Message);
  void HandleClipboardMessage(TMessage& Message);

  // Key handling helpers.
  void HandleNavigationKey(uint16_t Key, TShiftState Shift);
  void HandleOtherKey(uint16_t Key, TShiftState Shift);
  void ShowHelpFor(PVxNode Node);

  // Cache helpers.
  struct TCacheEntry {
    PVxNode Node;
    int64_t AbsoluteTop;
  };
  bool CacheEntryAtPosition(int64_t Y, PVxNode& Node, int64_t& Top) const;
  bool CacheEntryForNode(PVxNode Node, PVxNode& Found, int64_t& Top) const;
  // Widens a hit cell over empty neighbour columns (toAutoSpanColumns).
  bool HitAutoSpan(THitInfo& HitInfo, int32_t& Left, int32_t& Right);
  int32_t RubberBandCellEnd(PVxNode Node, TColumnIndex Column, int32_t ColumnEdge, bool RTL);
  bool ApplyRubberBandNodes(const TRect& NewRect, const TRect& OldRect,
                            const std::function<bool(PVxNode, const TRect&)>& Overlaps);
  // Marks a structural change running; validation started meanwhile waits for its end.
  class TStructureGuard {
   public:
    explicit TStructureGuard(TBaseVxTree* Tree);
    ~TStructureGuard();
    TStructureGuard(const TStructureGuard&) = delete;
    TStructureGuard& operator=(const TStructureGuard&) = delete;

   private:
    TBaseVxTree* FTree;
  };
  friend class TStructureGuard;
  friend class TWorkerThread;
  friend class TCustomVxTreeOptions;
  // Ends everything that refers to the tree's nodes and window (once).
  void ShutDown();

  // Scroll-bar values for 64-bit ranges (a scale when the range exceeds 32 bits).
  int32_t ScrollPosToBar(int64_t Pos, int64_t Range) const;
  int64_t BarToScrollPos(int32_t Bar, int64_t Range) const;
  void InternalSetSelectedState(PVxNode Node, bool Selected);
  void InternalAddToSelection(const PVxNode* Nodes, int32_t Count, bool ForceInsert, bool Notify);
  bool CanAddToSelection(PVxNode Node) const;
  void InternalRemoveFromSelection(PVxNode Node, bool Notify);
  void PackSelection();
  void ResetRangeAnchor();
  PVxNode NodeAtTopOfClient();
  void RecomputeTriState(PVxNode Node, TCheckState NodeValue, bool& Result);
  int32_t ContentLeft(PVxNode Node, TColumnIndex Column);
  void DoAutoScrollStep();
  // The edges (1 left, 2 up, 4 right, 8 down) to scroll towards for a mouse at X, Y (client).
  uint8_t ScrollDirectionsAt(int32_t X, int32_t Y);
  void StopDropTargetTimers();
  void ScrollByKeyboard(int64_t DX, int64_t DY);
  bool HasAnimatedToggle() const;
  bool Survives(PVxNode Node);
  void AnimateToggle(PVxNode Node, bool Expand, int64_t HeightDelta);

  // Nodes an operation still needs after firing events: an event handler may delete
  // them, and FreeNodeMemory clears every watch on a freed node (see TNodeWatch).
  friend class TNodeWatch;
  std::vector<class TNodeWatch*> FWatches;
  // Nodes whose deletion runs now (a second deletion of one of them is ignored).
  std::vector<PVxNode> FRemoving;
  // While set, linking leaves the siblings' indexes to the caller (MoveNodesTo).
  bool FDeferReindex = false;
  PVxNode FSingletonNodeArray[1] = {nullptr};
  // Drops every reference the tree keeps to a node that is being freed.
  void ForgetNode(PVxNode Node);

  // Node storage.
  PVxNode FRoot = nullptr;
  int32_t FNodeDataSize = -1;
  int32_t FTotalInternalDataSize = 0;
  uint32_t FVisibleCount = 0;
  struct TNodePool;
  std::unique_ptr<TNodePool> FPool;

  // States and bookkeeping (states are written on the window thread only; the worker
  // thread reads tsStopValidation, hence atomic).
  std::atomic<uint64_t> FStates{0};
  int32_t FUpdateCount = 0;
  int32_t FStructureDepth = 0;
  bool FValidationStartPending = false;
  PVxNode FLastChangedNode = nullptr;
  PVxNode FLastStructureChangeNode = nullptr;
  TChangeReason FLastStructureChangeReason = crNoReason;

  // Selection and focus.
  TNodeArray FSelection;
  uint32_t FSelectionCount = 0;
  uint32_t FRemovedInSelection = 0;
  TNodeArray FTempNodeCache;
  PVxNode FRangeAnchor = nullptr;
  int32_t FLastSelectionLevel = -1;
  PVxNode FFocusedNode = nullptr;
  TColumnIndex FFocusedColumn = NoColumn;
  TColumnIndex FEditColumn = NoColumn;
  PVxNode FCurrentHotNode = nullptr;
  PVxNode FDropTargetNode = nullptr;
  PVxNode FCheckNode = nullptr;
  TCheckState FPendingCheckState = chsUnchecked;
  TRect FNewSelRect{0, 0, 0, 0};
  TRect FLastSelRect{0, 0, 0, 0};
  TShiftState FDrawSelShiftState;
  TPoint FLastClickPos{0, 0};
  // The button whose press prepared the pending drag (left or right).
  TMouseButton FDragButton = mbLeft;
  // A right-button drag ended by Escape while the button is held: its release is no click.
  bool FRightReleaseEndsDrag = false;
  // Auto-scroll: the edges to scroll towards and the last mouse position (client) seen.
  uint8_t FScrollDirections = 0;
  TPoint FAutoScrollPoint{0, 0};
  PVxNode FLastSearchNode = nullptr;
  std::u16string FSearchBuffer;
  TPoint FPanningPosition{0, 0};
  HWND FPanningWindow = nullptr;
  std::unique_ptr<TBitmap> FPanningImage;
  HCURSOR FPanningCursor = nullptr;

  // Geometry.
  int64_t FOffsetX = 0, FOffsetY = 0;
  int64_t FRangeX = 0, FRangeY = 0;
  std::vector<TCacheEntry> FPositionCache;
  // A finer index built in the same walk (one entry per FineStep displayed nodes), so a
  // lookup walks at most that many nodes instead of up to 2000.
  std::vector<TCacheEntry> FFineCache;
  uint32_t FStartIndex = 0;
  bool FCacheClosed = false;  // the last entry is the closing {last node, its bottom}
  TRect FLastHintRect{0, 0, 0, 0};
  TVxHintData FHintData;
  std::atomic<HWND> FValidationWindow{nullptr};

  // Settings.
  TAlignment FAlignment = taLeftJustify;
  uint32_t FAnimationDuration = 200;
  uint32_t FAutoExpandDelay = 1000;
  uint32_t FAutoScrollDelay = 1000;
  uint32_t FAutoScrollInterval = 1;
  std::unique_ptr<TPicture> FBackground;
  int32_t FBackgroundOffsetX = 0, FBackgroundOffsetY = 0;
  TBorderStyle FBorderStyle = bsSingle;
  int32_t FBorderWidth = 0;
  bool FCtl3D = true;
  TVxButtonFillMode FButtonFillMode = fmTreeColor;
  TVxButtonStyle FButtonStyle = bsRectangle;
  uint32_t FChangeDelay = 0;
  TCheckImageKind FCheckImageKind = ckLightCheck;
  TCustomImageList* FCheckImages = nullptr;
  std::unique_ptr<TStrings> FClipboardFormats;
  std::unique_ptr<TVxColors> FColors;
  TCustomImageList* FCustomCheckImages = nullptr;
  uint32_t FDefaultNodeHeight = 18;
  TVxNodeAttachMode FDefaultPasteMode = amAddChildLast;
  int32_t FDragHeight = 350, FDragWidth = 200;
  TVxDragImageKind FDragImageKind = diComplete;
  TDragOperations FDragOperations{doCopy, doMove};
  TVxDragType FDragType = dtOLE;
  TVxDrawSelectionMode FDrawSelectionMode = smDottedRectangle;
  uint32_t FEditDelay = 1000;
  std::unique_ptr<TVxHeader> FHeader;
  THintAnimationType FHintAnimation = hatSystemDefault;
  TVxHintMode FHintMode = hmDefault;
  TCursor FHotCursor = crDefault;
  TCustomImageList* FImages = nullptr;
  TVxIncrementalSearch FIncrementalSearch = isNone;
  TVxSearchDirection FSearchDirection = sdForward;
  TSearchStart FSearchStart = ssFocusedNode;
  uint32_t FSearchTimeout = 1000;
  uint32_t FIndent = 18;
  TVxLineMode FLineMode = lmNormal;
  TVxLineStyle FLineStyle = lsDotted;
  int32_t FMargin = 4;
  TVxNodeAlignment FNodeAlignment = naProportional;
  std::unique_ptr<TScrollBarOptions> FScrollBarOptions;
  uint8_t FSelectionBlendFactor = 128;
  uint32_t FSelectionCurveRadius = 0;
  TCustomImageList* FStateImages = nullptr;
  int32_t FTextMargin = 4;
  std::unique_ptr<TCustomVxTreeOptions> FOptions;
  bool FWantTabs = false;
  TBiDiMode FBiDiMode = bdLeftToRight;
  int32_t FHelpContext = 0;
  int32_t FLastHelpContext = 0;
  bool FDestroying = false;

  // Drawing resources (built by PrepareBitmaps).
  std::unique_ptr<TBitmap> FPlusBM, FMinusBM;
  HBRUSH FDottedBrush = nullptr;
  // Where a drop over FDropTargetNode would go (set by drag and drop).
  TDropMode FLastDropMode = dmNowhere;
  TRect FUpdateRect{0, 0, 0, 0};
};

// The worker thread that builds position caches (one per process, shared by all trees).
void AttachWorkerThread();
void DetachWorkerThread(TBaseVxTree* Tree);
// The tree the worker validates now (nullptr between trees); for tests.
TBaseVxTree* WorkerCurrentTree();

// Process-wide resources of the tree unit.
void SetUpTreeGlobals();
void TearDownTreeGlobals();
extern bool TreeGlobalsReady;
extern bool MMXAvailable;
extern bool HintWindowDestroyed;
extern TCustomImageList* LightCheckImages;
extern TCustomImageList* DarkCheckImages;
extern TCustomImageList* LightTickImages;
extern TCustomImageList* DarkTickImages;
extern TCustomImageList* FlatImages;
extern TCustomImageList* XPImages;
extern TCustomImageList* UtilityImages;
extern TCustomImageList* SystemCheckImages;
extern TCustomImageList* SystemFlatCheckImages;
TCustomImageList* CheckImagesOf(TCheckImageKind Kind);

// Helpers.
TRect NormalizeRect(const TRect& R);
void SortNodeArray(TNodeArray& Array, int32_t Low, int32_t High);
COLORREF ColorToColorRef(TColor Color);
// Blends R of Source onto Destination at Target (both DCs with a 32-bit DIB selected).
// Mode 0 constant alpha, 1 source alpha, 2 scaled source alpha, 3 colour tint.
void BlendBitmaps(HDC Source, HDC Destination, const TRect& R, const TPoint& Target, int32_t Mode,
                  int32_t ConstantAlpha, int32_t Bias);
// The per-row arithmetic (exposed for tests).
void BlendRowConstantAlpha(const uint8_t* Source, uint8_t* Destination, int32_t Count, int32_t ConstantAlpha,
                           int32_t Bias);
void BlendRowSourceAlpha(const uint8_t* Source, uint8_t* Destination, int32_t Count);
void BlendRowScaledAlpha(const uint8_t* Source, uint8_t* Destination, int32_t Count, int32_t ConstantAlpha);
void TintRow(uint8_t* Destination, int32_t Count, int32_t ConstantAlpha, uint32_t Color);
void DrawWideText(HDC DC, const char16_t* Text, int32_t Length, TRect& Bounds, uint32_t Format, bool AdjustWidth);
std::u16string ShortenWideString(HDC DC, const std::u16string& S, int32_t Width, int32_t EllipsisWidth,
                                 bool RightToLeft);

// Growable text buffers for the exporters.
class TBufferedString {
 public:
  void Append(const std::string& S);
  void AppendLineBreak();
  std::string Text() const { return std::string(FBuffer.data(), FPosition); }
  size_t Capacity() const { return FBuffer.size(); }

 private:
  std::vector<char> FBuffer;
  size_t FPosition = 0;
};
class TWideBufferedString {
 public:
  void Append(const std::u16string& S);
  void AppendLineBreak();
  std::u16string Text() const { return std::u16string(FBuffer.data(), FPosition); }
  size_t Capacity() const { return FBuffer.size(); }

 private:
  std::vector<char16_t> FBuffer;
  size_t FPosition = 0;
};
