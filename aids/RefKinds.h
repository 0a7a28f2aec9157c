// Reference item kinds and the description of a reference item.
//
// Every item taken from the reference base, and every node of the reference and code
// explorer trees, carries a kind from 0 to 36. Kinds 1 to 24 and 36 name a reference table
// and have a Russian caption and a colour; 0 is a group node; 25 to 35 are code-explorer
// pictures. The kind is also the node's picture index (37 pictures).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Graphics.h"

inline constexpr int32_t RefKindCount = 37;

enum : int32_t {
  rkGroup = 0,
  rkHTMLTag = 1,
  rkEvent = 2,
  rkAttribute = 3,
  rkAttrValue = 4,
  rkPHPFunction = 5,
  rkPHPVar = 6,
  rkCompileOption = 7,
  rkDirective = 8,
  rkJSObject = 9,
  rkJSProperty = 10,
  rkJSMethod = 11,
  rkJSEvent = 12,
  rkVBSType = 13,
  rkVBSFunction = 14,
  rkCSSProperty = 15,
  rkCSSValue = 16,
  rkPerlFunction = 17,
  rkPerlVar = 18,
  rkPerlAPI = 19,
  rkPerlKeyword = 20,
  rkASP = 21,
  rkSSI = 22,
  rkCurl = 23,
  rkVRML = 24,
  rkExplVariable = 25,
  rkExplFunction = 26,
  rkExplClass = 27,
  rkExplFile = 28,
  rkExplAddressMail = 29,
  rkExplLine = 30,
  rkExplVariable2 = 31,
  rkExplFunction2 = 32,
  rkExplAddress = 33,
  rkExplFile2 = 34,
  rkExplFile3 = 35,
  rkWMLTag = 36,
};

// True for 1..24 and 36.
bool IsReferenceKind(int32_t Kind);
// The 25 reference kinds in the order a word is described through all of them.
inline constexpr int32_t ReferenceKindOrder[25] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                   14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 36};

// The kind's caption (Windows-1251), empty for other kinds.
std::string RefKindCaption(int32_t Kind);
// The kind's colour as stored: "$" and eight hexadecimal digits 00BBGGRR; empty for others.
std::string RefKindColorText(int32_t Kind);
// The colour value of RefKindColorText; Fallback for a kind without a colour.
TColor RefKindColor(int32_t Kind, TColor Fallback = clNone);

// Called for every match when Show is set (never for kind 12): the display name, the
// caption and the kind.
using TDescriptionMatchSink = std::function<void(const std::string& Name, const std::string& Caption, int32_t Kind)>;

// Finds Word (cleaned by CleanLookupWord) in the kind's table and gives the kind's caption,
// the entry's display name, the kind's colour and the entry's description. Name and
// Description stay empty when nothing matches; Color is left unchanged for a kind without
// a colour. Processes no window messages.
void DescribeReferenceItem(std::string_view Word, std::string& Caption, std::string& Name, TColor& Color, int32_t Kind,
                           bool Show, std::string& Description, const TDescriptionMatchSink& OnMatch = {});

// One described reference item.
struct TReferenceDescription {
  std::string Caption;
  std::string Name;
  std::string Description;
  TColor Color = clNone;
  int32_t Kind = 0;
};

// Describes Word through every reference kind in the order of ReferenceKindOrder, as the
// description panel does: the first kind that finds an entry gives the result (Kind 0 and
// empty texts when none does); every find but kind 12's is appended to Matches.
TReferenceDescription DescribeWordInAllKinds(std::string_view Word,
                                             std::vector<TReferenceDescription>* Matches = nullptr);
