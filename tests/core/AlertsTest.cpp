/*
 * Checks that an alert reaches the fake dialog service with the expected icon, captions and
 * visible buttons, and that the button pressed there comes back as a number.
 */
#include "core/modAlerts.h"
#include "tests/support/FakeServices.h"

#include <gtest/gtest.h>

using Platform::DialogButton;
using Platform::DialogIcon;

namespace {

TEST(AlertsTest, AnswerCodesAndButtons)
{
    TestSupport::ScopedFakeServices s;
    struct Case { DialogButton pressed; int answer; } cases[] = {
        {DialogButton::Action, 1}, {DialogButton::Cancel, 2}, {DialogButton::Alternate, 3}, {DialogButton::None, 0}};
    for (const auto& c : cases) {
        // The press is set before the call because Alert returns its answer directly: Cancel here
        // must come back as 2.
        s.dialogs->buttons = {c.pressed};
        EXPECT_EQ(modAlerts::Alert(modAlerts::AlertTypes::Caution, "m", "e", "Go", "Stop", "Other"), c.answer);
    }
    // All four cases pass the same arguments, so the last request stands for each.
    const auto& request = s.dialogs->dialogs.last();
    EXPECT_EQ(request.icon, DialogIcon::Caution);
    EXPECT_TRUE(request.cancelVisible && request.alternateVisible);
    EXPECT_EQ(request.cancelCaption, "Stop");

    // Empty captions hide the cancel and alternate buttons.
    modAlerts::Alert(modAlerts::AlertTypes::None, "m", "e", "OK", "", "");
    EXPECT_EQ(s.dialogs->dialogs.last().icon, DialogIcon::None);
    EXPECT_FALSE(s.dialogs->dialogs.last().cancelVisible);
    EXPECT_FALSE(s.dialogs->dialogs.last().alternateVisible);
    // Type 7 must give the default icon, not None, and the empty action caption stays empty rather
    // than becoming OK.
    modAlerts::Alert(7, "m", "e", "", "", "");
    EXPECT_EQ(s.dialogs->dialogs.last().icon, DialogIcon::Default);
    EXPECT_EQ(s.dialogs->dialogs.last().actionCaption, "");
}

TEST(AlertsTest, MessageBoxIsANoteWithOneOkButton)
{
    TestSupport::ScopedFakeServices s;
    modAlerts::MessageBox("Saved", "All good");
    const auto& request = s.dialogs->dialogs.last();
    EXPECT_EQ(request.icon, DialogIcon::Note);
    EXPECT_EQ(request.actionCaption, "OK");
    EXPECT_FALSE(request.cancelVisible || request.alternateVisible);
    EXPECT_EQ(request.message, "Saved");
    EXPECT_EQ(request.explanation, "All good");
}

} // namespace
