// Forms and the application: modal loops and their results, closing with OnCloseQuery and
// OnClose, exceptions from handlers reaching the error box while the loop goes on,
// hints, timers.
#include "classlib/Forms.h"

#include <gtest/gtest.h>

#include <array>

#include <functional>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "classlib/Actions.h"
#include "classlib/ShortCuts.h"
#include "classlib/Strings.h"
#include "platform/MdiPlacement.h"
#include "platform/win32_kernel.h"
#include "platform/user_testing.h"

using namespace klv::classlib::testutil;

namespace {

// Runs real forms through clicks, key presses, posted messages and a clock that the tests move by
// hand, and checks what the forms, the application and the screen object report afterwards.
// ShowModal and Run return only when their loops end, so what should happen inside them is handed
// to an IdleScript beforehand. In the other tests, Pump lets posted messages and due timers take
// effect before the checks. Dialog builds the two-button form used for modal loops and keeps its
// buttons in Ok and Cancel. The Application object is shared by the tests, so handlers and titles
// set on it are taken off again.
class FormsTest : public ControlTest {
 public:
  // A dialog with OK (default, mrOk) and Cancel (cancel, mrCancel) buttons.
  TOwned<TForm> Dialog() {
    // Both buttons are owned by the form and go with it. The caller owns the form through the
    // returned TOwned.
    TOwned<TForm> D(new TForm(nullptr));
    D->SetBorderStyle(bsDialog);
    D->SetBounds(150, 120, 240, 120);
    Ok = new TButton(D.get());
    Ok->SetParent(D.get());
    Ok->SetBounds(20, 50, 75, 25);
    Ok->SetCaption("OK");
    Ok->SetModalResult(mrOk);
    Ok->SetDefault(true);
    Cancel = new TButton(D.get());
    Cancel->SetParent(D.get());
    Cancel->SetBounds(120, 50, 75, 25);
    Cancel->SetCaption("Cancel");
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
    return D;
  }
  // The point 10,10 lies inside both buttons, which are 75 by 25.
  void ClickButton(TButton* B) { Click(B, 10, 10); }
  // The buttons of the dialog made last. Another call of Dialog overwrites both pointers, and they
  // are valid only while that dialog lives.
  TButton* Ok = nullptr;
  TButton* Cancel = nullptr;
};

// ---------------------------------------------------------------------------------------
// Modal forms

TEST_F(FormsTest, ShowModalReturnsTheResultOfWhatEndedIt) {
  // Act gets the fixture as an argument because the table is built before any dialog exists. T->Ok
  // and T->Cancel are read only when the step runs, and by then they belong to the dialog of that
  // row.
  struct Case {
    const char* Name;
    std::function<void(FormsTest*, TForm*)> Act;
    TModalResult Expected;
  } const Cases[] = {
      {"click OK", [](FormsTest* T, TForm*) { T->ClickButton(T->Ok); }, mrOk},
      {"click Cancel", [](FormsTest* T, TForm*) { T->ClickButton(T->Cancel); }, mrCancel},
      {"Return on the default button", [](FormsTest*, TForm*) { pt::KeyPress(VK_RETURN); }, mrOk},
      {"Escape on the cancel button", [](FormsTest*, TForm*) { pt::KeyPress(VK_ESCAPE); }, mrCancel},
      {"closed by the window system", [](FormsTest*, TForm* D) { PostMessage(D->Handle(), WM_CLOSE, 0, 0); }, mrCancel},
      {"ModalResult set in code", [](FormsTest*, TForm* D) { D->SetModalResult(mrRetry); }, mrRetry},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Main = PlainForm(400, 300);
    Main->Show();
    auto D = Dialog();
    bool MainWasDisabled = false;
    // This runs inside ShowModal's own loop. The state of Main has to be recorded here, since it
    // is enabled again by the time ShowModal returns.
    IdleScript Script({[&] {
      MainWasDisabled = !IsWindowEnabled(Main->Handle());
      C.Act(this, D.get());
    }});
    EXPECT_EQ(D->ShowModal(), C.Expected);
    // The one step must really have run, otherwise the result could have come from something other
    // than the row's action.
    EXPECT_EQ(Script.Done(), 1u);
    EXPECT_TRUE(MainWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(Main->Handle()));
    // Ending the loop hides the dialog but does not free it: the form and its window are still
    // there to be asked.
    EXPECT_FALSE(D->GetVisible());
    EXPECT_FALSE(IsWindowVisible(D->Handle()));
    EXPECT_FALSE(D->GetFormState().Contains(fsModal));
    pt::ResetThreadWindows();
  }
}

TEST_F(FormsTest, ShowModalOfAVisibleFormRaisesAndChangesNothing) {
  auto D = Dialog();
  D->Show();
  // The exception is caught by hand because its text is checked too, not only its type.
  try {
    D->ShowModal();
    FAIL() << "no exception";
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message(), "Cannot make a visible window modal");
  }
  // The refused call must leave the form as it was: still shown, and without fsModal in its state.
  EXPECT_TRUE(D->GetVisible());
  EXPECT_FALSE(D->GetFormState().Contains(fsModal));
}

TEST_F(FormsTest, CloseQueryVetoKeepsAModalFormOpenUntilItAgrees) {
  auto D = Dialog();
  int Asked = 0;
  // The first question gives 1 >= 2, a veto; the second gives 2 >= 2, so the form may close.
  D->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++Asked >= 2; };
  bool StillShownAfterVeto = false;
  // The first click asks to end with mrOk and is refused. The second step sees the form still
  // shown with its result back at mrNone, which is what keeps the loop running, and clicks again.
  IdleScript Script({[&] { ClickButton(Ok); },
                     [&] {
                       StillShownAfterVeto = IsWindowVisible(D->Handle()) && D->GetModalResult() == mrNone;
                       ClickButton(Ok);
                     }});
  EXPECT_EQ(D->ShowModal(), mrOk);
  EXPECT_EQ(Asked, 2);
  EXPECT_TRUE(StillShownAfterVeto);
}

