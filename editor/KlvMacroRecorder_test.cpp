// The macro recorder: defaults, the state machine and its shortcuts, what is recorded and
// played back, the events' text form and the macro stream byte for byte, including
// streams that are cut short or malformed.
#include "editor/KlvMacroRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "editor/KlvCompanionTestUtil.h"

namespace {

// Drives a recorder against real edit controls and checks three things: the state after each call,
// the events as text, and the saved bytes. The fixture attaches one recorder to the base fixture's
// control and logs each state it reports, so a test can compare whole transitions and not just the
// final state. Commands enter through the control, where the recorder's hook sees them, or through
// direct calls such as RecordMacro; Texts and Saved then read the resulting list back. Load feeds
// hand-written streams in the other direction. The event classes' text parsing is checked apart,
// without a control.
class MacroTest : public KlvCompanionTest {
 protected:
  void SetUp() override {
    KlvCompanionTest::SetUp();
    Rec = std::make_unique<TKlvMacroRecorder>(nullptr);
    Rec->AttachEditor(Edit);
    // The log is connected after the attachment, so it starts empty and holds only the changes a
    // test causes. The state is read from the recorder itself, which therefore has to be updated
    // before the event fires.
    Rec->OnStateChange = [this](TObject*) { States.push_back(Rec->GetState()); };
  }
  // The recorder goes first because its destructor detaches from the control, which must still
  // exist then. The base class may take the control down only afterwards.
  void TearDown() override {
    Rec.reset();
    KlvCompanionTest::TearDown();
  }
  std::string Saved() const {
    TStringStream S;
    Rec->SaveToStream(&S);
    return S.GetDataString();
  }
  void Load(const std::string& Bytes) {
    TStringStream S(Bytes);
    Rec->LoadFromStream(&S);
  }
  // GetAsText leaves out a repeat count of 1, so the expected lists in the tests show a number
  // only where an event repeats.
  std::vector<std::string> Texts() const {
    std::vector<std::string> T;
    for (int32_t I = 0; I < Rec->EventCount(); ++I) T.push_back(Rec->GetEvent(I)->GetAsText());
    return T;
  }
  void RecordKey() { Cmd(Rec->GetRecordCommandID()); }
  void PlayKey() { Cmd(Rec->GetPlaybackCommandID()); }

