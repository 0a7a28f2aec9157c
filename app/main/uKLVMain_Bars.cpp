// The main window's command bars and status bar: the bar manager with the menu bar
// "Главное меню", the toolbars and the popup menus, all showing the window's actions; the
// nine-panel status bar and its panel clicks; the edit commands on the active document.
#include <algorithm>
#include <cctype>
#include <memory>

#include "app/parts/HostStatusBar.h"
#include "app/main/MainImages.h"
#include "app/dialogs/uCompareFiles.h"
#include "app/document/uEditor.h"
#include "appbase/Pictures.h"
#include "appbase/uFuncs.h"
#include "app/document/uFuncs_Editor.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "bars/kdBarCategories.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarToolbarsList.h"
#include "classlib/Clipbrd.h"
#include "classlib/Dialogs.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "classlib/ShortCuts.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditFileText.h"
#include "platform/CodePages.h"

namespace {

// The status bar's panel widths at start; 1 and 2 (the operation and its progress) are
// collapsed until an operation runs, 8 (the hint) takes what is left.
constexpr int32_t kPanelWidths[TfmKLVMain::StatusPanelCount] = {60, 0, 0, 150, 70, 90, 110, 90, 100, 100};

}  // namespace

// ---------------------------------------------------------------------------------------
// Items.

TkdBarButton* TfmKLVMain::ButtonOf(TAction* Action) const {
  if (!kdBarManager || !Action) return nullptr;
  // The button AddMenuItem made, while the manager still holds it for that action; any
  // other is looked for item by item.
  if (auto It = MenuButtons.find(Action); It != MenuButtons.end()) {
    for (int32_t I = 0; I < kdBarManager->GetItemCount(); ++I)
      if (kdBarManager->GetItem(I) == It->second) {
        if (It->second->GetAction() == Action) return It->second;
        break;
      }
  }
  for (int32_t I = 0; I < kdBarManager->GetItemCount(); ++I)
    if (auto* B = dynamic_cast<TkdBarButton*>(kdBarManager->GetItem(I)); B && B->GetAction() == Action) return B;
  return nullptr;
}

bool TfmKLVMain::IsCheckCommand(TAction* Action) const {
  // The panels of "Вид" and the document's modes show their state with a check.
  const TAction* const Checks[] = {kdFilesManager, kdFilesList, kdClipboards, kdDescriptionHint, kdFindInFiles,
                                   kdCodeExplorer, kdManuals,   kdReadOnly,   kdOverride};
  return std::find(std::begin(Checks), std::end(Checks), Action) != std::end(Checks);
}

