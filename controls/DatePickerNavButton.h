#pragma once

#include "controls/CanvasButton.h"

// A day of the date picker: a light face with small rounded corners whose
// number turns blue on the highlighted day and under the mouse.
class DatePickerNavButton : public CanvasButton {
    Q_OBJECT
public:
    explicit DatePickerNavButton(QWidget* parent = nullptr);

    // Writing it does not repaint, like the caption.
    bool IsHighlighted() const { return mIsHighlighted; }
    void SetIsHighlighted(bool highlighted) { mIsHighlighted = highlighted; }

protected:
    void DrawBackground(QPainter& g) override;
    Platform::Color GetActiveColor() const override;
    bool GetActiveState() const override;

private:
    bool mIsHighlighted = false;
};
