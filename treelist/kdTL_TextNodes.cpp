// Text nodes: the node class that stores one text per value index and three image
// indexes, and the banded control's node value accessors over it.
#include "treelist/kdTL_Control.h"

#include <algorithm>

#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"

KLV_CLASS_IMPL(TkdTreeListTextNode)

namespace {
TkdTreeListTextNode* TextNode(const TkdTreeListNode* Node) {
  if (!Node->IsTextNode()) throw EInvalidCast("Invalid class typecast");
  return static_cast<TkdTreeListTextNode*>(const_cast<TkdTreeListNode*>(Node));
}
}  // namespace

TkdTreeListNode* TCustomkdTreeListControl::CreateNode() { return new TkdTreeListTextNode(this); }

int32_t TCustomkdTreeListControl::GetNodeImageIndex(const TkdTreeListNode* Node) {
  int32_t Index = TextNode(Node)->FImageIndex;
  OnGetImageIndex(this, const_cast<TkdTreeListNode*>(Node), Index);
  return Index;
}

int32_t TCustomkdTreeListControl::GetNodeSelectedIndex(const TkdTreeListNode* Node) {
  int32_t Index = TextNode(Node)->FSelectedIndex;
  OnGetSelectedIndex(this, const_cast<TkdTreeListNode*>(Node), Index);
  return Index;
}

int32_t TCustomkdTreeListControl::GetNodeStateIndex(const TkdTreeListNode* Node) {
  int32_t Index = TextNode(Node)->FStateIndex;
  OnGetStateIndex(this, const_cast<TkdTreeListNode*>(Node), Index);
  return Index;
}

void TCustomkdTreeListControl::SetNodeImageIndex(TkdTreeListNode* Node, int32_t Value) {
  if (Value != GetNodeImageIndex(Node)) TextNode(Node)->FImageIndex = Value;
  InvalidateNode(Node, false);
}

void TCustomkdTreeListControl::SetNodeSelectedIndex(TkdTreeListNode* Node, int32_t Value) {
  if (Value != GetNodeSelectedIndex(Node)) TextNode(Node)->FSelectedIndex = Value;
  InvalidateNode(Node, false);
}

void TCustomkdTreeListControl::SetNodeStateIndex(TkdTreeListNode* Node, int32_t Value) {
  if (Value != GetNodeStateIndex(Node)) {
    TextNode(Node)->FStateIndex = Value;
    Node->FRowHeight = 0;  // the state image moves the text, so the lines may wrap otherwise
  }
  InvalidateNode(Node, false);
}

std::string TCustomkdTreeListControl::GetNodeString(const TkdTreeListNode* Node, int32_t ValueIndex) {
  const std::vector<std::string>& Strings = TextNode(Node)->FStrings;
  return ValueIndex >= 0 && static_cast<size_t>(ValueIndex) < Strings.size() ? Strings[static_cast<size_t>(ValueIndex)]
                                                                             : std::string();
}

void TCustomkdTreeListControl::SetNodeString(TkdTreeListNode* Node, int32_t ValueIndex, const std::string& Value) {
  if (ValueIndex < 0) return;
  std::vector<std::string>& Strings = TextNode(Node)->FStrings;
  if (Strings.size() <= static_cast<size_t>(ValueIndex)) Strings.resize(static_cast<size_t>(ValueIndex) + 1);
  Strings[static_cast<size_t>(ValueIndex)] = Value;
  Node->FRowHeight = 0;  // measured again with the new text
}

Variant TCustomkdTreeListControl::GetNodeValue(const TkdTreeListNode* Node, int32_t ValueIndex) {
  return Variant(GetNodeString(Node, ValueIndex));
}

void TCustomkdTreeListControl::SetNodeValue(TkdTreeListNode* Node, int32_t ValueIndex, const Variant& Value) {
  Node->SetString(ValueIndex, Value.AsString());
  if (!IsUpdating()) InvalidateNode(Node, false);
}

void TCustomkdTreeListControl::DeleteNodeValue(TkdTreeListNode* Node, int32_t ValueIndex) {
  if (ValueIndex < 0) return;
  // The node and every descendant, walked without recursion.
  for (TkdTreeListNode* N = Node; N;) {
    std::vector<std::string>& Strings = TextNode(N)->FStrings;
    if (Strings.size() > static_cast<size_t>(ValueIndex)) Strings.erase(Strings.begin() + ValueIndex);
    if (TkdTreeListNode* Child = N->GetFirstChild()) {
      N = Child;
      continue;
    }
    while (N != Node && !N->GetNextSibling()) N = N->GetParent();
    N = N == Node ? nullptr : N->GetNextSibling();
  }
}

void TCustomkdTreeListControl::MoveNodeValues(int32_t From, int32_t To) {
  if (From == To || From < 0 || To < 0) return;
  ForEachNode([&](TkdTreeListNode* N) {
    std::vector<std::string>& Strings = TextNode(N)->FStrings;
    // Values past the end are empty: moving among them changes nothing.
    if (Strings.size() <= static_cast<size_t>(std::min(From, To))) return;
    size_t Need = static_cast<size_t>(std::max(From, To)) + 1;
    if (Strings.size() < Need) Strings.resize(Need);
    std::string Moved = std::move(Strings[static_cast<size_t>(From)]);
    Strings.erase(Strings.begin() + From);
    Strings.insert(Strings.begin() + To, std::move(Moved));
  });
}

// --- TkdTreeList: text changes ask for a re-sort ---

Variant TkdTreeList::GetNodeSortValue(const TkdTreeListNode* Node, int32_t ValueIndex) {
  std::string Text = GetNodeString(Node, ValueIndex);
  return Variant(IsOptionOn(aoCaseInsensitive) ? AnsiUpperCase(Text) : std::move(Text));
}

void TkdTreeList::SetNodeString(TkdTreeListNode* Node, int32_t ValueIndex, const std::string& Value) {
  TCustomkdTreeListControl::SetNodeString(Node, ValueIndex, Value);
  RequestResort();
}