namespace {

// Whether Menu is Top or one of its sub-menus, however deep.
bool HoldsMenu(TkdBarSubItem* Top, TkdBarSubItem* Menu) {
  if (Top == Menu) return true;
  TkdBarItemLinks* Links = Top->ItemLinks();
  for (int32_t I = 0; I < Links->GetCount(); ++I)
    if (auto* Sub = dynamic_cast<TkdBarSubItem*>(Links->GetItem(I)->GetItem()); Sub && HoldsMenu(Sub, Menu))
      return true;
  return false;
}

// Hints of the commands whose own code gives none: the status bar and the tooltips show
// them, and the Customize dialog shows them under its command list. A marker command's
// hint names its marker.
const std::pair<const char*, const char*> kCommandHints[] = {
    {"kdNew", "Создать новый документ"},
    {"kdOpen", "Открыть файл"},
    {"kdSaveAs", "Сохранить под другим именем"},
    {"kdSaveCopy", "Сохранить копию файла"},
    {"kdSaveAll", "Сохранить все измененные файлы"},
    {"kdRevert", "Вернуть сохраненный текст файла"},
    {"kdCancelSave", "Отменить последнее сохранение"},
    {"kdSaveWG", "Сохранить рабочий набор"},
    {"kdLoadWG", "Выбрать рабочий набор"},
    {"kdClose", "Закрыть окно"},
    {"kdExit", "Выход из программы"},
    {"kdParams", "Параметры программы"},
    {"kdFilesManager", "Показать/скрыть проводник"},
    {"kdFilesList", "Показать/скрыть список активных окон"},
    {"kdClipboards", "Показать/скрыть буфер обмена"},
    {"kdDescriptionHint", "Показать/скрыть подсказку"},
    {"kdFindInFiles", "Показать/скрыть результаты поиска в файлах"},
    {"kdCodeExplorer", "Показать/скрыть исследование кода"},
    {"kdManuals", "Показать/скрыть справочники"},
    {"kdDuplicateWindow", "Дублировать текущее окно"},
    {"kdCloseAllWindows", "Закрыть все окна"},
    {"kdCascade", "Расположить окна каскадом"},
    {"kdVTile", "Расположить окна вертикальной черепицей"},
    {"kdHTile", "Расположить окна горизонтальной черепицей"},
    {"kdArrangeIcons", "Упорядочить значки свернутых окон"},
    {"kdMinimizeAllWindows", "Свернуть все окна"},
    {"kdNextWindow", "Перейти к следующему окну"},
    {"kdPriorWindow", "Перейти к предыдущему окну"},
    {"kdAbout", "О программе"},
    {"kdHelp", "Вызов справки"},
    {"kdNewInVer", "Новое в версии"},
    {"kdAdvices", "Полезные советы"},
    {"kdThanks", "Благодарности"},
    {"kdGoToSite", "Перейти на сайт проекта"},
    {"kdSendEmail", "Написать письмо автору"},
    {"kdFind", "Поиск текста"},
    {"kdSearchInFiles", "Поиск текста в файлах"},
    {"kdReplace", "Замена текста"},
    {"kdFindNext", "Найти следующее вхождение"},
    {"kdFindPrior", "Найти предыдущее вхождение"},
    {"kdGo", "Перейти на строку"},
    {"kdGoToAddr", "Перейти по адресу"},
    {"kdFastOpen", "Быстрое открытие файла"},
    {"kdPreviewOrEdit", "Просмотр/редактирование документа"},
    {"kdPreviewInBrowser", "Просмотр во внешнем браузере"},
    {"kdShowManuals", "Справочники"},
    {"kdLegend", "Легенда справочников"},
    {"kdExpandManual", "Развернуть все"},
    {"kdCollapseManual", "Свернуть все"},
    {"kdInsFromManual", "Вставить в редактор"},
    {"kdGoToEntered", "Перейти на вхождение"},
    {"kdOpenFile", "Перейти на файл"},
    {"kdAutoComplete", "Заготовки кода"},
    {"kdDelMarks", "Удалить все метки"},
    {"kdUnIndent", "Сдвинуть выделенный текст влево"},
    {"kdIndent", "Сдвинуть выделенный текст вправо"},
    {"kdWhatText", "Вывести подсказку"},
};

// The hint of a command without one (empty for a name the table does not know).
std::string StandardHintOf(const std::string& Name) {
  for (const auto& [Command, Hint] : kCommandHints)
    if (Name == Command) return Cp1251(Hint);
  for (const auto& [Prefix, Hint] :
       {std::pair{"kdSetMarker", "Установить метку "}, std::pair{"kdGoToMarker", "Перейти к метке "}}) {
    const std::string P = Prefix;
    if (Name.size() == P.size() + 1 && Name.compare(0, P.size(), P) == 0 &&
        std::isdigit(static_cast<unsigned char>(Name.back())))
      return Cp1251(Hint) + Name.back();
  }
  return {};
}

}  // namespace

int32_t TfmKLVMain::CommandCategoryOf(TkdBarSubItem* Menu) {
  // The Customize dialog lists the commands by the menu bar's menus, in the bar's order; a
  // command of no menu stays in the first category.
  TkdBarManagerCategories* Categories = kdBarManager->Categories();
  if (!Menu || !barMainMenu) return 0;
  TkdBarItemLinks* Top = barMainMenu->ItemLinks();
  int32_t Before = 0;  // the menus before it that have their category
  for (int32_t I = 0; I < Top->GetCount(); ++I) {
    auto* Sub = dynamic_cast<TkdBarSubItem*>(Top->GetItem(I)->GetItem());
    if (!Sub) continue;
    const std::string Name = RemoveAccelerators(Sub->GetCaption());
    const int32_t Index = Categories->IndexOf(Name);
    if (!HoldsMenu(Sub, Menu)) {
      if (Index >= 0) ++Before;
      continue;
    }
    if (Index >= 0) return Index;
    // Inserting moves the items of the later categories along with theirs.
    Categories->Insert(1 + Before, Name);
    return 1 + Before;
  }
  return 0;
}

TkdBarButton* TfmKLVMain::AddMenuItem(TkdBarSubItem* Parent, TAction* Action, bool BeginGroup) {
  // One item per command: the menu and the toolbars show links of the same item, so a
  // check or a caption changes everywhere at once.
  // Commands get their buttons here (the toolbar's new-document button, made later, is a
  // second one): a command not met here before has none yet.
  const auto Made = MenuButtons.find(Action);
  TkdBarButton* Button = Made != MenuButtons.end() ? ButtonOf(Action) : nullptr;
  if (!Button) {
    // Before the button copies it: a command its builder left without a hint takes the
    // program's standard one.
    if (Action->GetHint().empty()) Action->SetHint(StandardHintOf(Action->GetName()));
    Button = new TkdBarButton(this);
    Button->SetBarManager(kdBarManager);
    // The stored toolbar layout names its items.
    Button->SetName(Action->GetName() + "Item");
    Button->SetAction(Action);
    // A check command shows its state as a pressed button.
    if (Action->GetGroupIndex() != 0 || Action->GetAutoCheck() || IsCheckCommand(Action))
      Button->SetButtonStyle(bsChecked);
    Button->SetGroupIndex(Action->GetGroupIndex());
    // What the Customize dialog says of the command under its list.
    Button->SetDescription(Action->GetHint());
    Button->SetCategory(0);
    MenuButtons[Action] = Button;
  }
  // A command takes the category of the first menu that shows it.
  if (Parent && Button->GetCategory() == 0) Button->SetCategory(CommandCategoryOf(Parent));
  if (Parent) {
    TkdBarItemLink* Link = Parent->ItemLinks()->Add();
    Link->SetItem(Button);
    Link->SetBeginGroup(BeginGroup);
  }
  return Button;
}

