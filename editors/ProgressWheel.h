#pragma once

#include <QTimer>
#include <QWidget>

// A small spinning wheel of spokes that shows work under way for as long as
// it is visible.
class ProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget* parent = nullptr);

    bool isSpinning() const { return mTimer.isActive(); }
    int step() const { return mStep; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int kSpokes = 12;
    QTimer mTimer;
    int mStep = 0;
};
