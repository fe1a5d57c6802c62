/*
 * Paints a flat checkable button with a coloured dot and a name that is elided to the width
 * available. Initialize takes over a shift's data and renders the dot once into the icon, which
 * paintEvent then only scales. The stored name is the source for caption, tooltip and screen
 * reader text, each prepared in its own way. captionRect is shared by painting and by the elision
 * test, so the tooltip appears just when the caption is cut.
 */
#include "roster/panel/ShiftBevelButton.h"

#include "platform/widgets/ShownText.h"
#include "roster/model/Shift.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>

namespace Roster {

namespace {

constexpr int kDotGap = 4;

} // namespace

ShiftBevelButton::ShiftBevelButton(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // Qt must not uncheck sibling buttons by itself, since the holder decides which one is down.
    setAutoExclusive(false);
    setFocusPolicy(Qt::TabFocus);
    mShiftName = QStringLiteral("Weekday Duty");
    setText(mShiftName);
}

Platform::Color ShiftBevelButton::ColorForType(std::int64_t type)
{
    switch (type) {
    case Shift::Weekday: return 0x00BFEF45;
    case Shift::Weekend: return 0x00FFD8B1;
    case Shift::PublicHoliday: return 0x00FFE119;
    case Shift::NightShift: return 0x00F032E6;
    case Shift::NonOT: return 0x0091E7DB;
    default: return 0x00000000;
    }
}

void ShiftBevelButton::Initialize(const ShiftRecord& shift)
{
    mShiftID = shift.Shift_ID;
    mShiftName = shift.Name;
    mType = shift.Type;
    // Caption and tooltip get the name isolated, so a direction mark in it
    // reorders nothing around it; a screen reader reads it as stored.
    setText(Platform::isolatedName(mShiftName));
    setAccessibleName(Platform::shortenedName(mShiftName));
    mShiftColor = ColorForType(mType);

    QPixmap picture(kIconSize, kIconSize);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon; a pixmap
        // should not be copied while it is being painted on.
        QPainter g(&picture);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(Platform::toQColor(mShiftColor));
        // For the 32 pixel picture this is a circle 16 across at (4, 8): vertically centred, but
        // left of the middle so that it sits near the edge.
        g.drawEllipse(QRectF(4, picture.height() / 4.0, picture.width() / 2.0, picture.height() / 2.0));
    }
    setIcon(QIcon(picture));
    refreshToolTip();
    update();
}

QSize ShiftBevelButton::sizeHint() const
{
    return {135, 22};
}

QRect ShiftBevelButton::captionRect() const
{
    const int iconSide = height();
    // The icon takes a square as wide as the button is high. At a height of 22 the caption starts
    // at 24 and ends 4 before the right edge.
    return rect().adjusted(iconSide + kDotGap / 2, 0, -kDotGap, 0);
}

bool ShiftBevelButton::isCaptionElided() const
{
    const QFontMetrics metrics(font());
    // Measures the name without isolate marks, the same text that paintEvent hands to elidedText.
    return metrics.horizontalAdvance(Platform::shortenedName(mShiftName)) > captionRect().width();
}

void ShiftBevelButton::refreshToolTip()
{
    const bool elided = isCaptionElided();
    setToolTip(elided ? Platform::toolTipText(text()) : QString());
    // A screen reader would read the tooltip, isolate marks and all.
    setAccessibleDescription(elided ? Platform::shortenedName(mShiftName) : QString());
}

void ShiftBevelButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // Whether the name fits depends on the width, so the tooltip is decided again after each
    // resize.
    refreshToolTip();
}

void ShiftBevelButton::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    const QPalette& pal = palette();
    const bool down = isChecked() || isDown();
    // One pixel less each way, because drawRect with a one pixel pen draws its right and bottom
    // lines just outside the given size.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    g.fillRect(rect(), down ? pal.mid() : pal.button());
    g.setPen(down ? pal.dark().color() : pal.mid().color());
    g.drawRect(frame);

    // The 32 x 32 picture is drawn at the button's height, centred vertically.
    const int side = height();
    if (!icon().isNull())
        g.drawPixmap(QRect(0, 0, side, side), icon().pixmap(kIconSize, kIconSize));

    const QRect caption = captionRect();
    // Cut short before isolating, so the isolate is never cut open.
    const QString shown = Platform::isolatedName(
        QFontMetrics(font()).elidedText(Platform::shortenedName(mShiftName), Qt::ElideRight, caption.width()));
    g.setPen(pal.buttonText().color());
    g.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (hasFocus()) {
        g.setPen(QPen(pal.highlight().color(), 1, Qt::DotLine));
        g.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

} // namespace Roster