TEST_F(FormsTest, CloseAsksOnCloseQueryThenDoesWhatOnCloseSays) {
  // In the vetoed row Action plays no part, because OnClose is not reached. In the freed row
  // VisibleAfter is not looked at, because the form is gone by then.
  struct Case {
    const char* Name;
    bool Allow;
    TCloseAction Action;
    bool VisibleAfter;
    bool FreedAfter;
  } const Cases[] = {
      {"vetoed", false, caHide, true, false},
      {"hidden", true, caHide, false, false},
      {"kept", true, caNone, true, false},
      {"freed", true, caFree, false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Main = PlainForm(300, 200);
    Main->Show();
    // A plain pointer, because in the caFree row the form frees itself and an owning pointer would
    // free it a second time. The other rows free it by hand below.
    auto* F = new TForm(nullptr);
    bool Freed = false;
    std::string Log;
    F->OnCloseQuery = [&](TObject*, bool& CanClose) {
      Log += "query ";
      CanClose = C.Allow;
    };
    F->OnClose = [&](TObject*, TCloseAction& Action) {
      Log += "close ";
      // OnClose starts from caHide for an ordinary form, so a handler that leaves Action alone
      // hides it.
      EXPECT_EQ(Action, caHide);
      Action = C.Action;
    };
    // The test may not touch F once it has been freed, so this flag, which lives outside the form,
    // tells whether it is still there.
    F->OnDestroy = [&](TObject*) { Freed = true; };
    F->Show();
    // The request is posted and handled in Pump, as a close from the window system would be. Pump
    // also carries out the freeing, which waits until the pending messages have been handled.
    PostMessage(F->Handle(), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(Log, C.Allow ? "query close " : "query ");
    EXPECT_EQ(Freed, C.FreedAfter);
    if (!Freed) {
      EXPECT_EQ(F->GetVisible(), C.VisibleAfter);
      TObject::Free(F);
    }
    pt::ResetThreadWindows();
  }
}

TEST_F(FormsTest, ClosingTheMainFormEndsRun) {
  // Run leaves its application terminated for good, so the test runs it on an object of its own
  // and puts the shared one back at the end.
  TApplication* Saved = Application;
  Application = new TApplication(nullptr);
  TForm* Main = nullptr;
  Application->CreateForm(Main);
  bool Created = false;
  // CreateForm calls AfterConstruction before it returns, so OnCreate has had its one chance while
  // no handler was assigned. Setting it now must not fire it.
  Main->OnCreate = [&](TObject*) { Created = true; };  // already fired: set after
  EXPECT_FALSE(Created);
  EXPECT_EQ(Application->GetMainForm(), Main);
  // Run shows the main form itself, which the step checks first. Closing the form from inside the
  // loop is what lets Run return.
  IdleScript Script({[&] {
    EXPECT_TRUE(IsWindowVisible(Main->Handle()));
    Main->Close();
  }});
  Application->Run();
  EXPECT_TRUE(Application->GetTerminated());
  EXPECT_TRUE(Main->GetVisible());  // closing the main form ends the program, it is freed with it
  delete Application;               // frees the main form it owns
  Application = Saved;
}

// ---------------------------------------------------------------------------------------
// Exceptions

TEST_F(FormsTest, ExceptionInAHandlerReachesHandleExceptionAndTheLoopGoesOn) {
  auto F = PlainForm(300, 200, 20, 20);
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  int Clicks = 0;
  // Click 1 raises an ordinary error, click 2 an EAbort, and click 3 returns normally, which shows
  // that the button still works after both.
  B->OnClick = [&](TObject*) {
    ++Clicks;
    if (Clicks == 1) throw EConvertError("'x' is not a valid integer value");
    if (Clicks == 2) throw EAbort();
  };
  F->Show();
  struct Box {
    std::string Text, Caption;
    UINT Type;
  };
  // Static because the callback below captures nothing and could not reach a local. A static keeps
  // its contents when the test is run again, hence the clear.
  static std::vector<Box> Boxes;
  Boxes.clear();
  pt::SetMessageBoxAnswer([](const char* Text, const char* Caption, UINT Type) {
    Boxes.push_back({Text, Caption, Type});
    return IDOK;
  });
  Application->SetTitle("Kelvora test");
  for (int I = 0; I < 3; ++I) {
    Click(B, 5, 5);
    Pump();
  }
  EXPECT_EQ(Clicks, 3);         // the loop went on after each exception
  ASSERT_EQ(Boxes.size(), 1u);  // EAbort is silent
  EXPECT_EQ(Boxes[0].Text, "'x' is not a valid integer value");
  EXPECT_EQ(Boxes[0].Caption, "Kelvora test");
  // The type also carries the button flags; the mask leaves the icon bits alone for the
  // comparison.
  EXPECT_EQ(Boxes[0].Type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));

  // OnException takes the place of the box.
  std::vector<std::string> Seen;
  Application->OnException = [&](TObject* Sender, Exception* E) {
    Seen.push_back(E->ClassName() + ": " + E->Message() + (Sender == B ? " (button)" : ""));
  };
  // Counting from zero again makes the next click number 1, so it raises the EConvertError once
  // more.
  Clicks = 0;
  Click(B, 5, 5);
  Pump();
  // The handler refers to Seen and B, which end with this test, while Application lives on. It has
  // to come off before they go.
  Application->OnException = nullptr;
  EXPECT_EQ(Boxes.size(), 1u);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0], "EConvertError: 'x' is not a valid integer value (button)");
  Application->SetTitle("");
}

TEST_F(FormsTest, HandleExceptionOutsideACatchDoesNothing) {
  bool Called = false;
  Application->OnException = [&](TObject*, Exception*) { Called = true; };
  // No exception is being handled here, so there is none to pass to OnException.
  Application->HandleException(nullptr);
  Application->OnException = nullptr;
  EXPECT_FALSE(Called);
}

// ---------------------------------------------------------------------------------------
// Hints and timers

TEST_F(FormsTest, HintShowsAfterThePauseAndLongPartGoesToApplicationHint) {
  auto F = PlainForm(300, 200, 40, 40);
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  B->SetBounds(10, 10, 80, 25);
  // The part before the bar is the short hint for the hint window, \"Save\"; the part after it is
  // the long one for Application, \"Saves the document\".
  B->SetHint("Save|Saves the document");
  B->SetShowHint(true);
  auto* Plain = new TPanel(F.get());
  Plain->SetParent(F.get());
  Plain->SetBounds(10, 100, 80, 25);
  F->Show();
  Pump();
  const TPoint P = ScreenPoint(B, 5, 5);
  pt::MouseMove(P.x, P.y);
  Pump();
  // The long part arrives with the mouse move itself. Only the hint window waits for the pause, so
  // it must not be there yet.
  EXPECT_EQ(Application->GetHint(), "Saves the document");
  EXPECT_TRUE(Application->GetHintWindow() == nullptr || !Application->GetHintWindow()->HandleAllocated());
  // With the default pause of 500 this moves the clock by 510 ms, just past it. The timer takes
  // effect in the Pump that follows.
  pt::AdvanceClock(Application->GetHintPause() + 10);
  Pump();
  THintWindow* W = Application->GetHintWindow();
  ASSERT_NE(W, nullptr);
  ASSERT_TRUE(W->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(W->Handle()));
  EXPECT_EQ(W->GetCaption(), "Save");
  EXPECT_EQ(Application->GetHintControl(), B);
  // Moving onto a control without a hint hides it.
  const TPoint Q = ScreenPoint(Plain, 5, 5);
  pt::MouseMove(Q.x, Q.y);
  Pump();
  // The hint may end by hiding its window or by giving up the handle; either counts as gone.
  EXPECT_FALSE(W->HandleAllocated() && IsWindowVisible(W->Handle()));
  EXPECT_EQ(Application->GetHint(), "");
}