TkdBarSubItem* TfmKLVMain::AddSubMenu(TkdBarSubItem* Parent, const std::string& Caption, bool BeginGroup) {
  auto* Sub = new TkdBarSubItem(this);
  Sub->SetBarManager(kdBarManager);
  Sub->SetCaption(Caption);
  if (Parent) {
    TkdBarItemLink* Link = Parent->ItemLinks()->Add();
    Link->SetItem(Sub);
    Link->SetBeginGroup(BeginGroup);
  }
  return Sub;
}

namespace {

TkdBarSubItem* TopMenu(TkdBar* Bar, TkdBarSubItem* Sub, const char* Name) {
  Sub->SetName(Name);
  Bar->ItemLinks()->Add()->SetItem(Sub);
  return Sub;
}

void AddToBar(TkdBar* Bar, TkdBarItem* Item, bool BeginGroup = false) {
  TkdBarItemLink* Link = Bar->ItemLinks()->Add();
  Link->SetItem(Item);
  Link->SetBeginGroup(BeginGroup);
}

}  // namespace

void TfmKLVMain::BuildBars() {
  kdBarManager = new TkdBarManager(this);
  kdBarManager->SetName("kdBarManager");
  // Whole menus: every command shows, none hides behind an expand button.
  kdBarManager->SetMenusShowRecentItemsFirst(false);
  kdBarManager->SetStyle(bmsUseLookAndFeel);
  kdBarManager->GetLookAndFeel()->SetKind(lfStandard);
  kdBarManager->GetLookAndFeel()->SetNativeStyle(true);
  // A command that cannot run shows its picture in faded greys, its shapes still seen.
  kdBarManager->SetMakeDisabledImagesFaded(true);

  barMainMenu = kdBarManager->Bars()->Add();
  barMainMenu->SetCaption(Cp1251("Главное меню"));
  barMainMenu->Name = "barMainMenu";
  barMainMenu->SetIsMainMenu(true);

  auto Sub = [this](const std::string& Caption) { return AddSubMenu(nullptr, Caption); };
  miFile = TopMenu(barMainMenu, Sub(Cp1251("&Файл")), "miFile");
  for (TAction* A : {kdNew, kdOpen}) AddMenuItem(miFile, A);
  AddMenuItem(miFile, kdSave, true);
  for (TAction* A : {kdSaveAs, kdSaveCopy, kdSaveAll, kdRevert, kdCancelSave}) AddMenuItem(miFile, A);
  kdRecentFiles = AddSubMenu(miFile, Cp1251("Файлы"), true);
  kdRecentFiles->SetName("kdRecentFiles");
  kdRecentFiles->OnPopup = MakeEvent(this, &TfmKLVMain::pmRecentFilesPopup);
  kdNoRecentFiles = new TkdBarButton(this);
  kdNoRecentFiles->SetBarManager(kdBarManager);
  kdNoRecentFiles->SetName("kdNoRecentFiles");
  kdNoRecentFiles->SetCaption(Cp1251("<нет файлов>"));
  kdNoRecentFiles->SetEnabled(false);
  kdRecentFiles->ItemLinks()->Add()->SetItem(kdNoRecentFiles);
  kdClearRecentFiles = new TkdBarButton(this);
  kdClearRecentFiles->SetBarManager(kdBarManager);
  kdClearRecentFiles->SetName("kdClearRecentFiles");
  kdClearRecentFiles->SetCaption(Cp1251("&Очистить историю"));
  kdClearRecentFiles->OnClick = MakeEvent(this, &TfmKLVMain::kdClearRecentFilesClick);
  TkdBarItemLink* ClearLink = kdRecentFiles->ItemLinks()->Add();
  ClearLink->SetItem(kdClearRecentFiles);
  ClearLink->SetBeginGroup(true);
  AddMenuItem(miFile, kdSaveWG, true);
  AddMenuItem(miFile, kdLoadWG);
  AddMenuItem(miFile, kdPrinterSetup, true);
  for (TAction* A : {kdPageSetup, kdPrint, kdPreview}) AddMenuItem(miFile, A);
  AddMenuItem(miFile, kdClose, true);
  AddMenuItem(miFile, kdExit);

  miEdit = TopMenu(barMainMenu, Sub(Cp1251("&Правка")), "miEdit");
  miEdit->OnPopup = MakeEvent(this, &TfmKLVMain::miEditPopup);
  AddMenuItem(miEdit, kdUndo);
  AddMenuItem(miEdit, kdRedo);
  // The clipboard keys belong to the focused control (the document, a search box, the
  // explorer's filter): the menu shows them without binding them to the commands.
  AddMenuItem(miEdit, kdCut, true)->SetShownShortCut(TkdShortCut(TextToShortCut("Ctrl+X")));
  AddMenuItem(miEdit, kdCopy)->SetShownShortCut(TkdShortCut(TextToShortCut("Ctrl+C")));
  AddMenuItem(miEdit, kdPaste)->SetShownShortCut(TkdShortCut(TextToShortCut("Ctrl+V")));
  AddMenuItem(miEdit, kdCutAndAppend, true);
  AddMenuItem(miEdit, kdCopyAndAppend);
  AddMenuItem(miEdit, kdCopyFileName);
  AddMenuItem(miEdit, kdSelectAll, true);
  kdSelMode = AddSubMenu(miEdit, Cp1251("Режим выделения"));
  kdSelMode->SetName("kdSelMode");
  kdSelMode->OnPopup = MakeEvent(this, &TfmKLVMain::kdSelModePopup);
  for (TAction* A : {kdSelNormal, kdSelLine, kdSelColumn}) AddMenuItem(kdSelMode, A);
  AddMenuItem(miEdit, kdOverride);
  AddMenuItem(miEdit, kdReadOnly);
  AddMenuItem(miEdit, kdInsertFromFile, true);
  AddMenuItem(miEdit, kdAddFromFile);

  miView = TopMenu(barMainMenu, Sub(Cp1251("&Вид")), "miView");
  miView->OnPopup = MakeEvent(this, &TfmKLVMain::miViewPopup);
  for (TAction* A :
       {kdFilesManager, kdFilesList, kdClipboards, kdDescriptionHint, kdFindInFiles, kdCodeExplorer, kdManuals})
    AddMenuItem(miView, A);
  kdToolbarsList = new TkdBarToolbarsListItem(this);
  kdToolbarsList->SetBarManager(kdBarManager);
  kdToolbarsList->SetName("kdToolbarsList");
  kdToolbarsList->SetCaption(Cp1251("Панели инс&трументов"));
  kdToolbarsList->SetCategory(CommandCategoryOf(miView));
  TkdBarItemLink* ToolbarsLink = miView->ItemLinks()->Add();
  ToolbarsLink->SetItem(kdToolbarsList);
  ToolbarsLink->SetBeginGroup(true);
  AddMenuItem(miView, kdInterface, true);
  AddMenuItem(miView, kdLayoutRestore);
  AddMenuItem(miView, kdParams, true);

  miWindow = TopMenu(barMainMenu, Sub(Cp1251("&Окно")), "miWindow");
  miWindow->OnPopup = MakeEvent(this, &TfmKLVMain::miWindowPopup);
  AddMenuItem(miWindow, kdDuplicateWindow);
  AddMenuItem(miWindow, kdCloseAllWindows);
  AddMenuItem(miWindow, kdCascade, true);
  for (TAction* A : {kdVTile, kdHTile, kdArrangeIcons, kdMinimizeAllWindows}) AddMenuItem(miWindow, A);
  AddMenuItem(miWindow, kdNextWindow, true);
  AddMenuItem(miWindow, kdPriorWindow);
  kdChildren = AddSubMenu(miWindow, Cp1251("&Открытые формы"), true);
  kdChildren->SetName("kdChildren");
  kdChildren->OnPopup = MakeEvent(this, &TfmKLVMain::kdChildrenPopup);

  miTools = TopMenu(barMainMenu, Sub(Cp1251("С&ервис")), "miTools");
  miHelp = TopMenu(barMainMenu, Sub(Cp1251("&Справка")), "miHelp");
  AddMenuItem(miHelp, kdAbout);

  // The toolbars under the menu bar: files, then the clipboard and the modes. They show
  // the commands' pictures (FinishBars), the menus picture and caption.
  barStandard = kdBarManager->Bars()->Add();
  barStandard->SetCaption(Cp1251("Стандартная"));
  barStandard->Name = "barStandard";
  // The new-document button of its own, not the menu's item: in the menu "Новый по
  // шаблону" stands beside it already, a split item there would show the list twice.
  pmNewTemplates = new TkdBarPopupMenu(this);
  pmNewTemplates->SetName("pmNewTemplates");
  pmNewTemplates->SetBarManager(kdBarManager);
  pmNewTemplates->OnPopup = MakeEvent(this, &TfmKLVMain::kdNewWithTemplatePopup);
  kdNewButton = new TkdBarButton(this);
  kdNewButton->SetBarManager(kdBarManager);
  kdNewButton->SetName("kdNewButton");
  kdNewButton->SetAction(kdNew);
  kdNewButton->SetDropDownMenu(pmNewTemplates);
  kdNewButton->SetButtonStyle(bsDropDown);
  AddToBar(barStandard, kdNewButton);
  for (TAction* A : {kdOpen, kdSave, kdSaveAll}) AddToBar(barStandard, AddMenuItem(nullptr, A));
  AddToBar(barStandard, AddMenuItem(nullptr, kdClose), true);
  barStandard->SetDockingStyle(dsTop);
  barStandard->SetVisible(true);
  barEdit = kdBarManager->Bars()->Add();
  barEdit->SetCaption(Cp1251("Правка"));
  barEdit->Name = "barEdit";
  for (TAction* A : {kdUndo, kdRedo}) AddToBar(barEdit, AddMenuItem(nullptr, A));
  bool Group = true;
  for (TAction* A : {kdCut, kdCopy, kdPaste}) AddToBar(barEdit, AddMenuItem(nullptr, A), std::exchange(Group, false));
  Group = true;
  for (TAction* A : {kdSelNormal, kdSelLine, kdSelColumn, kdOverride, kdReadOnly})
    AddToBar(barEdit, AddMenuItem(nullptr, A), std::exchange(Group, false));
  barEdit->SetDockingStyle(dsTop);
  barEdit->SetDockedLeft(1);  // right after the standard toolbar on its row
  barEdit->SetVisible(true);
  // The menu bar takes a whole row; docked at the top after the toolbars, it goes in a
  // row of its own above them.
  barMainMenu->SetDockingStyle(dsTop);
  barMainMenu->SetVisible(true);
  // The bars as made here are the window's design: the Customize dialog resets them and
  // neither renames nor deletes them.
  kdBarManager->DesignBuilt();

  // The popup menus: the edit control's, the open documents' and the find results'.
  pmEditor = new TkdBarPopupMenu(this);
  pmEditor->SetName("pmEditor");
  pmEditor->SetBarManager(kdBarManager);
  pmEditor->OnPopup = MakeEvent(this, &TfmKLVMain::pmEditorPopup);
  Group = false;
  for (TAction* A : {kdUndo, kdRedo, kdCut, kdCopy, kdPaste, kdSelectAll, kdOverride, kdReadOnly}) {
    TkdBarItemLink* L = pmEditor->ItemLinks()->Add();
    L->SetItem(AddMenuItem(nullptr, A));
    L->SetBeginGroup(A == kdCut || A == kdSelectAll);
  }
  pmWindows = new TkdBarPopupMenu(this);
  pmWindows->SetName("pmWindows");
  pmWindows->SetBarManager(kdBarManager);
  for (TAction* A : {kdSave, kdClose, kdCloseAllWindows})
    pmWindows->ItemLinks()->Add()->SetItem(AddMenuItem(nullptr, A));
  pmSearchInFiles = new TkdBarPopupMenu(this);
  pmSearchInFiles->SetName("pmSearchInFiles");
  pmSearchInFiles->SetBarManager(kdBarManager);
  for (TAction* A : {kdClearSearchList, kdSaveSearchList})
    pmSearchInFiles->ItemLinks()->Add()->SetItem(AddMenuItem(nullptr, A));
}

