// Keyboard macros: a plug-in that records the editor commands run in one edit control as
// a list of events and plays them back in any control, driven by two shortcuts it binds
// in every attached control; the events as text and as the binary macro stream.
//
// Macro stream (little-endian, no header): Int32 count, then per event a UInt16 command
// and its body: basic = repeat count (UInt8); char = the character, the repeat count;
// string = Int32 (text length + 1), the text and one NUL, the repeat count; position =
// the repeat count, Int32 character index, Int32 line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Streams.h"
#include "editor/KlvEditPlugins.h"

enum TMacroRecorderState : uint8_t { mrsStopped = 0, mrsRecording = 1, mrsPlaying = 2, mrsPaused = 3 };

inline constexpr const char* SCannotRecord = "Cannot record macro when recording";
inline constexpr const char* SCannotPlay = "Cannot playback macro when recording";
inline constexpr const char* SCannotPause = "Can only pause when recording";
inline constexpr const char* SCannotResume = "Can only resume when paused";

// One recorded step, repeated RepeatCount times on playback.
class TKlvMacroEvent : public TObject {
  KLV_CLASS(TKlvMacroEvent, TObject)
 public:
  TKlvMacroEvent() = default;

  // The text form: the command's name, then what the event carries.
  virtual std::string GetAsText() const = 0;
  // Reads what follows the name and its one separating blank in the text form.
  virtual void ParseText(const std::string& AText) = 0;
  virtual void Initialize(TKlvEditorCommand aCmd, char aChar, void* aData) = 0;
  // Reads the body (the command word is read already). False when the stream ends or
  // holds something impossible before the body is whole: loading stops there.
  virtual bool LoadFromStream(TStream* aStream) = 0;
  // Writes the command word and the body.
  virtual void SaveToStream(TStream* aStream) const = 0;
  virtual void Playback(TCustomKlvEdit* aEditor) = 0;

  uint8_t GetRepeatCount() const { return FRepeatCount; }
  void SetRepeatCount(uint8_t Value) { FRepeatCount = Value; }

 protected:
  uint8_t FRepeatCount = 1;
};

// Any command without a class of its own: only its number.
class TKlvBasicEvent : public TKlvMacroEvent {
  KLV_CLASS(TKlvBasicEvent, TKlvMacroEvent)
 public:
  std::string GetAsText() const override;
  void ParseText(const std::string& AText) override;
  void Initialize(TKlvEditorCommand aCmd, char aChar, void* aData) override { FCommand = aCmd; }
  bool LoadFromStream(TStream* aStream) override;
  void SaveToStream(TStream* aStream) const override;
  void Playback(TCustomKlvEdit* aEditor) override;

  TKlvEditorCommand GetCommand() const { return FCommand; }
  void SetCommand(TKlvEditorCommand Value) { FCommand = Value; }

 protected:
  TKlvEditorCommand FCommand = ecNone;
};

// A typed character (ecChar).
class TKlvCharEvent : public TKlvMacroEvent {
  KLV_CLASS(TKlvCharEvent, TKlvMacroEvent)
 public:
  std::string GetAsText() const override;
  void ParseText(const std::string& AText) override;
  // The character; data, which an ecChar never carries from the keyboard, is ignored.
  void Initialize(TKlvEditorCommand aCmd, char aChar, void* aData) override { FKey = aChar; }
  bool LoadFromStream(TStream* aStream) override;
  void SaveToStream(TStream* aStream) const override;
  void Playback(TCustomKlvEdit* aEditor) override;

  char GetKey() const { return FKey; }
  void SetKey(char Value) { FKey = Value; }

 private:
  char FKey = 0;
};

// A text (ecString), played back character by character.
class TKlvStringEvent : public TKlvMacroEvent {
  KLV_CLASS(TKlvStringEvent, TKlvMacroEvent)
 public:
  std::string GetAsText() const override;
  void ParseText(const std::string& AText) override;
  // The zero-terminated text at aData (empty without data).
  void Initialize(TKlvEditorCommand aCmd, char aChar, void* aData) override;
  bool LoadFromStream(TStream* aStream) override;
  void SaveToStream(TStream* aStream) const override;
  void Playback(TCustomKlvEdit* aEditor) override;

  const std::string& GetValue() const { return FValue; }
  void SetValue(const std::string& Value) { FValue = Value; }

 private:
  std::string FValue;
};

// A command that carries a position: ecGotoXY, ecSelGotoXY, ecSetMarker0..9.
class TKlvPositionEvent : public TKlvBasicEvent {
  KLV_CLASS(TKlvPositionEvent, TKlvBasicEvent)
 public:
  std::string GetAsText() const override;
  void ParseText(const std::string& AText) override;
  // The command, and the TBufferCoord at aData, or (0, 0) without data.
  void Initialize(TKlvEditorCommand aCmd, char aChar, void* aData) override;
  bool LoadFromStream(TStream* aStream) override;
  void SaveToStream(TStream* aStream) const override;
  void Playback(TCustomKlvEdit* aEditor) override;

  TBufferCoord GetPosition() const { return FPosition; }
  void SetPosition(const TBufferCoord& Value) { FPosition = Value; }

