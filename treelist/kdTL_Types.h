// Tree list types shared by the nodes, the control and the columns: option sets, enums,
// event types and the small records the events carry.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Controls.h"
#include "classlib/Events.h"
#include "classlib/Exceptions.h"
#include "classlib/Graphics.h"
#include "classlib/Set.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/kdEditor.h"
#include "dataeditors/kdEditor_Text.h"
#include "lookandfeel/kcLookAndFeels.h"

class TkdTreeListNode;
class TkdTreeListBand;
class TkdTreeListColumn;
class TCustomkdTreeList;

KLV_EXCEPTION(EInvalidkdTreeListOperation, Exception);

enum TkdTreeListOption {
  aoColumnSizing,
  aoColumnMoving,
  aoEditing,
  aoTabs,
  aoTabThrough,
  aoRowSelect,
  aoMultiSelect,
  aoImmediateEditor,
  aoPreview,
  aoDrawEndEllipsis,
  aoAutoWidth,
  aoExtMultiSelect,
  aoExtCustomizing,
  aoHideFocusRect,
  aoAutoSort,
  aoCaseInsensitive,
  aoStoreToRegistry,
  aoStoreToIniFile
};
using TkdTreeListOptions = TSet<TkdTreeListOption>;

enum TkdTreeListOptionEx {
  aoInvertSelect,
  aoUseBitmap,
  aoBandHeaderWidth,
  aoAutoCalcPreviewLines,
  aoBandSizing,
  aoBandMoving,
  aoHorzThrough,
  aoVertThrough,
  aoCellMultiSelect,
  aoEnterThrough,
  aoEnterShowEditor,
  aoFullSizing,
  aoDragScroll,
  aoDragExpand,
  aoDragCollapse,
  aoRowAutoHeight,
  aoShowHourGlass,
  aoBandButtonClicking,
  aoBandPanelSizing,
  aoHeaderButtonClicking,
  aoHeaderPanelSizing,
  aoRowSizing,
  aoMultiSort,
  aoAutoSortRefresh,
  aoShowButtonAlways,
  aoAutoHeaderPanelHeight,
  aoKeepColumnWidth,
  aoAnsiSort,
  aoMouseScroll,
  aoAutoSearch,
  aoHotTrack,
  aoAutoCopySelectedToClipboard
};
using TkdTreeListOptionsEx = TSet<TkdTreeListOptionEx>;

// The look of the control: the look-and-feel kinds of lookandfeel/ under the tree list's name.
using TkdLookAndFeel = TkcLookAndFeelKind;
// Reached through the type (TkdTreeListPaintStyle::psStandard): the command bars' paint
// styles of the same names are global, and the main window's sources see both.
namespace kd_enums {
enum TkdTreeListPaintStyle { psStandard, psOutlook };
}  // namespace kd_enums
using kd_enums::TkdTreeListPaintStyle;
enum TkdTreeLineStyle { tlSolid, tlDot };
enum TkdTreeListColumnSort { csNone, csDown, csUp };
enum TkdTreeListBandFixed { bfNone, bfLeft, bfRight };
// A cell's vertical text layout and a column's case conversion: the class library's and
// the text editor's own types.
using TkdVertAlignment = TTextLayout;
using TkdCharCase = TEditCharCase;

// The hot-tracked cell or header button (node, column index, cell part, kind).
struct TkdTreeListHotTrackInfo {
  TkdTreeListNode* Node = nullptr;
  int32_t Column = -1;
  int32_t Part = 0;
  int32_t Kind = 0;
};

// What a client point falls on (the hit record's HitType).
enum TkdTreeListHitType : int32_t {
  htNowhere,
  htColumn,
  htColumnEdge,
  htButton,
  htIcon,
  htStateIcon,
  htIndent,
  htCell,
  htRowRight,
  htOutside,
  htTopPanel,
  htBandIndicator,
  htBand,
  htBandEdge,
  htHeaderIndicator,
  htIndicator,
  htNewItemRow,
  htRowFooter,
  htFooter,
  htBandPanelEdge,
  htHeaderPanelEdge,
  htRowEdge,
  htPreview,
  htBottomPanel
};

