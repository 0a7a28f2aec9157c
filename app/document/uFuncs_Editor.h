// The shared helpers that need the window system: inserting a text into a document window,
// focusing its edit control, the caption of a selection mode, and measuring and shortening
// texts and paths to a pixel width. Windows-1251 text.
#pragma once

#include <cstdint>
#include <string>

#include "editor/KlvEditTypes.h"
#include "platform/TextFileEncoding.h"

class TfmEditor;
class TKlvEdit;
class TCustomKlvEdit;

// Gives the window the encoding a working set or a session kept for its file. A file that
// holds more than ASCII tells its encoding itself when read; one of ASCII alone reads the
// same in every encoding, so the one kept decides how it is saved.
void TakeKeptEncoding(TfmEditor* Window, klv::platform::TTextFileEncoding Kept);

// Inserts Text at the caret of the window's edit control, replacing its selection. With
// Select the inserted text stays selected; without, the caret stands after it, or between
// the parentheses when it ends in "()" (a function name, or "()" alone).
// The window shows its editor page. Nothing for an empty text or no window.
void InsertTextInEditor(TfmEditor* Window, const std::string& Text, bool Select);
// Puts Text into Target at At as one edit its undo takes back whole, also into a read-only
// control or one in column mode.
void InsertEditorText(TCustomKlvEdit* Target, TBufferCoord At, const std::string& Text);
// Gives the edit control the focus the way a click into it would (the main window's
// skip flag set first), without a click at a fixed point that might land on a link or
// the gutter. Nothing for none.
void ClickEditControl(TKlvEdit* Edit);
// "Выделение строк", "Выделение столбцов", or empty for normal selection.
std::string SelectionModeCaption(TKlvSelectionMode Mode);
// The text's width in pixels in FontName (when installed, else the default font), bold on
// request, plus 10 with Margin; 0 for an empty text.
int32_t MeasureTextWidth(const std::string& Text, const std::string& FontName, bool Bold, bool Margin);
// The text cut by three characters at a time until it fits Width (less a margin of 10),
// with "..." when cut and fitting; a blank text unchanged.
std::string FitTextToWidth(const std::string& Text, int32_t Width);
// The path shortened folder by folder ("/a/.../f.txt") until it fits Width or cannot be
// shortened further.
std::string FitPathToWidth(const std::string& Path, int32_t Width);

class TListBox;
// The first item of the list whose text before its first TAB equals Key (case ignored);
// -1 when none, for no list or an empty one.
int32_t FindListItemByKey(TListBox* List, const std::string& Key);
// Whether the active keyboard layout is English (United States).
bool IsUSKeyboardLayout();
// Makes the US layout the active one when it is not.
void EnsureUSKeyboardLayout();
