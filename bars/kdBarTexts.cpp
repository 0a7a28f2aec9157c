// The command bars' own texts, one table for the whole library.
#include "bars/kdBarTexts.h"

#include <iterator>

const TResStringRec SkdCustFormCaption{53100, "Customize"};
const TResStringRec SkdCustToolbarsPage{53101, " Toolbars "};
const TResStringRec SkdCustCommandsPage{53102, " Commands "};
const TResStringRec SkdCustOptionsPage{53103, " Options "};
const TResStringRec SkdCustToolbarsLabel{53104, "Toolb&ars:"};
const TResStringRec SkdCustNewButton{53105, "&New..."};
const TResStringRec SkdCustRenameButton{53106, "R&ename..."};
const TResStringRec SkdCustDeleteButton{53107, "&Delete"};
const TResStringRec SkdCustResetButton{53108, "&Reset..."};
const TResStringRec SkdCustCloseButton{53109, "Close"};
const TResStringRec SkdCustCategoriesLabel{53110, "Cate&gories:"};
const TResStringRec SkdCustCommandsLabel{53111, "Comman&ds:"};
const TResStringRec SkdCustDescription{53112, "Description  "};
const TResStringRec SkdCustModify{53113, "... modify"};
const TResStringRec SkdCustPersonalized{53114, "Personalized Menus and Toolbars  "};
const TResStringRec SkdCustRecentFirst{53115, "Me&nus show recently used commands first"};
const TResStringRec SkdCustFullMenusDelay{53116, "Show f&ull menus after a short delay"};
const TResStringRec SkdCustResetUsage{53117, "&Reset my usage data"};
const TResStringRec SkdCustOther{53118, "Other  "};
const TResStringRec SkdCustLargeIcons{53119, "&Large icons"};
const TResStringRec SkdCustShowTips{53120, "Show Tool&Tips on toolbars"};
const TResStringRec SkdCustShortCutsInTips{53121, "Show s&hortcut keys in ToolTips"};
const TResStringRec SkdCustMenuAnimations{53122, "&Menu animations:"};
const TResStringRec SkdCustAnimationNone{53123, "(None)"};
const TResStringRec SkdCustAnimationRandom{53124, "Random"};
const TResStringRec SkdCustAnimationUnfold{53125, "Unfold"};
const TResStringRec SkdCustAnimationSlide{53126, "Slide"};
const TResStringRec SkdCustAnimationFade{53127, "Fade"};
const TResStringRec SkdCustNewToolbarName{53128, "Custom "};
const TResStringRec SkdCustMenuAdd{53129, "Add..."};
const TResStringRec SkdCustMenuInsert{53130, "Insert..."};
const TResStringRec SkdCustMenuRename{53131, "Rename..."};
const TResStringRec SkdCustMenuVisible{53132, "Visible"};
const TResStringRec SkdCustMenuDelete{53133, "Delete"};
const TResStringRec SkdCustMenuClear{53134, "Clear"};
const TResStringRec SkdCustMenuMoveUp{53135, "Move Up"};
const TResStringRec SkdCustMenuMoveDown{53136, "Move Down"};
const TResStringRec SkdCustMenuSubMenuEditor{53137, "SubMenu Editor..."};
const TResStringRec SkdNameAddToolbar{53138, "Add Toolbar"};
const TResStringRec SkdNameRenameToolbar{53139, "Rename Toolbar"};
const TResStringRec SkdNameToolbarLabel{53140, "&Toolbar name:"};
const TResStringRec SkdNameAddCategory{53141, "Add Category"};
const TResStringRec SkdNameInsertCategory{53142, "Insert Category"};
const TResStringRec SkdNameRenameCategory{53143, "Rename Category"};
const TResStringRec SkdNameCategoryLabel{53144, "&Category name:"};
const TResStringRec SkdNameOK{53145, "OK"};
const TResStringRec SkdNameCancel{53146, "Cancel"};
const TResStringRec SkdCustConfirmDeleteToolbar{53147, "Are you sure you want to delete the '%s' toolbar?"};
const TResStringRec SkdCustConfirmDeleteCategory{53148, "Are you sure you want to delete the '%s' category?"};
const TResStringRec SkdCustConfirmClearCategory{53149,
                                                "Are you sure you want to delete all commands in the '%s' category?"};
