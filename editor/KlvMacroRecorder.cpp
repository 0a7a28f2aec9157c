// Macro recorder: the events (text form, stream form, playback) and the recorder's
// state machine, command hook and streams.
#include "editor/KlvMacroRecorder.h"

#include <algorithm>
#include <cstring>

#include "classlib/SafeSave.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"

// Records editor commands as a list of events that can be written as text, stored in a stream and
// played back into an editor. The recorder owns the list and moves between stopped, recording,
// paused and playing. Its command hook starts and stops these states before a command runs and
// records the command after it has run. In a stream each event writes its command code first; on
// loading, the recorder reads that code, picks the event class by it, initializes the event and
// lets it read the rest. An event's save and load must therefore differ by exactly that code.
KLV_CLASS_IMPL(TKlvMacroEvent)
KLV_CLASS_IMPL(TKlvBasicEvent)
KLV_CLASS_IMPL(TKlvCharEvent)
KLV_CLASS_IMPL(TKlvStringEvent)
KLV_CLASS_IMPL(TKlvPositionEvent)
KLV_CLASS_IMPL(TCustomKlvMacroRecorder)
KLV_CLASS_IMPL(TKlvMacroRecorder)

namespace {

// Exactly N bytes, or false when the stream ends first.
bool ReadExact(TStream* S, void* Buffer, int32_t N) { return S->Read(Buffer, N) == N; }

// Reads a number stored low byte first, whatever the machine's own order. Value is left alone when
// the stream is too short.
template <class T>
bool ReadLE(TStream* S, T& Value) {
  uint8_t B[sizeof(T)];
  if (!ReadExact(S, B, int32_t(sizeof(T)))) return false;
  std::make_unsigned_t<T> V = 0;
  // Goes from the last byte to the first, shifting up each time: the bytes E8 03 give 03, then
  // 03E8, which is 1000.
  for (size_t I = sizeof(T); I-- > 0;) V = std::make_unsigned_t<T>((V << 8) | B[I]);
  Value = T(V);
  return true;
}

// The counterpart of ReadLE. The number of bytes is the size of T, so the argument's type is part
// of the stream format: a command must be two bytes wide, because the loader reads it as uint16_t.
template <class T>
void PutLE(std::string& Out, T Value) {
  auto V = std::make_unsigned_t<T>(Value);
  for (size_t I = 0; I < sizeof(T); ++I, V = std::make_unsigned_t<T>(V >> 8)) Out.push_back(char(V & 0xFF));
}

void WriteAll(TStream* S, const std::string& Bytes) { S->WriteBuffer(Bytes.data(), int32_t(Bytes.size())); }

// " N" when the count is above 1.
std::string CountSuffix(uint8_t Count) { return Count > 1 ? " " + IntToStr(int32_t(Count)) : std::string(); }

// A missing or unreadable number counts as 1, which fits CountSuffix leaving out a count of 1.
uint8_t ParseCount(const std::string& Text) { return uint8_t(StrToIntDef(Trim(Text), 1)); }

void PlayChar(TCustomKlvEdit* E, char C) { E->CommandProcessor(ecChar, C, nullptr); }

}  // namespace

// ---- Events -----------------------------------------------------------------------------

std::string TKlvBasicEvent::GetAsText() const {
  return EditorCommandToCodeString(FCommand) + CountSuffix(FRepeatCount);
}

// AText is what follows the command's name, so for a plain command only the count can be left.
void TKlvBasicEvent::ParseText(const std::string& AText) { FRepeatCount = ParseCount(AText); }

// The command code was already read by the recorder and given to Initialize; only the count
// follows it.
bool TKlvBasicEvent::LoadFromStream(TStream* aStream) { return ReadLE(aStream, FRepeatCount); }

void TKlvBasicEvent::SaveToStream(TStream* aStream) const {
  std::string B;
  PutLE(B, FCommand);
  PutLE(B, FRepeatCount);
  WriteAll(aStream, B);
}

// Plain commands are sent without character or data. A count of 0 plays nothing.
void TKlvBasicEvent::Playback(TCustomKlvEdit* aEditor) {
  for (int32_t I = 0; I < FRepeatCount; ++I) aEditor->CommandProcessor(FCommand, 0, nullptr);
}

std::string TKlvCharEvent::GetAsText() const { return std::string("ecChar ") + FKey + CountSuffix(FRepeatCount); }

// The key is the very first character, even a blank, so AText must begin right at it: "a 3" is the
// key a three times. An empty text gives one blank.
void TKlvCharEvent::ParseText(const std::string& AText) {
  FKey = AText.empty() ? ' ' : AText[0];
  FRepeatCount = ParseCount(AText.empty() ? AText : AText.substr(1));
}

