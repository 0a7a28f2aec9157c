// Hints of the tree: what the hint of the node (or column) under the mouse says,
// by HintMode, and where a tooltip goes (over the node's text).
#include "platform/CodePages.h"
#include "treeview/VxTrees_Internal.h"

std::u16string TBaseVxTree::NodeHint(PVxNode Node, TColumnIndex Column) { return {}; }
std::u16string TBaseVxTree::NodeTooltip(PVxNode Node, TColumnIndex Column) { return {}; }

namespace {
// The class library's hint window shows 8-bit text: characters that Windows-1251 cannot
// hold become '?'.
std::string HintText(const std::u16string& S) {
  std::string R;
  for (char16_t C : S) {
    auto B = klv::platform::Utf16ToCp1251(std::u16string_view(&C, 1));
    R += B && !B->empty() ? (*B)[0] : '?';
  }
  return R;
}
}  // namespace

void TBaseVxTree::HandleHintShow(TMessage& Message) {
  auto* Info = reinterpret_cast<THintInfo*>(Message.LParam);
  Message.Result = 1;
  if (!Info || HasState(tsEditorActive) || IsDragging()) return;
  THitInfo Hit;
  HitTestAt(Info->CursorPos.x, Info->CursorPos.y, Hit);
  if (!Hit.HitNode) {
    // Outside the nodes the control's own hint applies.
    Info->HintStr = GetShortHint(GetHint());
    Message.Result = Info->HintStr.empty() ? 1 : 0;
    return;
  }
  std::u16string Text;
  switch (FHintMode) {
    case hmTooltip: Text = NodeTooltip(Hit.HitNode, Hit.HitColumn); break;
    case hmHint: Text = NodeHint(Hit.HitNode, Hit.HitColumn); break;
    case hmHintAndDefault:
      Text = NodeHint(Hit.HitNode, Hit.HitColumn);
      if (Text.empty()) Text = klv::platform::Cp1251ToUtf16(GetShortHint(GetHint()));
      break;
    default: Text = klv::platform::Cp1251ToUtf16(GetShortHint(GetHint())); break;
  }
  if (Text.empty()) return;
  const TRect R = NodeDisplayRect(Hit.HitNode, Hit.HitColumn, false);
  // Moving to another node asks again.
  Info->CursorRect = R;
  if (FHintMode == hmTooltip) {
    const TRect T = NodeDisplayRect(Hit.HitNode, Hit.HitColumn, true, true);
    Info->HintPos = ClientToScreen(TPoint{T.left, T.top});
  }
  Info->HintStr = HintText(Text);
  FLastHintRect = R;
  Message.Result = 0;
}

void TBaseVxTree::HandleHintShowPause(TMessage& Message) {
  // While a hint is up, moving to the next node shows its hint without a new pause.
  auto* Pause = reinterpret_cast<int32_t*>(Message.LParam);
  if (Pause && Message.WParam) *Pause = 0;
}
