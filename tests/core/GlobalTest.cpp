/*
 * Checks the shared helpers of the program: colour tables, CSV and query-string encoding, day
 * counts, date and JSON helpers, text wrapped and drawn in a box, and helpers that work on
 * widgets. Several tests run a table of cases through one function and stream the input, so that a
 * failure names its row. The two text tests share one font, and the drawing test judges its result
 * by the image rows that hold ink.
 */
#include "core/GlobalWidgets.h"
#include "core/Module_Global.h"
#include "tests/support/FakeServices.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTimeZone>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace Module_Global;

namespace {

TEST(GlobalTest, ColourTables)
{
    // An index outside the table, such as 22 or -1, answers black. Index 5 is black too, so black
    // alone does not tell a caller that the index was out of range.
    struct Case { int index; Platform::Color colour; } distinct[] = {
        {0, 0x800000}, {5, 0x000000}, {12, 0x4363D8}, {17, 0xFFD8B1}, {21, 0xFFFFFF}, {22, 0x000000}, {-1, 0x000000}};
    for (const auto& c : distinct)
        EXPECT_EQ(DIstinctColor(c.index), c.colour) << c.index;

    using G = GenericButtonEnum;
    // The last two rows pair values that are no part with a state, such as Border with Border, and
    // fall through to black.
    struct ButtonCase { G part; G state; Platform::Color colour; } buttons[] = {
        {G::Caption, G::Hover, 0x000FF0}, {G::Fill, G::Normal, 0xEEEEEE}, {G::Border, G::Hover, 0x333333},
        {G::Caption, G::Normal, 0x999999}, {G::Border, G::Border, 0x000000}, {G::Hover, G::Hover, 0x000000}};
    for (const auto& c : buttons)
        EXPECT_EQ(GenericButtonColor(c.part, c.state), c.colour) << int(c.part) << "/" << int(c.state);
}

TEST(GlobalTest, EncodeCSV)
{
    // Quotes go round a value whether it needs them or not, and a quote inside is doubled: the
    // one-character text " becomes four quotes, two outer and two for itself.
    struct Case { QString in, out; } cases[] = {
        {"", "\"\""}, {"\"", "\"\"\"\""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"plain", "\"plain\""}};
    for (const auto& c : cases)
        EXPECT_EQ(EncodeCSV(c.in), c.out) << c.in.toStdString();
}

TEST(GlobalTest, ParameterStringify)
{
    EXPECT_EQ(ParameterStringify({"year", "type"}, {"2024", "a b"}), "year=2024&type=a%20b");
    // Text is escaped by its UTF-8 bytes, so é gives two escapes, %C3%A9, while ~ - . _ pass
    // unchanged.
    EXPECT_EQ(ParameterStringify({"q"}, {"&=+/?~-._é"}), "q=%26%3D%2B%2F%3F~-._%C3%A9");
    EXPECT_EQ(ParameterStringify({}, {"ignored"}), "");
    // The keys set the length: a value too many is ignored, but a key without a value throws.
    EXPECT_EQ(ParameterStringify({"a"}, {"1", "extra"}), "a=1");
    EXPECT_THROW(ParameterStringify({"a", "b"}, {"1"}), OutOfBoundsException);
}

TEST(GlobalTest, DaysToIgnoresClockChanges)
{
    // Sydney leaves daylight saving on 2024-04-07 and starts it on 2024-10-06.
    const QTimeZone sydney("Australia/Sydney");
    // Days are counted by calendar date, not by hours passed. Noon to the next midnight is 1,
    // though far less than 24 hours; 23:00 back to 01:00 on one date is 0.
    struct Case { QDateTime from, to; int days; } cases[] = {
        {QDateTime(QDate(2024, 3, 1), QTime(23, 0)), QDateTime(QDate(2024, 3, 1), QTime(1, 0)), 0},
        {QDateTime(QDate(2024, 4, 6), QTime(12, 0), sydney), QDateTime(QDate(2024, 4, 7), QTime(0, 0), sydney), 1},
        {QDateTime(QDate(2024, 10, 5), QTime(23, 30), sydney), QDateTime(QDate(2024, 10, 6), QTime(3, 0), sydney), 1},
        {QDateTime(QDate(2024, 3, 2), QTime(0, 0)), QDateTime(QDate(2024, 3, 1), QTime(0, 0)), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DaysTo(c.from, c.to), c.days) << c.from.toString().toStdString();
}

TEST(GlobalTest, DayNamesAndDates)
{
    EXPECT_EQ(DayFromDayOfWeek(1), "Sunday");
    EXPECT_EQ(DayFromDayOfWeek(7), "Saturday");
    EXPECT_EQ(DayFromDayOfWeek(0), "");
    EXPECT_EQ(DayFromDayOfWeek(8), "");
    QDateTime d(QDate(2026, 5, 4), QTime(13, 14, 15));
    // DateOnly changes the variable passed in as well as returning it, which the next check on d
    // shows.
    EXPECT_EQ(DateOnly(d).time(), QTime(0, 0));
    EXPECT_EQ(d.time(), QTime(0, 0));
    // The expected date is a fixed one, so the fakes have to be in place before TodaysDate is
    // called.
    TestSupport::ScopedFakeServices services;
    EXPECT_EQ(TodaysDate(), QDate(2026, 3, 16));
}

TEST(GlobalTest, AppendArrayAndJsonHelpers)
{
    std::vector<std::int64_t> target{1, 2};
    AppendArray(target, {});
    EXPECT_EQ(target, (std::vector<std::int64_t>{1, 2}));
    // Nothing is merged: the 2 already in the target stays beside the 2 that is appended.
    AppendArray(target, {2, 3});
    EXPECT_EQ(target, (std::vector<std::int64_t>{1, 2, 2, 3}));

    EXPECT_TRUE(IsValidJSON("[]"));
    EXPECT_FALSE(IsValidJSON("{"));

    const auto d = Platform::parseJson(R"({"a": {"b": 3}, "n": null, "x": 1})");
    EXPECT_EQ(GetValue(d, "a", "b"), 3);
    // Three failures are told apart: a key missing at either level, an outer value that is no
    // object (x is 1), and an outer value that is null.
    EXPECT_THROW(GetValue(d, "missing", "b"), KeyNotFoundException);
    EXPECT_THROW(GetValue(d, "a", "missing"), KeyNotFoundException);
    EXPECT_THROW(GetValue(d, "x", "b"), IllegalCastException);
    EXPECT_THROW(GetValue(d, "n", "b"), NilObjectException);
}

// The size is set in pixels, so it does not depend on the resolution of the paint device.
QFont fixedFont()
{
    QFont f("DejaVu Sans");
    f.setPixelSize(12);
    return f;
}

TEST(GlobalTest, CentreWrapLinesSplitsAtTheLongestLeadingRunThatFits)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setFont(fixedFont());
    const QFontMetricsF m(fixedFont());
    // int() cuts off the fraction and the 1 makes up for it, so the width is never below the
    // measured one.
    const int twoWords = int(m.horizontalAdvance("alpha beta")) + 1;
    EXPECT_EQ(CentreWrapLines(p, twoWords + 4, "alpha beta gamma", 2), QStringList({"alpha beta", "gamma"}));
    EXPECT_EQ(CentreWrapLines(p, 1000, "alpha beta gamma", 2), QStringList({"alpha beta gamma", ""}));
    // Not even one word fits: that word alone, the rest dropped.
    EXPECT_EQ(CentreWrapLines(p, 5, "alpha beta", 2), QStringList({"alpha", ""}));
    // Two blanks in a row make an empty word, kept when the words are joined again.
    EXPECT_EQ(CentreWrapLines(p, 1000, "alpha  beta", 2), QStringList({"alpha  beta", ""}));
}

// Rows holding any ink of the given colour.
std::pair<int, int> inkRows(const QImage& img)
{
    // Both stay -1 when no pixel matches. The test on green keeps out the white ground, whose red
    // is high as well.
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qRed(img.pixel(x, y)) > 128 && qGreen(img.pixel(x, y)) < 100) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    return {top, bottom};
}

