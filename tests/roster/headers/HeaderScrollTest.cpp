/*
 * Checks that the header grids and the roster grid scroll together through HeaderScrollLink.
 * Positions are set on one grid and read from the others, and wheel events are sent to a header's
 * viewport to see the roster grid move. Vertical positions count rows, horizontal ones count
 * pixels.
 */
#include "tests/roster/headers/HeaderFixture.h"

#include "roster/headers/HeaderScrollLink.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

// Adds three header grids tied to the fixture's roster grid, all shown and made too small for
// their contents.
class HeaderScrollTest : public HeaderTest {
protected:
    void SetUp() override
    {
        // Has to come first: it loads the term the headers are filled from and creates the grid
        // the link is built on.
        HeaderTest::SetUp();
        // Narrow and short, so both directions scroll.
        grid->resize(120, 5 * 22 + 20);
        dates.resize(100, 5 * 22 + 20);
        registrars.resize(120, 70);
        stats.resize(120, 90);
        // Filling fits the height to the rows again, but the width of 120 stays, narrower than the
        // four 50-pixel columns.
        registrars.InitializeRegistrars();
        stats.InitializeHeader();
        dates.InitializeDates();
        link = std::make_unique<HeaderScrollLink>(grid.get());
        // The two upper headers follow sideways only, and the dates follow up and down.
        link->followHorizontally(&registrars);
        link->followHorizontally(&stats);
        link->followVertically(&dates);
        link->forwardWheel(&registrars);
        link->forwardWheel(&dates);
        for (QWidget* w : std::initializer_list<QWidget*>{grid.get(), &dates, &registrars, &stats})
            w->show();
    }

    RosterHeaderListBox registrars;
    RosterHeaderStatisticsListBox stats;
    RosterHeaderDatesListBox dates;
    std::unique_ptr<HeaderScrollLink> link;
};

TEST_F(HeaderScrollTest, HeadersFollowTheGridAndTheGridFollowsTheDates)
{
    grid->setScrollPosition(4);
    grid->setScrollPositionX(60);
    EXPECT_EQ(dates.scrollPosition(), 4);
    EXPECT_EQ(registrars.scrollPositionX(), 60);
    EXPECT_EQ(stats.scrollPositionX(), 60);
    // The grid moved to row 4, but this header is linked sideways only and must keep its own rows
    // in view.
    EXPECT_EQ(registrars.scrollPosition(), 0);

    dates.setScrollPosition(7);
    EXPECT_EQ(grid->scrollPosition(), 7);
    // Scrolling from the dates moves the grid's rows and must not reset its sideways position.
    EXPECT_EQ(grid->scrollPositionX(), 60);
}

TEST_F(HeaderScrollTest, WheelOverAHeaderScrollsTheGridInstead)
{
    const int lines = QApplication::wheelScrollLines();
    const QPoint at = dates.viewport()->rect().center();
    // An angle of 120 is one wheel notch, and a negative y turns down, so the grid should move by
    // the system's number of lines per notch.
    QWheelEvent down(at, dates.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the new positions can be read on the next line.
    QApplication::sendEvent(dates.viewport(), &down);
    EXPECT_EQ(grid->scrollPosition(), lines);
    EXPECT_EQ(dates.scrollPosition(), lines);

    const QPoint top = registrars.viewport()->rect().center();
    // A turn in x alone scrolls sideways; negative x goes right.
    QWheelEvent right(top, registrars.viewport()->mapToGlobal(top), QPoint(), QPoint(-120, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(registrars.viewport(), &right);
    EXPECT_GT(grid->scrollPositionX(), 0);
    EXPECT_EQ(registrars.scrollPositionX(), grid->scrollPositionX());
}

TEST_F(HeaderScrollTest, SmallWheelStepsAddUpToRows)
{
    const int lines = QApplication::wheelScrollLines();
    const QPoint at = dates.viewport()->rect().center();
    auto turn = [&](int dy) {
        QWheelEvent e(at, dates.viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(dates.viewport(), &e);
    };
    // A notch in eight steps of a touchpad moves the grid as one notch does.
    for (int i = 0; i < 8; ++i)
        turn(-15);
    EXPECT_EQ(grid->scrollPosition(), lines);
    // Steps back and forth cancel out; a turn back returns.
    turn(-7);
    turn(7);
    EXPECT_EQ(grid->scrollPosition(), lines);
    // 4 * 30 = 120, one notch up, which takes back exactly the rows scrolled above.
    for (int i = 0; i < 4; ++i)
        turn(30);
    EXPECT_EQ(grid->scrollPosition(), 0);
    EXPECT_EQ(dates.scrollPosition(), 0);
}