// A control whose hint changes while the mouse rests on it (a bar's selected button): the
// application's hint follows the change; a hint set another way (a menu entry chosen by the
// keys) stays until the control's hint changes again, and goes with the control.
TEST_F(FormsTest, TheApplicationsHintFollowsTheControlUnderTheMouse) {
  auto F = PlainForm(300, 200, 40, 40);
  auto* C = new TPanel(F.get());
  C->SetParent(F.get());
  C->SetBounds(10, 10, 120, 40);
  F->Show();
  Pump();
  const TPoint P = ScreenPoint(C, 5, 5);
  pt::MouseMove(P.x, P.y);
  Pump();
  EXPECT_EQ(Application->GetHint(), "");
  // The hint changes as a message is handled; the mouse does not move.
  auto Handled = [&F] {
    PostMessage(F->GetHandle(), WM_NULL, 0, 0);
    Pump();
  };
  C->SetHint("Cut|Moves the selection to the clipboard");
  Handled();
  EXPECT_EQ(Application->GetHint(), "Moves the selection to the clipboard") << "the new hint, the mouse resting";
  // The control's long hint is still the one last taken from it, so the next message finds no
  // change and leaves this text in place.
  Application->SetHint("Chosen by the keys");
  Handled();
  EXPECT_EQ(Application->GetHint(), "Chosen by the keys") << "an unchanged hint is not passed on again";
  C->SetHint("");
  Handled();
  EXPECT_EQ(Application->GetHint(), "") << "the hint cleared under the mouse";
  // Without a bar the whole text serves as the long hint as well.
  C->SetHint("Paste");
  Handled();
  EXPECT_EQ(Application->GetHint(), "Paste");
  // The freed panel is still the control under the mouse, so the application has to let go of it
  // as well as of its hint.
  TObject::Free(C);
  Handled();
  EXPECT_EQ(Application->GetHint(), "") << "the control gone, its hint goes";
}

// A hint window that remembers the data it was shown with.
class TDataHintWindow : public THintWindow {
  KLV_CLASS(TDataHintWindow, THintWindow)
 public:
  using THintWindow::THintWindow;
  // Keeps the data for the test, then shows the hint as usual: the inherited method ignores the
  // data and goes on to ActivateHint.
  void ActivateHintData(const TRect& R, const std::string& Hint, void* Data) override {
    LastData = Data;
    THintWindow::ActivateHintData(R, Hint, Data);
  }
  // Shared by the class, so the test can read it without casting the window it gets from the
  // application.
  static inline void* LastData = nullptr;
};
KLV_CLASS_IMPL(TDataHintWindow)

// Rows of 20 pixels, each with a hint of its own.
class TRowsControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Counts how often the application asked for a hint. An unchanged count after a mouse move means
  // the hint on show was kept.
  int Asked = 0;
  // Only its address matters: it is the hint data that must reach the hint window unchanged.
  int Marker = 0;

 protected:
  void Dispatch(TMessage& M) override {
    // The control answers this message alone and does not pass it on; every other message goes to
    // the inherited Dispatch. The text given here replaces the \"rows\" set as its Hint.
    if (M.Msg == CM_HINTSHOW) {
      ++Asked;
      auto* Info = reinterpret_cast<THintInfo*>(M.LParam);
      // The position is in the control's own coordinates. At y 45 the row is 45 / 20 = 2, and its
      // rectangle below runs from 40 to 60.
      const int Row = Info->CursorPos.y / 20;
      Info->HintStr = "row " + std::to_string(Row);
      // The hint holds while the mouse stays in this rectangle. Leaving it makes the application
      // ask again, which is how each row gets its own text.
      Info->CursorRect = Rect(0, Row * 20, GetClientWidth(), Row * 20 + 20);
      Info->HintWindowClass = TDataHintWindow::StaticClass();
      Info->HintData = &Marker;
      // Zero lets the hint be shown.
      M.Result = 0;
      return;
    }
    TCustomControl::Dispatch(M);
  }
};

TEST_F(FormsTest, ControlShapesItsHintThroughHintShowAndCursorRectangle) {
  auto F = PlainForm(300, 200, 40, 40);
  auto* C = new TRowsControl(F.get());
  C->SetParent(F.get());
  C->SetBounds(0, 0, 200, 100);
  C->SetHint("rows");
  C->SetShowHint(true);
  F->Show();
  Pump();
  auto MoveTo = [&](int X, int Y) {
    const TPoint P = ScreenPoint(C, X, Y);
    pt::MouseMove(P.x, P.y);
    Pump();
  };
  MoveTo(10, 5);
  pt::AdvanceClock(Application->GetHintPause() + 10);
  Pump();
  THintWindow* W = Application->GetHintWindow();
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->ClassType(), TDataHintWindow::StaticClass());
  EXPECT_EQ(W->GetCaption(), "row 0");
  EXPECT_EQ(TDataHintWindow::LastData, &C->Marker);
  EXPECT_EQ(C->Asked, 1);
  // Row 0 covers y 0 to 20, so y 15 is still inside the rectangle given with the first hint.
  MoveTo(50, 15);  // same row: the hint stays
  pt::AdvanceClock(100);
  Pump();
  EXPECT_EQ(C->Asked, 1);
  EXPECT_TRUE(W->HandleAllocated() && IsWindowVisible(W->Handle()));
  MoveTo(50, 45);  // another row: asked again after the short pause
  // 100 ms is more than the short pause of 50 but well below the first pause of 500, so a new hint
  // by now proves that the short one was used.
  pt::AdvanceClock(100);
  Pump();
  EXPECT_EQ(C->Asked, 2);
  EXPECT_EQ(Application->GetHintWindow()->GetCaption(), "row 2");
  Application->CancelHint();
}

TEST_F(FormsTest, TimerFiresEveryIntervalWhileEnabled) {
  TOwned<TTimer> T(new TTimer(nullptr));
  int Ticks = 0;
  T->SetInterval(100);
  T->SetOnTimer([&](TObject*) { ++Ticks; });
  // Nothing has called SetEnabled: with an interval and a handler the new timer runs by itself.
  EXPECT_TRUE(T->Running());
  Pump();
  EXPECT_EQ(Ticks, 0);
  // The clock goes on one interval at a time with a Pump after each, so every tick is handled
  // before the next one falls due.
  for (int I = 0; I < 3; ++I) {
    pt::AdvanceClock(100);
    Pump();
  }
  EXPECT_EQ(Ticks, 3);
  T->SetEnabled(false);
  // Long enough for five ticks if the timer were still running.
  pt::AdvanceClock(500);
  Pump();
  EXPECT_EQ(Ticks, 3);
  T->SetEnabled(true);
  T->SetInterval(0);  // no interval: no timer
  EXPECT_FALSE(T->Running());
}

