// The main window's command pictures: the one table of command -> place in the main image
// list, the loading of the drawn pictures (resources/bitmap/KLVMAIN_*.bmp, drawn by
// resources/make_main_images.py) and the commands given their places.
#include "app/main/MainImages.h"

#include <algorithm>
#include <array>
#include <string>

#include "bars/kdBarItems.h"
#include "bars/kdBarManager.h"
#include "classlib/Actions.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"

namespace klv::app {

namespace {

struct TMainPicture {
  int32_t Index;
  const char* Resource;  // none: the place is kept and drawn by its own list
  std::array<const char*, 2> Commands;
};

// Places 40 and 41 are the description hint's and the code templates' pictures, which
// their lists show beside their entries. A command shows at most one picture; two
// commands may share one when they are one thing seen twice (a panel and its command).
constexpr TMainPicture kPictures[] = {
    {2, "KLVMAIN_NEW", {"kdNew"}},
    {3, "KLVMAIN_OPEN", {"kdOpen"}},
    {4, "KLVMAIN_SAVE", {"kdSave"}},
    {5, "KLVMAIN_SAVEAS", {"kdSaveAs"}},
    {6, "KLVMAIN_SAVEALL", {"kdSaveAll"}},
    {7, "KLVMAIN_CLOSE", {"kdClose"}},
    {8, "KLVMAIN_UNDO", {"kdUndo"}},
    {9, "KLVMAIN_REDO", {"kdRedo"}},
    {10, "KLVMAIN_CUT", {"kdCut"}},
    {11, "KLVMAIN_COPY", {"kdCopy"}},
    {12, "KLVMAIN_PASTE", {"kdPaste"}},
    {13, "KLVMAIN_SELNORMAL", {"kdSelNormal"}},
    {14, "KLVMAIN_SELLINE", {"kdSelLine"}},
    {15, "KLVMAIN_SELCOLUMN", {"kdSelColumn"}},
    {16, "KLVMAIN_OVERRIDE", {"kdOverride"}},
    {17, "KLVMAIN_READONLY", {"kdReadOnly"}},
    {18, "KLVMAIN_FIND", {"kdFind"}},
    {19, "KLVMAIN_REPLACE", {"kdReplace"}},
    {20, "KLVMAIN_FINDNEXT", {"kdFindNext"}},
    {21, "KLVMAIN_FINDPRIOR", {"kdFindPrior"}},
    {22, "KLVMAIN_FINDINFILES", {"kdFindInFiles"}},
    {23, "KLVMAIN_GOTOLINE", {"kdGo"}},
    {24, "KLVMAIN_PRINT", {"kdPrint"}},
    {25, "KLVMAIN_PREVIEW", {"kdPreview"}},
    {26, "KLVMAIN_PARAMS", {"kdParams"}},
    {27, "KLVMAIN_HELP", {"kdHelp"}},
    {28, "KLVMAIN_ABOUT", {"kdAbout"}},
    {29, "KLVMAIN_EXIT", {"kdExit"}},
    {30, "KLVMAIN_SELECTALL", {"kdSelectAll"}},
    {31, "KLVMAIN_INSERTFROMFILE", {"kdInsertFromFile"}},
    {32, "KLVMAIN_COLOURS", {"kdColorsCodes"}},
    {33, "KLVMAIN_SYMBOLS", {"kdSymbols"}},
    {34, nullptr, {"kdClipboards"}},
    {35, "KLVMAIN_RECORD", {"kdRecord"}},
    {36, "KLVMAIN_STOPRECORD", {"kdStopRecord"}},
    {37, "KLVMAIN_PLAYMACROS", {"kdPlayMacros"}},
    {38, "KLVMAIN_SETMARK", {"kdSetMark"}},
    {39, "KLVMAIN_DELMARKS", {"kdDelMarks"}},
    {40, "KLVMAIN_WHATTEXT", {"kdWhatText", "kdDescriptionHint"}},
    {41, "KLVMAIN_CODETEMPLATES", {"kdAutoComplete"}},
    {42, "KLVMAIN_FILESMANAGER", {"kdFilesManager"}},
    {43, "KLVMAIN_FILESLIST", {"kdFilesList"}},
    {44, "KLVMAIN_CODEEXPLORER", {"kdCodeExplorer"}},
    {45, "KLVMAIN_MANUALS", {"kdManuals"}},
    {46, "KLVMAIN_BROWSER", {"kdPreviewInBrowser"}},
    {47, "KLVMAIN_CASCADE", {"kdCascade"}},
    {48, "KLVMAIN_VTILE", {"kdVTile"}},
    {49, "KLVMAIN_HTILE", {"kdHTile"}},
    {50, "KLVMAIN_CLOSEALL", {"kdCloseAllWindows"}},
    {51, "KLVMAIN_COMMENT", {"kdComment"}},
    {52, "KLVMAIN_CHECKCODE", {"kdCheckCode"}},
    {53, "KLVMAIN_PREVIEWOREDIT", {"kdPreviewOrEdit"}},
    {54, "KLVMAIN_INDENT", {"kdIndent"}},
    {55, "KLVMAIN_UNINDENT", {"kdUnIndent"}},
    // After the find result's place, which stays its list's.
    {57, "KLVMAIN_CHANGECASE", {"kdChangeTextCase"}},
    // The preview page's bar, which each document window's bar manager shows from this
    // list.
    {58, "KLVMAIN_BACK", {"kdBack"}},
    {59, "KLVMAIN_FORWARD", {"kdForward"}},
    {60, "KLVMAIN_BROWSEROPTIONS", {"kdBrowserOptions"}},
    {61, "KLVMAIN_FINDTEXT", {"kdFindIE"}},
    {62, "KLVMAIN_SAVEPAGE", {"kdSaveHTML"}},
    {63, "KLVMAIN_SHOWHTML", {"kdShowHTML"}},
    {64, "KLVMAIN_INPUTPARAMS", {"kdInput"}},
    {65, "KLVMAIN_STOP", {"kdStop"}},
    {66, "KLVMAIN_REFRESH", {"kdRefresh"}},
    // The highlighter menu's button, made after the preview page's.
    {67, "KLVMAIN_HIGHLIGHTERS", {"kdHighlighters"}},
};

}  // namespace

void AddBlankMainImagesUpTo(TCustomImageList* Images, int32_t Count) {
  const int32_t Missing = Count - Images->GetCount();
  if (Missing <= 0) return;
  // One strip of them all: the list cuts it into pictures, one bitmap read instead of one
  // per place.
  TBitmap Blank;
  Blank.SetWidth(16 * Missing);
  Blank.SetHeight(16);
  Blank.GetCanvas()->GetBrush()->SetColor(clFuchsia);
  Blank.GetCanvas()->FillRect(TRect{0, 0, 16 * Missing, 16});
  Images->AddMasked(&Blank, clFuchsia);
}

bool IsKeptMainImage(int32_t Index) { return Index == 0 || Index == 1 || Index == 34 || Index == 56; }

int32_t MainImageOf(std::string_view Command) {
  if (Command.empty()) return -1;
  for (const TMainPicture& P : kPictures)
    for (const char* Name : P.Commands)
      if (Name && Command == Name) return P.Index;
  return -1;
}

std::string_view MainImageResource(int32_t Index) {
  for (const TMainPicture& P : kPictures)
    if (P.Index == Index && P.Resource) return P.Resource;
  return {};
}

void LoadMainImages(TCustomImageList* Images) {
  if (!Images) return;
  Images->BeginUpdate();
  TScopeExit Done([Images] { Images->EndUpdate(); });
  for (const TMainPicture& P : kPictures) {
    if (!P.Resource || IsKeptMainImage(P.Index)) continue;
    TBitmap Picture;
    Picture.LoadFromResourceName(nullptr, P.Resource);
    if (P.Index < Images->GetCount()) {
      Images->ReplaceMasked(P.Index, &Picture, clFuchsia);
      continue;
    }
    AddBlankMainImagesUpTo(Images, P.Index);
    Images->AddMasked(&Picture, clFuchsia);
  }
}

int32_t ApplyMainImages(TActionList* Actions, TkdBarManager* Manager) {
  int32_t Given = 0;
  if (Actions)
    for (int32_t I = 0; I < Actions->GetActionCount(); ++I) {
      auto* A = dynamic_cast<TCustomAction*>(Actions->GetAction(I));
      const int32_t Index = A ? MainImageOf(A->GetName()) : -1;
      if (Index < 0) continue;
      A->SetImageIndex(Index);
      ++Given;
    }
  if (Manager)
    for (int32_t I = 0; I < Manager->GetItemCount(); ++I) {
      TkdBarItem* Item = Manager->GetItem(I);
      const int32_t Index = Item && !Item->GetAction() ? MainImageOf(Item->GetName()) : -1;
      if (Index < 0) continue;
      Item->SetImageIndex(Index);
      ++Given;
    }
  return Given;
}

}  // namespace klv::app
