/*
 * Checks the small conversions that fix how colours, weekdays, dates, names and JSON look wherever
 * they are stored or shown. The tests pass literal values in and compare literal results, so a
 * change of format fails here first. The name tests go further: they lay the text out and compare
 * caret positions, since the order on screen cannot be read from the characters. The locale test
 * changes a process-wide setting and puts it back before it ends.
 */
#include "platform/Conventions.h"
#include "platform/Json.h"
#include "tests/support/TextOrder.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(ConventionsTest, TransparencyByteBecomesAlpha)
{
    // The top byte counts transparency, so alpha is 255 minus it: 0x00 gives 255, 0xFF gives 0,
    // and 0x80, which is 128, gives 127.
    const QColor opaque = Platform::toQColor(0x00FFD8B1);
    EXPECT_EQ(opaque.alpha(), 255);
    EXPECT_EQ(opaque.red(), 0xFF);
    EXPECT_EQ(opaque.green(), 0xD8);
    EXPECT_EQ(opaque.blue(), 0xB1);
    EXPECT_EQ(Platform::toQColor(0xFF000000).alpha(), 0);
    EXPECT_EQ(Platform::toQColor(0x80102030).alpha(), 127);
    // The fourth argument lands in the top byte unchanged, as transparency and not as alpha: 4
    // becomes 0x04.
    EXPECT_EQ(Platform::rgb(1, 2, 3, 4), 0x04010203u);
}

TEST(ConventionsTest, WeekdaysAreNumberedFromSunday)
{
    // QDate::dayOfWeek() counts from Monday as 1 to Sunday as 7, so the three dates cover the
    // wrap: Qt's 7 must become 1, its 1 becomes 2 and its 6 becomes 7.
    struct Case { QDate date; int number; } cases[] = {
        {QDate(2024, 3, 3), 1}, // Sunday
        {QDate(2024, 3, 4), 2}, // Monday
        {QDate(2024, 3, 9), 7}, // Saturday
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::weekdayNumber(c.date), c.number) << c.date.toString().toStdString();
}

TEST(ConventionsTest, SqlDatesRoundTripAndRejectOtherShapes)
{
    EXPECT_EQ(Platform::toSQLDate(QDate(2024, 2, 9)), "2024-02-09");
    EXPECT_EQ(Platform::fromSQLDate("2024-02-29"), QDate(2024, 2, 29));
    // The shape is exact: 2023 has no 29 February, and a missing zero, a trailing blank or a
    // two-digit year gives an invalid date instead of a lenient reading.
    for (const char* bad : {"2023-02-29", "2024-2-9", "", "2024-02-09 ", "24-02-09"})
        EXPECT_FALSE(Platform::fromSQLDate(bad).isValid()) << bad;
}

TEST(ConventionsTest, DisplayDateAlwaysShowsFourDigitYears)
{
    // A default-constructed QLocale copies the current default. The checks in the loop are
    // EXPECTs, which do not return, so the restore below is reached even when one fails.
    const QLocale saved;
    for (const auto& locale : {QLocale(QLocale::English, QLocale::Australia), QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        const QString shown = Platform::displayDate(QDate(1999, 12, 31));
        EXPECT_TRUE(shown.contains("1999")) << shown.toStdString();
    }
    QLocale::setDefault(saved);
    EXPECT_EQ(Platform::displayDate(QDate()), "");
}

TEST(ConventionsTest, IsolatedNameKeepsTheTextAroundItInPlace)
{
    // Right-to-left override, the end of an isolate, and the start of a left-to-right isolate.
    // Inside a name each could reorder text or close the isolate put around it.
    const QChar rlo(0x202E), pdi(0x2069), lri(0x2066);
    struct Case {
        const char* what;
        QString name;
    } cases[] = {
        {"override", QStringLiteral("block") + rlo},
        {"stray isolate end before an override", QString(pdi) + rlo + QStringLiteral("kcolb")},
        {"isolate left open", QString(lri) + rlo + QStringLiteral("abc")},
        {"plain", QStringLiteral("Night")},
    };
    for (const auto& c : cases) {
        const QString shown = Platform::isolatedName(c.name);
        // One balanced isolate: as many ends as starts.
        EXPECT_EQ(shown.front(), QChar(0x2068)) << c.what;
        EXPECT_EQ(shown.back(), pdi) << c.what;
        const QString text = QStringLiteral("Assign Duty (") + shown + QStringLiteral(") now");
        const int open = text.indexOf('(');
        const int close = text.lastIndexOf(')');
        // Four carets: the line's start, the opening bracket, just after the last closing bracket,
        // and before the final letter. Rising x values mean that the surrounding text still reads
        // from left to right.
        const QList<qreal> xs = TestSupport::caretXs(text, {0, open, close + 1, int(text.size()) - 1});
        // "Assign" starts the line, the brackets keep their order, "now" ends it.
        EXPECT_LT(xs[0], xs[1]) << c.what;
        EXPECT_LT(xs[1], xs[2]) << c.what;
        EXPECT_LT(xs[2], xs[3]) << c.what;
    }
    // Without the isolate the override turns the closing text around: the
    // check above would catch it.
    const QString raw = QStringLiteral("Assign Duty (block") + rlo + QStringLiteral(") now");
    const QList<qreal> rawXs = TestSupport::caretXs(raw, {int(raw.indexOf(')')) + 1, int(raw.size()) - 1});
    EXPECT_GT(rawXs[0], rawXs[1]);
}

TEST(ConventionsTest, ANameIsShortenedBeforeItIsLaidOut)
{
    const qsizetype n = Platform::kShownNameLength;
    // This character takes two UTF-16 units. After n - 1 letters a cut at n would fall between
    // them, so the whole pair goes and n - 1 letters stay before the ellipsis.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* what;
        QString name;
        QString shortened;
    } cases[] = {
        {"as long as the bound", QString(n, 'a'), QString(n, 'a')},
        {"one more", QString(n + 1, 'a'), QString(n, 'a') + QChar(0x2026)},
        {"50 MB", QString(50 * 1024 * 1024, 'a'), QString(n, 'a') + QChar(0x2026)},
        {"a pair across the cut", QString(n - 1, 'a') + smile + 'b', QString(n - 1, 'a') + QChar(0x2026)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::shortenedName(c.name), c.shortened) << c.what;
        // The isolate marks go around the shortened text, so the cut can never remove the closing
        // mark.
        EXPECT_EQ(Platform::isolatedName(c.name), QChar(0x2068) + c.shortened + QChar(0x2069)) << c.what;
    }
}

TEST(JsonTest, CompactOrderedDumpAndParseErrors)
{
    // Keys keep the order of insertion: "b" was set first and is written first, where a sorted
    // object would start with "a".
    Platform::Json j = Platform::Json::object();
    j["b"] = 1;
    j["a"] = nullptr;
    EXPECT_EQ(Platform::dumpJson(j), R"({"b":1,"a":null})");
    EXPECT_THROW(Platform::parseJson("{"), JSONException);
    EXPECT_TRUE(Platform::isValidJson("[]"));
    // One bad byte must not make a save throw.
    Platform::Json bad = std::string("ok\xff");
    EXPECT_NO_THROW(Platform::dumpJson(bad));
}

} // namespace