// ---------------------------------------------------------------------------------------
// Borders and window states

TEST_F(FormsTest, BorderStyleGivesTheWindowItsFrameAndKeepsTheChildren) {
  // Has and ExHas list bits that must all be set, HasNot bits that must all be clear. WS_CAPTION
  // is made of two bits, so the checks compare with the whole mask instead of asking for any bit.
  struct Case {
    TBorderStyle Style;
    DWORD Has, HasNot, ExHas;
  } const Cases[] = {
      {bsSizeable, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, WS_POPUP, 0},
      {bsDialog, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME, WS_EX_DLGMODALFRAME},
      {bsSingle, WS_CAPTION, WS_THICKFRAME, 0},
      {bsNone, WS_POPUP, WS_CAPTION, 0},
      {bsToolWindow, WS_CAPTION, WS_THICKFRAME, WS_EX_TOOLWINDOW},
  };
  TOwned<TForm> F(new TForm(nullptr));
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  B->SetCaption("kept");
  // Shown before the loop, so each style is applied to a window that already exists and is
  // visible, with a child in it.
  F->Show();
  for (const Case& C : Cases) {
    F->SetBorderStyle(C.Style);
    const DWORD Style = static_cast<DWORD>(GetWindowLong(F->Handle(), GWL_STYLE));
    const DWORD Ex = static_cast<DWORD>(GetWindowLong(F->Handle(), GWL_EXSTYLE));
    EXPECT_EQ(Style & C.Has, C.Has) << C.Style;
    EXPECT_EQ(Style & C.HasNot, 0u) << C.Style;
    EXPECT_EQ(Ex & C.ExHas, C.ExHas) << C.Style;
    EXPECT_TRUE(IsWindowVisible(F->Handle())) << C.Style;
    // The handle is asked for anew after each change, so this holds even if the form got a new
    // window: the button must hang on the present one.
    EXPECT_EQ(GetParent(B->Handle()), F->Handle());
    EXPECT_EQ(B->GetCaption(), "kept");
  }
}

TEST_F(FormsTest, ClientSizeSetBeforeTheWindowExistsIsTheClientAreaItGets) {
  for (TBorderStyle Style : {bsSizeable, bsDialog, bsSingle, bsNone, bsToolWindow}) {
    TOwned<TForm> F(new TForm(nullptr));
    F->SetBorderStyle(Style);
    F->SetClientSize(300, 100);
    // Neither setting nor reading the client size may create the window; the form has to work it
    // out from the border style alone.
    EXPECT_FALSE(F->HandleAllocated()) << Style;
    EXPECT_EQ(F->GetClientWidth(), 300) << Style;
    EXPECT_EQ(F->GetClientHeight(), 100) << Style;
    F->Show();
    // The window system is asked directly, so the form's own idea of its size cannot hide a wrong
    // frame allowance.
    RECT R{};
    ::GetClientRect(F->Handle(), &R);
    EXPECT_EQ(R.right - R.left, 300) << Style;
    EXPECT_EQ(R.bottom - R.top, 100) << Style;
  }
}

TEST_F(FormsTest, WindowStateFollowsTheWindowBothWays) {
  auto F = PlainForm(200, 100, 30, 30);
  F->SetBorderStyle(bsSizeable);
  // There is no window yet; the state is kept and applied when Show makes one.
  F->SetWindowState(wsMaximized);
  F->Show();
  Pump();
  EXPECT_TRUE(IsZoomed(F->Handle()));
  F->SetWindowState(wsNormal);
  Pump();
  EXPECT_FALSE(IsZoomed(F->Handle()));
  // This changes the window behind the form's back. The property has to pick it up from the
  // messages the window gets.
  ShowWindow(F->Handle(), SW_MINIMIZE);  // the user minimizes it
  Pump();
  EXPECT_EQ(F->GetWindowState(), wsMinimized);
  ShowWindow(F->Handle(), SW_RESTORE);
  Pump();
  EXPECT_EQ(F->GetWindowState(), wsNormal);
}

// ---------------------------------------------------------------------------------------
// Multiple-document frames

class MdiTest : public FormsTest {
 public:
  // The frame must be the application's main form before any child is made, because setting
  // fsMDIChild raises an error without such a main form.
  void SetUp() override {
    Frame.reset(new TForm(nullptr));
    Frame->SetBounds(0, 0, 600, 400);
    Frame->SetFormStyle(fsMDIForm);
    Application->SetMainForm(Frame.get());
    Frame->Show();
  }
  void TearDown() override {
    // The frame frees the children it owns, and their handlers may still write to Log. Log is
    // declared after Frame and would be destroyed before it, so the frame has to go here, while
    // Log is alive.
    Frame.reset();
    Application->SetMainForm(nullptr);
    FormsTest::TearDown();
  }
  // Makes a child owned by the frame, so the caller must not free the pointer. The handlers are
  // set before Show so that the first activation is logged too.
  TForm* Child(const std::string& Name, int Left = 10, int Top = 10) {
    auto* C = new TForm(Frame.get());
    C->SetName(Name);
    C->SetFormStyle(fsMDIChild);
    C->SetBounds(Left, Top, 200, 150);
    C->OnActivate = [this, C](TObject*) { Log += "+" + C->GetName() + " "; };
    C->OnDeactivate = [this, C](TObject*) { Log += "-" + C->GetName() + " "; };
    C->Show();
    Pump();
    return C;
  }
  TOwned<TForm> Frame;
  // Activations in order: \"+A \" when A becomes active, \"-A \" when it stops being so.
  std::string Log;
};

TEST_F(MdiTest, ChildrenLiveInTheClientAndTheLastShownIsActive) {
  TForm* A = Child("A");
  TForm* B = Child("B", 250, 100);
  // The children hang on the client window, not on the frame's own window.
  EXPECT_EQ(GetParent(A->Handle()), Frame->GetClientHandle());
  EXPECT_EQ(Frame->GetMDIChildCount(), 2);
  EXPECT_EQ(Frame->GetActiveMDIChild(), B);
  EXPECT_EQ(Frame->GetMDIChildren(0), B);
  // Starts as TRUE so that the check below passes only if the client really writes the answer.
  BOOL Maximized = TRUE;
  EXPECT_EQ(reinterpret_cast<HWND>(
                SendMessage(Frame->GetClientHandle(), WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&Maximized))),
            B->Handle());
  EXPECT_FALSE(Maximized);
  // Bounds are in the client's coordinates.
  EXPECT_EQ(RectText(A->GetBoundsRect()), "10,10,210,160");
  // A click into A activates it.
  Click(A, 20, 20);
  Pump();
  EXPECT_EQ(Frame->GetActiveMDIChild(), A);
  Frame->Next();
  EXPECT_EQ(Frame->GetActiveMDIChild(), B);
  // Showing A gives +A, showing B gives -A +B, the click gives -B +A, and Next gives -A +B.
  EXPECT_EQ(Log, "+A -A +B -B +A -A +B ");
  // Two children have the indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_THROW(Frame->GetMDIChildren(2), EListError);
}

