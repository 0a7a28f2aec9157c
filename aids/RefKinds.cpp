#include "aids/RefKinds.h"

bool IsReferenceKind(int32_t Kind) { return (Kind >= 1 && Kind <= 24) || Kind == 36; }
std::string RefKindCaption(int32_t) { return {}; }
std::string RefKindColorText(int32_t) { return {}; }
TColor RefKindColor(int32_t, TColor Fallback) { return Fallback; }
void DescribeReferenceItem(std::string_view, std::string& Caption, std::string& Name, TColor&, int32_t, bool,
                           std::string& Description, const TDescriptionMatchSink&) {
  Caption.clear();
  Name.clear();
  Description.clear();
}
