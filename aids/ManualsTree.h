// The reference tree's content as a plain ordered model: roots (languages), sections,
// categories, items and their children, built from the reference tables with an optional
// filter, pruned and sorted the way the tree list shows them. A tree list copies it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Strings.h"

struct TManualNode {
  std::string Caption;  // Windows-1251
  int32_t Kind = 0;     // reference kind; 0 for a group node
  TManualNode* Parent = nullptr;
  std::vector<std::unique_ptr<TManualNode>> Children;

  TManualNode* Add(std::string_view ACaption, int32_t AKind);
  int32_t Level() const;  // 0 for a root
};

struct TManualsTree {
  std::vector<std::unique_ptr<TManualNode>> Roots;
  int32_t Count = 0;      // first-level items created (passed the filter)
  int32_t Total = 0;      // 2,605 plus the VRML node entries met
  std::string CountText;  // "%d из %d" with Count and Total
  // With a filter that found nothing: the information message to show; else empty.
  std::string NotFoundMessage;

  TManualNode* AddRoot(std::string_view Caption, int32_t Kind = 0);
  void Clear();
};

// Progress of a build: Position out of Max for the table being walked.
using TManualsProgress = std::function<void(int32_t Position, int32_t Max)>;

// Fills Tree from the reference tables; Filter (trimmed words, all in one field) may be
// empty. Sorts every level by caption. Processes no window messages.
void BuildManualsTree(TManualsTree& Tree, std::string_view Filter, const TManualsProgress& Progress = {});

// True when every blank-separated word of Filter occurs in Text (case ignored).
bool MatchesAllWords(std::string_view Filter, std::string_view Text);
// Splits Text at Delimiter into the lines of List; false only when List is null.
bool SplitString(std::string_view Text, std::string_view Delimiter, TStrings* List);
// The values to show under an attribute; true when it found any.
bool CollectAttributeValues(std::string_view AttrName, TStrings* List);
// The first child whose caption equals Caption exactly, or null.
TManualNode* FindChildNode(TManualNode* Node, std::string_view Caption);
// True when an item (a kind other than GroupKind) lies below the node; deletes the
// childless groups it passes on the way.
bool HasItemNodes(TManualNode* Node, int32_t GroupKind = 0);
// Removes group branches that hold no item.
void PruneEmptyTreeNodes(TManualsTree& Tree, int32_t GroupKind = 0);
// The text without one pair of enclosing double quotes.
std::string StripSurroundingQuotes(std::string_view Text);
// Sorts every level by caption, ascending.
void SortManualsTree(TManualsTree& Tree);