// Children shown while activation is held keep the order activation gives them; only the
// one in front when the last hold ends is activated, the one active before deactivated once.
TEST_F(MdiTest, WhileActivationIsHeldOnlyTheLastShownIsActivatedAtTheEnd) {
  TForm* A = Child("A");
  Log.clear();
  Frame->HoldMDIActivation();
  Frame->HoldMDIActivation();  // holds nest
  TForm* B = Child("B");
  TForm* C = Child("C");
  TForm* D = Child("D");
  // A child closes by minimizing unless told otherwise; this one has to go for good so that C
  // comes to the front.
  D->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
  D->Close();  // the front one goes: the next comes to the front, still not activated
  Pump();
  EXPECT_EQ(Log, "");
  // During a hold the two answers differ: GetActiveMDIChild names the child in front, while
  // GetActive stays true for the one activated last, here still A.
  EXPECT_EQ(Frame->GetActiveMDIChild(), C);
  EXPECT_FALSE(C->GetActive());
  EXPECT_TRUE(A->GetActive());
  Frame->ReleaseMDIActivation();
  // The first of two releases only undoes the inner hold, so nothing is activated yet.
  EXPECT_EQ(Log, "");
  Frame->ReleaseMDIActivation();
  EXPECT_EQ(Log, "-A +C ");
  EXPECT_TRUE(C->GetActive());
  EXPECT_FALSE(A->GetActive());
  EXPECT_FALSE(B->GetActive());
  // The same order as children shown one by one: the last shown first.
  ASSERT_EQ(Frame->GetMDIChildCount(), 3);
  EXPECT_EQ(Frame->GetMDIChildren(0), C);
  EXPECT_EQ(Frame->GetMDIChildren(1), B);
  EXPECT_EQ(Frame->GetMDIChildren(2), A);
  EXPECT_TRUE(C->ContainsControl(TWinControl::FindControl(GetFocus())) || GetFocus() == C->Handle());
  Frame->ReleaseMDIActivation();  // one release too many changes nothing
  EXPECT_EQ(Log, "-A +C ");
  Frame->HoldMDIActivation();  // nothing shown meanwhile: nothing to activate again
  Frame->ReleaseMDIActivation();
  EXPECT_EQ(Log, "-A +C ");
  Frame->Previous();
  // Previous goes from the front child to the one at the back: with the order C, B, A that is A.
  EXPECT_EQ(Frame->GetActiveMDIChild(), A);
  EXPECT_EQ(Log, "-A +C -C +A ");
}

// A dialog closed gives the keys back to where they were: into the document when it had
// them last, though a control of the frame had them before.
TEST_F(MdiTest, AfterADialogTheKeysGoBackToTheChildsControlThatHadThemLast) {
  auto* FrameEdit = new TEdit(Frame.get());
  FrameEdit->SetParent(Frame.get());
  FrameEdit->SetAlign(alTop);
  TForm* A = Child("A");
  auto* ChildEdit = new TEdit(A);
  ChildEdit->SetParent(A);
  Pump();
  struct Case {
    const char* Name;
    TWinControl* Last;
  } const Cases[] = {{"the frame's own control", FrameEdit}, {"the document's control", ChildEdit}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The frame's control has the keys first in both rows. In the second row the document's
    // control takes them afterwards, so going back to the frame's control would be wrong there.
    FrameEdit->SetFocus();
    Pump();
    C.Last->SetFocus();
    Pump();
    // Stops here if the focus did not get there, since the check after the dialog would then prove
    // nothing.
    ASSERT_EQ(GetFocus(), C.Last->Handle());
    auto D = Dialog();
    IdleScript Script({[&] { D->SetModalResult(mrOk); }});
    EXPECT_EQ(D->ShowModal(), mrOk);
    Pump();
    EXPECT_EQ(GetFocus(), C.Last->Handle());
  }
}

// A modal dialog that has the frame bring another document forward (to lay documents out
// for it) keeps the keys; the document brought forward gets them when the dialog closes.
TEST_F(MdiTest, AChildActivatedUnderAModalDialogLeavesTheKeysInTheDialog) {
  TForm* A = Child("A");
  auto* EditA = new TEdit(A);
  EditA->SetParent(A);
  TForm* B = Child("B", 250, 100);
  auto* EditB = new TEdit(B);
  EditB->SetParent(B);
  Pump();
  EditB->SetFocus();
  Pump();
  // Makes EditA the active control of A before B comes to the front again, so the last check knows
  // which control of A should get the keys.
  EditA->SetFocus();  // A's control is the one A gives the keys to
  Pump();
  EditB->SetFocus();
  Pump();
  ASSERT_EQ(Frame->GetActiveMDIChild(), B);
  auto D = Dialog();
  HWND FocusAfterActivation = nullptr;
  IdleScript Script({[&] {
                       // Sent, not posted: the activation is complete when the call returns, so
                       // the focus read next is the one it left. It has to be read here, while the
                       // dialog is still modal.
                       SendMessage(Frame->GetClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(A->Handle()), 0);
                       FocusAfterActivation = GetFocus();
                     },
                     [&] { D->SetModalResult(mrOk); }});
  EXPECT_EQ(D->ShowModal(), mrOk);
  Pump();
  // The dialog keeps the keys if the focus is on its own window or on one of its controls.
  EXPECT_TRUE(FocusAfterActivation == D->Handle() || D->ContainsControl(TWinControl::FindControl(FocusAfterActivation)))
      << "the activation took the keys out of the dialog";
  EXPECT_EQ(Frame->GetActiveMDIChild(), A);
  EXPECT_EQ(GetFocus(), EditA->Handle());
}

// The client tells the children, as the window system's document client does: the one
// that goes and the one that comes each get WM_MDIACTIVATE with both (the command bars
// follow the active document through it: its menu merged, its buttons in the menu bar).
std::vector<std::array<HWND, 3>> gMdiActivations;
// A hook for sent messages, which sees each one before its window does. It stores the receiver and
// both parameters of WM_MDIACTIVATE, the child that goes and the child that comes. It is a plain
// function without a context of its own, so the record is global.
LRESULT RecordMdiActivations(int Code, WPARAM W, LPARAM L) {
  const auto* D = reinterpret_cast<const CWPSTRUCT*>(L);
  // (The request to the client itself is a WM_MDIACTIVATE too; only what the children get.)
  char Class[16] = {};
  // A class name longer than 15 characters is cut off, which does no harm: it still cannot equal
  // \"MDICLIENT\".
  if (D) GetClassName(D->hwnd, Class, sizeof Class);
  // A negative code means the message must be passed on without being looked at.
  if (Code >= 0 && D && D->message == WM_MDIACTIVATE && std::string(Class) != "MDICLIENT")
    gMdiActivations.push_back({D->hwnd, reinterpret_cast<HWND>(D->wParam), reinterpret_cast<HWND>(D->lParam)});
  return CallNextHookEx(nullptr, Code, W, L);
}