void TfmKLVMain::FinishBars() {
  klv::app::LoadMainImages(ilMain);
  // The find results' place shows a magnifier over a page beside each result.
  if (ilMain->GetCount() > TfmKLVMain::FindResultImage) {
    TBitmap Result;
    klv::appbase::DrawSearchPicture(&Result, 16);
    ilMain->ReplaceMasked(TfmKLVMain::FindResultImage, &Result, clFuchsia);
  }
  kdBarManager->SetImages(ilMain);
  klv::app::ApplyMainImages(alMain, kdBarManager);
  // The File menu's template list (made after the bars) is what the new-document
  // button's arrow drops; filled on each opening as the menu's is.
  if (kdTemplatesList && pmNewTemplates->ItemLinks()->GetCount() == 0) {
    pmNewTemplates->ItemLinks()->Add()->SetItem(kdTemplatesList);
    pmNewTemplates->ItemLinks()->Add()->SetItem(kdNoTemplates);
  }
}

// ---------------------------------------------------------------------------------------
// The status bar.

void TfmKLVMain::BuildStatusBar() {
  kdStatusBar = new klv::app::THostStatusBar(this);
  kdStatusBar->SetParent(this);
  kdStatusBar->SetAlign(alBottom);
  kdStatusBar->SetPaintStyle(stpsUseLookAndFeel);
  kdStatusBar->GetLookAndFeel()->SetKind(lfStandard);
  kdStatusBar->GetLookAndFeel()->SetNativeStyle(true);
  pbStatus = kdStatusBar->GetProgressBar();
  if (pbStatus) pbStatus->SetName("pbStatus");
  // The host bar's nine, and the document's file encoding at the right end.
  while (kdStatusBar->GetPanels()->Count() < StatusPanelCount) kdStatusBar->GetPanels()->Add();
  for (int32_t I = 0; I < StatusPanelCount; ++I) {
    TkdStatusBarPanel* P = kdStatusBar->GetPanels()->GetItem(I);
    // An empty panel takes no room.
    P->SetMinWidth(0);
    P->SetWidth(kPanelWidths[I]);
    P->SetFixed(I != StatusHint);
  }
  // Panel 3 (the caret) opens the go-to dialog; 4, 5 and 7 run their commands, 6 steps
  // the selection mode.
  TkdStatusBarPanels* Panels = kdStatusBar->GetPanels();
  Panels->GetItem(StatusCaret)->OnClick = [this](TObject*) { kdGo->Execute(); };
  Panels->GetItem(StatusInsert)->OnClick = [this](TObject*) { kdOverride->Execute(); };
  Panels->GetItem(StatusModified)->OnClick = [this](TObject*) { kdSave->Execute(); };
  Panels->GetItem(StatusSelMode)->OnClick = MakeEvent(this, &TfmKLVMain::kdStatusBarPanels6Click);
  Panels->GetItem(StatusReadOnly)->OnClick = [this](TObject*) { kdReadOnly->Execute(); };
}