// The classification of one client point. Band is a visible band index, Column a column
// index, RowIndex the row's place among the rows on screen, SubIndex a row footer's number;
// -1 (or nil) where the point gives none.
struct TkdTreeListHitInfo {
  int32_t X = 0, Y = 0, Band = -1, Column = -1;
  TkdTreeListNode* Node = nullptr;
  int32_t RowIndex = -1, SubIndex = -1;
  TkdTreeListHitType HitType = htOutside;
};

// A header drop position: band, row, column and a result code.
struct TkdHeaderPosInfo {
  int32_t BandIndex = -1;
  int32_t RowIndex = -1;
  int32_t ColIndex = -1;
  int32_t Result = 0;
};

using TTLExpandedEvent = TDelegate<void(TObject* Sender, TkdTreeListNode* Node)>;
using TTLExpandingEvent = TDelegate<void(TObject* Sender, TkdTreeListNode* Node, bool& Allow)>;
using TTLChangeNodeEvent = TDelegate<void(TObject* Sender, TkdTreeListNode* OldNode, TkdTreeListNode* Node)>;
using TTLChangeColumnEvent = TDelegate<void(TObject* Sender, TkdTreeListNode* Node, int32_t Column)>;
using TkdTLCanNodeSelected = TDelegate<void(TObject* Sender, TkdTreeListNode* ANode, bool& Allow)>;
using TkdTLCompareEvent =
    TDelegate<void(TObject* Sender, TkdTreeListNode* Node1, TkdTreeListNode* Node2, int32_t& Compare)>;
using TkdTLEditValidateEvent = TDelegate<void(TObject* Sender, std::string& ErrorText, bool& Accept)>;
using TkdTLGetEditColor = TDelegate<void(TObject* Sender, TColor& AColor)>;
using TkdTLHotTrackNode =
    TDelegate<void(TObject* Sender, const TkdTreeListHotTrackInfo& AHotTrackInfo, TCursor& ACursor)>;
using TTLGetImageEvent = TDelegate<void(TObject* Sender, TkdTreeListNode* Node, int32_t& Index)>;
using TkdTLGetNodeDragText =
    TDelegate<void(TObject* Sender, TkdTreeListNode* Node, TkdTreeListColumn* Column, std::string& AText)>;
using TkdTLGetFooterCellText =
    TDelegate<void(TObject* Sender, TkdTreeListNode* ANode, int32_t AColumn, int32_t AFooterIndex, std::string& AText)>;
using TkdTLGetPreviewLineCount = TDelegate<void(TObject* Sender, TkdTreeListNode* ANode, int32_t& LCount)>;
using TkdTLGetPreviewText = TDelegate<void(TObject* Sender, TkdTreeListNode* ANode, std::string& AText)>;
using TkdTLIsExistRowFooterCell =
    TDelegate<void(TObject* Sender, TkdTreeListNode* ANode, int32_t AColumn, int32_t AFooterIndex, bool& AExist)>;
using TkdTLIsExistFooterCell = TDelegate<void(TObject* Sender, int32_t AColumn, bool& AExist)>;
using TkdTLIsLevelFooter = TDelegate<void(TObject* Sender, int32_t ALevel, bool& AExist)>;
using TkdTLGetLevelColor = TDelegate<void(TObject* Sender, int32_t ALevel, TColor& AColor)>;
using TkdTLCustomDrawCell =
    TDelegate<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TkdTreeListNode* ANode, TkdTreeListColumn* AColumn,
                   bool ASelected, bool AFocused, bool ANewItemRow, std::string& AText, TColor& AColor, TFont* AFont,
                   TAlignment& AAlignment, bool& ADone)>;
using TkdTLCustomDrawHeader =
    TDelegate<void(TObject* Sender, TkdTreeListColumn* AColumn, TCanvas* ACanvas, TRect ARect, std::string& AText,
                   TColor& AColor, TFont* AFont, TAlignment& AAlignment, TkdTreeListColumnSort& ASorted, bool& ADone)>;
using TkdTLCustomDrawBand =
    TDelegate<void(TObject* Sender, TkdTreeListBand* ABand, TCanvas* ACanvas, TRect ARect, std::string& AText,
                   TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TkdTLCustomDraw =
    TDelegate<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TkdTreeListNode* ANode, TkdTreeListColumn* AColumn,
                   const std::string& AText, TFont* AFont, TColor& AColor, bool ASelected, bool AFocused, bool& ADone)>;
