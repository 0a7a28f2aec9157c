// The command bars' own texts: every text the library shows is a localizable resource
// string read through GetResourceText, so a replacement table or the program's string
// resources can translate them. Some texts appear twice under different numbers (the same
// word in two places may need two translations).
#pragma once

#include <cstddef>
#include <span>

#include "lookandfeel/kcClasses.h"

// ---- The Customize dialog
extern const TResStringRec SkdCustFormCaption;
extern const TResStringRec SkdCustToolbarsPage;
extern const TResStringRec SkdCustCommandsPage;
extern const TResStringRec SkdCustOptionsPage;
extern const TResStringRec SkdCustToolbarsLabel;
extern const TResStringRec SkdCustNewButton;
extern const TResStringRec SkdCustRenameButton;
extern const TResStringRec SkdCustDeleteButton;
extern const TResStringRec SkdCustResetButton;
extern const TResStringRec SkdCustCloseButton;
extern const TResStringRec SkdCustCategoriesLabel;
extern const TResStringRec SkdCustCommandsLabel;
extern const TResStringRec SkdCustDescription;
extern const TResStringRec SkdCustModify;
extern const TResStringRec SkdCustPersonalized;
extern const TResStringRec SkdCustRecentFirst;
extern const TResStringRec SkdCustFullMenusDelay;
extern const TResStringRec SkdCustResetUsage;
extern const TResStringRec SkdCustOther;
extern const TResStringRec SkdCustLargeIcons;
extern const TResStringRec SkdCustShowTips;
extern const TResStringRec SkdCustShortCutsInTips;
extern const TResStringRec SkdCustMenuAnimations;
extern const TResStringRec SkdCustAnimationNone;
extern const TResStringRec SkdCustAnimationRandom;
extern const TResStringRec SkdCustAnimationUnfold;
extern const TResStringRec SkdCustAnimationSlide;
extern const TResStringRec SkdCustAnimationFade;
extern const TResStringRec SkdCustNewToolbarName;
extern const TResStringRec SkdCustMenuAdd;
extern const TResStringRec SkdCustMenuInsert;
extern const TResStringRec SkdCustMenuRename;
extern const TResStringRec SkdCustMenuVisible;
extern const TResStringRec SkdCustMenuDelete;
extern const TResStringRec SkdCustMenuClear;
extern const TResStringRec SkdCustMenuMoveUp;
extern const TResStringRec SkdCustMenuMoveDown;
extern const TResStringRec SkdCustMenuSubMenuEditor;

// ---- The name dialog
extern const TResStringRec SkdNameAddToolbar;
extern const TResStringRec SkdNameRenameToolbar;
extern const TResStringRec SkdNameToolbarLabel;
extern const TResStringRec SkdNameAddCategory;
extern const TResStringRec SkdNameInsertCategory;
extern const TResStringRec SkdNameRenameCategory;
extern const TResStringRec SkdNameCategoryLabel;
extern const TResStringRec SkdNameOK;
extern const TResStringRec SkdNameCancel;

// ---- Questions and messages of the Customize dialog and the toolbars
extern const TResStringRec SkdCustConfirmDeleteToolbar;
extern const TResStringRec SkdCustConfirmDeleteCategory;
extern const TResStringRec SkdCustConfirmClearCategory;
extern const TResStringRec SkdBarConfirmReset;
extern const TResStringRec SkdBarResetUsageDataConfirmation;
extern const TResStringRec SkdCustToolbarExists;

// ---- The customizing popup
extern const TResStringRec SkdPopupAddSubItem;
extern const TResStringRec SkdPopupAddButton;
extern const TResStringRec SkdPopupAddItem;
extern const TResStringRec SkdPopupDeleteBar;
extern const TResStringRec SkdPopupReset;
extern const TResStringRec SkdPopupDelete;
extern const TResStringRec SkdPopupName;
extern const TResStringRec SkdPopupCaption;
extern const TResStringRec SkdPopupDefaultStyle;
extern const TResStringRec SkdPopupTextOnlyAlways;
extern const TResStringRec SkdPopupTextOnlyInMenus;
extern const TResStringRec SkdPopupImageAndText;
extern const TResStringRec SkdPopupBeginGroup;
extern const TResStringRec SkdPopupVisible;
extern const TResStringRec SkdPopupMostRecentlyUsed;
extern const TResStringRec SkdPopupBlankName;
extern const TResStringRec SkdDefaultCategory;

// ---- Quick customization and the bar windows
extern const TResStringRec SkdQuickAddRemoveButtons;
extern const TResStringRec SkdQuickResetToolbar;
extern const TResStringRec SkdBarCustomize;
extern const TResStringRec SkdMoreButtonsHint;
extern const TResStringRec SkdExpandMenuHint;
extern const TResStringRec SkdDetachMenuHint;

// ---- The sub-menu editor
extern const TResStringRec SkdSubMenuEditorCaption;

// ---- Errors of the manager, the links and the groups (declared beside their users too)
extern const TResStringRec SkdBarManagerMoreThanOne;
extern const TResStringRec SkdBarManagerBadOwner;
extern const TResStringRec SkdNoBarManagers;
extern const TResStringRec SkdRecursiveSubItems;
extern const TResStringRec SkdRecursiveGroups;

// ---- The extra item kinds
extern const TResStringRec SkdSelectItem;
extern const TResStringRec SkdSelectItem2;
extern const TResStringRec SkdPlaceForThe;
extern const TResStringRec SkdControlInUse;
extern const TResStringRec SkdColorBlack;
extern const TResStringRec SkdColorMaroon;
extern const TResStringRec SkdColorGreen;
extern const TResStringRec SkdColorOlive;
extern const TResStringRec SkdColorNavy;
extern const TResStringRec SkdColorPurple;
extern const TResStringRec SkdColorTeal;
extern const TResStringRec SkdColorGray;
extern const TResStringRec SkdColorSilver;
extern const TResStringRec SkdColorRed;
extern const TResStringRec SkdColorLime;
extern const TResStringRec SkdColorYellow;
extern const TResStringRec SkdColorBlue;
extern const TResStringRec SkdColorFuchsia;
extern const TResStringRec SkdColorAqua;
extern const TResStringRec SkdColorWhite;
extern const TResStringRec SkdColorAutomatic;
extern const TResStringRec SkdColorCustom;
extern const TResStringRec SkdDateToday;
extern const TResStringRec SkdDateClear;
extern const TResStringRec SkdDateSelect;
extern const TResStringRec SkdDateOK;
extern const TResStringRec SkdDateCancel;

// Every text of the library above, in the order of the groups.
std::span<const TResStringRec* const> BarLibraryTexts();
