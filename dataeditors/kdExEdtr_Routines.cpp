#include "dataeditors/kdExEdtr.h"

bool ScreenToWindowPoint(HWND Wnd, TPoint& P) { return false; }
std::string GetDateEditMask() { return std::string(); }
void LimitMonthLetters(std::string& Format) {}
std::string GetDateEditFormat() { return std::string(); }
bool SmartTextToDate(const std::string& Text, double& Date) { return false; }
bool TextToDate(const std::string& Text, double& Date) { return false; }
std::string DateToText(double Date) { return std::string(); }
std::string DateToEditText(bool EditFormat, double Date) { return std::string(); }
std::string GetCurrencyDisplayFormat() { return std::string(); }
bool TryCurrencyTextToFloat(const std::string& Text, double& Value) { return false; }
std::unique_ptr<TImageList> LoadToolGlyphs() { return nullptr; }
std::unique_ptr<TImageList> LoadBlobImages() { return nullptr; }
TSize GetCheckBoxSize() { return TSize{13, 13}; }
TkdExEdtrResources::~TkdExEdtrResources() = default;
void kdExEdtrStart() {}
void kdExEdtrEnd() {}
TkdExEdtrResources* kdExEdtrResources() { return nullptr; }
