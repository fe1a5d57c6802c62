/*
 * Paints single cells into images and samples pixels to check how the layers of a cell combine:
 * the fill, the handler's background, the grey lines, the text and the marks. The default image is
 * 50 by 22, so x 49 is the right edge and y 21 the bottom edge, where the lines are expected.
 * Points near the top, such as (10, 3), are used to read the fill clear of the text. Cells are
 * painted through the fixture's paintCell, so the grids need not be shown.
 */
#include "tests/roster/headers/HeaderFixture.h"

#include "core/Module_Global.h"
#include "platform/Conventions.h"

#include <QPainter>

namespace {

const QColor kWhite(Qt::white);
// Compared exactly in the tests: the line must cover the fill below it and not blend with it.
const QColor kLine(0xCC, 0xCC, 0xCC);

// Finds text by brightness. The line grey has a qGray of 204 and white 255, so neither counts as
// dark, while black text does.
bool hasDarkPixel(const QImage& img, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                return true;
    return false;
}

} // namespace

TEST_F(HeaderTest, CellsAreDividedByOneGreyLineOverTheHoldersFill)
{
    RosterHeaderListBox header;
    header.InitializeRegistrars();
    std::vector<int> raisedRows;
    // Stands in for the page's handler. It reads the level from the fixed row 2, so it can also
    // fill a cell below the last row.
    QObject::connect(&header, &RosterHeaderListBox::CellBackgroundPaint, [&](QPainter* g, int row, int column) {
        raisedRows.push_back(row);
        g->fillRect(QRect(0, 0, 50, 22), Platform::toQColor(Roster::RegistrarLevelColor(header.cellText(2, column))));
    });
    // Bravo's column, level 1: the handler's green, the lines over it.
    const QImage img = paintCell(header, 1, 1);
    EXPECT_TRUE(near(img.pixelColor(10, 3), overWhite(0xAA00FF00)));
    EXPECT_EQ(img.pixelColor(49, 5), kLine);
    EXPECT_EQ(img.pixelColor(20, 21), kLine);
    // The left and top edges stay free of lines. Neighbouring cells would otherwise show two lines
    // side by side.
    EXPECT_NE(img.pixelColor(0, 5), kLine);
    EXPECT_NE(img.pixelColor(20, 0), kLine);
    EXPECT_TRUE(hasDarkPixel(img, QRect(5, 2, 40, 18)));

    // Below the last row: raised, but no lines and no text.
    const QImage below = paintCell(header, 3, 1);
    // Row 3 is one past the last row, 2. The exact list also shows that the signal comes once per
    // painted cell.
    EXPECT_EQ(raisedRows, (std::vector<int>{1, 3}));
    EXPECT_TRUE(near(below.pixelColor(49, 5), overWhite(0xAA00FF00)));
    EXPECT_NE(below.pixelColor(20, 21), kLine);
    EXPECT_FALSE(hasDarkPixel(below, QRect(0, 0, 50, 22)));
}

TEST_F(HeaderTest, TextHandlerDecidesWhetherTheBlackTextIsDrawn)
{
    RosterHeaderListBox header;
    header.InitializeRegistrars();
    // An answer of true means the handler has dealt with the text, so the list draws none; false
    // leaves the drawing to the list.
    const struct {
        bool answer;
        bool textExpected;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        int calls = 0;
        // The handler captures this round's variables by reference, so it has to be replaced in
        // each round before the next cell is painted.
        header.setCellTextPaintHandler([&](QPainter&, int, int, int, int) {
            ++calls;
            return c.answer;
        });
        const QImage img = paintCell(header, 0, 2);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(hasDarkPixel(img, QRect(2, 2, 44, 18)), c.textExpected) << c.answer;
    }
}

TEST_F(HeaderTest, FailingHandlerStillGetsTheLines)
{
    RosterHeaderListBox header;
    header.InitializeRegistrars();
    // The exception must be caught inside the paint path: if it left paintCell, the test would end
    // before the pixel checks. The lines therefore have to be drawn even after a failed background
    // handler.
    QObject::connect(&header, &RosterHeaderListBox::CellBackgroundPaint,
                     [](QPainter*, int, int) { throw NilObjectException(QStringLiteral("broken handler")); });
    const QImage img = paintCell(header, 0, 0);
    EXPECT_EQ(img.pixelColor(49, 5), kLine);
    EXPECT_EQ(img.pixelColor(20, 21), kLine);
}

