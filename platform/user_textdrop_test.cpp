// Text dropped from other programs: what the window side does when a drop is refused.
#include <string>

#include "platform/TextDrop.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

class TextDropTest : public UserTest {};

TEST_F(TextDropTest, ARefusedDropIsSaidOverItsWindowFromTheMessageLoop) {
  HWND w = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  static std::string seenText, seenCaption;
  static int boxes;
  seenText.clear();
  seenCaption.clear();
  boxes = 0;
  kt::SetMessageBoxAnswer([](const char* text, const char* caption, UINT) -> int {
    seenText = text;
    seenCaption = caption;
    ++boxes;
    return IDOK;
  });
  // The display backend refuses the drop while it handles the drop's events: the box
  // must not open there, but once the message loop runs.
  klv::platform::TextDropRefused(POINT{200, 200}, "Too large to drop.");
  EXPECT_EQ(boxes, 0);
  kt::AdvanceClock(20);
  kt::PumpMessages();
  kt::SetMessageBoxAnswer(nullptr);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(seenText, "Too large to drop.");
  EXPECT_EQ(seenCaption, "Top") << "the caption of the window the drop was over";
  kt::AdvanceClock(20);
  kt::PumpMessages();
  EXPECT_EQ(boxes, 1) << "said once";
  DestroyWindow(w);
}

}  // namespace