// The key goes through a local, so the event changes only when both bytes were there.
bool TKlvCharEvent::LoadFromStream(TStream* aStream) {
  uint8_t K = 0;
  if (!ReadLE(aStream, K) || !ReadLE(aStream, FRepeatCount)) return false;
  FKey = char(K);
  return true;
}

void TKlvCharEvent::SaveToStream(TStream* aStream) const {
  std::string B;
  PutLE(B, ecChar);
  B.push_back(FKey);
  PutLE(B, FRepeatCount);
  WriteAll(aStream, B);
}

void TKlvCharEvent::Playback(TCustomKlvEdit* aEditor) {
  for (int32_t I = 0; I < FRepeatCount; ++I) PlayChar(aEditor, FKey);
}

std::string TKlvStringEvent::GetAsText() const {
  std::string S = "ecString '";
  for (char C : FValue) {
    // A quote inside the text is doubled, so that ParseText can tell it from the closing one: it's
    // becomes 'it''s'.
    if (C == '\'') S += '\'';
    S += C;
  }
  return S + "'" + CountSuffix(FRepeatCount);
}

// The text lies between the first and the last quote, and the count follows the last one: 'it''s'
// 2 gives it's, twice. With fewer than two quotes the text is empty.
void TKlvStringEvent::ParseText(const std::string& AText) {
  const size_t First = AText.find('\'');
  const size_t Last = AText.rfind('\'');
  FValue.clear();
  if (First != std::string::npos && Last > First) {
    for (size_t I = First + 1; I < Last; ++I) {
      FValue += AText[I];
      // The first quote of a pair has just been added, so the second is skipped. The test against
      // Last keeps the closing quote out of the pairing.
      if (AText[I] == '\'' && I + 1 < Last && AText[I + 1] == '\'') ++I;
    }
  }
  // Without any quote the whole of AText is taken as the count.
  FRepeatCount = ParseCount(Last == std::string::npos ? AText : AText.substr(Last + 1));
}

// aData points to a zero-terminated text, which is copied here, so the caller's buffer need not
// outlive the call. Null gives an empty text.
void TKlvStringEvent::Initialize(TKlvEditorCommand, char, void* aData) {
  FValue = aData ? std::string(static_cast<const char*>(aData)) : std::string();
}

bool TKlvStringEvent::LoadFromStream(TStream* aStream) {
  int32_t Len = 0;
  if (!ReadLE(aStream, Len)) return false;
  // The length counts the closing NUL; anything below 1 or beyond what the stream still
  // holds cannot be a text of this stream and is never allocated.
  const int64_t Left = aStream->GetSize() - aStream->GetPosition();
  if (Len < 1 || Len > Left) return false;
  std::string Body(size_t(Len), '\0');
  if (!ReadExact(aStream, Body.data(), Len)) return false;
  FValue.assign(Body.c_str());  // the text ends at its first NUL
  return ReadLE(aStream, FRepeatCount);
}

void TKlvStringEvent::SaveToStream(TStream* aStream) const {
  // A text is zero-terminated in the stream: what follows an inner NUL is not kept.
  const std::string Text(FValue.c_str());
  std::string B;
  PutLE(B, ecString);
  // The length includes the closing NUL: "ab" is stored as 3, and an empty text as 1, the smallest
  // length the loader accepts.
  PutLE(B, int32_t(Text.size() + 1));
  B += Text;
  B.push_back('\0');
  PutLE(B, FRepeatCount);
  WriteAll(aStream, B);
}

// The text is typed character by character as ecChar commands, not sent as one ecString.
void TKlvStringEvent::Playback(TCustomKlvEdit* aEditor) {
  for (int32_t I = 0; I < FRepeatCount; ++I)
    for (char C : FValue) PlayChar(aEditor, C);
}

std::string TKlvPositionEvent::GetAsText() const {
  return EditorCommandToCodeString(FCommand) + " (" + IntToStr(FPosition.Char) + ", " + IntToStr(FPosition.Line) + ")" +
         CountSuffix(FRepeatCount);
}

