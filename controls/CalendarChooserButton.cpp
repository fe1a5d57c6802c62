/*
 * Paints a small calendar button, opens a date picker beside it and passes the picker's answer on
 * as signals. SetupDatePicker creates the window and keeps it in a QPointer, which turns null by
 * itself once the window is gone; the answer comes back through SendDate or SendClear. The drawing
 * hooks run from the base class's PaintButton and pick their colours from the enabled flag and the
 * button state.
 */
#include "controls/CalendarChooserButton.h"

#include "core/GlobalWidgets.h"
#include "core/Module_Global.h"
#include "core/Pictures.h"
#include "controls/win_DatePicker.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A plain calendar sheet, used as the mask when the picture file is missing.
QImage drawnCalendarMask(const QSize& size, qreal ratio)
{
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    // The size counts device pixels, but the painter works in logical units once the ratio is set:
    // 36 by 36 at ratio 2 gives an 18 by 18 space and a sheet 17 wide and 16 high.
    const QSizeF s = QSizeF(size) / ratio;
    const QRectF sheet(0.5, 1.5, s.width() - 1.0, s.height() - 2.0);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sheet);
    p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() / 4.0), Qt::black);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.fillRect(QRectF(sheet.left() + 2 + col * (sheet.width() - 4) / 4.0,
                              sheet.top() + sheet.height() / 4.0 + 2 + row * (sheet.height() * 0.75 - 4) / 3.0, 1.5,
                              1.5),
                       Qt::black);
    return mask;
}

} // namespace

CalendarChooserButton::CalendarChooserButton(QWidget* parent) : CanvasButton(parent) {}

CalendarChooserButton::~CalendarChooserButton()
{
    // The picker is ours, but a result it is delivering may be what destroys
    // us: let it finish and delete it later; it no longer reaches us.
    if (auto* picker = mDatePicker.data()) {
        // Unparenting takes the picker out of the children that QWidget's destructor would delete
        // at once. The window flags are passed along because setParent without them resets them.
        picker->hide();
        picker->setParent(nullptr, picker->windowFlags());
        picker->deleteLater();
    }
}

void CalendarChooserButton::SetupDatePicker(const QDate& d, bool above)
{
    const QDate shown = d.isValid() ? d : Module_Global::TodaysDate();
    // The pointer is overwritten just below, so this is the last chance to reach an earlier
    // picker.
    if (auto* previous = mDatePicker.data())
        previous->close();

    auto* picker = new win_DatePicker::win_DatePicker(this);
    mDatePicker = picker;

    const QPointF corner = Module_Global::AbsolutePosition(this, true);
    const int x = static_cast<int>(std::lround(corner.x()));
    const int y = static_cast<int>(std::lround(corner.y()));
    const QRect frame = picker->frameGeometry();
    const int w = frame.width();
    const int h = frame.height();
    // A button at x 500, 20 wide, with a picker 200 wide gives 320, so both end at 520.
    const int left = x + width() - w;
    const int top = above ? y - h : y + height();
    picker->setGeometry(left, top, w, h);

    const int thisYear = Module_Global::TodaysDate().year();
    // The range stretches back to an older date: in 2030, a date in 2021 gives 2021 to 2034, while
    // one in 2030 gives 2029 to 2034.
    picker->SetStartYear(std::min(thisYear - 1, shown.year()));
    picker->SetEndYear(thisYear + 4);
    picker->GetDate(shown);
}

win_DatePicker::win_DatePicker* CalendarChooserButton::DatePicker() const
{
    return mDatePicker.data();
}

void CalendarChooserButton::NameAfterField(const QString& fieldName)
{
    setAccessibleName(fieldName + QStringLiteral(" calendar"));
}

void CalendarChooserButton::SendDate(const QDate& d)
{
    // Directly connected slots run inside this emit and may destroy the button, so no member is
    // used after it.
    emit ReceivedDate(d);
}

void CalendarChooserButton::SendClear()
{
    emit ReceivedClear();
}

void CalendarChooserButton::DrawBackground(QPainter& g)
{
    Platform::Color colour = 0xFFFFFF;
    // A disabled button stays white whatever state the mouse left behind.
    if (isEnabled()) {
        switch (ButtonState()) {
        case ButtonStates::Normal: colour = 0xFFFFFF; break;
        case ButtonStates::Hover: colour = 0xDDDDDD; break;
        case ButtonStates::Pressed: colour = 0xCCCCCC; break;
        }
    }
    fillArea(g, colour);
}

void CalendarChooserButton::DrawBorder(QPainter& g)
{
    outlineArea(g, 0xCCCCCC);
}

void CalendarChooserButton::DrawIcon(QPainter& g)
{
    constexpr int kMargin = 2;
    const int iconWidth = width() - 2 * kMargin;
    const int iconHeight = height() - 2 * kMargin;
    if (iconWidth <= 0 || iconHeight <= 0)
        return;

    Platform::Color tintColour = 0x222222;
    if (!isEnabled()) {
        tintColour = 0xCCCCCC;
    } else if (ButtonState() == ButtonStates::Hover) {
        tintColour = 0x0000FF;
    } else if (ButtonState() == ButtonStates::Pressed) {
        tintColour = 0x0000DD;
    }

    const qreal ratio = devicePixelRatioF();
    // The images are sized in device pixels to stay sharp: 18 logical units at ratio 1.5 make 27
    // pixels.
    const QSize pixels(static_cast<int>(iconWidth * ratio), static_cast<int>(iconHeight * ratio));
    QImage tint(pixels, QImage::Format_ARGB32_Premultiplied);
    tint.setDevicePixelRatio(ratio);
    tint.fill(Platform::toQColor(tintColour));

    // The icon is laid on white, and its ink decides how much tint stays:
    // white lets the background through, and anything from mid-grey to
    // black keeps the whole tint, so the picture's light strokes still read.
    QImage sheet(pixels, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (const QImage* picture = Pictures::iconcalendar())
            p.drawImage(QRectF(0, 0, iconWidth, iconHeight), *picture, QRectF(picture->rect()));
        else
            p.drawImage(QPointF(0, 0), drawnCalendarMask(pixels, ratio));
    }
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.setDevicePixelRatio(ratio);
    // The sheet was filled with opaque white, so its premultiplied values are plain colours and
    // qGray can read them directly. Grey 255 gives alpha 0, 200 gives 110, and 127 or darker is
    // capped at 255.
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x)
            out[x] = static_cast<uchar>(std::min(255, 2 * (255 - qGray(in[x]))));
    }
    {
        // DestinationIn keeps the tint's colour and scales its alpha by the mask. The block ends
        // this painter before the image is drawn.
        QPainter p(&tint);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), mask);
    }
    g.drawImage(QPointF(kMargin, kMargin), tint);
}