using TkdTLCustomDrawFooter =
    TDelegate<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TkdTreeListNode* ANode, TkdTreeListColumn* AColumn,
                   std::string& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TkdTLCustomDrawFooterNode = TDelegate<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TkdTreeListNode* ANode,
                                                 TkdTreeListColumn* AColumn, int32_t AFooterIndex, std::string& AText,
                                                 TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TkdTLCustomDrawPreview = TDelegate<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TkdTreeListNode* ANode,
                                              bool ASelected, const std::string& AText, bool& ADone)>;
using TkdTLCustomDrawPreviewCell =
    TDelegate<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TkdTreeListNode* ANode, bool ASelected,
                   std::string& AText, TColor& AColor, TColor& ATextColor, TFont* AFont, bool& ADone)>;
using TkdTLCalcRowLineHeight =
    TDelegate<void(TObject* Sender, TkdTreeListNode* Node, TkdTreeListColumn* Column, const std::string& Text,
                   int32_t BoundsWidth, int32_t TextHeight, int32_t MaxLineCount, bool InflateFlag, bool GridFlag,
                   int32_t& LineCount, int32_t& LineHeight, bool& Done)>;
using TTLColumnClick = TDelegate<void(TObject* Sender, TkdTreeListColumn* Column)>;
using TkdTLBandClick = TDelegate<void(TObject* Sender, TkdTreeListBand* ABand)>;
using TkdTreeListColumnSorting = TDelegate<void(TObject* Sender, TkdTreeListColumn* Column, bool& Allow)>;
using TTLColumnSorted = TDelegate<void(TObject* Sender, TkdTreeListColumn* Column, TkdTreeListColumnSort& Sorted)>;
using TTLColumnMovedEvent = TDelegate<void(TObject* Sender, int32_t FromIndex, int32_t ToIndex)>;

// --- band and header drags, hot tracking, cursors ---
// The tree list's own cursors (loaded from the built-in resources on first use): dropping
// here hides the dragged band or column; the full-scroll mark's cursors; the copy cursors
// of a node drag.
constexpr TCursor crkdTLDelete = -1124, crkdTLFullScroll = -1131, crkdTLHorScroll = -1132, crkdTLVerScroll = -1133,
                  crkdTLUpScroll = -1134, crkdTLRightScroll = -1135, crkdTLDownScroll = -1136, crkdTLLeftScroll = -1137,
                  crkdTLDragCopy = -1138, crkdTLMultiDragCopy = -1139;
using TkdTLBandEvent = TDelegate<void(TObject* Sender, TkdTreeListBand* ABand)>;
using TkdTLCanBandDragging = TDelegate<void(TObject* Sender, TkdTreeListBand* ABand, bool& Allow)>;
using TkdTLDragOverBand = TDelegate<void(TObject* Sender, TkdTreeListBand* ABand, TPoint P, bool& Accept)>;
using TkdTLDragEndBand = TDelegate<void(TObject* Sender, TkdTreeListBand* ABand, TPoint P, int32_t AbsoluteIndex,
                                        int32_t VisibleIndex, int32_t& NewIndex, bool& Accept)>;
using TkdTLShowBand = TDelegate<void(TObject* Sender, TkdTreeListBand* ABand, int32_t NewIndex)>;
using TkdTLColumnEvent = TDelegate<void(TObject* Sender, TkdTreeListColumn* AColumn)>;
using TkdTLCanHeaderDragging = TDelegate<void(TObject* Sender, TkdTreeListColumn* AColumn, bool& Allow)>;
using TkdTLDragOverHeader = TDelegate<void(TObject* Sender, TkdTreeListColumn* AColumn, TPoint P, bool& Accept)>;
using TkdTLDragEndHeader =
    TDelegate<void(TObject* Sender, TkdTreeListColumn* AColumn, TPoint P, TkdHeaderPosInfo& NewPosInfo, bool& Accept)>;
using TkdTLEndDragColumn =
    TDelegate<void(TObject* Sender, int32_t X, int32_t Y, TkdTreeListColumn* Column, int32_t& NewPosition)>;
using TkdTLShowHeader =
    TDelegate<void(TObject* Sender, TkdTreeListColumn* AColumn, int32_t BandIndex, int32_t RowIndex, int32_t ColIndex)>;
