// The completion proposal: binding edit controls, opening the popup on the shortcut or
// after a trigger character, placing it beside the caret, and accepting an item.
#include "editor/KlvCompletionProposal.h"

#include <algorithm>

#include "classlib/Scopes.h"
#include "platform/win32.h"

// Connects a completion popup to the edit controls attached to it. A shortcut, a trigger character
// with its timer, or an editor command leads to ActivateFor, which finds the word at the caret and
// a screen position; ExecuteAt then lets the OnExecute handler fill the lists and shows the form.
// The form reports back through events that type into the editor, accept an item or cancel. The
// form holds the active editor, and FCompletionStart carries the start of the word from opening to
// accepting. Handlers may free or detach an editor, so several steps check it again after calling
// one.
KLV_CLASS_IMPL(TKlvBaseCompletionProposal)
KLV_CLASS_IMPL(TKlvCompletionProposal)

// ---- Base -----------------------------------------------------------------------------

TKlvBaseCompletionProposal::TKlvBaseCompletionProposal(TComponent* AOwner) : TComponent(AOwner) {
  // Created first because SetOptions and the other setters, which the derived constructor calls,
  // work on the form.
  FForm = new TKlvBaseCompletionProposalForm(this);
  FForm->OnPopupShow = MakeEvent(this, &TKlvBaseCompletionProposal::FormShown);
  FForm->OnPopupClose = MakeEvent(this, &TKlvBaseCompletionProposal::FormClosed);
  FForm->OnRememberSize = MakeEvent(this, &TKlvBaseCompletionProposal::RememberSize);
  FForm->SetEndOfTokenChr("()[]. ");
  FForm->SetNbLinesInWindow(FNbLinesInWindow);
}

TKlvBaseCompletionProposal::~TKlvBaseCompletionProposal() = default;

void TKlvBaseCompletionProposal::SetOptions(TKlvCompletionOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  TKlvCompletionOptions ForPopup;
  // Only the options in this list reach the popup. The others, such as scoUseBuiltInTimer and
  // scoEndCharCompletion, are acted on by the proposal.
  for (TKlvCompletionOption O : {scoAnsiStrings, scoCaseSensitive, scoLimitToMatchedText, scoTitleIsCentered,
                                 scoUseInsertList, scoUsePrettyText, scoCompleteWithTab, scoCompleteWithEnter})
    if (Value.Contains(O)) ForPopup.Include(O);
  FForm->SetOptions(ForPopup);
}

// Does nothing at this level; TKlvCompletionProposal has the version that closes a parameter hint.
void TKlvBaseCompletionProposal::CancelParamsHint() {}

void TKlvBaseCompletionProposal::SetNbLinesInWindow(int32_t Value) {
  FNbLinesInWindow = Value;
  FForm->SetNbLinesInWindow(Value);
}

void TKlvBaseCompletionProposal::RememberSize(int32_t AWidth, int32_t Lines) {
  // The values come from the form, so they are only stored here; PlacePopup uses them the next
  // time a code list opens.
  FWidth = AWidth;
  FNbLinesInWindow = Lines;
}

void TKlvBaseCompletionProposal::AddItem(const std::string& ADisplayText, const std::string& AInsertText) {
  // Both lists get one entry per call and so share their indexes, which AcceptItem relies on to
  // find the insert text of a displayed item.
  GetInsertList()->Add(AInsertText);
  GetItemList()->Add(ADisplayText);
}

void TKlvBaseCompletionProposal::ClosePopup() { FForm->SetVisible(false); }

