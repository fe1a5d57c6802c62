/*
 * Feeds the modifier key timer a sequence of faked key states and checks which signals each tick
 * raises. The tests set the state in the fake services and call Tick directly, so no real time has
 * to pass and no keyboard is involved. A tick compares the state it reads with flags kept from
 * earlier ticks, and a log filled by connected lambdas shows both the signals and their order.
 */
#include "controls/ModifierKeyTimer.h"
#include "tests/support/FakeServices.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Appends a signal's name to the log as it fires, so the log keeps the order of emission.
void recordAll(ModifierKeyTimer& timer, QStringList& log)
{
    QObject::connect(&timer, &ModifierKeyTimer::ShiftKeyDown, [&] { log << "ShiftKeyDown"; });
    QObject::connect(&timer, &ModifierKeyTimer::ShiftKeyUp, [&] { log << "ShiftKeyUp"; });
    QObject::connect(&timer, &ModifierKeyTimer::AltOptionKeyDown, [&] { log << "AltOptionKeyDown"; });
    QObject::connect(&timer, &ModifierKeyTimer::AltOptionKeyUp, [&] { log << "AltOptionKeyUp"; });
    QObject::connect(&timer, &ModifierKeyTimer::CtlCmdKeyDown, [&] { log << "CtlCmdKeyDown"; });
    QObject::connect(&timer, &ModifierKeyTimer::CtlCmdKeyUp, [&] { log << "CtlCmdKeyUp"; });
}

struct Tick {
    // Key states between this tick and the previous one; the last one is what the tick reads.
    std::vector<Qt::KeyboardModifiers> states;
    QStringList events;
};

struct Scenario {
    const char* name;
    std::vector<Tick> ticks;
};

// Within a tick, signals follow key order: Shift, then Alt, then Control. Going from Control held
// to Shift alone therefore gives ShiftKeyDown before CtlCmdKeyUp. A key pressed and released
// between two ticks leaves no trace.
const Scenario kScenarios[] = {
    {"ShiftHeldAtStart",
     {{{kShift}, {"ShiftKeyDown"}}, {{kShift}, {}}, {{kShift}, {}}, {{kNone}, {"ShiftKeyUp"}}, {{kNone}, {}}}},
    {"PressedAndReleasedWithinOnePeriod", {{{kNone}, {}}, {{kCtrl, kNone}, {}}, {{kShift | kAlt, kNone}, {}}}},
    {"ShiftPressedAndShortcutReleasedTogether",
     {{{kCtrl}, {"CtlCmdKeyDown"}}, {{kCtrl | kShift, kShift}, {"ShiftKeyDown", "CtlCmdKeyUp"}}}},
    {"ShiftAndAltPressedTogether", {{{kShift | kAlt}, {"ShiftKeyDown", "AltOptionKeyDown"}}}},
    {"AllThreeDownThenUp",
     {{{kCtrl | kAlt | kShift}, {"ShiftKeyDown", "AltOptionKeyDown", "CtlCmdKeyDown"}},
      {{kNone}, {"ShiftKeyUp", "AltOptionKeyUp", "CtlCmdKeyUp"}}}},
};

void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

class ModifierKeyTimerScenario : public ::testing::TestWithParam<Scenario> {};

} // namespace

TEST_P(ModifierKeyTimerScenario, RaisesOneEventPerChangeInKeyOrder)
{
    // Installed before the timer is made, so the fake is in place whenever the timer asks for key
    // states.
    TestSupport::ScopedFakeServices services;
    ModifierKeyTimer timer;
    EXPECT_EQ(timer.interval(), 100);
    EXPECT_FALSE(timer.isSingleShot());
    QStringList log;
    recordAll(timer, log);
    int n = 0;
    for (const Tick& tick : GetParam().ticks) {
        // Each state overwrites the one before, so the tick reads only the last: with kCtrl then
        // kNone it sees no key.
        for (auto state : tick.states)
            services.modifiers->state = state;
        log.clear();
        timer.Tick();
        EXPECT_EQ(log, tick.events) << "tick " << n;
        ++n;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ModifierKeyTimerScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(ModifierKeyTimerTest, ChangeWithoutHandlerStillMovesTheFlag)
{
    TestSupport::ScopedFakeServices services;
    ModifierKeyTimer timer;
    // The flag moves here with nobody connected, so the next tick finds no difference and stays
    // silent; the later release is still reported.
    services.modifiers->state = kShift;
    timer.Tick(); // nobody listening yet
    QStringList log;
    recordAll(timer, log);
    timer.Tick();
    EXPECT_TRUE(log.isEmpty());
    services.modifiers->state = kNone;
    timer.Tick();
    EXPECT_EQ(log, QStringList{"ShiftKeyUp"});
}

TEST(ModifierKeyTimerTest, ThrowingHandlerEndsTheTickAndIsReported)
{
    TestSupport::ScopedFakeServices services;
    QStringList reported;
    Platform::setUnhandledExceptionHandler([&](const RuntimeException& e) {
        reported << e.Message();
        return true;
    });
    ModifierKeyTimer timer;
    QStringList log;
    recordAll(timer, log);
    bool fail = true;
    // Connected after recordAll, and Qt calls slots in connection order, so ShiftKeyDown is logged
    // before this one throws. It throws once only.
    QObject::connect(&timer, &ModifierKeyTimer::ShiftKeyDown, [&] {
        if (std::exchange(fail, false))
            throw RuntimeException(QStringLiteral("handler failed"));
    });

    services.modifiers->state = kShift | kAlt;
    timer.Tick();
    // Alt is down too, but the failure ends the tick before its signal is raised.
    EXPECT_EQ(log, QStringList{"ShiftKeyDown"});
    EXPECT_EQ(reported, QStringList{"handler failed"});

    log.clear();
    timer.Tick(); // Shift's flag moved before the failure; Alt is seen now
    EXPECT_EQ(log, QStringList{"AltOptionKeyDown"});
    Platform::setUnhandledExceptionHandler(nullptr);
}
