#include "platform/Conventions.h"
#include "platform/Json.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(ConventionsTest, TransparencyByteBecomesAlpha)
{
    const QColor opaque = Platform::toQColor(0x00FFD8B1);
    EXPECT_EQ(opaque.alpha(), 255);
    EXPECT_EQ(opaque.red(), 0xFF);
    EXPECT_EQ(opaque.green(), 0xD8);
    EXPECT_EQ(opaque.blue(), 0xB1);
    EXPECT_EQ(Platform::toQColor(0xFF000000).alpha(), 0);
    EXPECT_EQ(Platform::toQColor(0x80102030).alpha(), 127);
    EXPECT_EQ(Platform::rgb(1, 2, 3, 4), 0x04010203u);
}

TEST(ConventionsTest, WeekdaysAreNumberedFromSunday)
{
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
    for (const char* bad : {"2023-02-29", "2024-2-9", "", "2024-02-09 ", "24-02-09"})
        EXPECT_FALSE(Platform::fromSQLDate(bad).isValid()) << bad;
}

TEST(ConventionsTest, DisplayDateAlwaysShowsFourDigitYears)
{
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

TEST(JsonTest, CompactOrderedDumpAndParseErrors)
{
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