// A code list takes the remembered size, while hints and parameter lists are sized to their
// contents. The position is then corrected to stay on the monitor and handed back through x and y.
void TKlvBaseCompletionProposal::PlacePopup(int32_t& x, int32_t& y, KlvCompletionType Kind) {
  TKlvBaseCompletionProposalForm* F = FForm;
  int32_t W = 0, H = 0;
  if (Kind == ctCode) {
    F->SetNbLinesInWindow(FNbLinesInWindow);
    W = FWidth;
    H = F->CodeHeightFor(FNbLinesInWindow);
  } else {
    // A scratch bitmap gives a canvas carrying the form's font, so the items can be measured
    // before the form is shown.
    TBitmap Measure;
    TCanvas* C = Measure.GetCanvas();
    C->SetFont(F->GetFont());
    TStringList* Items = F->GetItemList();
    int32_t Widest = 0;
    for (int32_t I = 0; I < Items->GetCount(); ++I) {
      int32_t Width = 0;
      if (Kind == ctHint) {
        Width = MeasureFormattedText(C, Items->Get(I), nullptr, F->GetImages());
      } else {
        const std::string Plain = PlainTextOf(Items->Get(I));
        TStringList Params;
        Params.SetCommaText(Plain);
        // Bold changes the width, so each parameter is tried as the emphasized one and the widest
        // result counts. P = -1 is the version with none: "a,b" is measured three times.
        for (int32_t P = -1; P < Params.GetCount(); ++P)
          Width =
              std::max(Width, MeasureFormattedText(C, EmphasizeParameter(Plain, P), F->GetColumns(), F->GetImages()));
        F->OnMeasureItem(this, I, C, Width);
      }
      Widest = std::max(Widest, Width);
    }
    // With a widest item of 100 and a margin of 2, the width is 100 + 4 + 2 = 106.
    W = Widest + 2 * F->GetMargin() + 2;
    H = Items->GetCount() * F->GetRowHeight() + 2 + 2 * F->GetMargin();
  }
  // The work area of the monitor that holds the requested point, not the whole desktop.
  RECT Work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MONITORINFO Info{};
  // GetMonitorInfo requires the size to be filled in beforehand. If the call fails, the primary
  // screen size set above stays in use.
  Info.cbSize = sizeof(Info);
  if (GetMonitorInfo(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &Info)) Work = Info.rcWork;
  // With a right edge of 1920, a popup 300 wide asked for at 1700 moves to 1615. It never starts
  // left of the work area.
  if (x + W > Work.right) x = std::max<int32_t>(Work.left, Work.right - W - 5);
  if (y + H > Work.bottom) {
    // No room below, so the popup goes above the caret line: y = 1000 with a height of 200 and a
    // line height of 16 becomes 782. Without an editor the line height counts as 0.
    TCustomKlvEdit* Ed = PlacementEditor();
    const int32_t LineHeight = Ed ? Ed->GetLineHeight() : 0;
    y = std::max<int32_t>(Work.top, y - H - LineHeight - 2);
  }
  F->SetBounds(x, y, W, H);
}

void TKlvBaseCompletionProposal::ExecuteAt(const std::string& ACurrentInput, int32_t x, int32_t y,
                                           KlvCompletionType Kind) {
  // The handler gets this copy, and the code list is opened with whatever it holds afterwards.
  std::string Input = ACurrentInput;
  FForm->SetShownKind(Kind);
  FCanExecute = true;
  // Remembered before the handler runs, so that a call made with no editor at all is not mistaken
  // for one whose editor disappeared.
  TCustomKlvEdit* const For = FForm->GetActiveEditor();
  OnExecute(Kind, this, Input, x, y, FCanExecute);
  TKlvBaseCompletionProposalForm* F = FForm;
  // The editor it was for was freed by the handler: a list shown now would have nothing to
  // put its choice in, and neither Enter nor Escape could close it.
  const bool EditorGone = For && !F->GetActiveEditor();
  if (EditorGone) FCanExecute = false;
  if (FCanExecute && F->GetItemList()->GetCount() > 0) {
    if (F->GetFormStyle() != fsStayOnTop) F->SetFormStyle(fsStayOnTop);
    // The shown list starts as the full list; SetTypedText may then narrow it, which is why it
    // follows.
    F->GetShownList()->Assign(F->GetItemList());
    if (Kind == ctCode) {
      F->HandleNeeded();
      F->SetTypedText(Input);
      // Nothing matches what is typed: an empty box would only stand in the way.
      if (FOptions.Contains(scoLimitToMatchedText) && F->GetShownList()->GetCount() == 0) {
        if (F->GetVisible()) F->SetVisible(false);
        return;
      }
      F->GetScrollBar()->SetVisible(true);
      PlacePopup(x, y, Kind);
      if (!FOptions.Contains(scoLimitToMatchedText)) {
        F->UpdateScrollBar();
        F->GetScrollBar()->SetPosition(F->GetSelectedIndex());
      }
      F->SetVisible(true);
      // The code list takes the keyboard. The other kinds, below, are shown without activating the
      // window.
      if (F->HandleAllocated() && GetActiveWindow() != F->GetHandle()) SetActiveWindow(F->GetHandle());
    } else {
      F->GetScrollBar()->SetVisible(false);
      PlacePopup(x, y, Kind);
      F->ShowPassive();
    }
    return;
  }
  // Reached when the handler refused, the list is empty or the editor is gone. An open parameter
  // hint closes then; another kind closes only if its editor went.
  if ((F->GetShownKind() == ctParams || EditorGone) && F->GetVisible()) F->SetVisible(false);
}

