#pragma once

#include "controls/CanvasButton.h"

#include <QDate>
#include <QPointer>

namespace win_DatePicker {
class win_DatePicker;
}

// The calendar button beside a date field. The holder answers PostClick with
// SetupDatePicker; the chosen day arrives later as ReceivedDate, "Clear" as
// ReceivedClear. Cancelling the picker raises neither.
class CalendarChooserButton : public CanvasButton {
    Q_OBJECT
public:
    explicit CalendarChooserButton(QWidget* parent = nullptr);
    ~CalendarChooserButton() override;

    // Opens a picker for d against the button: right edges aligned, below the
    // button or, with above, over it. An earlier picker still open is closed.
    void SetupDatePicker(const QDate& d, bool above);

    // Names the button, for a screen reader, after the date field it fills.
    void NameAfterField(const QString& fieldName);

    // Called by the picker.
    void SendDate(const QDate& d);
    void SendClear();

    // The picker opened last, while it exists.
    win_DatePicker::win_DatePicker* DatePicker() const;

signals:
    void ReceivedDate(const QDate& d);
    void ReceivedClear();

protected:
    void DrawBackground(QPainter& g) override;
    void DrawBorder(QPainter& g) override;
    void DrawIcon(QPainter& g) override;

private:
    QPointer<win_DatePicker::win_DatePicker> mDatePicker;
};