void TfmKLVMain::SetStatusPanelWidth(int32_t Panel, int32_t Width) {
  if (kdStatusBar && Panel >= 0 && Panel < kdStatusBar->GetPanels()->Count())
    kdStatusBar->GetPanels()->GetItem(Panel)->SetWidth(Width);
}

int32_t TfmKLVMain::GetStatusPanelWidth(int32_t Panel) const {
  if (!kdStatusBar || Panel < 0 || Panel >= kdStatusBar->GetPanels()->Count()) return 0;
  return kdStatusBar->GetPanels()->GetItem(Panel)->GetWidth();
}

void TfmKLVMain::SetStatusText(int32_t Panel, const std::string& Text) {
  if (kdStatusBar && Panel >= 0 && Panel < kdStatusBar->GetPanels()->Count())
    kdStatusBar->GetPanels()->GetItem(Panel)->SetText(Text);
}

std::string TfmKLVMain::GetStatusText(int32_t Panel) const {
  if (!kdStatusBar || Panel < 0 || Panel >= kdStatusBar->GetPanels()->Count()) return {};
  return kdStatusBar->GetPanels()->GetItem(Panel)->GetText();
}

void TfmKLVMain::SetStatusProgress(const std::string& Text, int32_t Percent) {
  if (Trim(Text).empty()) {
    SetStatusText(StatusOperation, "");
    SetStatusPanelWidth(StatusOperation, 0);
    SetStatusPanelWidth(StatusProgress, 0);
    if (pbStatus) pbStatus->SetVisible(false);
    return;
  }
  SetStatusText(StatusOperation, Text);
  SetStatusPanelWidth(StatusOperation, MeasureTextWidth(Text, kdStatusBar->GetFont()->GetName(), false, true) + 12);
  SetStatusPanelWidth(StatusProgress, 150);
  if (!pbStatus) return;
  pbStatus->SetAlign(alClient);
  pbStatus->SetPosition(Percent < 0 ? 100 : std::min(Percent, 100));
  pbStatus->SetVisible(true);
}