TEST_F(HeaderTest, ActiveShiftRowTakesItsColourAndNonParticipantsAreGreyed)
{
    RosterHeaderStatisticsListBox stats;
    RosterHeaderStatisticsListBox names;
    stats.InitializeHeader();
    names.InitializeHeaderFields(Roster::CurrentTermShifts());
    const Platform::Color seniorColour = shift("Senior").ShiftColor();
    const QColor grey = overWhite(RosterHeaderStatisticsListBox::kNonParticipantColor);
    // The grey is translucent and lies on top of the shift's colour, which itself lies on white,
    // so the blend has to be built in that order.
    const QColor seniorGrey = over(RosterHeaderStatisticsListBox::kNonParticipantColor, overWhite(seniorColour));

    // No active shift, no update yet: all white, nothing grey.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(paintCell(stats, r, 0).pixelColor(10, 3), kWhite) << r;
    const int night = shiftRow("Night");
    const int weekday = shiftRow("Weekday");
    const int senior = shiftRow("Senior");

    // Needed before greying can show: the update stores the registrars in the cells, and without
    // one a cell cannot tell who takes part. The loop above finds Alpha's Senior cell white for
    // that reason.
    stats.UpdateHeaderStatistics();
    // The row has to be found by shift id, since this object is not the one the grid was filled
    // with.
    stats.SetActiveShift(shift("Senior")); // a new object for row 3's shift
    names.SetActiveShift(shift("Senior"));
    EXPECT_EQ(stats.ActiveShiftId(), shifts["Senior"]);

    const struct {
        int row;
        int column;
        QColor expected;
    } cases[] = {
        {night, 0, kWhite},                   // everyone takes part
        {weekday, 3, kWhite},
        {senior, 3, overWhite(seniorColour)}, // Delta (PF) takes part
        {senior, 0, seniorGrey},              // Alpha (level 3) does not
        {senior, 1, seniorGrey},
    };
    for (const auto& c : cases) {
        const QImage img = paintCell(stats, c.row, c.column);
        EXPECT_TRUE(near(img.pixelColor(10, 3), c.expected))
            << c.row << "," << c.column << " got " << img.pixelColor(10, 3).name().toStdString() << " want "
            << c.expected.name().toStdString();
        EXPECT_EQ(img.pixelColor(49, 5), kLine);
    }
    // Guards the white cases above: if the grey were within tolerance of white, a wrongly greyed
    // cell would pass as white.
    EXPECT_FALSE(near(grey, kWhite));

    // The name grid: the same row coloured, never grey.
    EXPECT_TRUE(near(paintCell(names, senior, 0, 100).pixelColor(10, 3), overWhite(seniorColour)));
    EXPECT_EQ(paintCell(names, night, 0, 100).pixelColor(10, 3), kWhite);

    // Past the last row: nothing filled, the event still raised with that row.
    std::vector<int> raised;
    // Connected after the earlier paints, so the list holds the one row painted below.
    QObject::connect(&stats, &RosterHeaderListBox::CellBackgroundPaint,
                     [&](QPainter*, int row, int) { raised.push_back(row); });
    paintCell(stats, 6, 0);
    EXPECT_EQ(raised, std::vector<int>{6});
}

TEST_F(HeaderTest, CountsAreDrawnInBlack)
{
    RosterHeaderStatisticsListBox stats;
    stats.InitializeHeader();
    assign(0, 1, "Night");
    stats.UpdateHeaderStatistics();
    EXPECT_TRUE(hasDarkPixel(paintCell(stats, shiftRow("Night"), 1), QRect(5, 2, 40, 18)));
    // Alpha has no Night, so the cell is blank. The whole cell can be searched because its lines
    // are too light to count as dark.
    EXPECT_FALSE(hasDarkPixel(paintCell(stats, shiftRow("Night"), 0), QRect(0, 0, 50, 22)));
}