// ---- The proposal ----------------------------------------------------------------------

TKlvCompletionProposal::TKlvCompletionProposal(TComponent* AOwner) : TKlvBaseCompletionProposal(AOwner) {
  // Runs this class's own SetOptions, so the timer is created here if the default options ask for
  // it.
  SetOptions(TKlvCompletionOptions::FromInt(KlvDefaultCompletionOptions));
  SetTriggerChars(".");
  FForm->OnKeyTyped = MakeEvent(this, &TKlvCompletionProposal::PopupKeyTyped);
  FForm->OnValidate = MakeEvent(this, &TKlvCompletionProposal::AcceptItem);
  FForm->OnCancel = MakeEvent(this, &TKlvCompletionProposal::PopupCancelled);
  FForm->OnDeferredOpen = MakeEvent(this, &TKlvCompletionProposal::DeferredOpen);
  FForm->OnDeferredClose = MakeEvent(this, &TKlvCompletionProposal::DeferredClose);
  FForm->OnRefill = MakeEvent(this, &TKlvCompletionProposal::RefillList);
}

TKlvCompletionProposal::~TKlvCompletionProposal() {
  // Cancelled first, while the editors are still attached and the events still connected.
  if (FForm->GetVisible()) CancelPopup();
  SetEditor(nullptr);
  while (!FEditors.empty()) RemoveEditor(FEditors.back());
  if (FTimer) TObject::Free(FTimer);
  FTimer = nullptr;
  // The events are cleared so that the form cannot call into this object once its destructor has
  // run.
  FForm->OnKeyTyped = nullptr;
  FForm->OnValidate = nullptr;
  FForm->OnCancel = nullptr;
  FForm->OnDeferredOpen = nullptr;
  FForm->OnDeferredClose = nullptr;
  FForm->OnRefill = nullptr;
}

void TKlvCompletionProposal::SetOptions(TKlvCompletionOptions Value) {
  if (Value == GetOptions()) return;
  TKlvBaseCompletionProposal::SetOptions(Value);
  if (Value.Contains(scoUseBuiltInTimer)) {
    if (!FTimer) {
      FTimer = new TTimer(this);
      // Created stopped; a trigger character typed in an editor starts it.
      FTimer->SetEnabled(false);
      // Clamped before the unsigned conversion, where -1 would turn into 4294967295.
      FTimer->SetInterval(uint32_t(std::max(0, FTimerInterval)));
      FTimer->SetOnTimer(MakeEvent(this, &TKlvCompletionProposal::TimerExecute));
    }
  } else if (FTimer) {
    // Without a timer, EditorKeyPress ignores trigger characters, so the null pointer also serves
    // as the off state.
    TObject::Free(FTimer);
    FTimer = nullptr;
  }
}

void TKlvCompletionProposal::SetTimerInterval(int32_t Value) {
  FTimerInterval = Value;
  if (FTimer) FTimer->SetInterval(uint32_t(std::max(0, Value)));
}

void TKlvCompletionProposal::StopTimer() {
  if (FTimer) FTimer->SetEnabled(false);
}

bool TKlvCompletionProposal::IsAttached(const TCustomKlvEdit* AEditor) const {
  // Compares addresses without touching the object, so a pointer to an editor that has since been
  // freed may be passed.
  return AEditor && std::find(FEditors.begin(), FEditors.end(), AEditor) != FEditors.end();
}

void TKlvCompletionProposal::HookEditor(TCustomKlvEdit* AEditor) {
  // Attaching an editor twice would register its handlers twice and run each of them two times per
  // key.
  if (!AEditor || IsAttached(AEditor)) return;
  FEditors.push_back(AEditor);
  // Makes the editor's destruction arrive in Notification, which drops the pointers kept here.
  AEditor->FreeNotification(this);
  AEditor->AddKeyDownHandler(MakeEvent(this, &TKlvCompletionProposal::EditorKeyDown));
  AEditor->AddKeyPressHandler(MakeEvent(this, &TKlvCompletionProposal::EditorKeyPress));
  AEditor->RegisterCommandHandler(MakeEvent(this, &TKlvCompletionProposal::CommandHookThunk), nullptr);
}