const TResStringRec SkdBarConfirmReset{53004, "Are you sure you want to reset the changes made to the '%s' toolbar?"};
const TResStringRec SkdBarResetUsageDataConfirmation{
    53011,
    "This will delete the record of the commands you've used in this application and restore the default set of "
    "visible commands to the menus and toolbars. It will not undo any explicit customizations.   Are you sure you "
    "want to proceed?"};
const TResStringRec SkdCustToolbarExists{53150, "A toolbar named '%s' already exists. Type another name."};
const TResStringRec SkdPopupAddSubItem{53151, "Add &SubItem"};
const TResStringRec SkdPopupAddButton{53152, "Add &Button"};
const TResStringRec SkdPopupAddItem{53153, "Add &Item"};
const TResStringRec SkdPopupDeleteBar{53154, "Delete Bar"};
const TResStringRec SkdPopupReset{53155, "&Reset"};
const TResStringRec SkdPopupDelete{53156, "&Delete"};
const TResStringRec SkdPopupName{53157, "&Name:"};
const TResStringRec SkdPopupCaption{53158, "&Caption:"};
const TResStringRec SkdPopupDefaultStyle{53159, "Defa&ult style"};
const TResStringRec SkdPopupTextOnlyAlways{53160, "&Text Only (Always)"};
const TResStringRec SkdPopupTextOnlyInMenus{53161, "Text &Only (in Menus)"};
const TResStringRec SkdPopupImageAndText{53162, "Image &and Text"};
const TResStringRec SkdPopupBeginGroup{53163, "Begin a &Group"};
const TResStringRec SkdPopupVisible{53164, "&Visible"};
const TResStringRec SkdPopupMostRecentlyUsed{53165, "&Most recently used"};
const TResStringRec SkdPopupBlankName{53166, "A command name cannot be blank. Please enter a name."};
const TResStringRec SkdDefaultCategory{53167, "Default"};
const TResStringRec SkdQuickAddRemoveButtons{53168, "&Add or Remove Buttons"};
const TResStringRec SkdQuickResetToolbar{53169, "&Reset Toolbar"};
const TResStringRec SkdBarCustomize{53010, "&Customize..."};
const TResStringRec SkdMoreButtonsHint{53170, "More Buttons"};
const TResStringRec SkdExpandMenuHint{65197, "Expand (Ctrl-Down)"};
const TResStringRec SkdDetachMenuHint{65198, "Drag to make this menu float"};
const TResStringRec SkdSubMenuEditorCaption{53171, "Brantholm SubMenu Editor"};
const TResStringRec SkdBarManagerMoreThanOne{53002, "A Form should contain only a single TkdBarManager"};
const TResStringRec SkdBarManagerBadOwner{53001, "TkdBarManager should have as its Owner - TForm (TCustomForm)"};
const TResStringRec SkdNoBarManagers{53005, "There are no TkdBarManagers available"};
const TResStringRec SkdRecursiveSubItems{53003, "You cannot create recursive subitems"};
const TResStringRec SkdRecursiveGroups{53030, "You cannot create recursive groups"};
const TResStringRec SkdSelectItem{53172, "Select item"};
const TResStringRec SkdSelectItem2{53173, "Select item"};
const TResStringRec SkdPlaceForThe{53174, "The place for the "};
const TResStringRec SkdControlInUse{53175,
                                    "You cannot assign the same control to more than one TkdBarControlContainerItem."};
const TResStringRec SkdColorBlack{53176, "Black"};
const TResStringRec SkdColorMaroon{53177, "Maroon"};
const TResStringRec SkdColorGreen{53178, "Green"};
const TResStringRec SkdColorOlive{53179, "Olive"};
const TResStringRec SkdColorNavy{53180, "Navy"};
const TResStringRec SkdColorPurple{53181, "Purple"};
const TResStringRec SkdColorTeal{53182, "Teal"};
const TResStringRec SkdColorGray{53183, "Gray"};
const TResStringRec SkdColorSilver{53184, "Silver"};
const TResStringRec SkdColorRed{53185, "Red"};
const TResStringRec SkdColorLime{53186, "Lime"};
const TResStringRec SkdColorYellow{53187, "Yellow"};
const TResStringRec SkdColorBlue{53188, "Blue"};
const TResStringRec SkdColorFuchsia{53189, "Fuchsia"};
const TResStringRec SkdColorAqua{53190, "Aqua"};
const TResStringRec SkdColorWhite{53191, "White"};
const TResStringRec SkdColorAutomatic{53192, "(automatic)"};
const TResStringRec SkdColorCustom{53193, "(custom)"};
const TResStringRec SkdDateToday{53194, "Today"};
const TResStringRec SkdDateClear{53195, "Clear"};
const TResStringRec SkdDateSelect{53196, "Select the date"};
const TResStringRec SkdDateOK{53197, "OK"};
const TResStringRec SkdDateCancel{53198, "Cancel"};