TEST_F(MdiTest, ActivatingAChildTellsTheOneThatGoesAndTheOneThatComes) {
  gMdiActivations.clear();
  // Set for the current thread only, the one that owns the test's windows.
  HHOOK Hook = SetWindowsHookEx(WH_CALLWNDPROC, RecordMdiActivations, nullptr, GetCurrentThreadId());
  TForm* A = Child("A");
  ASSERT_FALSE(gMdiActivations.empty()) << "the first child shown is told too";
  // No child was active before A, so the handle of the one that goes is null.
  EXPECT_EQ(gMdiActivations.back(), (std::array<HWND, 3>{A->Handle(), nullptr, A->Handle()}));
  TForm* B = Child("B", 250, 100);
  gMdiActivations.clear();
  SendMessage(Frame->GetClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(A->Handle()), 0);
  Pump();
  using Seen = std::vector<std::array<HWND, 3>>;
  // Both children get the same pair, B going and A coming. B is told first, then A.
  EXPECT_EQ(gMdiActivations, (Seen{{B->Handle(), B->Handle(), A->Handle()}, {A->Handle(), B->Handle(), A->Handle()}}));
  gMdiActivations.clear();
  SendMessage(Frame->GetClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(A->Handle()), 0);
  EXPECT_TRUE(gMdiActivations.empty()) << "nothing changed, nothing told";
  UnhookWindowsHookEx(Hook);
}

TEST_F(MdiTest, CascadeAndTileArrangeTheChildren) {
  TForm* A = Child("A");
  TForm* B = Child("B");
  TForm* C = Child("C");
  Frame->SetTileMode(tbVertical);
  Frame->Tile();
  const TRect Client = Rect(0, 0, RectWidth(Frame->GetClientRect()), RectHeight(Frame->GetClientRect()));
  // Vertical tiling gives columns. Three children share the width, with the remainder dropped: the
  // front child C starts at 0, B at W and A at 2 * W.
  const int W = RectWidth(Client) / 3;
  EXPECT_EQ(C->GetLeft(), 0);  // the active one first
  EXPECT_EQ(B->GetLeft(), W);
  EXPECT_EQ(A->GetTop(), 0);
  EXPECT_EQ(A->GetHeight(), RectHeight(Client));
  Frame->Cascade();
  // One cascade step is a caption plus a frame edge, so that each caption stays visible. It runs
  // from the back child to the front one: A at 0, B at one step, C at two.
  const int Step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(A->GetLeft(), 0);
  EXPECT_EQ(B->GetLeft(), Step);
  EXPECT_EQ(C->GetTop(), 2 * Step);  // the active one on top, last
  EXPECT_EQ(Frame->GetActiveMDIChild(), C);
}

// Documents at the default place are placed by the client: cascaded, sized from the client
// area; while nothing else moved or sized them they follow the client's size (a frame that
// the window manager maximizes after its first documents were made), and one placed by
// its own bounds keeps them.
TEST_F(MdiTest, DocumentsAtTheDefaultPlaceCascadeAndFollowTheClientUntilMoved) {
  // Works out the place from the client's present size, so it has to be called again after each
  // change of the frame and cannot be kept from before.
  auto Default = [this](int32_t Index) {
    RECT C{};
    ::GetClientRect(Frame->GetClientHandle(), &C);
    const RECT R = klv::platform::MdiDefaultChildRect(C.right, C.bottom, Index);
    return RectText(Rect(R.left, R.top, R.right, R.bottom));
  };
  // Unlike Child this sets poDefault and no bounds, which leaves the placing to the client.
  auto Placed = [this](const std::string& Name) {
    auto* C = new TForm(Frame.get());
    C->SetName(Name);
    C->SetPosition(poDefault);
    C->SetFormStyle(fsMDIChild);
    C->Show();
    Pump();
    return C;
  };
  TForm* A = Placed("A");
  TForm* B = Placed("B");
  // Takes up number 2 of the cascade although it has its own bounds, so the next default document
  // gets number 3.
  TForm* Own = Child("Own", 30, 40);
  TForm* C = Placed("C");
  const int Step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(RectText(A->GetBoundsRect()), Default(0));
  EXPECT_EQ(B->GetLeft(), Step);
  EXPECT_EQ(B->GetTop(), Step);
  EXPECT_EQ(RectText(C->GetBoundsRect()), Default(3)) << "every document window counts";
  EXPECT_GT(A->GetWidth(), RectWidth(Frame->GetClientRect()) / 2);

  Frame->SetBounds(0, 0, 1000, 700);
  Pump();
  EXPECT_EQ(RectText(A->GetBoundsRect()), Default(0)) << "follows the bigger client";
  EXPECT_EQ(RectText(C->GetBoundsRect()), Default(3));
  EXPECT_EQ(RectText(Own->GetBoundsRect()), "30,40,230,190");
  // Setting bounds by hand ends the following for B alone. The rectangle text gives right and
  // bottom: 50 + 300 = 350 and 60 + 200 = 260.
  B->SetBounds(50, 60, 300, 200);
  Frame->SetBounds(0, 0, 900, 650);
  Pump();
  EXPECT_EQ(RectText(A->GetBoundsRect()), Default(0));
  EXPECT_EQ(RectText(B->GetBoundsRect()), "50,60,350,260") << "moved by hand, it stays";
  Frame->SetBounds(0, 0, 1000, 700);
  Pump();
  EXPECT_EQ(RectText(B->GetBoundsRect()), "50,60,350,260");
}