void TfmKLVMain::kdStatusBarPanels6Click(TObject*) {
  TfmEditor* E = ActiveEditor();
  if (!E) return;
  switch (E->seEditor->GetSelectionMode()) {
    case smNormal: kdSelLine->Execute(); break;
    case smLine: kdSelColumn->Execute(); break;
    default: kdSelNormal->Execute(); break;
  }
}

// ---------------------------------------------------------------------------------------
// The edit commands.

void TfmKLVMain::BuildEditCommands() {
  using M = TfmKLVMain;
  auto Hinted = [this](TAction* A, const char* Hint) {
    A->SetHint(Cp1251(Hint));
    return A;
  };
  kdUndo = Hinted(NewAction("kdUndo", Cp1251("&Отменить действие"), "Ctrl+Z", &M::kdUndoClick),
                  "Отменить последнее действие");
  kdRedo =
      Hinted(NewAction("kdRedo", Cp1251("&Вернуть"), "Ctrl+Shift+Z", &M::kdRedoClick), "Вернуть последнее действие");
  kdCut = Hinted(NewAction("kdCut", Cp1251("Выр&езать в буфер"), "", &M::kdCutClick), "Вырезать в буфер обмена");
  kdCopy = Hinted(NewAction("kdCopy", Cp1251("&Копировать"), "", &M::kdCopyClick), "Копировать в буфер обмена");
  kdPaste =
      Hinted(NewAction("kdPaste", Cp1251("Вст&авить из буфера"), "", &M::kdPasteClick), "Вставить из буфера обмена");
  kdCutAndAppend = Hinted(NewAction("kdCutAndAppend", Cp1251("Выре&зать и добавить"), "", &M::kdCutAndAppendClick),
                          "Вырезать и добавить в буфер обмена");
  kdCutAndAppend->SetTag(1);
  kdCopyAndAppend = Hinted(NewAction("kdCopyAndAppend", Cp1251("Ко&пировать и добавить"), "", &M::kdCutAndAppendClick),
                           "Копировать и добавить в буфер обмена");
  kdCopyFileName = Hinted(NewAction("kdCopyFileName", Cp1251("Копировать и&мя файла"), "", &M::kdCopyFileNameClick),
                          "Копировать имя текущего файла или заголовок окна");
  kdReadOnly = Hinted(NewAction("kdReadOnly", Cp1251("Только &чтение"), "", &M::kdReadOnlyClick), "Только чтение");
  kdReadOnly->SetAutoCheck(false);
  kdSelNormal =
      Hinted(NewAction("kdSelNormal", Cp1251("Обычное выделение"), "", &M::kdSelModeClick), "Обычный режим выделения");
  kdSelNormal->SetTag(smNormal);
  kdSelLine =
      Hinted(NewAction("kdSelLine", Cp1251("Выделение строк"), "", &M::kdSelModeClick), "Режим выделения строк");
  kdSelLine->SetTag(smLine);
  kdSelColumn = Hinted(NewAction("kdSelColumn", Cp1251("Выделение столбцов"), "", &M::kdSelModeClick),
                       "Режим выделения столбцов");
  kdSelColumn->SetTag(smColumn);
  for (TAction* A : {kdSelNormal, kdSelLine, kdSelColumn}) A->SetGroupIndex(1);
  kdOverride = Hinted(NewAction("kdOverride", Cp1251("Режим &замены"), "", &M::kdOverrideClick), "Режим замены");
  kdSelectAll =
      Hinted(NewAction("kdSelectAll", Cp1251("Выделить в&се"), "Ctrl+A", &M::kdSelectAllClick), "Выделить все");
  kdInsertFromFile = Hinted(NewAction("kdInsertFromFile", Cp1251("Вставить из фай&ла..."), "", &M::kdAddFromFileClick),
                            "Вставить из файла");
  kdInsertFromFile->SetTag(1);
  kdAddFromFile = Hinted(NewAction("kdAddFromFile", Cp1251("&Добавить из файла..."), "", &M::kdAddFromFileClick),
                         "Добавить из файла");
  kdSave->SetHint(Cp1251("Сохранить изменения"));
}

