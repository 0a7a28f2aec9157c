// Text nodes: the node class that stores one text per value index and three image
// indexes, and the banded control's node value accessors over it.
#include "treelist/kdTL_Control.h"

#include <algorithm>
#include <typeinfo>

#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"

KLV_CLASS_IMPL(TkdTreeListTextNode)

// --- TkdTreeListTexts ---

const std::string& TkdTreeListTexts::NoText() {
  static const std::string None;
  return None;
}

void TkdTreeListTexts::NeedMore() {
  // An empty More beside an empty First stands for one empty value; it tells that list from one
  // with no values.
  if (!Box().More) Box().More = std::make_unique<std::vector<std::string>>();
}

void TkdTreeListTexts::Set(size_t Index, const std::string& Value) {
  if (Index >= size()) {
    // Past the end: the values between are empty.
    resize(Index);
    // The list now ends at Index, so this appends: Set(3, "x") on one value resizes to 3, leaving
    // 1 and 2 empty, and ends with four values.
    insert(Index, Value);
  } else if (Index == 0) {
    if (Value.empty()) NeedMore();  // one empty value is still one value
    Box().First = Value;
    // With text in First an empty More tells nothing, so it is freed.
    if (!Box().First.empty() && Box().More && Box().More->empty()) Box().More.reset();
  } else {
    (*Box().More)[Index - 1] = Value;
  }
}

void TkdTreeListTexts::resize(size_t Count) {
  const size_t Current = size();
  if (Count == Current) return;
  // No values means no box; an empty More left behind would stand for one empty value.
  if (Count == 0) {
    FBox.reset();
    return;
  }
  NeedMore();
  Box().More->resize(Count - 1);
  if (Box().More->empty() && !Box().First.empty()) Box().More.reset();
}

void TkdTreeListTexts::erase(size_t Index) {
  if (Index >= size()) return;
  if (size() == 1) {
    resize(0);
    return;
  }
  if (Index == 0) {
    // A list of two or more has a value in More, so front() exists; the later values move down by
    // one.
    Box().First = std::move(Box().More->front());
    Box().More->erase(Box().More->begin());
  } else {
    Box().More->erase(Box().More->begin() + static_cast<ptrdiff_t>(Index - 1));
  }
  if (Box().More->empty() && !Box().First.empty()) Box().More.reset();
}

void TkdTreeListTexts::insert(size_t Index, std::string Value) {
  const size_t Current = size();
  if (Index > Current) Index = Current;
  if (Current == 0) {
    Box().First = std::move(Value);
    if (Box().First.empty()) NeedMore();
    return;
  }
  NeedMore();
  if (Index == 0) {
    // First must move into More before Value takes its place: "x" at 0 in "a", "b" gives First "x"
    // and More "a", "b".
    Box().More->insert(Box().More->begin(), std::move(Box().First));
    Box().First = std::move(Value);
  } else {
    Box().More->insert(Box().More->begin() + static_cast<ptrdiff_t>(Index - 1), std::move(Value));
  }
}

void TkdTreeListTexts::Permute(const std::vector<int32_t>& Source, std::vector<std::string>& Scratch) {
  const size_t Old = size();
  if (Old == 0) return;
  // Trailing values that would only be empty are not made.
  size_t New = Old > Source.size() ? Old : 0;
  // Finds the last place that gets an old value. With two values and Source 1, 2, 0, 3, place 3
  // asks for a value that does not exist and place 2 for old value 0, so New is 3.
  for (size_t I = Source.size(); New == 0 && I-- > 0;)
    if (static_cast<size_t>(Source[I]) < Old) New = I + 1;
  auto At = [this](size_t I) -> std::string& { return I == 0 ? Box().First : (*Box().More)[I - 1]; };
  // The result is collected apart, since writing in place would overwrite values still to be
  // moved.
  Scratch.resize(New);
  for (size_t I = 0; I < New; ++I) {
    const size_t From = I < Source.size() ? static_cast<size_t>(Source[I]) : I;
    // A place without an old value is cleared because Scratch can hold strings from an earlier
    // call.
    if (From < Old)
      Scratch[I] = std::move(At(From));
    else
      Scratch[I].clear();
  }
  Box().First = std::move(Scratch[0]);
  if (New == 1) {
    // One empty value is still one value.
    if (Box().First.empty()) {
      NeedMore();
      Box().More->clear();
    } else {
      Box().More.reset();
    }
    return;
  }
  NeedMore();
  Box().More->resize(New - 1);
  for (size_t I = 1; I < New; ++I) (*Box().More)[I - 1] = std::move(Scratch[I]);
}

