// In-place editing: the tree's start, finish and abort of an editor, and the string
// tree's default editor (TStringEditLink with its UTF-16 edit TVxEdit).
#include "treeview/VxTrees_Edit.h"

#include <algorithm>

#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "treeview/VxTrees_Internal.h"

// Runs an in-place edit from creating the editor to storing or dropping its text. The tree holds
// one edit link at a time and marks it with tsEditorActive; it binds the link to the focused node,
// places it, then starts it, and that order matters because placing needs the tree and node that
// binding stores. The default link owns a self-drawn edit control and writes the text back through
// ApplyNewText. Keys and focus loss travel the other way, from the control's window procedure to
// the tree, which can release the link while the control is still handling its message. For that
// reason the control's destruction is posted rather than immediate.
KLV_CLASS_IMPL(TVxEdit)

TBaseVxTree::TEditLinkRef::~TEditLinkRef() { Reset(); }
// The new link is stored before the old one is released, so code that runs during Release no
// longer finds the old link here. Passing the link already held releases nothing.
void TBaseVxTree::TEditLinkRef::Reset(IVxEditLink* L) {
  IVxEditLink* Old = Link;
  Link = L;
  if (Old && Old != L) Old->Release();
}

// ---------------------------------------------------------------------------------------
// The tree's side.

void TBaseVxTree::StartEditing() {
  Application_CancelHint();
  KillTreeTimer(ScrollTimer);
  KillTreeTimer(EditTimer);
  // Cleared before the checks below, so an edit that is refused does not stay pending.
  ChangeTreeStates({}, {tsEditStartPending});
  // A link that is still held blocks a second editor.
  if (!FFocusedNode || FFocusedNode->Has(nsDisabled) || IsReadOnly() || FEditLink.Link) return;
  IVxEditLink* Link = nullptr;
  FireOnCreateEditor(FFocusedNode, FEditColumn, Link);
  if (!Link) return;
  FEditLink.Reset(Link);
  // Set before binding because PositionEditor does nothing without this state. Pending selection,
  // drag and scroll actions are dropped so that they do not continue under the editor.
  ChangeTreeStates({tsEditorActive},
                   {tsToggleSelectionOnRelease, tsClearSelectionOnRelease, tsRubberBandPending, tsRubberBandActive,
                    tsMouseCheckPending, tsOLEDragging, tsOLEDragPending, tsAutoScrolling, tsAutoScrollPending});
  BringNodeIntoView(FFocusedNode, HasSelectionOption(toCenterScrollIntoView), true);
  if (FEditLink.Link->BindEditor(this, FFocusedNode, FEditColumn)) {
    PositionEditor();
    RepaintNode(FFocusedNode);
    if (!FEditLink.Link->StartEdit()) ChangeTreeStates({}, {tsEditorActive});
  } else {
    ChangeTreeStates({}, {tsEditorActive});
  }
  // Tests the state rather than a return value, so one line releases the link whether BindEditor
  // or StartEdit refused.
  if (!HasState(tsEditorActive)) FEditLink.Reset();
}

void TBaseVxTree::PositionEditor() {
  if (!HasState(tsEditorActive) || !FEditLink.Link || !FFocusedNode) return;
  TRect R = NodeDisplayRect(FFocusedNode, FEditColumn, !FFocusedNode->Has(nsMultiline), true);
  // With grid extensions the editor fills the cell on the side away from its text: left-aligned
  // text moves the right edge to the column's, other alignments move the left edge. Without
  // columns the limits are 0 and the client width.
  if (HasMiscOption(toGridExtensions)) {
    int32_t L = 0, Rt = GetClientWidth();
    if (UsesColumns() && FEditColumn >= 0) {
      FHeader->GetColumns()->GetColumnBounds(FEditColumn, L, Rt);
      // The bounds are shifted by the horizontal scroll offset: a column at 100..200 with an
      // offset of -30 is edited at 70..170.
      L += static_cast<int32_t>(FOffsetX);
      Rt += static_cast<int32_t>(FOffsetX);
    }
    TVxTreeColumn* C = UsesColumns() ? FHeader->GetColumns()->Items(FEditColumn) : nullptr;
    TAlignment A = C ? C->GetAlignment() : FAlignment;
    // Right-to-left mode swaps left and right alignment; centred text stays centred.
    if ((C ? C->GetBiDiMode() : FBiDiMode) != bdLeftToRight)
      A = A == taLeftJustify ? taRightJustify : A == taRightJustify ? taLeftJustify : A;
    if (A == taLeftJustify)
      R.right = Rt;
    else
      R.left = L;
  }
  // Leaves the bottom pixel row to the horizontal grid line.
  if (HasPaintOption(toShowHorzGridLines)) --R.bottom;
  FEditLink.Link->PlaceEdit(R);
}