  std::unique_ptr<TKlvMacroRecorder> Rec;
  std::vector<TMacroRecorderState> States;
};

// Takes ints so that values above 127, such as 0xFF, can be listed beside character literals
// without a narrowing error; each is cut to one byte.
std::string Bytes(std::initializer_list<int> B) {
  std::string S;
  for (int X : B) S.push_back(char(X));
  return S;
}

TEST_F(MacroTest, DefaultsAndTheTwoCommandNumbersGoBack) {
  Rec.reset();  // the recorder of the fixture holds 64000 and 64001 until it goes
  {
    TKlvMacroRecorder R(nullptr);
    EXPECT_EQ(R.GetMacroTitle(), "unnamed");
    EXPECT_EQ(R.GetRecordShortCut(), 0x6052);    // Ctrl+Shift+R
    EXPECT_EQ(R.GetPlaybackShortCut(), 0x6050);  // Ctrl+Shift+P
    EXPECT_EQ(R.GetRecordCommandID(), 64000);
    EXPECT_EQ(R.GetPlaybackCommandID(), 64001);
    EXPECT_FALSE(R.GetSaveMarkerPos());
    EXPECT_EQ(R.GetState(), mrsStopped);
    EXPECT_FALSE(R.HasEventList());
  }
  // With both recorders gone the first number handed out is 64000 again, so the destructor did
  // return it. The next line gives it back, or later tests that expect 64000 would get another
  // number.
  EXPECT_EQ(AllocatePluginCommand(), 64000);
  ReleasePluginCommand(64000);
}

// Follows the bindings through change, removal, a second control and detaching. The command
// numbers stay the same throughout; only the keystroke that leads to them moves, which is why
// commands sent directly still work while a shortcut is 0.
TEST_F(MacroTest, AttachingBindsBothShortcutsToTheRecordersCommands) {
  TKlvEditKeyStrokes* Keys = Edit->GetKeystrokes();
  ASSERT_GE(Keys->FindShortcut(0x6052), 0);
  EXPECT_EQ(Keys->GetItem(Keys->FindShortcut(0x6052))->GetCommand(), Rec->GetRecordCommandID());
  EXPECT_EQ(Keys->GetItem(Keys->FindShortcut(0x6050))->GetCommand(), Rec->GetPlaybackCommandID());
  // A new shortcut moves the binding; 0 removes it.
  const TShortCut F9 = ShortCut(VK_F9, TShiftState{});
  Rec->SetRecordShortCut(F9);
  EXPECT_EQ(Keys->FindShortcut(0x6052), -1);
  EXPECT_EQ(Keys->GetItem(Keys->FindShortcut(F9))->GetCommand(), Rec->GetRecordCommandID());
  Rec->SetPlaybackShortCut(0);
  EXPECT_EQ(Keys->FindShortcut(0x6050), -1);
  // The record command still reaches the recorder after the other shortcut went.
  RecordKey();
  EXPECT_EQ(Rec->GetState(), mrsRecording);
  RecordKey();
  // A control attached while a shortcut is 0 gets the other one and the hook.
  TKlvEdit* Other = NewEdit();
  Rec->AttachEditor(Other);
  EXPECT_EQ(Other->GetKeystrokes()->FindShortcut(0x6050), -1);
  // The second control has no key for playback, yet its hook passes the command on. No event list
  // exists, because the recording above caught nothing, but playing still enters and leaves the
  // playing state, adding the last two entries of the log.
  Other->CommandProcessor(Rec->GetPlaybackCommandID(), 0, nullptr);
  EXPECT_EQ(States.back(), mrsStopped);
  EXPECT_EQ(States.size(), 4u);  // recording, stopped, playing, stopped
  Rec->SetPlaybackShortCut(0x6050);
  EXPECT_EQ(Keys->GetItem(Keys->FindShortcut(0x6050))->GetCommand(), Rec->GetPlaybackCommandID());
  Rec->DetachEditor(Edit);
  EXPECT_EQ(Keys->FindShortcut(F9), -1);
  EXPECT_EQ(Edit->CommandHookCount(), 0);
}

// The count 2 takes four bytes, then each event takes four: the command word 0x01FF low byte
// first, the character, and the repeat count 1. Equal neighbours would not be merged into one
// event by this format's loader or saver; each key is its own entry.
TEST_F(MacroTest, TypingAbWhileRecordingSavesTheStreamByteForByte) {
  RecordKey();
  Type("ab");
  RecordKey();
  EXPECT_EQ(Rec->EventCount(), 2);
  EXPECT_EQ(Saved(), Bytes({2, 0, 0, 0, 0xFF, 1, 'a', 1, 0xFF, 1, 'b', 1}));
}

// While a recording is under way the playback key does not play: it pauses, and pressed again it
// resumes. The record key starts and ends the recording.
TEST_F(MacroTest, TheShortcutsDriveTheStateMachine) {
  struct Step {
    const char* Key;
    TMacroRecorderState After;
  };
  const Step Steps[] = {
      {"record", mrsRecording}, {"play", mrsPaused},    {"record", mrsPaused},  // record while paused: nothing
      {"play", mrsRecording},   {"record", mrsStopped},
  };
  for (const Step& S : Steps) {
    std::string(S.Key) == "record" ? RecordKey() : PlayKey();
    EXPECT_EQ(Rec->GetState(), S.After) << S.Key;
  }
  // Five key presses give four entries, since the record key pressed during a pause changes
  // nothing and so reports nothing.
  EXPECT_EQ(States, (std::vector<TMacroRecorderState>{mrsRecording, mrsPaused, mrsRecording, mrsStopped}));
  // The shortcut commands themselves are never recorded.
  EXPECT_FALSE(Rec->HasEventList());
}

// Each call must throw before it touches the state, so the state after the exception has to equal
// the one the case began in.
TEST_F(MacroTest, CallsInTheWrongStateRaiseTheirMessagesAndChangeNothing) {
  struct Case {
    const char* Name;
    TMacroRecorderState From;
    std::function<void()> Call;
    const char* Message;
  };
  const Case Cases[] = {
      {"record while recording", mrsRecording, [&] { Rec->RecordMacro(Edit); }, "Cannot record macro when recording"},
      {"play while recording", mrsRecording, [&] { Rec->PlaybackMacro(Edit); }, "Cannot playback macro when recording"},
      {"pause when stopped", mrsStopped, [&] { Rec->Pause(); }, "Can only pause when recording"},
      {"resume when recording", mrsRecording, [&] { Rec->Resume(); }, "Can only resume when paused"},
      {"record while paused", mrsPaused, [&] { Rec->RecordMacro(Edit); }, "Cannot record macro when recording"},
  };
  for (const Case& C : Cases) {
    // Stop brings any state left by the previous case back to stopped, the only state RecordMacro
    // accepts. A pause can be reached only through recording, hence the two steps that follow.
    Rec->Stop();
    if (C.From != mrsStopped) Rec->RecordMacro(Edit);
    if (C.From == mrsPaused) Rec->Pause();
    try {
      C.Call();
      ADD_FAILURE() << C.Name << ": no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), C.Message) << C.Name;
    }
    EXPECT_EQ(Rec->GetState(), C.From) << C.Name;
  }
}

// Both controls are attached, so the recorder's hook sees the commands of both. The 'x' typed into
// the other one must be passed over, because RecordMacro was given Edit.
TEST_F(MacroTest, OnlyTheControlThatStartedIsRecorded) {
  TKlvEdit* Other = NewEdit();
  Rec->AttachEditor(Other);
  Rec->RecordMacro(Edit);
  Other->CommandProcessor(ecChar, 'x', nullptr);
  Type("y");
  Rec->Stop();
  EXPECT_EQ(Texts(), std::vector<std::string>{"ecChar y"});
}

// The list is created when recording starts and dropped by Stop if it is still empty. Saving
// without a list has to work as well and writes just a count of zero.
TEST_F(MacroTest, AnEmptyRecordingLeavesNoList) {
  Rec->RecordMacro(Edit);
  EXPECT_TRUE(Rec->HasEventList());
  Rec->Stop();
  EXPECT_EQ(Rec->EventCount(), 0);
  EXPECT_FALSE(Rec->HasEventList());
  EXPECT_EQ(Saved(), Bytes({0, 0, 0, 0}));
}

// The newline typed here is recorded as ecLineBreak and not as a character. Playback goes to a
// control that is neither the recorded one nor attached to the recorder.
TEST_F(MacroTest, PlaybackRepeatsTheRecordingInAnyControl) {
  SetText("one\r\ntwo");
  Rec->RecordMacro(Edit);
  Type("ab\n");
  Cmd(ecUp);
  Cmd(ecLineEnd);
  Rec->Stop();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ecChar a", "ecChar b", "ecLineBreak", "ecUp", "ecLineEnd"}));
  // Three plays into another control do what the same commands do there.
  TKlvEdit* Played = NewEdit();
  TKlvEdit* Direct = NewEdit();
  SetText("x\r\ny", Played);
  SetText("x\r\ny", Direct);
  for (int I = 0; I < 3; ++I) {
    Rec->PlaybackMacro(Played);
    for (char C : std::string("ab")) Direct->CommandProcessor(ecChar, C, nullptr);
    for (TKlvEditorCommand C : {ecLineBreak, ecUp, ecLineEnd}) Direct->CommandProcessor(C, 0, nullptr);
  }
  EXPECT_EQ(Text(Played), Text(Direct));
  EXPECT_EQ(Text(Played), "ababab\r\n\r\n\r\nx\r\ny");
  EXPECT_EQ(Rec->GetState(), mrsStopped);
  EXPECT_EQ(States.back(), mrsStopped);
}

// Playback has to look at the state between events. The handler stops the recorder once 'b' has
// been processed, so 'b' is in the text and 'c' is not. Only one stopped entry may appear,
// although both Stop and the end of PlaybackMacro lead there.
TEST_F(MacroTest, PlaybackStopsWhenTheStateLeavesPlaying) {
  SetText("");
  for (char C : std::string("abc")) {
    auto E = std::make_unique<TKlvCharEvent>();
    E->Initialize(ecChar, C, nullptr);
    Rec->AddEvent(std::move(E));
  }
  Edit->OnCommandProcessed = [&](TObject*, TKlvEditorCommand& C, char& Ch, void*) {
    if (C == ecChar && Ch == 'b') Rec->Stop();
  };
  Rec->PlaybackMacro(Edit);
  Edit->OnCommandProcessed = nullptr;
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(States, (std::vector<TMacroRecorderState>{mrsPlaying, mrsStopped}));
}

// An exception from a played command has to reach the caller and still leave the recorder stopped;
// otherwise it would stay in the playing state and refuse the next RecordMacro or PlaybackMacro.
// The number 1500 makes the control call OnProcessUserCommand, which throws.
TEST_F(MacroTest, AnExceptionDuringPlaybackStillStops) {
  auto E = std::make_unique<TKlvBasicEvent>();
  E->Initialize(1500, 0, nullptr);
  Rec->AddEvent(std::move(E));
  Edit->OnProcessUserCommand = [](TObject*, TKlvEditorCommand&, char&, void*) { throw Exception("boom"); };
  EXPECT_THROW(Rec->PlaybackMacro(Edit), Exception);
  Edit->OnProcessUserCommand = nullptr;
  EXPECT_EQ(Rec->GetState(), mrsStopped);
  EXPECT_EQ(States.back(), mrsStopped);
}

// The data pointer must not turn a character into another kind of event or change what is saved:
// the stream is the same as for a plain 'q'.
TEST_F(MacroTest, ACharCommandWithDataIsRecordedAsItsCharacter) {
  Rec->RecordMacro(Edit);
  TBufferCoord Junk{5, 5};
  Cmd(ecChar, 'q', &Junk);
  Rec->Stop();
  EXPECT_EQ(Saved(), Bytes({1, 0, 0, 0, 0xFF, 1, 'q', 1}));
}

TEST_F(MacroTest, PositionsAndMarkersAreRecordedWithTheirPlace) {
  SetText("line one\r\nline two\r\nline three");
  Rec->SetSaveMarkerPos(true);
  Edit->GetBookMarkOptions()->SetEnableKeys(true);
  Rec->RecordMacro(Edit);
  TBufferCoord P{3, 2};
  Cmd(ecGotoXY, 0, &P);
  Cmd(ecSetMarker1);
  Rec->Stop();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ecGotoXY (3, 2)", "ecSetMarker1 (3, 2)"}));
  // Played back from elsewhere, the bookmark lands where it was placed.
  Edit->ClearBookMark(1);
  Edit->SetCaretXY(BufferCoord(1, 3));
  auto* Mark = dynamic_cast<TKlvPositionEvent*>(Rec->GetEvent(1));
  ASSERT_NE(Mark, nullptr);
  Mark->Playback(Edit);
  int32_t X = 0, Y = 0;
  ASSERT_TRUE(Edit->GetBookMark(1, X, Y));
  EXPECT_EQ(Y, 2);
}

TEST_F(MacroTest, EveryEventClassSurvivesTheStreamWithItsRepeatCount) {
  auto Basic = std::make_unique<TKlvBasicEvent>();
  Basic->Initialize(ecDeleteWord, 0, nullptr);
  Basic->SetRepeatCount(3);
  auto Char = std::make_unique<TKlvCharEvent>();
  Char->Initialize(ecChar, char(0xE9), nullptr);
  auto Str = std::make_unique<TKlvStringEvent>();
  char Hello[] = "hello";
  Str->Initialize(ecString, 0, Hello);
  Str->SetRepeatCount(2);
  auto Pos = std::make_unique<TKlvPositionEvent>();
  // A negative and a large coordinate exercise all four bytes: -7 becomes F9 FF FF FF, and 70000,
  // which is 0x11170, becomes 70 11 01 00.
  TBufferCoord P{-7, 70000};
  Pos->Initialize(ecSelGotoXY, 0, &P);
  Pos->SetRepeatCount(9);
  Rec->AddEvent(std::move(Basic));
  Rec->AddEvent(std::move(Char));
  Rec->AddEvent(std::move(Str));
  Rec->AddEvent(std::move(Pos));
  const std::string S = Saved();
  // The repeat count follows the character and the text but precedes the coordinates. The text
  // length is 6 for "hello" because the closing NUL is counted.
  EXPECT_EQ(S, Bytes({4,    0, 0,    0,                                                   // count
                      0xF7, 1, 3,                                                         // ecDeleteWord x3
                      0xFF, 1, 0xE9, 1,                                                   // ecChar
                      0x76, 2, 6,    0,    0,    0,    'h',  'e',  'l',  'l', 'o', 0, 2,  // ecString
                      0x75, 0, 9,    0xF9, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 1,   0}));       // ecSelGotoXY
  Load(S);
  EXPECT_TRUE(Rec->GetLoadComplete());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ecDeleteWord 3", std::string("ecChar ") + char(0xE9),
                                               "ecString 'hello' 2", "ecSelGotoXY (-7, 70000) 9"}));
  EXPECT_EQ(Saved(), S);
}

