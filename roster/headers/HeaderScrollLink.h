#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class RosterListBox;
class RosterHeaderListBox;

namespace Platform {
class ListBox;
}

// Keeps the header grids in step with the roster grid: the registrar header
// and the statistics grid follow its horizontal position, the dates column
// its vertical one (and leads it when scrolled itself), and a wheel turn over
// any header grid scrolls the roster grid instead. It follows the grids'
// scroll-position changes, so nothing has to be compared while painting.
class HeaderScrollLink : public QObject {
    Q_OBJECT
public:
    explicit HeaderScrollLink(RosterListBox* grid, QObject* parent = nullptr);

    // Takes the grid's horizontal position from now on.
    void followHorizontally(Platform::ListBox* header);
    // Takes the grid's vertical position, and gives the grid its own.
    void followVertically(Platform::ListBox* dates);
    // The header's wheel turns scroll the roster grid; the header stays put.
    void forwardWheel(RosterHeaderListBox* header);

    // Brings every follower to the grid's positions (after a term load).
    void sync();
    // What one wheel turn does to the grid: rows down and pixels right.
    void scrollGridBy(int angleDeltaX, int angleDeltaY);

private:
    void gridScrolled(int row, int pixelsX);

    QPointer<RosterListBox> mGrid;
    std::vector<QPointer<Platform::ListBox>> mHorizontal;
    std::vector<QPointer<Platform::ListBox>> mVertical;
    // Wheel travel not yet worth a whole row or pixel, in 1/120 notch units.
    long long mWheelRestX = 0;
    long long mWheelRestY = 0;
};