bool TBaseVxTree::FinishEditing() {
  bool Result = false;
  if (HasState(tsEditorActive) && FEditLink.Link) Result = FEditLink.Link->CommitEdit();
  // When the link refuses to commit, it stays in place and the editor remains active. On success
  // the link is released before OnEdited fires, so the handler already finds the tree without an
  // editor.
  if (Result) {
    ChangeTreeStates({}, {tsEditorActive});
    FEditLink.Reset();
    if (OnEdited) OnEdited(this, FFocusedNode, FEditColumn);
  }
  ChangeTreeStates({}, {tsEditStartPending});
  return Result;
}

// Also cancels an edit that is still waiting for its timer; the result is true just when an active
// editor agreed to stop.
bool TBaseVxTree::AbortEditing() {
  KillTreeTimer(EditTimer);
  ChangeTreeStates({}, {tsEditStartPending});
  bool Result = false;
  if (HasState(tsEditorActive) && FEditLink.Link) Result = FEditLink.Link->AbandonEdit();
  if (Result) {
    ChangeTreeStates({}, {tsEditorActive});
    if (OnEditCancelled) OnEditCancelled(this, FEditColumn);
    // While the tree is being destroyed the link is kept here and released by FEditLink's
    // destructor.
    if (!FDestroying) FEditLink.Reset();
  }
  return Result;
}

void TCustomVxStringTree::FireOnCreateEditor(PVxNode Node, TColumnIndex Column, IVxEditLink*& EditLink) {
  TBaseVxTree::FireOnCreateEditor(Node, Column, EditLink);
  // The default editor is created just when the inherited call supplied none. The link belongs to
  // the tree from then on and ends through Release.
  if (!EditLink) EditLink = new TStringEditLink();
}

// ---------------------------------------------------------------------------------------
// The edit.

TVxEdit::TVxEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  SetShowHint(false);
  SetParentShowHint(false);
  SetTabStop(true);
}

void TVxEdit::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_BORDER;
  if (FMultiline) Params.Style |= WS_VSCROLL;
}

void TVxEdit::SetMultiline(bool Value) {
  if (Value == FMultiline) return;
  FMultiline = Value;
  // The scroll bar is a window style set in CreateParams, so an existing window must be recreated
  // to gain or lose it.
  if (HandleAllocated()) RecreateWnd();
}

void TVxEdit::SetFormattingRect(const TRect& R) {
  FFormatRect = R;
  KeepCaretInView();
  Invalidate();
}

// Leaves FModified alone, so loading the node's text does not count as a change and an untouched
// edit is not written back. The caret ends up behind the text.
void TVxEdit::SetWideText(const std::u16string& Value) {
  FText = Value;
  FTopLine = 0;
  MoveCaret(static_cast<int32_t>(FText.size()), false);
}

// The first move puts the anchor at 0, the second extends to the end, where the caret stays.
void TVxEdit::SelectAll() {
  MoveCaret(0, false);
  MoveCaret(static_cast<int32_t>(FText.size()), true);
}