void TKlvCompletionProposal::UnhookEditor(TCustomKlvEdit* AEditor) {
  // The popup is cancelled while this editor is still the active one, and only then is the editor
  // forgotten.
  if (AEditor == FForm->GetActiveEditor()) {
    if (FForm->GetVisible()) CancelPopup();
    FForm->SetActiveEditor(nullptr);
  }
  if (AEditor == FReopenEditor) FReopenEditor = nullptr;
  std::erase(FEditors, AEditor);
  // Handlers are found by an equal event, so these three must name the same methods as HookEditor.
  AEditor->RemoveKeyDownHandler(MakeEvent(this, &TKlvCompletionProposal::EditorKeyDown));
  AEditor->RemoveKeyPressHandler(MakeEvent(this, &TKlvCompletionProposal::EditorKeyPress));
  AEditor->UnregisterCommandHandler(MakeEvent(this, &TKlvCompletionProposal::CommandHookThunk));
  AEditor->RemoveFreeNotification(this);
  if (AEditor == FEditor) FEditor = nullptr;
}

bool TKlvCompletionProposal::RemoveEditor(TCustomKlvEdit* AEditor) {
  if (!IsAttached(AEditor)) return false;
  UnhookEditor(AEditor);
  return true;
}

void TKlvCompletionProposal::SetEditor(TCustomKlvEdit* Value) {
  if (FEditor == Value) return;
  TCustomKlvEdit* Old = FEditor;
  // Set before the old editor is removed, so that UnhookEditor, which clears FEditor when it
  // equals the editor being removed, leaves the new value alone.
  FEditor = Value;
  if (Old) RemoveEditor(Old);
  if (Value) HookEditor(Value);
  // Stored again because removing the old editor can cancel the popup and run OnCancelled, whose
  // handler may have changed the field.
  FEditor = Value;
}

void TKlvCompletionProposal::Notification(TComponent* AComponent, TOperation Operation) {
  TKlvBaseCompletionProposal::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The editor is mid-destruction (no longer of its own class): found by address.
  TCustomKlvEdit* Ed = nullptr;
  for (TCustomKlvEdit* E : FEditors)
    if (static_cast<TComponent*>(E) == AComponent) Ed = E;
  if (!Ed) return;
  // The editor is being destroyed: forget it without calling it again. Its list closes
  // once the destruction is over: hiding the list now would activate the owner form,
  // which would give the focus to this very editor.
  if (Ed == FForm->GetActiveEditor()) {
    // Cleared before the close is posted, since DeferredClose acts only when there is no active
    // editor.
    FForm->SetActiveEditor(nullptr);
    StopTimer();
    FNoNextKey = false;
    if (FForm->GetVisible()) FForm->PostDeferredClose();
  }
  if (Ed == FReopenEditor) FReopenEditor = nullptr;
  std::erase(FEditors, Ed);
  if (Ed == FEditor) FEditor = nullptr;
}

void TKlvCompletionProposal::EditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  auto* Ed = dynamic_cast<TCustomKlvEdit*>(Sender);
  if (!Ed) return;
  // A read-only editor gets no code list, but hints and parameter lists still open for it.
  if (GetDefaultType() == ctCode && Ed->GetReadOnly()) return;
  uint16_t ShortKey = 0;
  TShiftState ShortShift;
  ShortCutToKey(FShortCut, ShortKey, ShortShift);
  // The intersection keeps only Shift, Alt and Ctrl, so other state flags do not prevent a match.
  // A shortcut of 0 means none is set.
  if (FShortCut != 0 && Shift * TShiftState{ssShift, ssAlt, ssCtrl} == ShortShift && Key == ShortKey) {
    FForm->SetActiveEditor(Ed);
    // Marks the key as handled before the popup opens.
    Key = 0;
    ActivateFor(Ed);
    // The shortcut's own character (Ctrl+Space types a space) is still to come to the
    // editor: it must neither be typed nor, as a command, close the box just opened.
    FNoNextKey = FCanExecute;
    return;
  }
  // A shortcut whose key typed no character leaves nothing to drop.
  FNoNextKey = false;
}