 private:
  TBufferCoord FPosition{0, 0};
};

class TCustomKlvMacroRecorder;
using TKlvUserCommandEvent =
    TDelegate<void(TCustomKlvMacroRecorder* aSender, TKlvEditorCommand aCmd, TKlvMacroEvent*& aEvent)>;

class TCustomKlvMacroRecorder : public TAbstractKlvHookerPlugin {
  KLV_CLASS(TCustomKlvMacroRecorder, TAbstractKlvHookerPlugin)
 public:
  explicit TCustomKlvMacroRecorder(TComponent* AOwner);
  // Frees the events, detaches the controls and gives the two command numbers back.
  ~TCustomKlvMacroRecorder() override;

  // From stopped only, else "Cannot record macro when recording": drops the events and
  // records the commands of AEditor.
  void RecordMacro(TCustomKlvEdit* AEditor);
  // From stopped only, else "Cannot playback macro when recording": plays every event
  // into AEditor while the state stays playing, then stops.
  void PlaybackMacro(TCustomKlvEdit* AEditor);
  void Pause();   // recording -> paused, else "Can only pause when recording"
  void Resume();  // paused -> recording, else "Can only resume when paused"
  // Ends recording, a pause or playing; a recording without events leaves no list.
  void Stop();
  void Clear();

  int32_t EventCount() const { return FEvents ? int32_t(FEvents->size()) : 0; }
  TKlvMacroEvent* GetEvent(int32_t Index) const { return (*FEvents)[size_t(Index)].get(); }
  // Whether an event list exists (none before the first recording or load, none after
  // a recording that caught nothing).
  bool HasEventList() const { return FEvents != nullptr; }
  // Appends an event (taking it) to the list, creating the list when needed.
  void AddEvent(std::unique_ptr<TKlvMacroEvent> AEvent);

  // The event class of a command; above 1000 OnUserCommand may supply one first.
  std::unique_ptr<TKlvMacroEvent> CreateEvent(TKlvEditorCommand aCmd);

  void SaveToStream(TStream* aDest) const;
  // Stops, clears and reads a stream. A stream that ends early, or whose next event is
  // impossible (a text length below 1 or beyond the stream), yields the events before
  // that point; GetLoadComplete then tells false. Bytes after the counted events are
  // ignored.
  void LoadFromStream(TStream* aSrc);
  // Creates or truncates the file; file errors propagate.
  void SaveToFile(const std::string& aFilename) const;
  // Loads the file and takes its name without folder and extension as MacroTitle.
  void LoadFromFile(const std::string& aFilename);
  // Whether the last load read every event its count announced.
  bool GetLoadComplete() const { return FLoadComplete; }

  TMacroRecorderState GetState() const { return FState; }
  TCustomKlvEdit* GetCurrentEditor() const { return FCurrentEditor; }
  TKlvEditorCommand GetRecordCommandID() const { return FRecordCommandID; }
  TKlvEditorCommand GetPlaybackCommandID() const { return FPlaybackCommandID; }
  const std::string& GetMacroTitle() const { return FMacroTitle; }
  void SetMacroTitle(const std::string& Value) { FMacroTitle = Value; }
  bool GetSaveMarkerPos() const { return FSaveMarkerPos; }
  void SetSaveMarkerPos(bool Value) { FSaveMarkerPos = Value; }
  TShortCut GetRecordShortCut() const { return FRecordShortCut; }
  void SetRecordShortCut(TShortCut Value) { SetShortCut(FRecordShortCut, FRecordCommandID, Value); }
  TShortCut GetPlaybackShortCut() const { return FPlaybackShortCut; }
  void SetPlaybackShortCut(TShortCut Value) { SetShortCut(FPlaybackShortCut, FPlaybackCommandID, Value); }

  TNotifyEvent OnStateChange;
  TKlvUserCommandEvent OnUserCommand;

 protected:
  void EditorAttached(TCustomKlvEdit* AEditor) override;
  void EditorDetached(TCustomKlvEdit* AEditor) override;
  void HandleCommand(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command, char& AChar,
                     void* Data, void* HandlerData) override;

 private:
  void StateChanged() { OnStateChange(this); }
  void SetShortCut(TShortCut& Field, TKlvEditorCommand Cmd, TShortCut Value);

  TShortCut FRecordShortCut;
  TShortCut FPlaybackShortCut;
  std::string FMacroTitle = "unnamed";
  bool FSaveMarkerPos = false;
  bool FLoadComplete = true;
  TCustomKlvEdit* FCurrentEditor = nullptr;
  TMacroRecorderState FState = mrsStopped;
  std::unique_ptr<std::vector<std::unique_ptr<TKlvMacroEvent>>> FEvents;
  TKlvEditorCommand FRecordCommandID;
  TKlvEditorCommand FPlaybackCommandID;
};

class TKlvMacroRecorder : public TCustomKlvMacroRecorder {
  KLV_CLASS(TKlvMacroRecorder, TCustomKlvMacroRecorder)
 public:
  explicit TKlvMacroRecorder(TComponent* AOwner) : TCustomKlvMacroRecorder(AOwner) {}
};