// One recorder loads every stream in turn, so each load must also drop the events of the one
// before and set the completion flag anew.
TEST_F(MacroTest, MalformedStreamsLoadWhatPrecedesTheFault) {
  const std::string A = Bytes({0xFF, 1, 'a', 1});
  struct Case {
    const char* Name;
    std::string Stream;
    std::vector<std::string> Events;
    bool Complete;
  };
  // Complete compares what was read with what the count announced. A negative count announces
  // nothing, so loading no event is complete, while 0x7FFFFFFF announces far more than the one
  // event present. In the case with an embedded NUL all four counted bytes are consumed, which
  // keeps the repeat count behind them in step.
  const Case Cases[] = {
      {"count beyond the stream", Bytes({9, 0, 0, 0}) + A, {"ecChar a"}, false},
      {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + A, {}, true},
      {"huge count", Bytes({0xFF, 0xFF, 0xFF, 0x7F}) + A, {"ecChar a"}, false},
      {"bytes after the counted events", Bytes({1, 0, 0, 0}) + A + A, {"ecChar a"}, true},
      {"no count", Bytes({1, 0}), {}, false},
      {"negative text length",
       Bytes({2, 0, 0, 0}) + A + Bytes({0x76, 2, 0xFF, 0xFF, 0xFF, 0xFF, 'x', 0, 1}),
       {"ecChar a"},
       false},
      {"zero text length", Bytes({1, 0, 0, 0, 0x76, 2, 0, 0, 0, 0, 1}), {}, false},
      {"text length beyond the stream", Bytes({1, 0, 0, 0, 0x76, 2, 0, 0, 0, 0x40, 'x', 0, 1}), {}, false},
      {"text ends at its first NUL",
       Bytes({1, 0, 0, 0, 0x76, 2, 4, 0, 0, 0, 'a', 0, 'b', 0, 1}),
       {"ecString 'a'"},
       true},
      {"body cut short", Bytes({1, 0, 0, 0, 0x11, 0, 1, 5, 0}), {}, false},
      {"unknown command becomes a basic event", Bytes({1, 0, 0, 0, 0x34, 0x12, 2}), {"4660 2"}, true},
  };
  for (const Case& C : Cases) {
    Load(C.Stream);
    EXPECT_EQ(Texts(), C.Events) << C.Name;
    EXPECT_EQ(Rec->GetLoadComplete(), C.Complete) << C.Name;
    EXPECT_EQ(Rec->GetState(), mrsStopped) << C.Name;
  }
}

