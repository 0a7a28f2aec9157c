// The message box: buttons and answers through the keyboard and the mouse, and the
// answering hook for tests.
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_test_util.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

// MessageBox returns only once the box is answered, so a test has to arrange the answer before the
// call: keys sent beforehand, a CBT hook that acts while the box is being activated, or an
// answering function that replaces the box.
class MessageBoxTest : public UserTest {};

TEST_F(MessageBoxTest, KeyboardAnswers) {
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  struct Case {
    const char* name;
    UINT type;
    std::vector<UINT> keys;
    int expected;
  };
  // In an Abort/Retry/Ignore box MB_DEFBUTTON3 puts the focus on Ignore, so one VK_LEFT lands on
  // Retry and Enter gives IDRETRY. A Yes/No box has no cancel answer, so its Esc case needs the
  // Enter after it to end the call.
  const std::vector<Case> cases = {
      {"Enter takes the default button", MB_OKCANCEL, {VK_RETURN}, IDOK},
      {"Esc cancels", MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
      {"Esc in an OK box is OK", MB_OK, {VK_ESCAPE}, IDOK},
      {"second default button", MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
      {"Tab moves to the next button", MB_YESNO, {VK_TAB, VK_RETURN}, IDNO},
      {"arrows move back", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {VK_LEFT, VK_RETURN}, IDRETRY},
      {"mnemonic letter", MB_YESNO | MB_ICONQUESTION, {'N'}, IDNO},
      {"Esc does nothing in a Yes/No box, then Enter", MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys go in before the box exists; the box's own modal loop takes them. Sent after
    // MessageBox they would come too late, as the call would still be waiting.
    for (UINT k : c.keys) kt::KeyPress(k);
    EXPECT_EQ(MessageBox(owner, "Сохранить изменения?", "Kelvora", c.type), c.expected);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
    EXPECT_EQ(GetActiveWindow(), owner);
    // Drains the messages the closed box left behind, so that the next case starts without them.
    kt::PumpMessages();
  }
}

TEST_F(MessageBoxTest, MouseClickOnAButton) {
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Static because the hook is a lambda without captures, which is what lets it convert to a plain
  // function pointer. It is reset on the next line since its value outlives a run of the test.
  static HWND box;
  box = nullptr;
  HHOOK hook = SetWindowsHookEx(
      WH_CBT,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        if (code == HCBT_ACTIVATE) {
          char cls[32];
          GetClassName(reinterpret_cast<HWND>(wp), cls, sizeof cls);
          // The hook hears of other windows' activation too. "#32770" is the system's dialog
          // class, and the test on box lets the click be sent only once.
          if (std::string(cls) == "#32770" && !box) {
            box = reinterpret_cast<HWND>(wp);
            // The box is built: click its "No" button (inside the modal loop).
            HWND no = FindWindowEx(box, nullptr, nullptr, "&No");
            RECT r;
            GetWindowRect(no, &r);
            EXPECT_FALSE(IsWindowEnabled(GetWindow(box, GW_OWNER))) << "the owner is disabled while modal";
            // The middle of the button, in the screen coordinates GetWindowRect gives.
            kt::MouseClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          }
        }
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  EXPECT_EQ(MessageBox(owner, "Delete the file?", "Kelvora", MB_YESNO | MB_ICONWARNING), IDNO);
  // Unhooked before the ASSERT below, which leaves the test on failure and would otherwise leave
  // the hook installed.
  UnhookWindowsHookEx(hook);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(IsWindow(box));
  // Clicks on the disabled owner while a box is up only beep.
  static int beepsBefore;
  // The count runs on from earlier beeps, so only the difference from this value means something.
  beepsBefore = klv::platform::headless::BeepCount();
  // The second hook acts only while box is null. With the old handle left in it no Enter would be
  // sent and MessageBox would keep waiting.
  box = nullptr;
  hook = SetWindowsHookEx(
      WH_CBT,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        if (code == HCBT_ACTIVATE && !box) {
          box = reinterpret_cast<HWND>(wp);
          RECT r;
          GetWindowRect(GetWindow(box, GW_OWNER), &r);
          // A point 10 pixels inside the owner's lower left corner. The click does not answer the
          // box, so the Enter that follows has to.
          kt::MouseClick(r.left + 10, r.bottom - 10);
          kt::KeyPress(VK_RETURN);
        }
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  EXPECT_EQ(MessageBox(owner, "x", nullptr, MB_OK), IDOK);
  UnhookWindowsHookEx(hook);
  // Greater than the old count plus one means at least two new beeps: from 5 it has to reach 7.
  EXPECT_GT(klv::platform::headless::BeepCount(), beepsBefore + 1) << "the box's own beep and the click's";
}

TEST_F(MessageBoxTest, TestHookAnswersWithoutAWindow) {
  static std::string seenText, seenCaption;
  kt::SetMessageBoxAnswer([](const char* text, const char* caption, UINT type) -> int {
    seenText = text;
    seenCaption = caption;
    // The mask leaves only the button set, so icon and default button flags do not change the
    // answer.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  });
  EXPECT_EQ(MessageBox(nullptr, "Question", nullptr, MB_YESNO), IDYES);
  // Removed before the checks, so that later tests get a real box again.
  kt::SetMessageBoxAnswer(nullptr);
  EXPECT_EQ(seenText, "Question");
  EXPECT_EQ(seenCaption, "Error") << "the default caption";
}

// In the Russian interface the box's own texts are Russian: the default caption and every
// button, whose underlined letters answer as the English ones do.
TEST_F(MessageBoxTest, ItsOwnTextsFollowTheInterfaceLanguage) {
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The destructor sets the language back on whatever path the test ends, so that later tests do
  // not run in Russian.
  struct Restore {
    ~Restore() { klv::platform::SetInterfaceLanguage(0); }
  } restore;
  klv::platform::SetInterfaceLanguage(0x0419);
  static std::string caption, buttons;
  // Carries the character of the current case into the hook, which cannot capture it; zero means
  // that nothing is typed.
  static char typed;
  struct Case {
    const char* name;
    UINT type;
    const char* caption;  // UTF-8; nullptr for the default
    const char* buttons;  // UTF-8, as the box shows them
    // A case fills either key or letter. With neither, nothing would answer the box.
    UINT key;             // answers the box, or
    const char* letter;   // the character typed (UTF-8, lower case)
    int expected;
  } const cases[] = {
      {"the default caption, Yes/No/Cancel", MB_YESNOCANCEL, nullptr, "&Да|&Нет|Отмена|", VK_ESCAPE, nullptr, IDCANCEL},
      {"the caller's caption stays, OK/Cancel", MB_OKCANCEL, "Kelvora", "ОК|Отмена|", VK_RETURN, nullptr, IDOK},
      {"Retry/Cancel", MB_RETRYCANCEL, "Kelvora", "&Повтор|Отмена|", VK_ESCAPE, nullptr, IDCANCEL},
      {"Abort/Retry/Ignore", MB_ABORTRETRYIGNORE, "Kelvora", "&Прервать|&Повтор|П&ропустить|", VK_RETURN, nullptr,
       IDABORT},
      {"the Russian letter of No answers No", MB_YESNO, "Kelvora", "&Да|&Нет|", 0, "н", IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    caption.clear();
    buttons.clear();
    HHOOK hook = SetWindowsHookEx(
        WH_CBT,
        [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
          // The first activation fills the caption, which keeps later ones from adding the buttons
          // a second time.
          if (code == HCBT_ACTIVATE && caption.empty()) {
            HWND box = reinterpret_cast<HWND>(wp);
            char text[128];
            GetWindowText(box, text, sizeof text);
            caption = text;
            // The walk goes from the top of the z-order down, and putting each text in front
            // restores the order of creation: "Отмена", "&Нет", "&Да" become "&Да|&Нет|Отмена|". A
            // child that is not a button would show up in the string as well.
            for (HWND b = GetWindow(box, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT)) {
              GetWindowText(b, text, sizeof text);
              buttons = std::string(text) + "|" + buttons;  // the last made is on top
            }
            // The cast matters for Cyrillic: "н" is 0xED in code page 1251, and a signed char
            // would be sign-extended to another WPARAM. The message is posted, so it is handled
            // after the hook has returned.
            if (typed) PostMessage(box, WM_CHAR, static_cast<unsigned char>(typed), 0);
          }
          return CallNextHookEx(nullptr, code, wp, lp);
        },
        nullptr, GetCurrentThreadId());
    typed = c.letter ? Cp1251(c.letter)[0] : 0;
    if (c.key) kt::KeyPress(c.key);
    // A named string, so that the pointer handed to MessageBox stays valid for the whole call.
    const std::string given = c.caption ? Cp1251(c.caption) : std::string();
    EXPECT_EQ(MessageBox(owner, "x", c.caption ? given.c_str() : nullptr, c.type), c.expected);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(caption, c.caption ? given : Cp1251("Ошибка"));
    EXPECT_EQ(buttons, Cp1251(c.buttons));
    kt::PumpMessages();
  }
}

TEST_F(MessageBoxTest, StandardIconsAndCursorsAreDistinct) {
  std::vector<HICON> icons;
  for (LPCSTR id : {IDI_APPLICATION, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION}) {
    HICON i = LoadIcon(nullptr, id);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, id), i) << "shared handles";
    icons.push_back(i);
  }
  // Sorting brings equal handles together, and std::unique then returns the old end only if there
  // was no duplicate.
  std::sort(icons.begin(), icons.end());
  EXPECT_EQ(std::unique(icons.begin(), icons.end()), icons.end());
  std::vector<HCURSOR> cursors;
  for (LPCSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZE, IDC_SIZEALL, IDC_SIZENWSE,
                    IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_NO, IDC_HAND, IDC_APPSTARTING, IDC_HELP}) {
    HCURSOR c = LoadCursor(nullptr, id);
    ASSERT_NE(c, nullptr);
    cursors.push_back(c);
  }
  std::sort(cursors.begin(), cursors.end());
  EXPECT_EQ(std::unique(cursors.begin(), cursors.end()), cursors.end());
  // The cursor is shared state, so the previous one is kept and put back at the end.
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_IBEAM));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));
  SetCursor(old);
}

}  // namespace