// Only the document in front is maximized, and it stays so as others come to the front:
// a new one, one activated, the next one when it is hidden or closed.
TEST_F(MdiTest, TheMaximizedStateStaysWithTheDocumentInFront) {
  TForm* A = Child("A");
  TForm* B = Child("B");
  B->SetWindowState(wsMaximized);
  Pump();
  // Filled in by the steps below. The table therefore holds pointers to these variables, which are
  // read only after the step has run.
  TForm* C = nullptr;
  TForm* D = nullptr;
  // The states of the forms named, then the name of the one in front.
  auto States = [&](const std::vector<TForm**>& Forms) {
    // Gives for example \"A=normal B=max front B\". Only living forms may be listed, so the row
    // that frees D leaves it out.
    std::string S;
    for (TForm** F : Forms)
      S += (*F)->GetName() + ((*F)->GetWindowState() == wsMaximized ? "=max "
                              : (*F)->GetWindowState() == wsNormal  ? "=normal "
                                                                    : "=min ");
    return S + "front " + Frame->GetActiveMDIChild()->GetName();
  };
  auto Activate = [&](TForm* F) {
    SendMessage(Frame->GetClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(F->Handle()), 0);
  };
  // Each step starts from the state the one before it left, so the rows cannot be reordered or run
  // alone.
  struct Step {
    const char* Name;
    std::function<void()> Do;
    std::vector<TForm**> Forms;
    const char* Expected;
  };
  const Step Steps[] = {
      {"a new document while the front one is maximized",
       [&] { C = Child("C"); },
       {&A, &B, &C},
       "A=normal B=normal C=max front C"},
      {"another one activated", [&] { Activate(A); }, {&A, &B, &C}, "A=max B=normal C=normal front A"},
      {"the next one", [&] { Frame->Next(); }, {&A, &B, &C}, "A=normal B=normal C=max front C"},
      {"a minimized one activated",
       [&] {
         // B is minimized while C is in front and maximized. Coming to the front, B takes over the
         // maximized state instead of staying minimized.
         B->SetWindowState(wsMinimized);
         Activate(B);
       },
       {&A, &B, &C},
       "A=normal B=max C=normal front B"},
      {"the front one hidden", [&] { B->Hide(); }, {&A, &C}, "A=normal C=max front C"},
      {"the front one closed",
       [&] {
         // D takes the maximized state from C as it is shown, and gives it back when it closes and
         // C comes to the front again.
         D = Child("D");
         D->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
         D->Close();
       },
       {&A, &C},
       "A=normal C=max front C"},
      {"restored, a new one comes in its own state",
       [&] {
         // With the front document restored there is no maximized state to hand on, so D stays
         // normal.
         C->SetWindowState(wsNormal);
         D = Child("D");
       },
       {&A, &C, &D},
       "A=normal C=normal D=normal front D"},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Do();
    // Lets a closed form be freed before the states are read.
    Pump();
    EXPECT_EQ(States(S.Forms), S.Expected);
  }
  // The maximized one covers the client.
  A->SetWindowState(wsMaximized);
  Pump();
  EXPECT_EQ(A->GetWidth(), RectWidth(Frame->GetClientRect()));
}

// A panel docked, pinned or floated changes the documents' area: a maximized document
// takes the new area at once, as the frame's own size does.
TEST_F(MdiTest, AMaximizedDocumentFollowsTheDocumentsArea) {
  TForm* A = Child("A");
  A->SetWindowState(wsMaximized);
  Pump();
  // Read again at each check, because every step changes the client's size.
  auto Area = [&] {
    RECT R{};
    ::GetClientRect(Frame->GetClientHandle(), &R);
    return RectText(Rect(R.left, R.top, R.right, R.bottom));
  };
  // Owned by the frame from the start but without a parent, so it takes no room until the first
  // step.
  auto* Panel = new TPanel(Frame.get());
  const struct {
    const char* Name;
    std::function<void()> Do;
  } Steps[] = {
      {"a panel docked at the left",
       [&] {
         Panel->SetWidth(120);
         Panel->SetAlign(alLeft);
         Panel->SetParent(Frame.get());
       }},
      {"the panel wider", [&] { Panel->SetWidth(200); }},
      {"the panel gone", [&] { Panel->SetParent(nullptr); }},
      {"the frame smaller", [&] { Frame->SetBounds(0, 0, 500, 400); }},
  };
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Do();
    Pump();
    EXPECT_EQ(A->GetWindowState(), wsMaximized);
    // Only the sizes are compared: both rectangles are written from 0,0.
    EXPECT_EQ(RectText(Rect(0, 0, A->GetWidth(), A->GetHeight())), Area());
  }
}

// The active document's caption is drawn active, the others' inactive; with the frame
// inactive (another window in front) the active one's is drawn inactive too.
TEST_F(MdiTest, TheActiveDocumentsCaptionIsDrawnActive) {
  TForm* A = Child("A");
  TForm* B = Child("B", 250, 100);
  // The point 100,10 lies in the caption band of a child 200 wide.
  auto Caption = [](TForm* F) { return pt::WindowPixel(F->Handle(), 100, 10); };
  const uint32_t Active = GetSysColor(COLOR_ACTIVECAPTION) & 0xFFFFFF;
  const uint32_t Inactive = GetSysColor(COLOR_INACTIVECAPTION) & 0xFFFFFF;
  // With equal colours the checks below could not tell an active caption from an inactive one.
  ASSERT_NE(Active, Inactive);
  // System colours keep red in the lowest byte, the pixels read here keep blue there. Swapping the
  // outer bytes turns 0x112233 into 0x332211.
  auto Rgb = [](uint32_t Bgr) { return ((Bgr & 0xFF) << 16) | (Bgr & 0xFF00) | ((Bgr >> 16) & 0xFF); };
  EXPECT_EQ(Caption(B), Rgb(Active));
  EXPECT_EQ(Caption(A), Rgb(Inactive));
  SendMessage(Frame->GetClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(A->Handle()), 0);
  Pump();
  EXPECT_EQ(Caption(A), Rgb(Active));
  EXPECT_EQ(Caption(B), Rgb(Inactive));
  {
    // Showing another top-level form takes the activation away from the frame. It is gone at the
    // end of the block, before the frame is made active again.
    TOwned<TForm> Other(new TForm(nullptr));
    Other->SetBounds(700, 500, 100, 80);
    Other->Show();
    Pump();
    EXPECT_EQ(Caption(A), Rgb(Inactive)) << "the frame is not active";
  }
  SetActiveWindow(Frame->Handle());
  Pump();
  EXPECT_EQ(Caption(A), Rgb(Active));
}

TEST_F(MdiTest, ClosingAChildMinimizesUnlessToldToFreeAndTheNextBecomesActive) {
  TForm* A = Child("A");
  TForm* B = Child("B");
  // B has no OnClose yet, so this shows what a child does by default: it is minimized and stays in
  // the frame.
  B->Close();
  Pump();
  EXPECT_EQ(B->GetWindowState(), wsMinimized);
  bool Freed = false;
  B->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
  B->OnDestroy = [&](TObject*) { Freed = true; };
  B->Close();
  Pump();
  EXPECT_TRUE(Freed);
  EXPECT_EQ(Frame->GetMDIChildCount(), 1);
  EXPECT_EQ(Frame->GetActiveMDIChild(), A);
  // A child needs a frame as the main form.
  Application->SetMainForm(nullptr);
  TOwned<TForm> Orphan(new TForm(nullptr));
  // The refused style must not stick, so the form is still fsNormal afterwards.
  EXPECT_THROW(Orphan->SetFormStyle(fsMDIChild), EInvalidOperation);
  EXPECT_EQ(Orphan->GetFormStyle(), fsNormal);
}