void TKlvCompletionProposal::EditorKeyPress(TObject* Sender, char& Key) {
  // Drops exactly one character, the one belonging to the shortcut that opened the list.
  if (FNoNextKey) {
    FNoNextKey = false;
    Key = '\0';
    return;
  }
  if (!FTimer) return;
  auto* Ed = dynamic_cast<TCustomKlvEdit*>(Sender);
  if (Key != '\0' && GetTriggerChars().find(Key) != std::string::npos) {
    // TimerExecute opens for the active editor, so the editor being typed in must be recorded now.
    if (Ed) FForm->SetActiveEditor(Ed);
    // Switching off and on restarts the interval: with 1000 ms, triggers typed at 0 and 600 open
    // the list once, at 1600.
    FTimer->SetEnabled(false);
    FTimer->SetEnabled(true);
  } else {
    StopTimer();
  }
}

void TKlvCompletionProposal::TimerExecute(TObject*) {
  // Makes the timer fire once for each start instead of repeatedly.
  StopTimer();
  // Only while one of the program's windows has the keyboard.
  if (Application && Application->GetActive()) {
    ActivateFor(GetActiveEditor());
    // ActivateFor expects the character of a shortcut to follow. After a timer there is none, and
    // the next typed character would be swallowed.
    FNoNextKey = false;
  } else if (FForm->GetVisible()) {
    HidePopup();
  }
}

void TKlvCompletionProposal::ActivateFor(TCustomKlvEdit* AEditor) {
  if (!IsAttached(AEditor)) return;
  if (GetDefaultType() == ctCode && AEditor->GetReadOnly()) return;
  int32_t X = 0, Y = 0;
  // A hint opens at the mouse pointer; the other kinds open just below the caret's line.
  if (GetDefaultType() == ctHint) {
    POINT P{0, 0};
    GetCursorPos(&P);
    X = P.x;
    Y = P.y;
  } else {
    TPoint P = AEditor->RowColumnToPixels(AEditor->GetDisplayCaret());
    P = AEditor->ClientToScreen(P);
    X = P.x;
    Y = P.y + AEditor->GetLineHeight();
  }
  FForm->SetActiveEditor(AEditor);
  TKlvCharSet& Ends = FForm->EndOfTokenSet();
  // Built anew for each opening, because the word break characters depend on the highlighter of
  // the editor concerned.
  Ends = TKlvCharSet();
  if (GetOptions().Contains(scoConsiderWordBreakChars)) {
    if (TKlvCustomHighlighter* H = AEditor->GetHighlighter())
      Ends = H->GetWordBreakChars();
    else
      Ends = TKlvCharSet("!\"'()*+,-./:;=?[\\]^{|}");
  }
  for (char C : GetEndOfTokenChr()) Ends.Include(C);

  const std::string Line = AEditor->GetLineText();
  const int32_t CaretX = AEditor->GetCaretX();
  const int32_t Len = int32_t(Line.size());
  // The token before the caret.
  PreviousToken.clear();
  if (CaretX > 1 && CaretX <= Len + 1 && Len > 0) {
    int32_t I = CaretX - 1;  // 1-based: the character left of the caret
    if (Ends.Contains(Line[size_t(I - 1)])) --I;
    int32_t Start = I;
    while (Start >= 1) {
      const char C = Line[size_t(Start - 1)];
      if (Ends.Contains(C) || C == ' ' || C == '\t') break;
      --Start;
    }
    if (I > Start) PreviousToken = Line.substr(size_t(Start), size_t(I - Start));
  }
  // The word being completed.
  std::string Input;
  // In "foo.ba" with the caret at column 7, C goes back from 6 to 4, so the word starts at column
  // 5 and Input is "ba". Bytes above 127 count as part of a word because the comparison is
  // unsigned.
  int32_t C = CaretX - 1;
  if (Len < C) {
    // The caret stands beyond the end of the line, so there is no word and the insertion starts at
    // the caret itself.
    FCompletionStart = CaretX;
  } else {
    while (C > 0 && uint8_t(Line[size_t(C - 1)]) > ' ' && !Ends.Contains(Line[size_t(C - 1)])) --C;
    FCompletionStart = C + 1;
    Input = Line.substr(size_t(C), size_t(CaretX - 1 - C));
  }
  // The handler called from here may free the editor, so AEditor is not used after this call.
  ExecuteAt(Input, X, Y, GetDefaultType());
  StopTimer();
  // The character of the shortcut's own key press is still to come to the editor.
  FNoNextKey = GetDefaultType() == ctCode && FCanExecute;
}

