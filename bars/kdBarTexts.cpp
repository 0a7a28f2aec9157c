// The command bars' own texts by their numbers; the words, English and Russian, stand in
// the system's one table of texts (platform/InterfaceTexts.cpp).
#include "bars/kdBarTexts.h"

#include <iterator>

#include "platform/InterfaceTexts.h"

namespace {
// The built-in text is the table's English; the table's constants outlive every use.
TResStringRec BarText(int32_t Identifier) { return {Identifier, klv::platform::EnglishInterfaceText(Identifier)}; }
}  // namespace

// Each constant pairs its number with the table's English for that number, looked up while the
// program's static objects are being built. A static object in another source file must not read
// one during its own construction, because the order between files is not fixed. The extern
// declarations in the header give these const objects external linkage; a definition without such
// a declaration would stay private to this file, and a use elsewhere would not link.
const TResStringRec SkdCustFormCaption = BarText(53100);
// The three page texts, 53101 to 53103, carry a space at each end, as in " Toolbars ". The test
// compares them exactly, so the padding is part of the text.
const TResStringRec SkdCustToolbarsPage = BarText(53101);
const TResStringRec SkdCustCommandsPage = BarText(53102);
const TResStringRec SkdCustOptionsPage = BarText(53103);
const TResStringRec SkdCustToolbarsLabel = BarText(53104);
const TResStringRec SkdCustNewButton = BarText(53105);
const TResStringRec SkdCustRenameButton = BarText(53106);
const TResStringRec SkdCustDeleteButton = BarText(53107);
const TResStringRec SkdCustResetButton = BarText(53108);
const TResStringRec SkdCustCloseButton = BarText(53109);
const TResStringRec SkdCustCategoriesLabel = BarText(53110);
const TResStringRec SkdCustCommandsLabel = BarText(53111);
const TResStringRec SkdCustDescription = BarText(53112);
const TResStringRec SkdCustModify = BarText(53113);
const TResStringRec SkdCustPersonalized = BarText(53114);
const TResStringRec SkdCustRecentFirst = BarText(53115);
const TResStringRec SkdCustFullMenusDelay = BarText(53116);
const TResStringRec SkdCustResetUsage = BarText(53117);
const TResStringRec SkdCustOther = BarText(53118);
const TResStringRec SkdCustLargeIcons = BarText(53119);
const TResStringRec SkdCustShowTips = BarText(53120);
const TResStringRec SkdCustShortCutsInTips = BarText(53121);
const TResStringRec SkdCustMenuAnimations = BarText(53122);
const TResStringRec SkdCustAnimationNone = BarText(53123);
const TResStringRec SkdCustAnimationRandom = BarText(53124);
const TResStringRec SkdCustAnimationUnfold = BarText(53125);
const TResStringRec SkdCustAnimationSlide = BarText(53126);
const TResStringRec SkdCustAnimationFade = BarText(53127);
// The English is "Custom " with a space at its end. Trimming it in the table would fail the exact
// comparison in the test.
const TResStringRec SkdCustNewToolbarName = BarText(53128);
const TResStringRec SkdCustMenuAdd = BarText(53129);
const TResStringRec SkdCustMenuInsert = BarText(53130);
const TResStringRec SkdCustMenuRename = BarText(53131);
const TResStringRec SkdCustMenuVisible = BarText(53132);
const TResStringRec SkdCustMenuDelete = BarText(53133);
// Has the same English, "Clear", as SkdDateClear (53195). The two numbers let a replacement change
// one and leave the other, so they must not be merged.
const TResStringRec SkdCustMenuClear = BarText(53134);
const TResStringRec SkdCustMenuMoveUp = BarText(53135);
const TResStringRec SkdCustMenuMoveDown = BarText(53136);
const TResStringRec SkdCustMenuSubMenuEditor = BarText(53137);
const TResStringRec SkdNameAddToolbar = BarText(53138);
const TResStringRec SkdNameRenameToolbar = BarText(53139);
const TResStringRec SkdNameToolbarLabel = BarText(53140);
const TResStringRec SkdNameAddCategory = BarText(53141);
const TResStringRec SkdNameInsertCategory = BarText(53142);
const TResStringRec SkdNameRenameCategory = BarText(53143);
const TResStringRec SkdNameCategoryLabel = BarText(53144);
// "OK" and "Cancel" exist twice: 53145 and 53146 here, 53197 and 53198 for the date texts.
const TResStringRec SkdNameOK = BarText(53145);
const TResStringRec SkdNameCancel = BarText(53146);
// The questions 53147 to 53149, the reset question 53004 and the message 53150 each contain one
// '%s' where a name goes. A translation has to keep that placeholder.
const TResStringRec SkdCustConfirmDeleteToolbar = BarText(53147);
const TResStringRec SkdCustConfirmDeleteCategory = BarText(53148);
const TResStringRec SkdCustConfirmClearCategory = BarText(53149);
// Numbers need to be unique, not ascending. 53004 and 53011 stand here because the constants are
// ordered by group, and the run that stopped at 53149 goes on with 53150 right after them. A
// replacement finds its text by number, so renumbering one to tidy the run would detach existing
// translations from it.
const TResStringRec SkdBarConfirmReset = BarText(53004);
const TResStringRec SkdBarResetUsageDataConfirmation = BarText(53011);
const TResStringRec SkdCustToolbarExists = BarText(53150);
const TResStringRec SkdPopupAddSubItem = BarText(53151);
const TResStringRec SkdPopupAddButton = BarText(53152);
const TResStringRec SkdPopupAddItem = BarText(53153);
const TResStringRec SkdPopupDeleteBar = BarText(53154);
const TResStringRec SkdPopupReset = BarText(53155);
const TResStringRec SkdPopupDelete = BarText(53156);
const TResStringRec SkdPopupName = BarText(53157);
const TResStringRec SkdPopupCaption = BarText(53158);
const TResStringRec SkdPopupDefaultStyle = BarText(53159);
const TResStringRec SkdPopupTextOnlyAlways = BarText(53160);
const TResStringRec SkdPopupTextOnlyInMenus = BarText(53161);
const TResStringRec SkdPopupImageAndText = BarText(53162);
const TResStringRec SkdPopupBeginGroup = BarText(53163);
const TResStringRec SkdPopupVisible = BarText(53164);
const TResStringRec SkdPopupMostRecentlyUsed = BarText(53165);
const TResStringRec SkdPopupBlankName = BarText(53166);
const TResStringRec SkdDefaultCategory = BarText(53167);
const TResStringRec SkdQuickAddRemoveButtons = BarText(53168);
const TResStringRec SkdQuickResetToolbar = BarText(53169);
// Another number from outside the run, placed between 53169 and 53170 by its group.
const TResStringRec SkdBarCustomize = BarText(53010);
const TResStringRec SkdMoreButtonsHint = BarText(53170);
// These two hints have numbers far above the rest, 65197 and 65198; the run continues afterwards
// with 53171.
const TResStringRec SkdExpandMenuHint = BarText(65197);
const TResStringRec SkdDetachMenuHint = BarText(65198);
const TResStringRec SkdSubMenuEditorCaption = BarText(53171);
// The five error texts use 53002, 53001, 53005, 53003 and 53030. The header notes that they are
// declared beside their users too, so a change of name or type has to reach those declarations as
// well.
const TResStringRec SkdBarManagerMoreThanOne = BarText(53002);
const TResStringRec SkdBarManagerBadOwner = BarText(53001);
const TResStringRec SkdNoBarManagers = BarText(53005);
const TResStringRec SkdRecursiveSubItems = BarText(53003);
const TResStringRec SkdRecursiveGroups = BarText(53030);
// Both this and the next constant read "Select item" in English; the separate numbers 53172 and
// 53173 keep them separately translatable.
const TResStringRec SkdSelectItem = BarText(53172);
const TResStringRec SkdSelectItem2 = BarText(53173);
// A fragment ending in a space, "The place for the ", which the test expects with that space.
const TResStringRec SkdPlaceForThe = BarText(53174);
const TResStringRec SkdControlInUse = BarText(53175);
const TResStringRec SkdColorBlack = BarText(53176);
const TResStringRec SkdColorMaroon = BarText(53177);
const TResStringRec SkdColorGreen = BarText(53178);
const TResStringRec SkdColorOlive = BarText(53179);
const TResStringRec SkdColorNavy = BarText(53180);
const TResStringRec SkdColorPurple = BarText(53181);
const TResStringRec SkdColorTeal = BarText(53182);
const TResStringRec SkdColorGray = BarText(53183);
const TResStringRec SkdColorSilver = BarText(53184);
const TResStringRec SkdColorRed = BarText(53185);
const TResStringRec SkdColorLime = BarText(53186);
const TResStringRec SkdColorYellow = BarText(53187);
const TResStringRec SkdColorBlue = BarText(53188);
const TResStringRec SkdColorFuchsia = BarText(53189);
const TResStringRec SkdColorAqua = BarText(53190);
const TResStringRec SkdColorWhite = BarText(53191);
const TResStringRec SkdColorAutomatic = BarText(53192);
const TResStringRec SkdColorCustom = BarText(53193);
const TResStringRec SkdDateToday = BarText(53194);
const TResStringRec SkdDateClear = BarText(53195);
const TResStringRec SkdDateSelect = BarText(53196);
const TResStringRec SkdDateOK = BarText(53197);
const TResStringRec SkdDateCancel = BarText(53198);

namespace {
// Holds addresses, not copies, so the array does not depend on the constants having been filled
// yet. The order is that of the header's groups and of the test's expected list, which is compared
// index by index. A new text needs its definition, its header declaration, an entry here and a new
// expected line, and the count in the test goes up. At present there are 109 entries: the 99
// numbers from 53100 to 53198 and ten from outside that run.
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

// Returns a view of the static array without copying, so the span stays valid for the whole run of
// the program. Each element is the address of a constant above and is therefore not null.
std::span<const TResStringRec* const> BarLibraryTexts() { return {kLibraryTexts, std::size(kLibraryTexts)}; }
