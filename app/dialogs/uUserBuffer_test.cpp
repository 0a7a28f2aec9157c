/*
 * Checks the ten-slot dialog against a private registry: the layout and lookup of its fields, the
 * round trip of their texts, and which key closes it with a save. The first two tests work on a
 * dialog that is never shown and call its methods directly. The last one runs the whole command
 * and presses keys from the application's idle event.
 */
#include "app/dialogs/uUserBuffer.h"

#include <gtest/gtest.h>

#include <memory>

#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;

class UserBufferDialog : public ::testing::Test {
 protected:
  klv::testing::PrivateRegistry Registry{"userbuf-dialog"};
  // The idle handler belongs to the global Application, so one left in place would go on pressing
  // keys in later tests.
  void TearDown() override { Application->OnIdle = nullptr; }
};

TEST_F(UserBufferDialog, FieldsAreTheTenSlotsInKeyboardOrder) {
  std::unique_ptr<TfmUserBuffer> Dialog(new TfmUserBuffer(Application));
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Пользовательский буфер"));
  EXPECT_EQ(Dialog->btClose->GetCaption(), "&OK");
  EXPECT_EQ(Dialog->btCancel->GetCaption(), Cp1251("От&мена"));
  EXPECT_EQ(Dialog->HelpContext, 13);
  for (int Slot = 0; Slot < kUserBufferSlots; ++Slot) {
    const std::string Digit(1, char('0' + Slot));
    TEdit* Field = Dialog->Fields[size_t(Slot)];
    EXPECT_EQ(Field->GetName(), "ed" + Digit);
    EXPECT_EQ(Field->GetTag(), Slot);
    EXPECT_EQ(Dialog->Keys[size_t(Slot)]->GetCaption(), "Ctrl+Alt+" + Digit);
    EXPECT_EQ(Dialog->FieldNamed("ed" + Digit), Field);
  }
  // 1 at the top, 0 at the bottom.
  EXPECT_LT(Dialog->Fields[1]->GetTop(), Dialog->Fields[9]->GetTop());
  EXPECT_LT(Dialog->Fields[9]->GetTop(), Dialog->Fields[0]->GetTop());
  EXPECT_EQ(Dialog->FieldNamed("edX"), nullptr);
  // "edX" has the right length but no digit, while "ed10" already fails on its length.
  EXPECT_EQ(Dialog->FieldNamed("ed10"), nullptr);
}

TEST_F(UserBufferDialog, LoadShowsTheSlotsAndSaveWritesAllTen) {
  ASSERT_TRUE(WriteUserBufferSlot('4', Cp1251("четыре")));
  std::unique_ptr<TfmUserBuffer> Dialog(new TfmUserBuffer(Application));
  Dialog->LoadSlots();
  EXPECT_EQ(Dialog->Fields[4]->GetText(), Cp1251("четыре"));
  EXPECT_EQ(Dialog->Fields[5]->GetText(), "");
  Dialog->Fields[4]->SetText("");
  Dialog->Fields[0]->SetText("zero");
  Dialog->SaveSlots();
  ASSERT_TRUE(Registry.Restart());
  // Ten values, although only slots 4 and 0 were ever given a text: empty fields are stored as
  // well, which is also how slot 4 loses its old text.
  EXPECT_EQ(ReadUserBufferValues().size(), 10u);
  EXPECT_EQ(ReadUserBufferSlot('4'), "");
  EXPECT_EQ(ReadUserBufferSlot('0'), "zero");
}

TEST_F(UserBufferDialog, OnlyOkSavesTheSlots) {
  // The handler is set before the command because the command returns only once a key has closed
  // the dialog.
  Application->OnIdle = [](TObject*, bool&) { test::KeyPress(VK_ESCAPE); };
  ShowUserBufferDialog(Application);
  EXPECT_TRUE(ReadUserBufferValues().empty());  // cancelled: nothing written
  Application->OnIdle = [](TObject*, bool&) { test::KeyPress(VK_RETURN); };
  ShowUserBufferDialog(Application);
  EXPECT_EQ(ReadUserBufferValues().size(), 10u);
}

}  // namespace
