// The "Column Settings" form that the explorer tree's column menu opens from "More ...":
// the tree's columns in a list of check boxes, reordered by dragging, with the selected
// column's width typed in pixels. The form only edits the list; with "Live Update"
// checked it calls OnApply after every change so that the tree follows at once.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_StringTree.h"

// What a node of the names list stands for.
struct TColumnData {
  std::u16string Title;
  bool Visible = false;
  int32_t Width = 0;
  int32_t ColumnIndex = 0;
};

// A lowered line along the bottom of its rectangle.
class TBottomLine : public TGraphicControl {
  KLV_CLASS(TBottomLine, TGraphicControl)
 public:
  explicit TBottomLine(TComponent* AOwner) : TGraphicControl(AOwner) {}

 protected:
  void Paint() override;
};

class TFormColumnSettings : public TForm {
  KLV_CLASS(TFormColumnSettings, TForm)
 public:
  explicit TFormColumnSettings(TComponent* AOwner);

  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TVxStringTree* VSTColumnNames = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* EditPixelWidth = nullptr;
  TLabel* Label3 = nullptr;
  TCheckBox* CheckBoxLiveUpdate = nullptr;
  TBottomLine* Bevel1 = nullptr;
  TButton* ButtonOk = nullptr;
  TButton* ButtonCancel = nullptr;

  // Called (with the form) after a change while "Live Update" is checked.
  TNotifyEvent OnApply;
  // The node being dragged in the list, none otherwise.
  PVxNode DragNode = nullptr;

  // Appends a node for a column; the list owns the data from now on.
  PVxNode AddColumn(const TColumnData& Data);
  // The data of a node of this form's list (nullptr for none).
  TColumnData* ColumnDataOf(PVxNode Node);
  // The same for a node of any names list these forms fill.
  static TColumnData* ColumnDataOf(TBaseVxTree* Names, PVxNode Node);
  // Moves DragNode beside Target: after it when it came from above, else before it.
  // Nothing happens without a target (a drop below the last row) or onto itself.
  void MoveDragNode(PVxNode Target);

  // The handlers of the form's parts.
  void FormCreate(TObject* Sender);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormResize(TObject* Sender);
  void VSTColumnNamesChecking(TBaseVxTree* Sender, PVxNode Node, TCheckState& NewState, bool& Allowed);
  void VSTColumnNamesDragAllowed(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, bool& Allowed);
  void VSTColumnNamesDragOver(TBaseVxTree* Sender, TObject* Source, TShiftState Shift, TDragState State,
                              const TPoint& Pt, TDropMode Mode, int32_t& Effect, bool& Accept);
  void VSTColumnNamesDragDrop(TBaseVxTree* Sender, TObject* Source, IDataObject* DataObject,
                              const TFormatArray& Formats, TShiftState Shift, const TPoint& Pt, int32_t& Effect,
                              TDropMode Mode);
  void VSTColumnNamesFocusChanging(TBaseVxTree* Sender, PVxNode OldNode, PVxNode NewNode, TColumnIndex OldColumn,
                                   TColumnIndex NewColumn, bool& Allowed);
  void VSTColumnNamesFreeNode(TBaseVxTree* Sender, PVxNode Node);
  void VSTColumnNamesGetText(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, TVSTTextType TextType,
                             std::u16string& CellText);
  void VSTColumnNamesInitNode(TBaseVxTree* Sender, PVxNode ParentNode, PVxNode Node, TVxNodeInitStates& InitialStates);
  void EditPixelWidthExit(TObject* Sender);
  void EditPixelWidthKeyPress(TObject* Sender, char& Key);
  void CheckBoxLiveUpdateClick(TObject* Sender);

 protected:
  // Sizeable, with only the system menu among the caption's buttons.
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;

 private:
  // Calls OnApply when "Live Update" is checked.
  void ApplyLive();
  // The typed width into Node's data. An empty box or a number beyond 32 bits beeps
  // and leaves the former width; false then.
  bool StoreTypedWidth(PVxNode Node);
};

// The settings form while the column menu shows it, else nullptr.
extern TFormColumnSettings* FormColumnSettings;