std::vector<std::string> TkdTreeListTexts::ToVector() const {
  std::vector<std::string> Result;
  for (size_t I = 0; I < size(); ++I) Result.push_back((*this)[I]);
  return Result;
}

namespace {
TkdTreeListTextNode* TextNode(const TkdTreeListNode* Node) {
  // The static cast below checks nothing itself, so a plain node has to be stopped here.
  if (!Node->IsTextNode()) throw EInvalidCast("Invalid class typecast");
  return static_cast<TkdTreeListTextNode*>(const_cast<TkdTreeListNode*>(Node));
}
}  // namespace

TkdTreeListNode* TCustomkdTreeListControl::CreateNode() { return NewPooledNode<TkdTreeListTextNode>(); }

int32_t TCustomkdTreeListControl::GetNodeImageIndex(const TkdTreeListNode* Node) {
  int32_t Index = TextNode(Node)->FImageIndex;
  // The handler may replace the index for this call; the stored field stays as it was.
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
  const TkdTreeListTexts& Strings = TextNode(Node)->FStrings;
  // An index outside the list reads as an empty text, so callers need not know how many values the
  // node holds.
  return ValueIndex >= 0 && static_cast<size_t>(ValueIndex) < Strings.size() ? Strings[static_cast<size_t>(ValueIndex)]
                                                                             : std::string();
}

void TCustomkdTreeListControl::SetNodeString(TkdTreeListNode* Node, int32_t ValueIndex, const std::string& Value) {
  if (ValueIndex < 0) return;
  TextNode(Node)->FStrings.Set(static_cast<size_t>(ValueIndex), Value);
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
    // A plain node (a descendant's, whose texts come from elsewhere) holds none to drop.
    if (N->IsTextNode()) {
      TkdTreeListTexts& Strings = TextNode(N)->FStrings;
      if (Strings.size() > static_cast<size_t>(ValueIndex)) Strings.erase(static_cast<size_t>(ValueIndex));
    }
    // Children come first; a finished branch climbs to the nearest ancestor with a next sibling.
    // The climb stops at Node, so the walk never reaches Node's own siblings.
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
    if (!N->IsTextNode()) return;  // no texts of its own to move
    TkdTreeListTexts& Strings = TextNode(N)->FStrings;
    // Values past the end are empty: moving among them changes nothing.
    if (Strings.size() <= static_cast<size_t>(std::min(From, To))) return;
    size_t Need = static_cast<size_t>(std::max(From, To)) + 1;
    // Without this, insert would cut To down to the end of the list: moving 0 to 2 in a lone "a"
    // must give "", "", "a", but would leave "a" at 0.
    if (Strings.size() < Need) Strings.resize(Need);
    std::string Moved = Strings[static_cast<size_t>(From)];
    Strings.erase(static_cast<size_t>(From));
    // To is the final index, counted after the value is taken out: 0 to 2 in "a", "b", "c" gives
    // "b", "c", "a".
    Strings.insert(static_cast<size_t>(To), std::move(Moved));
  });
}

// --- TkdTreeList: text changes ask for a re-sort ---

Variant TkdTreeList::GetNodeSortValue(const TkdTreeListNode* Node, int32_t ValueIndex) {
  std::string Text = GetNodeString(Node, ValueIndex);
  // Under aoCaseInsensitive "Ab" and "aB" give the same sort value.
  return Variant(IsOptionOn(aoCaseInsensitive) ? AnsiUpperCase(Text) : std::move(Text));
}

// FindNodeSortText hands out the stored text unchanged, which is sure to match GetNodeSortValue
// only for this exact class and without upper-casing.
bool TkdTreeList::CanReadSortTextsInPlace() const {
  // A descendant may answer GetNodeSortValue its own way.
  return typeid(*this) == typeid(TkdTreeList) && !IsOptionOn(aoCaseInsensitive);
}

// The pointer leads into the node's own texts, so it is good only until they change. Null means a
// node that is not a text node; a text node without this value gives an empty text instead.
const std::string* TkdTreeList::FindNodeSortText(const TkdTreeListNode* Node, int32_t ValueIndex) {
  static const std::string Empty;
  if (!Node->IsTextNode()) return nullptr;
  const TkdTreeListTexts& Strings = static_cast<const TkdTreeListTextNode*>(Node)->FStrings;
  return ValueIndex >= 0 && static_cast<size_t>(ValueIndex) < Strings.size() ? &Strings[static_cast<size_t>(ValueIndex)]
                                                                             : &Empty;
}

void TkdTreeList::SetNodeString(TkdTreeListNode* Node, int32_t ValueIndex, const std::string& Value) {
  TCustomkdTreeListControl::SetNodeString(Node, ValueIndex, Value);
  // Comes after the text is stored, and also when the new text equals the old one.
  RequestResort();
}