// Expects "(column, line)" and an optional count, as in "(3, 7) 2". If a bracket or the comma is
// missing, the event keeps its position and count; a part that is no number becomes 1.
void TKlvPositionEvent::ParseText(const std::string& AText) {
  const size_t Open = AText.find('(');
  if (Open == std::string::npos) return;
  const size_t Comma = AText.find(',', Open + 1);
  if (Comma == std::string::npos) return;
  const size_t Close = AText.find(')', Comma + 1);
  if (Close == std::string::npos) return;
  FPosition.Char = StrToIntDef(Trim(AText.substr(Open + 1, Comma - Open - 1)), 1);
  FPosition.Line = StrToIntDef(Trim(AText.substr(Comma + 1, Close - Comma - 1)), 1);
  FRepeatCount = ParseCount(AText.substr(Close + 1));
}

void TKlvPositionEvent::Initialize(TKlvEditorCommand aCmd, char aChar, void* aData) {
  TKlvBasicEvent::Initialize(aCmd, aChar, aData);
  // 0, 0 stands for "no position given"; Playback reads it that way.
  FPosition = aData ? *static_cast<const TBufferCoord*>(aData) : TBufferCoord{0, 0};
}

// The count comes before the position here, unlike in the text form. The order has to match
// SaveToStream.
bool TKlvPositionEvent::LoadFromStream(TStream* aStream) {
  return ReadLE(aStream, FRepeatCount) && ReadLE(aStream, FPosition.Char) && ReadLE(aStream, FPosition.Line);
}

void TKlvPositionEvent::SaveToStream(TStream* aStream) const {
  std::string B;
  PutLE(B, FCommand);
  PutLE(B, FRepeatCount);
  PutLE(B, FPosition.Char);
  PutLE(B, FPosition.Line);
  WriteAll(aStream, B);
}

void TKlvPositionEvent::Playback(TCustomKlvEdit* aEditor) {
  TBufferCoord P = FPosition;
  // Without a position the command gets null instead of a pointer to 0, 0. Otherwise it gets the
  // address of a local copy, so the stored position cannot be changed through it.
  const bool HasPos = P.Char != 0 || P.Line != 0;
  aEditor->CommandProcessor(FCommand, 0, HasPos ? &P : nullptr);
}

// ---- The recorder -----------------------------------------------------------------------

TCustomKlvMacroRecorder::TCustomKlvMacroRecorder(TComponent* AOwner)
    : TAbstractKlvHookerPlugin(AOwner),
      FRecordShortCut(ShortCut('R', TShiftState{ssCtrl, ssShift})),
      FPlaybackShortCut(ShortCut('P', TShiftState{ssCtrl, ssShift})),
      FRecordCommandID(AllocatePluginCommand()),
      FPlaybackCommandID(AllocatePluginCommand()) {}

// The handlers go first, so that nothing done below can call back into their owner. The editors
// are detached before the command IDs are released, because unbinding the shortcuts still needs
// those IDs.
TCustomKlvMacroRecorder::~TCustomKlvMacroRecorder() {
  OnStateChange = nullptr;
  OnUserCommand = nullptr;
  Clear();
  DetachAll();
  ReleasePluginCommand(FPlaybackCommandID);
  ReleasePluginCommand(FRecordCommandID);
}

// Starting again discards the previous macro. It throws unless the recorder is stopped, so a
// paused recording has to be resumed or stopped first.
void TCustomKlvMacroRecorder::RecordMacro(TCustomKlvEdit* AEditor) {
  if (FState != mrsStopped) throw Exception(SCannotRecord);
  Clear();
  FEvents = std::make_unique<std::vector<std::unique_ptr<TKlvMacroEvent>>>();
  FEvents->reserve(512);
  FState = mrsRecording;
  // Only commands from this editor are recorded. It is set before StateChanged, so a handler
  // already sees the complete new state.
  FCurrentEditor = AEditor;
  StateChanged();
}

void TCustomKlvMacroRecorder::PlaybackMacro(TCustomKlvEdit* AEditor) {
  if (FState != mrsStopped) throw Exception(SCannotPlay);
  FState = mrsPlaying;
  // Returns to stopped even when a command throws. If a handler has already called Stop, the state
  // is no longer playing and no second notification is sent.
  TScopeExit Done([this] {
    if (FState == mrsPlaying) {
      FState = mrsStopped;
      StateChanged();
    }
  });
  StateChanged();
  // By index: a handler may stop the recorder, or even load other events, meanwhile.
  for (int32_t I = 0; FState == mrsPlaying && I < EventCount(); ++I) GetEvent(I)->Playback(AEditor);
}

// The events so far and the recorded editor are kept, so Resume goes on adding to the same macro.
void TCustomKlvMacroRecorder::Pause() {
  if (FState != mrsRecording) throw Exception(SCannotPause);
  FState = mrsPaused;
  StateChanged();
}

