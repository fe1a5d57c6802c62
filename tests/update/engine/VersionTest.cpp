/*
 * Checks how version texts become numbers that can be compared, how version parts are written back
 * as text, and what VaneException carries. VersionToDouble packs major, minor and bug into
 * thousands and puts stage and build behind the decimal point, so a plain comparison of doubles
 * orders versions. The tests fix that layout, the places where large parts spill into their
 * neighbours, and the exception thrown for text of no version form.
 */
#include "update/engine/VaneException.h"
#include "update/engine/VaneVersion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ParseCase {
    const char* text;
    double value;
};

TEST(VersionToDouble, ReadsEveryVersionForm)
{
    // The value is major * 1000000 + minor * 1000 + bug, plus 0.0 for d, 0.1 for a, 0.2 for b or
    // 0.4 for a final, plus build / 10000. So "1.2.4b4" is 1002004 + 0.2 + 0.0004. A missing part
    // counts as 0, as in "1..2", and a fourth component is ignored.
    const ParseCase cases[] = {
        {"", 0},
        {"1", 1000000.4},
        {"1.1.3", 1001003.4},
        {"1.2", 1002000.4},
        {"1.2.0", 1002000.4},
        {"1.2d4", 1002000.0004},
        {"1.2D4", 1002000.0004},
        {"1.2a4", 1002000.1004},
        {"1.2b4", 1002000.2004},
        {"1.2.4b4", 1002004.2004},
        {"1.3.4 (232)", 1003004.4232},
        {"1.2d0", 1002000.0},
        {"1.2.3.4", 1002003.4},
        {"1..2", 1000002.4},
        {"1.07", 1007000.4},
        {"999.999.999b999", 999999999.2999},
        {"1.0001", 1001000.4},
        // A component of 1000 or more runs into the next one, a build number
        // of 1000 or more into the next stage.
        {"1.1000", 2000000.4},
        {"1000", 1000000000.4},
        {"1.2d1000", 1002000.1},
        {"1.2 (6000)", 1002001.0},
        // Of several lines, the first of a version form is read.
        {"1.2.3\nx", 1002003.4},
        {"1.2.3\n2.0", 1002003.4},
        {"not a version\n1.2b4", 1002000.2004},
        {"\n\n1.3.4 (232)\nv2", 1003004.4232},
    };
    // One build is a step of 0.0001, so this tolerance tells neighbouring builds apart and still
    // allows for decimal fractions that a double cannot hold exactly.
    for (const ParseCase& c : cases)
        EXPECT_NEAR(Vane::VersionToDouble(QString::fromUtf8(c.text)), c.value, 1e-7) << c.text;
}

TEST(VersionToDouble, ComputesDigitsOfAnyLengthInDoubles)
{
    // Written as a double, since twenty nines do not fit a 64-bit integer.
    const double twentyNines = 99999999999999999999.0;
    EXPECT_DOUBLE_EQ(Vane::VersionToDouble(QStringLiteral("99999999999999999999")), twentyNines * 1000 * 1000 + 0.4);
    EXPECT_DOUBLE_EQ(Vane::VersionToDouble(QStringLiteral("1.2b99999999999999999999")),
                     1002000.0 + 0.2 + twentyNines / 10000);
    // Beyond a double's range: newer than any version, and still a number that orders.
    const QString endless = QStringLiteral("1.") + QString(400, QLatin1Char('9'));
    // 400 digits exceed the largest double, about 1.8e308, so the conversion has to give infinity.
    EXPECT_EQ(Vane::VersionToDouble(endless), std::numeric_limits<double>::infinity());
    EXPECT_LT(Vane::VersionToDouble(QStringLiteral("99999999999999999999")), Vane::VersionToDouble(endless));
    // Exact equality is meant: 1.1000 is 1000000 + 1000 * 1000, the same number as 2.0, so neither
    // counts as newer than the other.
    EXPECT_EQ(Vane::VersionToDouble(QStringLiteral("1.1000")), Vane::VersionToDouble(QStringLiteral("2.0")));
    EXPECT_EQ(Vane::VersionToDouble(QStringLiteral("1.2d1000")), Vane::VersionToDouble(QStringLiteral("1.2a0")));
}

