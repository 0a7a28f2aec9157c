// The reference window "Справочники": the whole reference as a tree built anew at every
// opening (a moment after the window shows, so it appears at once) and at every search,
// with the selected item's name, kind and description beside it, a find box, the count of
// items found and the window's size and place kept in the key "Manuals". Also the copy of
// a reference tree model into a tree list, which the main window's panel uses too.
// Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "appbase/uDialog.h"
#include "classlib/Buttons.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"

class TBasicAction;
class TCustomImageList;
class TkdTreeList;
class TkdTreeListNode;
struct TManualsTree;

// Fills a tree list with the model's nodes: the caption as value 0 and the kind as the
// state image index, every level in the model's order.
void FillTreeListFromManuals(TkdTreeList* Tree, const TManualsTree& Model);
// Right arrow expands, left arrow collapses a node that has children, on its own level
// only; the key is then used up (cleared). Nothing for no node.
void ExpandOrCollapseByArrow(TkdTreeListNode* Node, uint16_t& Key);

// What the reference window takes from the main window.
struct TManualsHost {
  TCustomImageList* StateImages = nullptr;         // the kinds' pictures
  TBasicAction* ExpandAll = nullptr;               // "Развернуть все" on the popup's tree
  TBasicAction* CollapseAll = nullptr;             // "Свернуть все"
  std::function<void(TkdTreeList*)> SetPopupTree;  // the tree the popup's commands act on
};

class TfmManuals : public TfmDialog {
  KLV_CLASS(TfmManuals, TfmDialog)
 public:
  TfmManuals(TComponent* AOwner, const TManualsHost& Host);

  TkdTreeList* tlManuals = nullptr;
  TSplitter* Splitter1 = nullptr;
  TPanel* pnRight = nullptr;
  TEdit* edName = nullptr;  // the display name
  TEdit* edCat = nullptr;   // the kind's caption, in the kind's colour
  TMemo* meDesc = nullptr;
  TEdit* edFind = nullptr;
  TSpeedButton* sbFind = nullptr;
  TLabel* lbCnt = nullptr;  // "N из M"
  TProgressBar* pbProgress = nullptr;
  TButton* btClose2 = nullptr;
  TButton* btHelp2 = nullptr;
  TTimer* tmBuildManual = nullptr;  // 200 ms after showing: the first build
  TPopupMenu* pmManual = nullptr;

  // The registry key of the window's size and place.
  static std::string RegistryKey();

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void tmBuildManualTimer(TObject* Sender);
  void sbFindClick(TObject* Sender);
  void edFindKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void tlManualsChangeNode(TObject* Sender, TkdTreeListNode* OldNode, TkdTreeListNode* Node);
  void tlManualsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void tlManualsKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void pmManualPopup(TObject* Sender);
  void btHelp2Click(TObject* Sender);

  // Opens the popup at the mouse; tests put their own in its place.
  std::function<void()> ShowPopup;
  // The count of builds run (each opening and each search adds one).
  int32_t BuildCount = 0;

 private:
  TManualsHost FHost;
};

// Creates the window, shows it modally and frees it.
void ShowManuals(TComponent* Owner, const TManualsHost& Host);