TEST_F(MdiTest, AFrameGoingWithChildrenOpenFreesThemBeforeItsClientAndActivatesNone) {
  // Freed as an owner frees it, or deleted plainly (no BeforeDestruction: the client
  // window goes in the control destructor); the children owned by the frame or by no one.
  struct Case {
    const char* Name;
    bool Plain;
    bool OwnedByFrame;
  };
  for (const Case& C : {Case{"freed, owned by the frame", false, true}, Case{"deleted, owned by the frame", true, true},
                        Case{"freed, owned by no one", false, false}, Case{"deleted, owned by no one", true, false}}) {
    SCOPED_TRACE(C.Name);
    std::vector<std::string> Destroyed;
    for (const char* Name : {"A", "B", "C"}) {
      TForm* F = Child(Name);
      // Without an owner the form belongs to the frame only as a document in its client, and must
      // be freed along with it all the same.
      if (!C.OwnedByFrame) Frame->RemoveComponent(F);
      F->OnDestroy = [&Destroyed, F](TObject*) { Destroyed.push_back(F->GetName()); };
    }
    ASSERT_EQ(Frame->GetMDIChildCount(), 3);
    // Drops the activations from showing the children, so that only those caused by the frame's
    // going are left.
    Log.clear();
    // Taken out of its TOwned, which would otherwise free the frame a second time.
    TForm* Going = Frame.release();
    if (C.Plain)
      delete Going;
    else
      TObject::Free(Going);
    EXPECT_EQ(Destroyed, (std::vector<std::string>{"A", "B", "C"}));  // the active one (C) last
    // Deactivations are allowed, so only the plus sign is looked for.
    EXPECT_EQ(Log.find('+'), std::string::npos) << Log;               // none made active
    Application->SetMainForm(nullptr);
    pt::ResetThreadWindows();
    // The next row needs a frame to put its children in, and TearDown expects one after the last
    // row.
    Frame.reset(new TForm(nullptr));
    Frame->SetFormStyle(fsMDIForm);
    Application->SetMainForm(Frame.get());
    Frame->Show();
  }
}

TEST_F(MdiTest, KeysInAChildReachTheFrameCommandsAfterItsOwn) {
  TForm* A = Child("A");
  auto* Edit = new TEdit(A);
  Edit->SetParent(A);
  std::string Ran;
  auto* Own = new TActionList(A);
  auto* ChildAction = new TAction(A);
  ChildAction->SetActionList(Own);
  // Ctrl+K belongs to an action of the child and to one of the frame; Ctrl+L, set up below,
  // belongs to the frame alone.
  ChildAction->SetShortCut(ShortCut('K', TShiftState{ssCtrl}));
  ChildAction->OnExecute = [&](TObject*) { Ran += "child "; };
  auto* FrameList = new TActionList(Frame.get());
  for (char Key : {'K', 'L'}) {
    auto* FrameAction = new TAction(Frame.get());
    FrameAction->SetActionList(FrameList);
    FrameAction->SetShortCut(ShortCut(uint16_t(Key), TShiftState{ssCtrl}));
    FrameAction->OnExecute = [&Ran, Key](TObject*) { Ran += std::string("frame ") + Key + " "; };
  }
  Edit->SetFocus();
  Pump();
  for (UINT Key : {UINT('K'), UINT('L')}) {
    // Ctrl has to be down while the letter is pressed, since the shortcut is matched with the
    // modifier state.
    pt::KeyDown(VK_CONTROL);
    pt::KeyPress(Key);
    pt::KeyUp(VK_CONTROL);
    Pump();
  }
  // The child's action takes Ctrl+K, so the frame's K never runs. The child has nothing for
  // Ctrl+L, which goes on to the frame.
  EXPECT_EQ(Ran, "child frame L ");
}

// ---------------------------------------------------------------------------------------
// Screen

TEST_F(FormsTest, ScreenListsFormsAndFollowsTheActiveOne) {
  // Other forms may exist already, so the count is compared with this starting value.
  const int Before = Screen->GetFormCount();
  auto A = PlainForm(200, 100, 10, 10);
  auto B = PlainForm(200, 100, 300, 10);
  EXPECT_EQ(Screen->GetFormCount(), Before + 2);
  A->Show();
  Pump();
  EXPECT_EQ(Screen->GetActiveForm(), A.get());
  B->Show();
  Pump();
  EXPECT_EQ(Screen->GetActiveForm(), B.get());
  // Activation moves a form to the head of the list: B is at 0 although it was made after A.
  EXPECT_EQ(Screen->GetForms(0), B.get());
  B.reset();
  EXPECT_EQ(Screen->GetFormCount(), Before + 1);
  EXPECT_GT(Screen->GetWidth(), 0);
  EXPECT_GT(Screen->GetHeight(), 0);
  const TRect W = Screen->GetWorkAreaRect();
  EXPECT_GT(RectWidth(W), 0);
  EXPECT_LE(RectWidth(W), Screen->GetWidth());
  EXPECT_GT(Screen->GetFonts()->GetCount(), 0);
}

TEST_F(FormsTest, MouseReportsAndMovesTheCursorAndHoldsTheCapture) {
  Mouse->SetCursorPos(TPoint{123, 45});
  EXPECT_EQ(Mouse->GetCursorPos().x, 123);
  EXPECT_EQ(Mouse->GetCursorPos().y, 45);
  auto F = PlainForm(100, 100, 10, 10);
  F->Show();
  Mouse->SetCapture(F->Handle());
  // The capture was set through a bare window handle, yet the control that owns the window has to
  // report it as its own.
  EXPECT_EQ(Mouse->GetCapture(), F->Handle());
  EXPECT_TRUE(F->GetMouseCapture());
  Mouse->SetCapture(nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(F->GetMouseCapture());
}

TEST_F(FormsTest, ScreenCenterPlacesTheFormInTheWorkArea) {
  auto F = PlainForm(200, 100);
  F->SetPosition(poScreenCenter);
  F->Show();
  const TRect W = Screen->GetWorkAreaRect();
  // The spare width is split evenly: a work area 1000 wide starting at 0 would put the form at
  // (1000 - 200) / 2 = 400.
  EXPECT_EQ(F->GetLeft(), W.left + (RectWidth(W) - 200) / 2);
  EXPECT_EQ(F->GetTop(), W.top + (RectHeight(W) - 100) / 2);
}

}  // namespace

namespace {

TEST(FormsByName, AFormIsFoundByItsComponentNameWithoutRegardToCase) {
  auto A = PlainForm();
  auto B = PlainForm();
  A->SetName("fmMain");
  B->SetName("fmOther");
  EXPECT_EQ(FindFormByName("fmMain"), A.get());
  EXPECT_EQ(FindFormByName("FMOTHER"), B.get());
  EXPECT_EQ(FindFormByName("fmNone"), nullptr);
  EXPECT_EQ(FindFormByName(""), nullptr);
  // A form that is gone must not be found any more, or the caller would get a pointer to freed
  // memory.
  B.reset();
  EXPECT_EQ(FindFormByName("fmOther"), nullptr);
}

}  // namespace