void TKlvCompletionProposal::ExecuteAt(const std::string& ACurrentInput, int32_t x, int32_t y, KlvCompletionType Kind) {
  TKlvBaseCompletionProposal::ExecuteAt(ACurrentInput, x, y, Kind);
}

void TKlvCompletionProposal::HidePopup() {
  // Closes without raising OnCancelled, which lets AcceptItem share it; CancelPopup adds the
  // event.
  StopTimer();
  FNoNextKey = false;
  if (FForm->GetVisible()) FForm->SetVisible(false);
}

void TKlvCompletionProposal::CancelPopup() {
  HidePopup();
  OnCancelled(this);
}

void TKlvCompletionProposal::CancelParamsHint() {
  if (GetShownKind() == ctParams) CancelPopup();
}

void TKlvCompletionProposal::PopupCancelled(TObject*) {
  FNoNextKey = false;
  TCustomKlvEdit* Ed = GetActiveEditor();
  if (!Ed) {
    // Its editor went while it was open: Escape still closes it.
    CancelPopup();
    return;
  }
  StopTimer();
  HidePopup();
  // Focus goes to the editor's owner first, if that is a visible control able to take it, and then
  // to the editor, which must come last to end up with it.
  if (auto* Owner = dynamic_cast<TWinControl*>(Ed->GetOwner()); Owner && Owner->GetVisible() && Owner->CanFocus())
    Owner->SetFocus();
  if (Ed->CanFocus()) Ed->SetFocus();
  OnCancelled(this);
}

void TKlvCompletionProposal::PopupKeyTyped(TObject*, char& Key) {
  TCustomKlvEdit* Ed = GetActiveEditor();
  if (!Ed) return;
  // The code list has the keyboard, so a typed character reaches the text only by being passed on
  // as an editor command.
  Ed->CommandProcessor(ecChar, Key, nullptr);
  // Reopening after a trigger character waits until the key that typed it is done (the
  // popup's hiding settled): it is posted, never run from a nested loop inside the key.
  if (Key != '\0' && GetTriggerChars().find(Key) != std::string::npos && GetActiveEditor() == Ed) {
    FReopenEditor = Ed;
    FForm->PostDeferredOpen();
  }
}

// The lists narrowed to what was typed are made again for what is typed now, by the same
// handler that made them (a refusal leaves them as they were).
void TKlvCompletionProposal::RefillList(TObject*) {
  if (!OnExecute) return;
  std::string Input = FForm->GetTypedText();
  // These exist only to satisfy the event's parameters: the popup is neither moved nor closed,
  // whatever the handler puts in them.
  int32_t X = 0, Y = 0;
  bool CanExecute = true;
  OnExecute(ctCode, this, Input, X, Y, CanExecute);
}

void TKlvCompletionProposal::DeferredOpen(TObject*) {
  TCustomKlvEdit* Ed = FReopenEditor;
  // Cleared before any check, so a posted request is used up even when it is turned down.
  FReopenEditor = nullptr;
  // An editor freed or detached meanwhile is never touched.
  if (!Ed || !IsAttached(Ed) || Ed != GetActiveEditor() || FForm->GetVisible()) return;
  ActivateFor(Ed);
}

void TKlvCompletionProposal::DeferredClose(TObject*) {
  // Checked again because another editor may have become active between posting and arrival.
  if (FForm->GetVisible() && !GetActiveEditor()) CancelPopup();
}