// Keeps caret, anchor and selection consistent: the selection is the span between anchor and
// caret, so anchor 5 and caret 2 give start 2, length 3. Callers may pass positions outside the
// text, such as -1 from the Left key at the start, because they are clamped here.
void TVxEdit::MoveCaret(int32_t Caret, bool Extend) {
  FCaret = std::clamp<int32_t>(Caret, 0, static_cast<int32_t>(FText.size()));
  if (!Extend) FAnchor = FCaret;
  FSelStart = std::min(FAnchor, FCaret);
  FSelLength = std::abs(FCaret - FAnchor);
  KeepCaretInView();
  Invalidate();
}

void TVxEdit::DeleteSelection() {
  if (FSelLength <= 0) return;
  // The text is shortened before the caret moves, so MoveCaret clamps against the new length.
  FText.erase(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength));
  FModified = true;
  MoveCaret(FSelStart, false);
}

void TVxEdit::InsertText(const std::u16string& Text) {
  DeleteSelection();
  // With nothing selected FSelStart equals the caret, so one path serves both inserting and
  // replacing: in "abcd" with "bc" selected, inserting "X" gives "aXd" with the caret at 2.
  FText.insert(static_cast<size_t>(FSelStart), Text);
  FModified = true;
  MoveCaret(FSelStart + static_cast<int32_t>(Text.size()), false);
  // A single-line editor grows with its text (unless it fills the cell already).
  if (Link && !FMultiline) Link->PlaceEdit(Link->EditBounds());
}

int32_t TVxEdit::Extent(const char16_t* Text, int32_t Count) {
  if (Count <= 0) return 0;
  TCanvas* C = Canvas();
  C->GetFont()->Assign(GetFont());
  C->TextWidth("");
  SIZE S{0, 0};
  GetTextExtentPoint32W(C->GetHandle(), Text, Count, &S);
  return static_cast<int32_t>(S.cx);
}

int32_t TVxEdit::LineHeight() {
  TCanvas* C = Canvas();
  C->GetFont()->Assign(GetFont());
  // At least 1, because KeepCaretInView and PositionAt divide by it.
  return std::max(1, C->TextHeight("Wg"));
}

// Splits the text into display lines given as start and length in FText; line break characters
// belong to no line. The result has at least one line even for empty text, which lets callers
// index it without a check.
std::vector<TVxEdit::TLine> TVxEdit::LayOutLines() {
  std::vector<TLine> Lines;
  const int32_t N = static_cast<int32_t>(FText.size());
  if (!FMultiline) {
    Lines.push_back({0, N});
    return Lines;
  }
  const int32_t Width = std::max<int32_t>(1, FFormatRect.right - FFormatRect.left);
  int32_t Start = 0;
  while (true) {
    int32_t End = Start;
    while (End < N && FText[End] != u'\r' && FText[End] != u'\n') ++End;
    // Wrap the paragraph Start..End at spaces where it is wider than the rectangle.
    int32_t LineStart = Start;
    while (Extent(FText.data() + LineStart, End - LineStart) > Width) {
      // A line takes at least one character even if that is wider than the rectangle; otherwise
      // the loop would not advance.
      int32_t Fit = LineStart + 1;
      while (Fit < End && Extent(FText.data() + LineStart, Fit + 1 - LineStart) <= Width) ++Fit;
      int32_t Break = Fit;
      // Looks back for the last space that fits and breaks behind it. If "one tw" of "one two"
      // fits, Fit is 6 and Break becomes 4, giving "one " and "two". Without a space the word is
      // cut at Fit.
      for (int32_t I = Fit; I > LineStart; --I)
        if (FText[I - 1] == u' ') {
          Break = I;
          break;
        }
      Lines.push_back({LineStart, Break - LineStart});
      LineStart = Break;
    }
    Lines.push_back({LineStart, End - LineStart});
    if (End >= N) break;
    // CR LF counts as one break: in "ab\r\ncd" End is 2 and the next paragraph starts at 4.
    Start = End + ((FText[End] == u'\r' && End + 1 < N && FText[End + 1] == u'\n') ? 2 : 1);
    // Text that ends in a break gets an empty last line, so the caret can stand below it.
    if (Start >= N) {
      Lines.push_back({N, 0});
      break;
    }
  }
  return Lines;
}