TEST(VersionToDouble, RefusesTextOfNoVersionForm)
{
    // A line must match as a whole. A trailing blank or a carriage return is enough to refuse it,
    // and so is a version that stands behind other words.
    for (const char* text : {"1.2 ", "1.2.x", "1.2-beta", "1.2 232", "v1.2", "1.2 b4", "1.2e4", "1.2\r",
                             "no version\nin any\nline 1.2"}) {
        try {
            Vane::VersionToDouble(QString::fromUtf8(text));
            // Records the failure without leaving the test, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "accepted " << text;
        } catch (const Vane::VaneException& e) {
            // The message repeats the text unchanged, including its blanks and line breaks.
            EXPECT_EQ(e.Message(), QStringLiteral("Version is not properly formatted: ") + QString::fromUtf8(text));
            EXPECT_EQ(e.MethodName(), QStringLiteral("Vane.VersionToDouble"));
            EXPECT_EQ(e.className(), QStringLiteral("Vane.VaneException"));
            EXPECT_EQ(e.ErrorNumber(), 0);
        }
    }
}

TEST(VersionToDouble, OrdersStagesWithinAVersion)
{
    // Comparing neighbours is enough, as the order carries over. Build 5 of the final 1.2 is
    // 1002000.4005, still below 1.2.1d1 at 1002001.0001.
    const char* ascending[] = {"1.2d9", "1.2a1", "1.2b1", "1.2", "1.2 (5)", "1.2.1d1", "2.0"};
    for (std::size_t i = 1; i < std::size(ascending); ++i)
        EXPECT_LT(Vane::VersionToDouble(QString::fromUtf8(ascending[i - 1])),
                  Vane::VersionToDouble(QString::fromUtf8(ascending[i])))
            << ascending[i - 1] << " < " << ascending[i];
}

TEST(VersionStringFor, WritesEachStage)
{
    struct Case {
        std::int64_t major, minor, bug, stage, nonRelease;
        const char* text;
    };
    // A bug part of 0 or less is left out, and so is a negative build. Stage 5 has no letter, so
    // its build follows directly: 1.2 and 7 give "1.27".
    const Case cases[] = {
        {1, 1, 3, 3, 0, "1.1.3"},  {1, 2, 0, 3, 0, "1.2"},         {1, 2, 0, 0, 4, "1.2d4"},
        {1, 2, 0, 1, 4, "1.2a4"},  {1, 2, 0, 2, 4, "1.2b4"},       {1, 2, 4, 2, 4, "1.2.4b4"},
        {1, 3, 4, 3, 232, "1.3.4 (232)"}, {1, 2, 0, 0, 0, "1.2d0"}, {1, 2, 0, 5, 7, "1.27"},
        {1, 2, 0, 3, -1, "1.2"},   {-1, 2, -3, 3, 0, "-1.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vane::VersionStringFor(c.major, c.minor, c.bug, c.stage, c.nonRelease), QString::fromUtf8(c.text))
            << c.text;
}

TEST(AppVersionString, IsTheApplicationsOwnVersionAndParses)
{
    // This literal and the number below change together with the application's version.
    EXPECT_EQ(Vane::AppVersionString(), QStringLiteral("1.1.3"));
    EXPECT_NEAR(Vane::VersionToDouble(Vane::AppVersionString()), 1001003.4, 1e-7);
}

} // namespace

namespace {

TEST(VaneException, KeepsItsMessageAndMethod)
{
    const Vane::VaneException empty(QString(), QStringLiteral("Vane.UpdateChecker.Precheck"));
    EXPECT_TRUE(empty.Message().isEmpty());
    EXPECT_EQ(empty.StackWithMethod().last(), QStringLiteral("Vane.UpdateChecker.Precheck"));

    try {
        throw Vane::VaneException(QStringLiteral("Missing security token"), QStringLiteral("m"));
    } catch (const RuntimeException& e) {
        // Caught by reference to the base class, which keeps the thrown object whole: className()
        // still names the derived class.
        EXPECT_EQ(e.Message(), QStringLiteral("Missing security token"));
        EXPECT_EQ(e.className(), QStringLiteral("Vane.VaneException"));
    }
}

} // namespace