// The 'z' recorded so far is discarded, and the recorder must not go on recording into the loaded
// list.
TEST_F(MacroTest, LoadingStopsARecordingFirst) {
  Rec->RecordMacro(Edit);
  Type("z");
  Load(Bytes({0, 0, 0, 0}));
  EXPECT_EQ(Rec->GetState(), mrsStopped);
  EXPECT_EQ(Rec->EventCount(), 0);
}

TEST(MacroEventText, EveryClassParsesWhatFollowsTheName) {
  struct Case {
    const char* Name;
    std::function<std::unique_ptr<TKlvMacroEvent>()> Make;
    const char* Input;
    const char* Text;
  };
  auto Basic = [] {
    auto E = std::make_unique<TKlvBasicEvent>();
    E->Initialize(ecLeft, 0, nullptr);
    return std::unique_ptr<TKlvMacroEvent>(std::move(E));
  };
  auto Char = [] { return std::unique_ptr<TKlvMacroEvent>(std::make_unique<TKlvCharEvent>()); };
  auto Str = [] { return std::unique_ptr<TKlvMacroEvent>(std::make_unique<TKlvStringEvent>()); };
  auto Pos = [] {
    auto E = std::make_unique<TKlvPositionEvent>();
    E->Initialize(ecGotoXY, 0, nullptr);
    return std::unique_ptr<TKlvMacroEvent>(std::move(E));
  };
  // A missing number leaves the repeat count at 1, which the text omits. For positions, two
  // failures differ: without brackets in the right order the position stays (0, 0), but bracketed
  // parts that are not numbers each become 1.
  const Case Cases[] = {
      {"basic count", Basic, " 4 ", "ecLeft 4"},
      {"basic without a number", Basic, "x", "ecLeft"},
      {"char with count", Char, "q 3", "ecChar q 3"},
      {"char blank", Char, "", "ecChar  "},
      {"string with quotes", Str, "'it''s' 2", "ecString 'it''s' 2"},
      {"string without quotes", Str, "plain", "ecString ''"},
      {"position", Pos, "(4, 9) 2", "ecGotoXY (4, 9) 2"},
      {"position not numbers", Pos, "(a,b)", "ecGotoXY (1, 1)"},
      {"position without brackets", Pos, "4, 9", "ecGotoXY (0, 0)"},
      {"position in the wrong order", Pos, ")4,9(", "ecGotoXY (0, 0)"},
  };
  for (const Case& C : Cases) {
    auto E = C.Make();
    E->ParseText(C.Input);
    EXPECT_EQ(E->GetAsText(), C.Text) << C.Name;
  }
}

TEST_F(MacroTest, FilesTakeTheirNameAsTitle) {
  const std::string Dir = ::testing::TempDir();
  const std::string Name = Dir + "/macro one.kmc";
  Rec->RecordMacro(Edit);
  Type("hi");
  Rec->Stop();
  Rec->SaveToFile(Name);
  // The list is emptied so that the events compared below can only have come from the file.
  Rec->Clear();
  Rec->LoadFromFile(Name);
  EXPECT_EQ(Rec->GetMacroTitle(), "macro one");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ecChar h", "ecChar i"}));
  std::remove(Name.c_str());
  EXPECT_THROW(Rec->LoadFromFile(Dir + "/no such macro.kmc"), Exception);
}

}  // namespace
