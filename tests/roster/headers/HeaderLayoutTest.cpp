/*
 * Puts the header grids and the roster grid on one page in two stacks and checks that rows on the
 * left line up with rows on the right. Each grid is placed at the bottom edge of the one above it,
 * so the upper one must have its final height before the next is positioned. The check is made
 * twice, on the widget geometry and on the pixels of a grabbed image.
 */
#include "tests/roster/headers/HeaderFixture.h"

#include "core/Module_Global.h"
#include "roster/headers/HeaderScrollLink.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

// The grids stacked as the roster page stacks them, rendered together.
TEST_F(HeaderTest, GridsStackedBesideTheRosterGridLineUp)
{
    QWidget page;
    page.resize(560, 520);
    RosterHeaderListBox fields(&page);
    RosterHeaderListBox registrars(&page);
    RosterHeaderStatisticsListBox names(&page);
    RosterHeaderStatisticsListBox stats(&page);
    RosterHeaderDatesListBox dates(&page);
    grid->setParent(&page);
    // The fixture owns the grid: take it back before the page deletes its children.
    struct GiveBack {
        // Declared after page and so destroyed before it, also when an ASSERT leaves the test
        // early. Without it the page would delete the grid as its child and the fixture's
        // unique_ptr would delete it again.
        QWidget* w;
        ~GiveBack() { w->setParent(nullptr); }
    } giveBack{grid.get()};
    for (RosterHeaderListBox* h : std::initializer_list<RosterHeaderListBox*>{&fields, &registrars, &names, &stats})
        h->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (Platform::ListBox* l : std::initializer_list<Platform::ListBox*>{&fields, &registrars, &names, &stats, &dates, grid.get()})
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(&registrars, &RosterHeaderListBox::CellBackgroundPaint, [&](QPainter* g, int, int column) {
        // The signal is also raised for cells outside the filled ones, so the column is checked
        // before its level text is read. The painter's origin is the cell's corner, which is why
        // the rectangle starts at 0, 0.
        if (column >= 0 && column < registrars.columnCount())
            g->fillRect(QRect(0, 0, 50, 22), Platform::toQColor(Roster::RegistrarLevelColor(registrars.cellText(2, column))));
    });

    fields.setGeometry(10, 10, 100, 10);
    fields.setColumnAlignment(0, Qt::AlignRight);
    for (const char* label : {"Surname", "First Name", "Year"})
        fields.addRow({QString::fromLatin1(label)});
    registrars.setGeometry(110, 10, 202, 10);
    registrars.InitializeRegistrars();
    // bottom() is the last pixel row inside the rectangle, so + 1 leaves neither gap nor overlap.
    // With 22-pixel rows the registrars start at 10, are 3 * 22 + 2 = 68 high and end at 77, so
    // this grid starts at 78.
    stats.setGeometry(110, registrars.geometry().bottom() + 1, 202, 10);
    // These rows were added by hand, so the height of 10 has to be corrected here, before names is
    // placed below.
    fields.ResizeToFit();
    names.setGeometry(10, fields.geometry().bottom() + 1, 100, 10);
    stats.InitializeHeader();
    grid->setGeometry(110, stats.geometry().bottom() + 1, 202, 14 * 22 + 2);
    names.InitializeHeaderFields(Roster::CurrentTermShifts());
    dates.setGeometry(10, names.geometry().bottom() + 1, 100, 14 * 22 + 2);
    dates.InitializeDates();
    assign(5, 1, "Weekend");
    assign(6, 1, "Weekend");
    assign(0, 3, "Senior");
    assign(1, 0, "Night");
    grid->InitializeDailyRoster();
    stats.UpdateHeaderStatistics();
    for (RosterHeaderStatisticsListBox* s : std::initializer_list<RosterHeaderStatisticsListBox*>{&stats, &names})
        s->SetActiveShift(shift("Weekend"));
    dates.SetActiveShift(shift("Weekend"));
    grid->SetActiveShift(shift("Weekend"));

    // Left and right stacks begin at the same heights.
    EXPECT_EQ(names.y(), stats.y());
    EXPECT_EQ(dates.y(), grid->y());

    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QImage shot = page.grab().toImage();
    if (qEnvironmentVariableIsSet("KV_SAVE_RENDER"))
        shot.save(qEnvironmentVariable("KV_SAVE_RENDER"));

    // Saturday's row: the weekend tint at the same height in both grids.
    const QRect satDates = dates.cellRect(5, 0).translated(dates.viewport()->mapTo(&page, QPoint()));
    const QRect satGrid = grid->cellRect(5, 0).translated(grid->viewport()->mapTo(&page, QPoint()));
    EXPECT_EQ(satDates.top(), satGrid.top());
    const QColor apricot = Platform::toQColor(Module_Global::DIstinctColor(Module_Global::DistinctColorEnum::Apricot));
    // Samples 40 pixels in, clear of the mark that the active Weekend shift puts at the left edge
    // of this row. The roster grid is sampled close to its corner.
    EXPECT_EQ(shot.pixelColor(satDates.left() + 40, satDates.top() + 2), apricot);
    EXPECT_EQ(shot.pixelColor(satGrid.left() + 2, satGrid.top() + 2), apricot);
}