int32_t TVxEdit::LineOf(const std::vector<TLine>& Lines, int32_t Position) const {
  int32_t Result = 0;
  for (int32_t I = 0; I < static_cast<int32_t>(Lines.size()); ++I)
    if (Lines[I].Start <= Position) Result = I;
  return Result;
}

void TVxEdit::KeepCaretInView() {
  if (!FMultiline || !HandleAllocated()) return;
  const std::vector<TLine> Lines = LayOutLines();
  const int32_t LH = LineHeight();
  const int32_t Visible = std::max(1, (FFormatRect.bottom - FFormatRect.top) / LH);
  const int32_t Line = LineOf(Lines, FCaret);
  if (Line < FTopLine) FTopLine = Line;
  if (Line >= FTopLine + Visible) FTopLine = Line - Visible + 1;
  SCROLLINFO SI{};
  SI.cbSize = sizeof(SI);
  SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  SI.nMin = 0;
  // The scroll range includes its maximum, so this is the index of the last line.
  SI.nMax = static_cast<int>(Lines.size()) - 1;
  SI.nPage = static_cast<UINT>(Visible);
  SI.nPos = FTopLine;
  SetScrollInfo(GetHandle(), SB_VERT, &SI, TRUE);
}

int32_t TVxEdit::PositionAt(int32_t X, int32_t Y) {
  const std::vector<TLine> Lines = LayOutLines();
  int32_t Line = FTopLine;
  if (FMultiline) Line += (Y - FFormatRect.top) / LineHeight();
  // A captured mouse can be above or below the text, so the line is limited to existing ones.
  Line = std::clamp<int32_t>(Line, 0, static_cast<int32_t>(Lines.size()) - 1);
  const TLine& L = Lines[Line];
  const int32_t DX = X - FFormatRect.left;
  for (int32_t I = 0; I < L.Length; ++I) {
    const int32_t A = Extent(FText.data() + L.Start, I), B = Extent(FText.data() + L.Start, I + 1);
    // The nearer side of a character wins: for one spanning 10..18, x = 13 lands before it and x =
    // 14 after it.
    if (DX < (A + B) / 2) return L.Start + I;
  }
  return L.Start + L.Length;
}

void TVxEdit::Paint() {
  TCanvas* C = Canvas();
  const TRect R = GetClientRect();
  // Fallback text area for a control that has not been given a usable one.
  if (FFormatRect.right <= FFormatRect.left) FFormatRect = TRect{2, 0, R.right - 2, R.bottom};
  C->GetBrush()->SetColor(clWindow);
  C->FillRect(R);
  C->GetFont()->Assign(GetFont());
  C->TextWidth("");
  HDC DC = C->GetHandle();
  const std::vector<TLine> Lines = LayOutLines();
  const int32_t LH = LineHeight();
  const int32_t Top = FMultiline ? FFormatRect.top : FFormatRect.top + (FFormatRect.bottom - FFormatRect.top - LH) / 2;
  SetBkMode(DC, TRANSPARENT);
  for (int32_t I = FTopLine; I < static_cast<int32_t>(Lines.size()); ++I) {
    const int32_t Y = Top + (I - FTopLine) * LH;
    if (Y >= R.bottom) break;
    const TLine& L = Lines[I];
    const char16_t* T = FText.data() + L.Start;
    // The selection relative to this line, cut to its ends: for a line at 4 with length 3 and a
    // selection 2..6, S0 is 0 and S1 is 2.
    const int32_t S0 = std::clamp(FSelStart - L.Start, 0, L.Length);
    const int32_t S1 = std::clamp(FSelStart + FSelLength - L.Start, 0, L.Length);
    if (S1 > S0) {
      C->GetBrush()->SetColor(clHighlight);
      C->FillRect(TRect{FFormatRect.left + Extent(T, S0), Y, FFormatRect.left + Extent(T, S1), Y + LH});
    }
    // The selected part in the highlight text colour, the rest in the font's.
    auto Out = [&](int32_t From, int32_t To, COLORREF Color) {
      if (To <= From) return;
      SetTextColor(DC, Color);
      ExtTextOutW(DC, FFormatRect.left + Extent(T, From), Y, 0, nullptr, T + From, static_cast<UINT>(To - From),
                  nullptr);
    };
    const COLORREF Normal = ColorToRGB(GetFont()->GetColor()), Sel = ColorToRGB(clHighlightText);
    Out(0, S0, Normal);
    Out(S0, S1, Sel);
    Out(S1, L.Length, Normal);
    // The caret is drawn here as a one-pixel bar, and just without a selection. LineOf decides the
    // line, so at a wrap point it appears once.
    if (Focused() && FSelLength == 0 && LineOf(Lines, FCaret) == I) {
      const int32_t X = FFormatRect.left + Extent(T, FCaret - L.Start);
      C->GetBrush()->SetColor(clWindowText);
      C->FillRect(TRect{X, Y, X + 1, Y + LH});
    }
  }
}

