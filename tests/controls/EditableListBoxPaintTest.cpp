/*
 * Renders a small list to an image and checks the colours of chosen pixels: row stripes, the trash
 * icon, caption and popup buttons, and cells painted by the list's holder. The fixture fixes the
 * sizes, shot() takes the picture, and cellRect gives the places to probe. Pointer tests send a
 * hover or leave to the viewport first and then take a new picture.
 */
#include "controls/EditableListBox.h"
#include "tests/controls/ListBoxTestSupport.h"
#include "tests/support/FakeServices.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ListBoxTesting;

namespace {

// The classes for dark and red leave a gap between them, so blended edge pixels may count as
// neither. That is why the icon tests ask for more than 30 pixels and not for an exact number.
bool isDark(QRgb p)
{
    return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80;
}

bool isRed(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
}

// Counts the dark and the red pixels of a rectangle.
std::pair<int, int> darkAndRed(const QImage& shot, const QRect& area)
{
    int dark = 0;
    int red = 0;
    // QRect's bottom and right are the last pixels inside, hence the inclusive limits. The area
    // has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            dark += isDark(p) ? 1 : 0;
            red += isRed(p) ? 1 : 0;
        }
    return {dark, red};
}

// Three rows of 22 pixels, the last column a 20-pixel trash column.
class EditableListPainting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // cellRect serves both for viewport events and as image coordinates, so a frame, which
        // would shift the viewport inside the grabbed picture, has to go.
        list.setFrameShape(QFrame::NoFrame);
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setColumnCount(4);
        list.setColumnWidths("*,50,50,20");
        list.setDefaultRowHeight(22);
        list.resize(200, 200);
        list.BuiltInButtonColumns = ",popup,Edit,trash";
        for (int r = 0; r < 3; ++r)
            list.addRow({QString(), QString()});
        list.show();
        list.Open();
    }
    QImage shot() { return list.grab().toImage(); }
    QRect icon(int row) const
    {
        const QRect cell = list.cellRect(row, 3);
        // An 18-pixel square in a cell of 20 by 22 leaves one pixel at each side and two above and
        // below.
        return {cell.left() + 1, cell.top() + 2, 18, 18};
    }

    TestSupport::ScopedFakeServices services;
    EditableListBox list;
};

TEST_F(EditableListPainting, StripesRunBelowTheLastRowWithoutButtons)
{
    const QImage image = shot();
    // Nine rows of 22 pixels make 198, which is as many as fit into the height of 200, though just
    // three hold data. Even rows are tinted and odd rows white.
    for (int row = 0; row < 9; ++row) {
        const QRect cell = list.cellRect(row, 0);
        EXPECT_EQ(rgbAt(image, cell.center()), row % 2 == 0 ? 0xF3F6FAu : 0xFFFFFFu) << "row " << row;
    }
    const auto [dark, red] = darkAndRed(image, icon(4));
    EXPECT_EQ(dark, 0) << "no trash icon below the last row";
    EXPECT_EQ(rgbAt(image, list.cellRect(4, 3).center()), 0xF3F6FAu);
}

TEST_F(EditableListPainting, TrashIsABlackSilhouetteThatTurnsRedUnderThePointer)
{
    auto [dark, red] = darkAndRed(shot(), icon(1));
    EXPECT_GT(dark, 30);
    EXPECT_EQ(red, 0);
    // The silhouette stays inside its 18 x 18 square at (1, 2) of the cell.
    const QRect cell = list.cellRect(1, 3);
    EXPECT_EQ(darkAndRed(shot(), QRect(cell.left(), cell.top(), 20, 2)).first, 0);

    hover(list.viewport(), list.cellRect(1, 3).center());
    EXPECT_EQ(list.HoverRow(), 1);
    EXPECT_EQ(list.HoverColumn(), 3);
    std::tie(dark, red) = darkAndRed(shot(), icon(1));
    EXPECT_GT(red, 30);
    EXPECT_EQ(dark, 0);
    // The whole list is painted anew for each picture, so the icon of row 0 shows whether the
    // hover colour leaks to other rows.
    EXPECT_EQ(darkAndRed(shot(), icon(0)).second, 0) << "only the cell under the pointer";

    leave(list.viewport());
    EXPECT_EQ(list.HoverRow(), -1);
    std::tie(dark, red) = darkAndRed(shot(), icon(1));
    EXPECT_GT(dark, 30);
    EXPECT_EQ(red, 0);
}

TEST_F(EditableListPainting, CaptionAndPopupCells)
{
    const QRect caption = list.cellRect(0, 2);
    const QRect popup = list.cellRect(0, 1);
    const QPoint fillProbe = caption.topLeft() + QPoint(6, 18);
    QImage image = shot();
    EXPECT_EQ(rgbAt(image, fillProbe), 0xEEEEEEu);
    EXPECT_EQ(rgbAt(image, popup.topLeft() + QPoint(45, 3)), 0x999999u);
    EXPECT_EQ(rgbAt(image, popup.topLeft() + QPoint(45, 14)), 0xF3F6FAu) << "below the marker: the stripe";

    hover(list.viewport(), caption.center());
    image = shot();
    EXPECT_EQ(rgbAt(image, fillProbe), 0xDDDDDDu);
    // The hovered caption's ink sits inside the button, its bottom on y = 12.
    int top = caption.height();
    int bottom = -1;
    for (int y = 0; y < caption.height(); ++y)
        for (int x = 4; x < caption.width() - 4; ++x) {
            const QRgb p = image.pixel(caption.topLeft() + QPoint(x, y));
            if (qBlue(p) > 150 && qRed(p) < 120 && qGreen(p) < 150) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    EXPECT_GE(top, 2) << "the caption must not run over the button's top";
    EXPECT_LE(bottom, 12);
    EXPECT_GE(bottom, 7);
}

TEST_F(EditableListPainting, HolderPaintsOtherCellsAndCanKeepTheSelectionOff)
{
    int calls = 0;
    // Returning true means that the holder has dealt with the cell, which also keeps the selection
    // highlight off it. Painting just the left half leaves the right half to show what the list
    // itself drew there.
    list.PostCellBackgroundPaint = [&](QPainter& g, int row, int column, const QRect& cell) {
        ++calls;
        if (row == 1 && column == 0) {
            g.fillRect(cell.adjusted(0, 0, -cell.width() / 2, 0), QColor(0x20, 0x40, 0x60));
            return true;
        }
        return false;
    };
    list.setSelectedRow(1);
    const QImage image = shot();
    const QRect cell = list.cellRect(1, 0);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(rgbAt(image, cell.topLeft() + QPoint(5, 10)), 0x204060u);
    // Row 1 is an odd row, so its plain stripe is white; another colour here would be the
    // highlight.
    EXPECT_EQ(rgbAt(image, cell.topRight() + QPoint(-5, 10)), 0xFFFFFFu) << "handled: stripe, no highlight";
    EXPECT_NE(rgbAt(image, list.cellRect(1, 2).center() + QPoint(0, 8)), 0xFFFFFFu) << "caption keeps its look";
    const QRgb selected = rgbAt(image, list.cellRect(1, 1).center());
    EXPECT_NE(selected, 0xFFFFFFu) << "popup cells answer false: the selection shows";
    EXPECT_EQ(rgbAt(image, list.cellRect(1, 1).topLeft() + QPoint(45, 3)), 0x999999u)
        << "the popup marker stays on the selected row";
}

} // namespace