void TCustomKlvMacroRecorder::Resume() {
  if (FState != mrsPaused) throw Exception(SCannotResume);
  FState = mrsRecording;
  StateChanged();
}

// Ends recording, pause or playback alike; a running PlaybackMacro sees the changed state before
// its next event. Does nothing, and notifies nobody, when already stopped.
void TCustomKlvMacroRecorder::Stop() {
  if (FState == mrsStopped) return;
  FState = mrsStopped;
  FCurrentEditor = nullptr;
  // A recording that caught no command leaves no list at all, the same as having no macro.
  if (FEvents && FEvents->empty()) FEvents.reset();
  StateChanged();
}

// Frees the events from the last to the first, then the list itself. The state is not touched.
void TCustomKlvMacroRecorder::Clear() {
  if (!FEvents) return;
  while (!FEvents->empty()) FEvents->pop_back();
  FEvents.reset();
}

// Takes ownership of the event, and creates the list if there is none, for instance after a Clear.
void TCustomKlvMacroRecorder::AddEvent(std::unique_ptr<TKlvMacroEvent> AEvent) {
  if (!FEvents) FEvents = std::make_unique<std::vector<std::unique_ptr<TKlvMacroEvent>>>();
  FEvents->push_back(std::move(AEvent));
}

// Chooses the event class for a command code, both when recording and when loading. The choice
// must be the same both times, because the class decides how many bytes follow the code in a
// stream.
std::unique_ptr<TKlvMacroEvent> TCustomKlvMacroRecorder::CreateEvent(TKlvEditorCommand aCmd) {
  switch (aCmd) {
    case ecGotoXY:
    case ecSelGotoXY:
    case ecSetMarker0:
    case ecSetMarker1:
    case ecSetMarker2:
    case ecSetMarker3:
    case ecSetMarker4:
    case ecSetMarker5:
    case ecSetMarker6:
    case ecSetMarker7:
    case ecSetMarker8:
    case ecSetMarker9: return std::make_unique<TKlvPositionEvent>();
    case ecChar: return std::make_unique<TKlvCharEvent>();
    case ecString: return std::make_unique<TKlvStringEvent>();
    default: break;
  }
  // For commands above 1000 a handler may supply its own event, which the returned pointer then
  // owns. If it leaves the event null, the command is recorded as a plain one.
  if (aCmd > 1000 && OnUserCommand) {
    TKlvMacroEvent* Event = nullptr;
    OnUserCommand(this, aCmd, Event);
    if (Event) return std::unique_ptr<TKlvMacroEvent>(Event);
  }
  return std::make_unique<TKlvBasicEvent>();
}

void TCustomKlvMacroRecorder::SaveToStream(TStream* aDest) const {
  // Gathered first, so a file receives one write.
  TStringStream Buffer;
  std::string Count;
  // The count comes first as four bytes, so an empty macro is just a zero count.
  PutLE(Count, int32_t(EventCount()));
  Buffer.WriteString(Count);
  for (int32_t I = 0; I < EventCount(); ++I) GetEvent(I)->SaveToStream(&Buffer);
  WriteAll(aDest, Buffer.GetDataString());
}

void TCustomKlvMacroRecorder::LoadFromStream(TStream* aSrc) {
  // Stopping first ends a recording or playback, which must not go on over a list that is about to
  // be replaced.
  Stop();
  Clear();
  FEvents = std::make_unique<std::vector<std::unique_ptr<TKlvMacroEvent>>>();
  // Stays false on every early return below. The events read up to that point are kept, so a
  // damaged stream gives the first part of the macro.
  FLoadComplete = false;
  int32_t Count = 0;
  if (!ReadLE(aSrc, Count)) return;
  const int64_t Size = aSrc->GetSize();
  // The smallest event takes three bytes: room for more than the stream can hold is
  // never asked for, whatever the count says.
  const int64_t Room = std::min<int64_t>(std::max(Count, 0), (Size - aSrc->GetPosition()) / 3);
  FEvents->reserve(size_t(std::max<int64_t>(Room, 0)));
  int32_t Read = 0;
  while (Read < Count && aSrc->GetPosition() < Size) {
    uint16_t Cmd = 0;
    if (!ReadLE(aSrc, Cmd)) return;
    std::unique_ptr<TKlvMacroEvent> Event = CreateEvent(Cmd);
    // The event's body does not repeat the command code, so the event has to get it here, before
    // it loads the rest.
    Event->Initialize(Cmd, 0, nullptr);
    if (!Event->LoadFromStream(aSrc)) return;
    FEvents->push_back(std::move(Event));
    ++Read;
  }
  // False when the stream ended before the promised number of events was read.
  FLoadComplete = Read >= Count;
}