void TVxEdit::CopyToClipboard() {
  // An empty selection returns before the clipboard is opened, so its contents survive.
  if (FSelLength <= 0 || !OpenClipboard(GetHandle())) return;
  EmptyClipboard();
  const size_t Bytes = (static_cast<size_t>(FSelLength) + 1) * sizeof(char16_t);
  HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE, Bytes);
  if (Mem) {
    auto* P = static_cast<char16_t*>(GlobalLock(Mem));
    std::copy_n(FText.data() + FSelStart, FSelLength, P);
    P[FSelLength] = 0;
    GlobalUnlock(Mem);
    // Once this succeeds the system owns the memory block, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, Mem);
  }
  CloseClipboard();
}

void TVxEdit::PasteFromClipboard() {
  if (!OpenClipboard(GetHandle())) return;
  std::u16string Text;
  if (HANDLE Mem = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* P = static_cast<const char16_t*>(GlobalLock(Mem))) {
      // Copied while the block is locked; the pointer must not be used after the unlock.
      Text = P;
      GlobalUnlock(Mem);
    }
  }
  CloseClipboard();
  if (!FMultiline) {
    // One line: a pasted line break ends the text there.
    const size_t Break = Text.find_first_of(u"\r\n");
    if (Break != std::u16string::npos) Text.resize(Break);
  }
  if (!Text.empty()) InsertText(Text);
}

void TVxEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Claims Enter, Tab and the arrows, which dialog navigation would otherwise take.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB; return;
    case CM_RELEASE: TObject::Free(this); return;  // posted by the link: nothing of the edit runs after this
    case WM_KEYDOWN: {
      uint16_t Key = static_cast<uint16_t>(Message.WParam);
      const bool Shift = GetKeyState(VK_SHIFT) < 0, Ctrl = GetKeyState(VK_CONTROL) < 0;
      const int32_t Len = static_cast<int32_t>(FText.size());
      if (!FMultiline && (Key == VK_UP || Key == VK_DOWN)) Key = Key == VK_UP ? VK_LEFT : VK_RIGHT;
      switch (Key) {
        case VK_RETURN:
          // In a multiline edit Enter inserts a break and Ctrl+Enter finishes; in a single-line
          // edit both finish.
          if (FMultiline && !Ctrl) {
            InsertText(u"\r\n");
            return;
          }
          // Done before the key is passed on, because finishing can release the link and clear
          // Link.
          if (Link && Link->Tree() && Link->Node()) Link->Tree()->InvalidateNodeRect(Link->Node());
          InPlaceEditKey(Link ? Link->Tree() : nullptr, Key);
          return;
        case VK_ESCAPE: InPlaceEditKey(Link ? Link->Tree() : nullptr, Key); return;
        // Without Shift a selection collapses to its edge on that side: from 2..5, Left goes to 2
        // and Right to 5.
        case VK_LEFT: MoveCaret(FSelLength && !Shift ? FSelStart : FCaret - 1, Shift); return;
        case VK_RIGHT: MoveCaret(FSelLength && !Shift ? FSelStart + FSelLength : FCaret + 1, Shift); return;
        case VK_UP:
        case VK_DOWN: {
          const std::vector<TLine> Lines = LayOutLines();
          const int32_t Line = LineOf(Lines, FCaret);
          const int32_t Target = Line + (Key == VK_UP ? -1 : 1);
          if (Target < 0 || Target >= static_cast<int32_t>(Lines.size())) return;
          // The column is counted in characters, not pixels, and is cut to the length of a shorter
          // target line.
          const int32_t Column = FCaret - Lines[Line].Start;
          MoveCaret(Lines[Target].Start + std::min(Column, Lines[Target].Length), Shift);
          return;
        }
        case VK_HOME:
        case VK_END: {
          if (Ctrl || !FMultiline) {
            MoveCaret(Key == VK_HOME ? 0 : Len, Shift);
            return;
          }
          const std::vector<TLine> Lines = LayOutLines();
          const TLine& L = Lines[LineOf(Lines, FCaret)];
          MoveCaret(Key == VK_HOME ? L.Start : L.Start + L.Length, Shift);
          return;
        }
        case VK_DELETE:
          // Shift+Delete cuts the selection. Plain Delete without one first selects the next
          // character, so DeleteSelection does the removal in either case.
          if (Shift) {
            CopyToClipboard();
          } else if (FSelLength == 0 && FCaret < Len) {
            MoveCaret(FCaret + 1, true);
          }
          DeleteSelection();
          return;
        case VK_INSERT:
          if (Ctrl)
            CopyToClipboard();
          else if (Shift)
            PasteFromClipboard();
          return;
        default:
          if (Ctrl && (Key == 'C' || Key == 'X' || Key == 'V' || Key == 'A')) {
            if (Key == 'A') {
              SelectAll();
            } else if (Key == 'V') {
              PasteFromClipboard();
            } else {
              CopyToClipboard();
              if (Key == 'X') DeleteSelection();
            }
            return;
          }
          TCustomControl::WndProc(Message);
          return;
      }
    }
    case WM_CHAR: {
      const uint8_t B = static_cast<uint8_t>(Message.WParam);
      if (B == 8) {
        if (FSelLength == 0 && FCaret > 0) MoveCaret(FCaret - 1, true);
        DeleteSelection();
        return;
      }
      // Tab, Escape, the line break (a key of its own) and Ctrl combinations insert nothing.
      if (B < 32) return;
      const char Ch = static_cast<char>(B);
      // The character arrives as a single code page 1251 byte and is converted to the UTF-16 that
      // FText holds.
      InsertText(klv::platform::Cp1251ToUtf16(std::string_view(&Ch, 1)));
      return;
    }
    case WM_LBUTTONDOWN:
      if (CanFocus() && !Focused()) SetFocus();
      // The coordinates are signed: with the mouse captured they can be negative, left of or above
      // the edit.
      MoveCaret(PositionAt(static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))),
                GetKeyState(VK_SHIFT) < 0);
      FMouseSelecting = true;
      SetCapture(GetHandle());
      return;
    case WM_MOUSEMOVE:
      if (FMouseSelecting)
        MoveCaret(
            PositionAt(static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))),
            true);
      return;
    case WM_LBUTTONUP:
      if (FMouseSelecting) {
        FMouseSelecting = false;
        if (GetCapture() == GetHandle()) ReleaseCapture();
      }
      return;
    case WM_LBUTTONDBLCLK: SelectAll(); return;
    case WM_VSCROLL: {
      if (!FMultiline) break;
      const int32_t Count = static_cast<int32_t>(LayOutLines().size());
      switch (LOWORD(Message.WParam)) {
        case SB_LINEUP: --FTopLine; break;
        case SB_LINEDOWN: ++FTopLine; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: FTopLine = static_cast<int16_t>(HIWORD(Message.WParam)); break;
        default: break;
      }
      // Line steps and thumb positions are applied unchecked above and brought into range here.
      FTopLine = std::clamp(FTopLine, 0, std::max(0, Count - 1));
      SetScrollPos(GetHandle(), SB_VERT, FTopLine, TRUE);
      Invalidate();
      return;
    }
    case WM_KILLFOCUS:
      TCustomControl::WndProc(Message);
      // Comes after the default handling, since it may end the edit and release the link.
      InPlaceEditFocusLost(Link ? Link->Tree() : nullptr);
      return;
    // A link that is already committing or abandoning is skipped, so the text is not applied a
    // second time or after a cancel.
    case WM_DESTROY:
      // An edit that goes away with its tree keeps its text with toAutoAcceptEditChange.
      if (Link && !Link->Stopping() && Link->Tree() && Link->Node() && FModified &&
          Link->Tree()->HasStringOption(toAutoAcceptEditChange) &&
          !Link->Tree()->GetComponentState().Contains(csDestroying))
        Link->Tree()->ApplyNewText(Link->Node(), Link->Column(), FText);
      break;
    default: break;
  }
  TCustomControl::WndProc(Message);
}

