#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

// A row of segments of which one is selected; a click on a segment selects it
// and raises `pressed`, also when it was selected already.
class SegmentedButton : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedButton(QWidget* parent = nullptr);

    void addSegment(const QString& caption, int width, bool selected = false);
    int segmentCount() const { return static_cast<int>(mSegments.size()); }
    QString segmentCaption(int index) const;
    int segmentWidth(int index) const;
    void setSegmentWidth(int index, int width);
    // The bar takes the width of its segments together.
    void ResizeSegmentsToFit();
    // The segment's area in the bar's own coordinates.
    QRect segmentRect(int index) const;
    int segmentAt(const QPoint& pos) const;

    int selectedIndex() const { return mSelected; }
    // Set by code: raises no event.
    void setSelectedIndex(int index);

    QSize sizeHint() const override;

signals:
    void pressed(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct Segment {
        QString caption;
        int width = 0;
    };
    void press(int index);
    // Tells a screen reader which segment is chosen now, after `old`.
    void announceChoice(int old);
    void announceFocus();

    QVector<Segment> mSegments;
    int mSelected = -1;
    int mPressedAt = -1;
};