void TKlvCompletionProposal::AcceptItem(TObject*, TShiftState Shift, char EndToken) {
  TCustomKlvEdit* Ed = GetActiveEditor();
  if (!Ed) {
    // Nowhere to put the choice: the list closes as if cancelled.
    CancelPopup();
    return;
  }
  TKlvBaseCompletionProposalForm* F = FForm;
  // The undo block makes the replacement a single undo step, and the update block holds until the
  // caret is in place.
  Ed->BeginUpdate();
  Ed->BeginUndoBlock();
  // Closed at the very end even when a step raises; not on an editor freed meanwhile.
  TScopeExit Close([this, Ed] {
    if (GetActiveEditor() != Ed && !IsAttached(Ed)) return;
    Ed->EndUndoBlock();
    Ed->EndUpdate();
  });
  const TBufferCoord Caret = Ed->GetCaretXY();
  // The start is the one found on opening. Characters typed since then moved the caret but not the
  // start, so they are replaced too.
  const TBufferCoord Start = BufferCoord(FCompletionStart, Caret.Line);
  // Without an end character the rest of the word is replaced as well: with the caret after "fo"
  // in "foo", all of "foo" goes. With an end character only "fo" does.
  const TBufferCoord End = EndToken == '\0' ? Ed->WordEndAt(Caret) : Caret;
  Ed->SetBlockBegin(Start);
  Ed->SetBlockEnd(End);
  const int32_t Row = F->GetSelectedIndex();
  const bool ValidRow = Row >= 0 && Row < F->GetShownList()->GetCount();
  // The existing text is the default, so without a usable choice the handler receives it and the
  // editor stays as it is unless Value changes.
  std::string Value = Ed->GetSelText();
  const TKlvCompletionOptions Opts = GetOptions();
  // A choice needs a valid row and, when an end character closed the list, scoEndCharCompletion
  // too.
  if (!((!Opts.Contains(scoEndCharCompletion) && EndToken != '\0') || !ValidRow)) {
    if (!Opts.Contains(scoUseInsertList)) {
      Value = F->GetShownList()->Get(Row);
    } else if (Opts.Contains(scoLimitToMatchedText)) {
      // The shown list may be narrowed, so its row has to be mapped back to the full list: shown
      // row 0 may be item 7 there.
      const int32_t Index = F->ItemListIndex(Row);
      if (Index >= 0 && Index < GetInsertList()->GetCount()) Value = GetInsertList()->Get(Index);
    } else if (Row < GetInsertList()->GetCount()) {
      Value = GetInsertList()->Get(Row);
    }
  }
  const int32_t Index = F->ItemListIndex(Row);
  OnCodeCompletion(this, Value, Shift, Index, EndToken);
  // The handler may have freed or detached the editor, so it is not touched unless it is still the
  // active one.
  if (GetActiveEditor() != Ed) return;
  // Skipped when nothing differs, so accepting identical text makes no edit.
  if (Value != Ed->GetSelText()) Ed->SetSelText(Value);
  HidePopup();
  // Hiding the form runs its close handling, so the editor is checked once more.
  if (GetActiveEditor() != Ed) return;
  if (Ed->CanFocus()) Ed->SetFocus();
  Ed->EnsureCursorPosVisible();
  // The caret goes to the end of the inserted text, and moving the block's beginning there leaves
  // nothing selected.
  const TBufferCoord NewEnd = Ed->GetBlockEnd();
  Ed->SetCaretXY(NewEnd);
  Ed->SetBlockBegin(Ed->GetCaretXY());
  OnAfterCodeCompletion(this, Value, Shift, Index, EndToken);
}

void TKlvCompletionProposal::EditorCommandHook(TObject* Sender, bool AfterProcessing, bool&, TKlvEditorCommand& Command,
                                               char& AChar, void*, void*) {
  auto* Ed = dynamic_cast<TCustomKlvEdit*>(Sender);
  if (AfterProcessing && FForm->GetVisible()) {
    switch (GetShownKind()) {
      case ctCode: break;  // the list has the keyboard
      case ctHint: CancelPopup(); break;
      case ctParams:
        // Focus changes and the Escape character end a parameter hint. Other commands run
        // ActivateFor again, which lets the handler refresh the hint and places it at the new
        // caret.
        if (Command == ecFocusIn || Command == ecFocusOut || (Command == ecChar && AChar == '\x1b'))
          CancelPopup();
        else if (Ed)
          ActivateFor(Ed);
        break;
    }
    return;
  }
  if (!FForm->GetVisible() && FTimer) {
    // A pending opening survives only the typing of another trigger character; a caret move or any
    // other command stops it.
    if (Command != ecChar || GetTriggerChars().find(AChar) == std::string::npos) StopTimer();
  }
}