void TCustomKlvMacroRecorder::SaveToFile(const std::string& aFilename) const {
  TSafeFileStream F(aFilename);
  SaveToStream(&F);
  // Reached only when the whole macro was written; an exception from SaveToStream skips it.
  F.Commit();
}

void TCustomKlvMacroRecorder::LoadFromFile(const std::string& aFilename) {
  TMemoryStream M;
  M.LoadFromFile(aFilename);
  LoadFromStream(&M);
  // The title is the file name without path and extension: "wrap.mac" gives "wrap". It is set even
  // if the load was incomplete.
  FMacroTitle = ChangeFileExt(ExtractFileName(aFilename), "");
}

// Serves both shortcuts: Field is the one to change and Cmd its command. A Value of 0 removes the
// key from every attached editor.
void TCustomKlvMacroRecorder::SetShortCut(TShortCut& Field, TKlvEditorCommand Cmd, TShortCut Value) {
  if (Field == Value) return;
  for (int32_t I = 0; I < EditorCount(); ++I) {
    TCustomKlvEdit* E = EditorAt(I);
    if (Value == 0) {
      UnbindCommand(E, Cmd, Field);
      // Unbinding takes the command hook away, which the other shortcut still needs.
      HookEditor(E);
    } else if (Field == 0) {
      BindCommand(E, Cmd, 0, Value);
    } else {
      BindCommand(E, Cmd, Field, Value);
    }
  }
  // Written last, because the loop needs the old key to unbind or replace it in each editor.
  Field = Value;
}

void TCustomKlvMacroRecorder::EditorAttached(TCustomKlvEdit* AEditor) {
  // A shortcut of 0 binds no key; the commands still reach the hook (a menu may send them).
  if (FRecordShortCut != 0) BindCommand(AEditor, FRecordCommandID, 0, FRecordShortCut);
  if (FPlaybackShortCut != 0) BindCommand(AEditor, FPlaybackCommandID, 0, FPlaybackShortCut);
  HookEditor(AEditor);
}

void TCustomKlvMacroRecorder::EditorDetached(TCustomKlvEdit* AEditor) {
  // A control on its way out has no key map to clean any more.
  if (!AEditor->GetComponentState().Contains(csDestroying)) {
    UnbindCommand(AEditor, FRecordCommandID, FRecordShortCut);
    UnbindCommand(AEditor, FPlaybackCommandID, FPlaybackShortCut);
  }
  // Recording in a control that goes away ends the recording.
  if (AEditor == FCurrentEditor) Stop();
}

// Called before and after a command. The first call acts on the recorder's own two commands, the
// second records what the editor has carried out.
void TCustomKlvMacroRecorder::HandleCommand(TObject* Sender, bool AfterProcessing, bool& Handled,
                                            TKlvEditorCommand& Command, char& AChar, void* Data, void*) {
  auto* Editor = static_cast<TCustomKlvEdit*>(Sender);
  if (!AfterProcessing) {
    if (Handled) return;
    // The record command toggles between stopped and recording. While paused or playing it is only
    // marked as handled.
    if (Command == FRecordCommandID) {
      Handled = true;
      if (FState == mrsStopped)
        RecordMacro(Editor);
      else if (FState == mrsRecording)
        Stop();
    } else if (Command == FPlaybackCommandID) {
      Handled = true;
      if (FState == mrsStopped)
        PlaybackMacro(Editor);
      else if (FState == mrsRecording)
        Pause();
      else if (FState == mrsPaused)
        Resume();
    }
    return;
  }
  // Commands sent by playback are not recorded, as the state is then playing. Commands from other
  // editors and those already handled are left out too.
  if (FState != mrsRecording || Editor != FCurrentEditor || Handled) return;
  std::unique_ptr<TKlvMacroEvent> Event = CreateEvent(Command);
  // For ecChar the character travels in AChar, so Data is not passed on.
  Event->Initialize(Command, AChar, Command == ecChar ? nullptr : Data);
  // A marker command sent without a position acts on the caret. With FSaveMarkerPos the caret's
  // place is stored, so playback sets the marker there and not wherever the caret then is.
  if (FSaveMarkerPos && Command >= ecSetMarker0 && Command <= ecSetMarker9 && !Data)
    if (auto* P = dynamic_cast<TKlvPositionEvent*>(Event.get())) P->SetPosition(FCurrentEditor->GetCaretXY());
  AddEvent(std::move(Event));
}