// Returns whether the key is one that ends editing, even when there is no tree to tell.
bool InPlaceEditKey(TCustomVxStringTree* Tree, uint16_t Key) {
  if (Key != VK_ESCAPE && Key != VK_RETURN) return false;
  if (Tree) {
    if (Key == VK_ESCAPE)
      Tree->CancelEditing();
    else
      Tree->EndEditing();
  }
  return true;
}

void InPlaceEditFocusLost(TCustomVxStringTree* Tree) {
  // Leaving the editor keeps the text with toAutoAcceptEditChange, else cancels.
  if (!Tree || !Tree->EditorActive()) return;
  if (Tree->HasStringOption(toAutoAcceptEditChange))
    Tree->EndEditing();
  else
    Tree->CancelEditing();
}

// ---------------------------------------------------------------------------------------
// The link.

TStringEditLink::TStringEditLink() {
  // Created without an owner, so the link has to free it, in Release or in the destructor.
  FEdit = new TVxEdit(nullptr);
  FEdit->Link = this;
  FEdit->SetVisible(false);
}

TStringEditLink::~TStringEditLink() {
  if (FEdit) {
    FEdit->Link = nullptr;
    TObject::Free(FEdit);
  }
}

void TStringEditLink::Release() {
  // The edit may be in the middle of handling a message (Enter, Escape, focus loss):
  // it is hidden now and freed once that message is done.
  if (FEdit) {
    // Cut off before hiding, because hiding can cause a focus loss; with Link null the handler has
    // no tree to call.
    FEdit->Link = nullptr;
    FEdit->SetVisible(false);
    TVxEdit* E = FEdit;
    FEdit = nullptr;
    // The posted message needs a window to arrive at; without one, the edit is freed at once.
    if (E->HandleAllocated())
      PostMessage(E->GetHandle(), CM_RELEASE, 0, 0);
    else
      TObject::Free(E);
  }
  // The link is gone after this, so the caller must not touch it again.
  delete this;
}

bool TStringEditLink::BindEditor(TBaseVxTree* Tree, PVxNode Node, TColumnIndex Column) {
  auto* T = dynamic_cast<TCustomVxStringTree*>(Tree);
  // This link works with string trees alone; the refusal makes StartEditing release it.
  if (!T) return false;
  FTree = T;
  FNode = Node;
  FColumn = Column;
  std::u16string Text;
  TFont* F = FEdit->GetFont();
  FTree->TextInfo(Node, Column, F, FTextBounds, Text);
  F->SetColor(clBlack);
  // Set before the window is created, so that it gets the matching scroll bar style from the
  // start.
  FEdit->SetMultiline(Node->Has(nsMultiline));
  FEdit->SetParent(FTree);
  FEdit->HandleNeeded();
  FEdit->SetWideText(Text);
  TVxTreeColumn* C = FTree->UsesColumns() ? FTree->GetHeader()->GetColumns()->Items(Column) : nullptr;
  FAlignment = C ? C->GetAlignment() : FTree->GetAlignment();
  if ((C ? C->GetBiDiMode() : FTree->GetBiDiMode()) != bdLeftToRight)
    FAlignment = FAlignment == taLeftJustify    ? taRightJustify
                 : FAlignment == taRightJustify ? taLeftJustify
                                                : FAlignment;
  return true;
}

