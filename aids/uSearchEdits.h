// The data editors of the search windows (pick, button and spin edits), made and read
// through plain calls: the data editors' header and the edit control's cannot share a
// source (their enumerators clash), and the windows' sources need the edit control's
// search engine.
// Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Controls.h"

class TkdPickEdit;
class TkdButtonEdit;
class TkdSpinEdit;

TkdPickEdit* NewPickEdit(TComponent* Owner, TWinControl* Parent, const char* Name, const TRect& Bounds,
                         int32_t DropDownRows);
TkdButtonEdit* NewButtonEdit(TComponent* Owner, TWinControl* Parent, const char* Name, const TRect& Bounds,
                             std::function<void()> OnButton);
TkdSpinEdit* NewSpinEdit(TComponent* Owner, TWinControl* Parent, const char* Name, const TRect& Bounds);

TWinControl* AsControl(TkdPickEdit* Edit);
TWinControl* AsControl(TkdButtonEdit* Edit);
TWinControl* AsControl(TkdSpinEdit* Edit);

std::string EditText(const TkdPickEdit* Edit);
void SetEditText(TkdPickEdit* Edit, const std::string& Text);
std::string EditText(const TkdButtonEdit* Edit);
void SetEditText(TkdButtonEdit* Edit, const std::string& Text);
int32_t SpinValue(TkdSpinEdit* Edit);
void SetSpinValue(TkdSpinEdit* Edit, int32_t Value);

// The edit's drop-down items as a list, and back.
std::vector<std::string> PickItems(const TkdPickEdit* Edit);
void SetPickItems(TkdPickEdit* Edit, const std::vector<std::string>& Items);