namespace {
const TResStringRec* const kLibraryTexts[] = {
    &SkdCustFormCaption,
    &SkdCustToolbarsPage,
    &SkdCustCommandsPage,
    &SkdCustOptionsPage,
    &SkdCustToolbarsLabel,
    &SkdCustNewButton,
    &SkdCustRenameButton,
    &SkdCustDeleteButton,
    &SkdCustResetButton,
    &SkdCustCloseButton,
    &SkdCustCategoriesLabel,
    &SkdCustCommandsLabel,
    &SkdCustDescription,
    &SkdCustModify,
    &SkdCustPersonalized,
    &SkdCustRecentFirst,
    &SkdCustFullMenusDelay,
    &SkdCustResetUsage,
    &SkdCustOther,
    &SkdCustLargeIcons,
    &SkdCustShowTips,
    &SkdCustShortCutsInTips,
    &SkdCustMenuAnimations,
    &SkdCustAnimationNone,
    &SkdCustAnimationRandom,
    &SkdCustAnimationUnfold,
    &SkdCustAnimationSlide,
    &SkdCustAnimationFade,
    &SkdCustNewToolbarName,
    &SkdCustMenuAdd,
    &SkdCustMenuInsert,
    &SkdCustMenuRename,
    &SkdCustMenuVisible,
    &SkdCustMenuDelete,
    &SkdCustMenuClear,
    &SkdCustMenuMoveUp,
    &SkdCustMenuMoveDown,
    &SkdCustMenuSubMenuEditor,
    &SkdNameAddToolbar,
    &SkdNameRenameToolbar,
    &SkdNameToolbarLabel,
    &SkdNameAddCategory,
    &SkdNameInsertCategory,
    &SkdNameRenameCategory,
    &SkdNameCategoryLabel,
    &SkdNameOK,
    &SkdNameCancel,
    &SkdCustConfirmDeleteToolbar,
    &SkdCustConfirmDeleteCategory,
    &SkdCustConfirmClearCategory,
    &SkdBarConfirmReset,
    &SkdBarResetUsageDataConfirmation,
    &SkdCustToolbarExists,
    &SkdPopupAddSubItem,
    &SkdPopupAddButton,
    &SkdPopupAddItem,
    &SkdPopupDeleteBar,
    &SkdPopupReset,
    &SkdPopupDelete,
    &SkdPopupName,
    &SkdPopupCaption,
    &SkdPopupDefaultStyle,
    &SkdPopupTextOnlyAlways,
    &SkdPopupTextOnlyInMenus,
    &SkdPopupImageAndText,
    &SkdPopupBeginGroup,
    &SkdPopupVisible,
    &SkdPopupMostRecentlyUsed,
    &SkdPopupBlankName,
    &SkdDefaultCategory,
    &SkdQuickAddRemoveButtons,
    &SkdQuickResetToolbar,
    &SkdBarCustomize,
    &SkdMoreButtonsHint,
    &SkdExpandMenuHint,
    &SkdDetachMenuHint,
    &SkdSubMenuEditorCaption,
    &SkdBarManagerMoreThanOne,
    &SkdBarManagerBadOwner,
    &SkdNoBarManagers,
    &SkdRecursiveSubItems,
    &SkdRecursiveGroups,
    &SkdSelectItem,
    &SkdSelectItem2,
    &SkdPlaceForThe,
    &SkdControlInUse,
    &SkdColorBlack,
    &SkdColorMaroon,
    &SkdColorGreen,
    &SkdColorOlive,
    &SkdColorNavy,
    &SkdColorPurple,
    &SkdColorTeal,
    &SkdColorGray,
    &SkdColorSilver,
    &SkdColorRed,
    &SkdColorLime,
    &SkdColorYellow,
    &SkdColorBlue,
    &SkdColorFuchsia,
    &SkdColorAqua,
    &SkdColorWhite,
    &SkdColorAutomatic,
    &SkdColorCustom,
    &SkdDateToday,
    &SkdDateClear,
    &SkdDateSelect,
    &SkdDateOK,
    &SkdDateCancel,
};
}  // namespace

std::span<const TResStringRec* const> BarLibraryTexts() { return {kLibraryTexts, std::size(kLibraryTexts)}; }
