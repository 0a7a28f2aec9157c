// Tab expansion: the converters (one chosen per tab width), expanded lengths and the
// caret column of a character index.
#include "editor/KlvEditMiscProcs.h"

#include <cstring>
#include <limits>

namespace {

constexpr char kTab = '\t';

int32_t Saturate(int64_t V) {
  return V > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(V);
}

const char* FindTab(const char* P, const char* End) {
  return static_cast<const char*>(std::memchr(P, kTab, static_cast<size_t>(End - P)));
}

// Width 1 or less: every tab becomes one blank.
std::string ConvertTabs1Ex(std::string_view Line, int32_t, bool& HasTabs) {
  const char* First = FindTab(Line.data(), Line.data() + Line.size());
  HasTabs = First != nullptr;
  std::string R(Line);
  if (!HasTabs) return R;
  for (size_t I = static_cast<size_t>(First - Line.data()); I < R.size(); ++I)
    if (R[I] == kTab) R[I] = ' ';
  return R;
}

// Widths of 2 or more: every tab becomes as many tab characters as there are cells
// left to the next tab stop, so the tabs stay in the text but fill their columns.
// PowerOfTwo selects the masking form of the remainder.
template <bool PowerOfTwo>
std::string ConvertTabsWideEx(std::string_view Line, int32_t TabWidth, bool& HasTabs) {
  const char* P = Line.data();
  const char* End = P + Line.size();
  const char* Tab = FindTab(P, End);
  HasTabs = Tab != nullptr;
  if (!HasTabs) return std::string(Line);
  const auto W = static_cast<size_t>(TabWidth);
  std::string R;
  R.reserve(static_cast<size_t>(ExpandedLength(Line, TabWidth)));
  while (Tab != nullptr) {
    R.append(P, static_cast<size_t>(Tab - P));
    const size_t Col = R.size();
    const size_t Rem = PowerOfTwo ? (Col & (W - 1)) : (Col % W);
    R.append(W - Rem, kTab);
    P = Tab + 1;
    Tab = FindTab(P, End);
  }
  R.append(P, static_cast<size_t>(End - P));  // the text after the last tab in one piece
  return R;
}

std::string ConvertTabs1(std::string_view Line, int32_t W) {
  bool H;
  return ConvertTabs1Ex(Line, W, H);
}
std::string ConvertTabs2n(std::string_view Line, int32_t W) {
  bool H;
  return ConvertTabsWideEx<true>(Line, W, H);
}
std::string ConvertTabs(std::string_view Line, int32_t W) {
  bool H;
  return ConvertTabsWideEx<false>(Line, W, H);
}

}  // namespace

int32_t FindFirstTab(std::string_view Line, bool& HasTabs) {
  const char* Tab = FindTab(Line.data(), Line.data() + Line.size());
  HasTabs = Tab != nullptr;
  return Saturate(HasTabs ? Tab - Line.data() : static_cast<int64_t>(Line.size()));
}

TConvertTabsProc ChooseTabConverter(int32_t TabWidth) {
  if (TabWidth <= 1) return &ConvertTabs1;
  if (IsPowerOfTwo(TabWidth)) return &ConvertTabs2n;
  return &ConvertTabs;
}

TConvertTabsProcEx ChooseTabConverterEx(int32_t TabWidth) {
  if (TabWidth <= 1) return &ConvertTabs1Ex;
  if (IsPowerOfTwo(TabWidth)) return &ConvertTabsWideEx<true>;
  return &ConvertTabsWideEx<false>;
}

bool IsPowerOfTwo(int32_t Value) {
  int32_t I = 2;
  while (I < Value && I < 65535) I *= 2;
  return I == Value;
}

int32_t ExpandedLength(std::string_view Line, int32_t TabWidth) {
  bool HasTabs;
  if (TabWidth < 1) TabWidth = 1;  // a zero width would divide by zero
  return klv::editor::ExpandedLengthAnyWidth(Line, TabWidth, HasTabs);
}

int32_t CharIndexToCaretColumn(int32_t Index, int32_t TabWidth, std::string_view Line) {
  if (Index < 2) return 1;
  if (TabWidth <= 1) return Index;
  bool HasTabs;
  const int32_t BeforeTab = FindFirstTab(Line, HasTabs);
  if (!HasTabs || Index <= BeforeTab + 1) return Index;
  // Expanded length of the first Index - 1 characters; positions past the end of
  // the line count one column each.
  const auto N = static_cast<size_t>(Index - 1);
  const std::string_view Head = Line.substr(0, N);
  int64_t Len = ExpandedLength(Head, TabWidth);
  if (N > Line.size()) Len += static_cast<int64_t>(N - Line.size());
  return Saturate(1 + Len);
}

namespace klv::editor {

int32_t ExpandedLengthAnyWidth(std::string_view Line, int32_t TabWidth, bool& HasTabs) {
  const char* P = Line.data();
  const char* End = P + Line.size();
  const char* Tab = FindTab(P, End);
  HasTabs = Tab != nullptr;
  if (!HasTabs || TabWidth <= 1) return Saturate(static_cast<int64_t>(Line.size()));
  const int64_t W = TabWidth;
  int64_t Col = 0;
  while (Tab != nullptr) {
    Col += Tab - P;
    Col += W - Col % W;
    P = Tab + 1;
    Tab = FindTab(P, End);
  }
  return Saturate(Col + (End - P));
}

}  // namespace klv::editor