namespace {

// The active document on its editor page, or none.
TfmEditor* EditorPageOf(TfmKLVMain* M) {
  TfmEditor* E = M->ActiveEditor();
  if (E) E->ShowEditorPage();
  return E;
}

}  // namespace

void TfmKLVMain::kdUndoClick(TObject*) {
  if (TfmEditor* E = EditorPageOf(this)) E->seEditor->Undo();
}
void TfmKLVMain::kdRedoClick(TObject*) {
  if (TfmEditor* E = EditorPageOf(this)) E->seEditor->Redo();
}
void TfmKLVMain::kdCutClick(TObject*) {
  if (TfmEditor* E = EditorPageOf(this)) E->seEditor->CutToClipboard();
}
void TfmKLVMain::kdCopyClick(TObject*) {
  if (TfmEditor* E = EditorPageOf(this)) E->seEditor->CopyToClipboard();
}
void TfmKLVMain::kdPasteClick(TObject*) {
  if (TfmEditor* E = EditorPageOf(this)) E->seEditor->PasteFromClipboard();
}
void TfmKLVMain::kdSelectAllClick(TObject*) {
  if (TfmEditor* E = EditorPageOf(this)) E->seEditor->SelectAll();
}

void TfmKLVMain::kdCutAndAppendClick(TObject* Sender) {
  TfmEditor* E = EditorPageOf(this);
  if (!E) return;
  const std::string Selected = E->seEditor->GetSelText();
  // Nothing selected: the clipboard keeps what it holds.
  if (Selected.empty()) return;
  const bool HasText = Clipboard()->HasFormat(CF_TEXT);
  Clipboard()->SetAsText(HasText ? Clipboard()->GetAsText() + Selected : Selected);
  auto* Command = dynamic_cast<TComponent*>(Sender);
  if (Command && Command->GetTag() == 1) E->seEditor->SetSelText("");
}

