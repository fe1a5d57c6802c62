#include "roster/headers/HeaderScrollLink.h"

#include "roster/grid/RosterListBox.h"
#include "roster/headers/RosterHeaderListBox.h"

#include <QApplication>
#include <QScrollBar>

namespace {

constexpr int kWheelNotch = 120;

} // namespace

HeaderScrollLink::HeaderScrollLink(RosterListBox* grid, QObject* parent) : QObject(parent), mGrid(grid)
{
    if (grid)
        connect(grid, &Platform::ListBox::scrollPositionChanged, this, &HeaderScrollLink::gridScrolled);
}

void HeaderScrollLink::followHorizontally(Platform::ListBox* header)
{
    if (!header)
        return;
    mHorizontal.emplace_back(header);
    if (mGrid)
        header->setScrollPositionX(mGrid->scrollPositionX());
}

void HeaderScrollLink::followVertically(Platform::ListBox* dates)
{
    if (!dates)
        return;
    mVertical.emplace_back(dates);
    connect(dates, &Platform::ListBox::scrollPositionChanged, this, [this, dates](int row, int) {
        if (mGrid && mGrid->scrollPosition() != row)
            mGrid->setScrollPosition(row);
        // The grid may not reach that row (a shorter scroll range): the dates follow it back.
        if (mGrid && dates->scrollPosition() != mGrid->scrollPosition())
            dates->setScrollPosition(mGrid->scrollPosition());
    });
    if (mGrid)
        dates->setScrollPosition(mGrid->scrollPosition());
}

void HeaderScrollLink::forwardWheel(RosterHeaderListBox* header)
{
    if (!header)
        return;
    header->setMouseWheelHandler([this](int, int, int dx, int dy) {
        scrollGridBy(dx, dy);
        return true;
    });
}

void HeaderScrollLink::sync()
{
    if (mGrid)
        gridScrolled(mGrid->scrollPosition(), mGrid->scrollPositionX());
}

void HeaderScrollLink::scrollGridBy(int angleDeltaX, int angleDeltaY)
{
    if (!mGrid)
        return;
    // Qt's wheel deltas are eighths of a degree, 120 per notch, positive away
    // from the user; a notch moves as many lines as the system's setting.
    // Touchpads and fine wheels send a notch in small steps: what a step falls
    // short of a whole row or pixel is kept for the next one.
    const long long lines = QApplication::wheelScrollLines();
    mWheelRestX -= angleDeltaX * lines * mGrid->horizontalScrollBar()->singleStep();
    mWheelRestY -= angleDeltaY * lines;
    const long long pixelsX = mWheelRestX / kWheelNotch;
    const long long rows = mWheelRestY / kWheelNotch;
    mWheelRestX -= pixelsX * kWheelNotch;
    mWheelRestY -= rows * kWheelNotch;
    if (pixelsX != 0)
        mGrid->setScrollPositionX(mGrid->scrollPositionX() + static_cast<int>(pixelsX));
    if (rows != 0)
        mGrid->setScrollPosition(mGrid->scrollPosition() + static_cast<int>(rows));
}

void HeaderScrollLink::gridScrolled(int row, int pixelsX)
{
    for (const auto& h : mHorizontal)
        if (h && h->scrollPositionX() != pixelsX)
            h->setScrollPositionX(pixelsX);
    for (const auto& v : mVertical)
        if (v && v->scrollPosition() != row)
            v->setScrollPosition(row);
}
