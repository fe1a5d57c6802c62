/*
 * Renders the grid's viewport into an off-screen image and reads single pixels back, to pin down
 * what the painting puts in a cell. Two tests go through the whole grid, with render() making the
 * picture and inside() finding a probe point in a cell. The outline test needs no grid: it calls
 * PaintRosterCell on a small image for each marker type. Colours are compared without their alpha
 * byte.
 */
#include "tests/roster/grid/GridFixture.h"

#include "roster/grid/GridPainting.h"
#include "roster/grid/GridTextPainter.h"

#include <QImage>
#include <QPainter>

using T = Roster::CellMarker::MarkerTypes;

namespace {

class GridPaint : public GridTest {
protected:
    QImage render()
    {
        // An RGB32 image reads back with alpha 0xFF, hence the 0xFFFFFF masks in the tests.
        QImage image(grid->viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        grid->viewport()->render(&image);
        return image;
    }
    // A point near the cell's top-left corner, clear of its text.
    QPoint inside(int r, int c, int dx = 3, int dy = 3) const { return grid->cellRect(r, c).topLeft() + QPoint(dx, dy); }
};

TEST_F(GridPaint, DayBackgroundsGridLinesAndFillInsets)
{
    grid->putMarker(TestGrid::MarkerHolder::Highlights, 0, 1, T::Fill, 0x80FF0000);
    const QImage image = render();
    struct Probe {
        const char* what;
        int row, column;
        QRgb colour;
    };
    // The last probe is both a weekend day and a holiday and expects the holiday colour, so the
    // holiday wins.
    const Probe probes[] = {
        {"Monday", 0, 0, 0xFFFFFF},
        {"Saturday", row("2024-03-09"), 2, 0xFFD8B1},
        {"Sunday", row("2024-03-10"), 0, 0xFFD8B1},
        {"weekday holiday", row("2024-03-13"), 3, 0xFFE119},
        {"weekend holiday", row("2024-03-17"), 1, 0xFFE119},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(image.pixel(inside(p.row, p.column)) & 0xFFFFFF, p.colour) << p.what;

    const QRect cell = grid->cellRect(0, 1);
    // Half-transparent red over white.
    const QColor fill(image.pixel(inside(0, 1)));
    EXPECT_EQ(fill.red(), 255);
    // Alpha 0x80 is 128, so white keeps 255 - 128 = 127 of its green and blue; the 2 allows for
    // rounding.
    EXPECT_NEAR(fill.green(), 127, 2);
    EXPECT_NEAR(fill.blue(), 127, 2);
    // The right and bottom grid lines stay grey beside the fill.
    EXPECT_EQ(image.pixel(cell.right(), cell.top() + 5) & 0xFFFFFF, 0xCCCCCCu);
    EXPECT_EQ(image.pixel(cell.left() + 5, cell.bottom()) & 0xFFFFFF, 0xCCCCCCu);
    // QRect::right() is the cell's last pixel column, taken by the grid line, so the fill must
    // reach right() - 1.
    EXPECT_EQ(QColor(image.pixel(cell.right() - 1, cell.top() + 5)), fill);
    EXPECT_TRUE(reports.empty());
}

// Which edges each outline piece draws on a 40 x 20 cell.
TEST(CellPainting, OutlinePiecesDrawTheirEdges)
{
    struct Case {
        T type;
        bool left, right, top, bottom;
    };
    // The last case casts a bare 17 to the type and must draw no edge.
    const Case cases[] = {
        {T::Tooltip, false, false, false, false},   {T::Fill, false, false, false, false},
        {T::TopLeft, true, false, true, false},      {T::Top, false, false, true, false},
        {T::TopRight, false, true, true, false},     {T::Left, true, false, false, false},
        {T::Right, false, true, false, false},       {T::BottomLeft, true, false, false, true},
        {T::Bottom, false, false, false, true},      {T::BottomRight, false, true, false, true},
        {T::Outline, true, true, true, true},        {T::ColumnTop, true, true, true, false},
        {T::RowLeft, true, false, true, true},       {T::RowRight, false, true, true, true},
        {T::ColumnBottom, true, true, false, true},  {T::ColumnMiddle, true, true, false, false},
        {T::RowMiddle, false, false, true, true},    {static_cast<T>(17), false, false, false, false},
    };
    for (const Case& c : cases) {
        QImage image(40, 20, QImage::Format_RGB32);
        {
            // The inner block destroys the painter, so drawing is finished before the pixels are
            // read.
            QPainter g(&image);
            Roster::CellMarker outline;
            outline.Type = c.type;
            // The alpha byte is zero, yet full blue is expected: an outline uses only the RGB
            // part, while a fill blends.
            outline.HighlightColor = 0x000000FF;
            Roster::PaintRosterCell(g, 40, 20, QDate(), nullptr, &outline);
        }
        auto blue = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0x0000FF; };
        const int type = static_cast<int>(c.type);
        EXPECT_EQ(blue(0, 10), c.left) << type;
        // Columns run from 0 to 39. Outline draws on the last one; the other pieces stop at 38,
        // beside the grid line.
        EXPECT_EQ(blue(c.type == T::Outline ? 39 : 38, 10), c.right) << type;
        EXPECT_EQ(blue(20, 0), c.top) << type;
        EXPECT_EQ(blue(20, c.type == T::Outline ? 19 : 18), c.bottom) << type;
        EXPECT_FALSE(blue(20, 10)) << type;
    }
}

TEST_F(GridPaint, TextPainterGivesTheHolderTheFirstGo)
{
    grid->AppendShift(2, 2, shift("Night"), Roster::DailyAllocation::AllocationTypes::ByShiftType);
    int asked = 0;
    bool drawItself = true;
    // Returning true means the holder has painted the cell; false leaves the text to the grid. The
    // painter's origin is the cell's corner, so the 10 x 10 square covers the probe at (3, 3).
    grid->setCellTextPaintHandler([&](QPainter& g, int r, int c, int, int) {
        ++asked;
        if (r == 2 && c == 2 && drawItself)
            g.fillRect(0, 0, 10, 10, Qt::green);
        return r == 2 && c == 2 && drawItself;
    });
    QImage image = render();
    EXPECT_GT(asked, 0);
    EXPECT_EQ(image.pixel(inside(2, 2)) & 0xFFFFFF, 0x00FF00u);

    // Declined: the cell text is drawn in black.
    drawItself = false;
    image = render();
    const QRect cell = grid->cellRect(2, 2);
    bool black = false;
    // The loops stop short of the grid lines.
    for (int x = cell.left(); x < cell.right(); ++x)
        for (int y = cell.top(); y < cell.bottom(); ++y)
            black = black || qGray(image.pixel(x, y)) < 64;
    EXPECT_TRUE(black);
    EXPECT_TRUE(reports.empty());
}

} // namespace