void TfmKLVMain::kdCopyFileNameClick(TObject*) {
  if (TfmEditor* E = ActiveEditor()) Clipboard()->SetAsText(E->GetDocumentName());
}

void TfmKLVMain::kdReadOnlyClick(TObject*) {
  TfmEditor* E = EditorPageOf(this);
  if (!E) return;
  E->seEditor->SetReadOnly(!E->seEditor->GetReadOnly());
  kdReadOnly->SetChecked(E->seEditor->GetReadOnly());
}

void TfmKLVMain::kdOverrideClick(TObject*) {
  TfmEditor* E = EditorPageOf(this);
  if (!E) return;
  E->seEditor->SetInsertMode(!E->seEditor->GetInsertMode());
  kdOverride->SetChecked(!E->seEditor->GetInsertMode());
}

void TfmKLVMain::kdSelModeClick(TObject* Sender) {
  TfmEditor* E = EditorPageOf(this);
  auto* Command = dynamic_cast<TComponent*>(Sender);
  if (!E || !Command) return;
  E->seEditor->SetSelectionMode(static_cast<TKlvSelectionMode>(Command->GetTag()));
  kdSelModePopup(nullptr);
}

void TfmKLVMain::miEditPopup(TObject*) {
  TfmEditor* E = ActiveEditor();
  kdReadOnly->SetChecked(E && E->seEditor->GetReadOnly());
  kdOverride->SetChecked(E && !E->seEditor->GetInsertMode());
}

void TfmKLVMain::pmEditorPopup(TObject* Sender) { miEditPopup(Sender); }

void TfmKLVMain::kdSelModePopup(TObject*) {
  TfmEditor* E = ActiveEditor();
  const int32_t Mode = E ? int32_t(E->seEditor->GetSelectionMode()) : -1;
  for (TAction* A : {kdSelNormal, kdSelLine, kdSelColumn}) A->SetChecked(A->GetTag() == Mode);
}

void TfmKLVMain::kdAddFromFileClick(TObject* Sender) {
  TfmEditor* E = EditorPageOf(this);
  auto* Command = dynamic_cast<TComponent*>(Sender);
  if (!E || !OpenDialog) return;
  const bool Insert = Command && Command->GetTag() == 1;
  const TOpenOptions Before = OpenDialog->GetOptions();
  TOpenOptions Several = Before;
  Several.Include(ofAllowMultiSelect);
  OpenDialog->SetOptions(Several);
  TScopeExit Restore([this, Before] { OpenDialog->SetOptions(Before); });
  if (!OpenDialog->Execute()) return;
  for (int32_t I = 0; I < OpenDialog->GetFiles()->GetCount(); ++I)
    InsertFileIntoDocument(E, OpenDialog->GetFiles()->Get(I), Insert);
}

void TfmKLVMain::InsertFileIntoDocument(TfmEditor* E, const std::string& Path, bool Insert) {
  if (!E || !FileExists(Path)) return;
  // The file's lines as a document reads them (a UTF-8 file decoded, its line breaks).
  std::unique_ptr<TKlvEdit> Reader(new TKlvEdit(nullptr));
  try {
    const klv::editor::TKlvTextFileLoad Load = klv::editor::LoadTextFile(*Reader->GetLines(), Path);
    if (Load.Unfit > 0 && !AskInsertUnfitText(Load.Unfit)) return;
  } catch (const Exception& Ex) {
    MessageDlg(Ex.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  TKlvEdit* Ed = E->seEditor;
  TStrings* Lines = Reader->GetLines();
  const std::string Selected = Ed->GetSelText();
  if (Insert && !Trim(Selected).empty()) {
    const TBufferCoord At = Ed->GetCaretXY();
    Ed->SetSelText(Lines->GetTextStr());
    Ed->SetCaretXY(At);
  } else if (Insert) {
    // One edit of the control, so undo takes it back whole and the steps before it keep
    // their places.
    const int32_t Line = Ed->GetCaretXY().Line;
    InsertEditorLines(Reader.get(), Ed);
    Ed->SetCaretXY(BufferCoord(1, Line > 1 ? Line - 1 : 1));
  } else if (Lines->GetCount() > 0) {
    TKlvEditStringList* Into = Ed->GetLines();
    const int32_t Count = Into->GetCount();
    std::string Text;
    for (int32_t I = 0; I < Lines->GetCount(); ++I) Text += (Count > 0 || I > 0 ? "\r\n" : "") + Lines->Get(I);
    const TBufferCoord End =
        Count == 0 ? BufferCoord(1, 1) : BufferCoord(static_cast<int32_t>(Into->Get(Count - 1).size()) + 1, Count);
    InsertEditorText(Ed, End, Text);
    Ed->SetCaretXY(BufferCoord(1, Count + 1));
  }
  Ed->SetModified(true);
  SetDocumentModified(E->GetDocumentName(), true);
}