TEST_F(HeaderTest, DatesAreTintedLikeTheRosterGrid)
{
    // A holiday the service sent without a usable name is still a holiday.
    doc.addHoliday(QStringLiteral("2024-03-07"), QString());
    // SetUp loaded the term before this holiday was added, so the holiday dictionary has to be
    // built again before the dates are filled.
    Roster::setPublicHolidayDict();
    RosterHeaderDatesListBox dates;
    dates.InitializeDates();
    const QColor apricot = overWhite(Module_Global::DIstinctColor(Module_Global::DistinctColorEnum::Apricot));
    const QColor holiday = overWhite(0x00FFE119);
    const struct {
        int row;
        QColor colour;
        const char* tooltip;
    } cases[] = {
        {0, kWhite, ""},             // Monday
        {3, holiday, ""},            // Thursday holiday without a name
        {4, kWhite, ""},             // Friday
        {5, apricot, ""},            // Saturday
        {6, apricot, ""},            // Sunday
        {9, holiday, "Midweek Day"}, // Wednesday holiday
        {13, holiday, "Sunday Day"}, // Sunday holiday
    };
    for (const auto& c : cases) {
        const QImage img = paintCell(dates, c.row, 0, 100);
        // At x 30 the sample lies to the right of the area where marks are drawn.
        EXPECT_EQ(img.pixelColor(30, 3), c.colour) << c.row;
        EXPECT_EQ(img.pixelColor(99, 5), kLine) << c.row;
        EXPECT_EQ(dates.cellToolTip(c.row, 0), *c.tooltip ? Platform::isolatedName(QString::fromLatin1(c.tooltip)) : QString())
            << c.row;
    }
}

TEST_F(HeaderTest, DatesMarkWhetherTheActiveShiftIsGiven)
{
    RosterHeaderDatesListBox dates;
    dates.InitializeDates();
    const QColor green = Platform::toQColor(Module_Global::DIstinctColor(Module_Global::DistinctColorEnum::Green));
    const QColor red = Platform::toQColor(Module_Global::DIstinctColor(Module_Global::DistinctColorEnum::Red));
    const QRect markArea(0, 0, 20, 22);
    // Recognises the mark by its colour in the leftmost 20 pixels. Green is looked for first; a
    // cell with neither colour has no mark.
    auto markAt = [&](int row) {
        const QImage img = paintCell(dates, row, 0, 100);
        if (hasColorIn(img, markArea, green))
            return RosterHeaderDatesListBox::Mark::Tick;
        if (hasColorIn(img, markArea, red))
            return RosterHeaderDatesListBox::Mark::Cross;
        return RosterHeaderDatesListBox::Mark::None;
    };
    using M = RosterHeaderDatesListBox::Mark;

    // No active shift: no marks anywhere.
    for (int r = 0; r < 14; ++r)
        EXPECT_EQ(markAt(r), M::None) << r;

    assign(5, 0, "Weekend"); // Saturday and Sunday 9-10 March
    assign(6, 0, "Weekend");
    dates.SetActiveShift(shift("Weekend"));
    // The active shift is expected on rows 5, 6 and 12 but not 13. A tick needs a registrar
    // assigned on that day, a cross means the day is still open, and no mark means the shift does
    // not fall on it.
    const struct {
        int row;
        M mark;
    } cases[] = {
        {0, M::None},   // Monday
        {5, M::Tick},   // Saturday, given
        {6, M::Tick},   // Sunday, given
        {12, M::Cross}, // Saturday 16th, nobody
        {13, M::None},  // Sunday 17th is a holiday: no weekend shift
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markAt(c.row), c.mark) << c.row;
        // markFor must agree with what was painted, so that the decision and the drawing cannot
        // drift apart.
        EXPECT_EQ(dates.markFor(c.row), c.mark) << c.row;
    }

    // A shift of every day marks every row.
    assign(2, 1, "Night");
    dates.SetActiveShift(shift("Night"));
    // Night also falls on weekends and holidays, so rows 9 and 13 get a cross as well; the one
    // assigned day, row 2, gets the tick.
    for (int r = 0; r < 14; ++r)
        EXPECT_EQ(markAt(r), r == 2 ? M::Tick : M::Cross) << r;
}