bool TStringEditLink::StartEdit() {
  if (FStopping) return false;
  FEdit->Show();
  FEdit->SelectAll();
  if (FEdit->CanFocus()) FEdit->SetFocus();
  return true;
}

bool TStringEditLink::CommitEdit() {
  if (FStopping) return false;
  // Stays set after success. Hiding the edit can trigger a focus loss that leads back here, and
  // the nested call then returns false instead of applying the text twice.
  FStopping = true;
  {
    TScopeExit NotStopped([this] { FStopping = false; });  // the edit goes on when applying fails
    // Unchanged text is not written back, yet the commit still succeeds.
    if (FEdit->GetModified()) FTree->ApplyNewText(FNode, FColumn, FEdit->GetWideText());
    NotStopped.Dismiss();
  }
  FEdit->Hide();
  return true;
}

bool TStringEditLink::AbandonEdit() {
  if (FStopping) return false;
  FStopping = true;
  FEdit->Hide();
  return true;
}

TRect TStringEditLink::EditBounds() { return FEdit->GetBoundsRect(); }

void TStringEditLink::ForwardMessage(TMessage& Message) { FEdit->WindowProc(Message); }

void TStringEditLink::PlaceEdit(const TRect& RIn) {
  if (!FTree) return;
  TRect R = RIn;
  // At least 30 pixels wide, at most up to the client area's right edge; a single-line
  // editor fits its text.
  if (!FNode->Has(nsMultiline) && !FTree->HasMiscOption(toGridExtensions)) {
    SIZE S{0, 0};
    TCanvas* C = FTree->Canvas();
    C->GetFont()->Assign(FEdit->GetFont());
    C->TextWidth("");
    const std::u16string& T = FEdit->GetWideText();
    if (!T.empty()) GetTextExtentPoint32W(C->GetHandle(), T.data(), static_cast<int>(T.size()), &S);
    // Text width plus both margins and 4 pixels: 60 wide with a margin of 4 needs 72. The
    // rectangle is widened but not narrowed, so an edit re-placed from its own bounds while typing
    // keeps its width when text is deleted.
    const int32_t W = S.cx + 2 * FTree->GetTextMargin() + 4;
    // Right-aligned text keeps its right edge and grows to the left.
    if (FAlignment == taRightJustify)
      R.left = std::min(R.left, R.right - W);
    else
      R.right = std::max(R.right, R.left + W);
  }
  if (R.right - R.left < 30) {
    if (FAlignment == taRightJustify)
      R.left = R.right - 30;
    else
      R.right = R.left + 30;
  }
  // Applied last, so the client area's edge takes precedence over the minimum width.
  R.right = std::min(R.right, FTree->GetClientWidth());
  FEdit->SetBoundsRect(R);
  // The text area: inside the border by the margin the tree leaves around its text (a
  // single line is centred in it, as the tree draws it).
  const int32_t D = FTree->HasState(tsUseThemes) ? 3 : 2;
  TRect F = FEdit->GetClientRect();
  // Negative amounts shrink the rectangle: a margin of 4 with D = 2 moves the left and right sides
  // in by 2 each. The client area is read after the new bounds are set, since it depends on them.
  InflateRect(&F, D - FTree->GetTextMargin(), FNode->Has(nsMultiline) ? -D : 0);
  FEdit->SetFormattingRect(F);
}