TEST(GlobalTest, CentreWrapTextDrawsTwoLinesAroundTheMiddleOrOneAcrossIt)
{
    QImage image(80, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read and before a second painter is
        // opened on it.
        QPainter p(&image);
        p.setFont(fixedFont());
        CentreWrapText(p, 80, 60, "Night shift cover", 9, 0xFF0000, false, 2);
    }
    auto [top, bottom] = inkRows(image);
    // Without this check an empty image would pass the next one, since -1 is below 30.
    ASSERT_GE(top, 0);
    EXPECT_LT(top, 30);
    EXPECT_GT(bottom, 30);

    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(fixedFont());
        CentreWrapText(p, 80, 60, "Day", 9, 0xFF0000, false, 2);
    }
    std::tie(top, bottom) = inkRows(image);
    ASSERT_GE(top, 0);
    // One line sits across the middle, not pushed up to the top edge.
    EXPECT_LT(top, 30);
    EXPECT_GT(bottom, 30);
    EXPECT_LE(std::abs((top + bottom) / 2.0 - 30.0), 3.0) << top << " to " << bottom;
}

TEST(GlobalTest, WidgetHelpers)
{
    QWidget window;
    window.setGeometry(100, 120, 400, 300);
    QWidget page(&window);
    page.setGeometry(0, 29, 400, 271);
    QWidget button(&page);
    button.setObjectName("btn_Shift");
    button.setGeometry(10, 5, 50, 20);
    QWidget second(&page);
    second.setObjectName("btn_Shift");
    QWidget loner(&window);
    loner.setObjectName("lbl_Title");

    // The button's 5 and the page's 29 add up to 34; the window's own place on the screen is left
    // out.
    EXPECT_EQ(AbsolutePosition(&button, false), QPointF(10, 34));
    EXPECT_EQ(ControlSetCount(&button), 2);
    EXPECT_EQ(ControlSetCount(&loner), 1);
    EXPECT_THROW(ControlSetCount(nullptr), NilObjectException);

    AllowRedraw(&page, false);
    EXPECT_FALSE(page.updatesEnabled());
    AllowRedraw(&page, true);
    EXPECT_TRUE(page.updatesEnabled());
}

} // namespace
