#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

class QLabel;

// Keeps each control's distance to the page edges it is locked to while the
// page is resized; a control locked to two opposite edges stretches.
class PageAnchors {
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8, All = Left | Top | Right | Bottom };

    explicit PageAnchors(QSize designSize) : mDesignSize(designSize) {}

    // Places the control at its design rectangle and remembers its anchors.
    void add(QWidget* control, const QRect& designRect, int edges);
    // A named label on the page, placed and anchored like any control.
    QLabel* addLabel(QWidget* page, const QString& name, const QString& text, const QRect& designRect, int edges,
                     bool bold = false);
    // Lays every control out for a page of the given size.
    void apply(QSize size) const;

    // Where a control with these anchors stands on a page of the given size.
    static QRect placed(const QRect& designRect, int edges, QSize designSize, QSize size);

private:
    struct Entry {
        QPointer<QWidget> control;
        QRect designRect;
        int edges;
    };
    QSize mDesignSize;
    std::vector<Entry> mEntries;
};
