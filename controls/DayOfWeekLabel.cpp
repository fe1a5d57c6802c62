/*
 * Builds the letters above the picker's columns, with place, letter and colour all taken from one
 * design index.
 */
#include "controls/DayOfWeekLabel.h"

#include <QFont>
#include <QPalette>

#include <array>

namespace win_DatePicker {

namespace {
constexpr std::array<const char*, DayOfWeekLabel::kCount> kLetters{"M", "T", "W", "T", "F", "S", "S"};
// Saturday and Sunday differ in the blue channel only.
constexpr std::array<Platform::Color, DayOfWeekLabel::kCount> kColours{
    0x002100FF, 0x004750FF, 0x004750FF, 0x004750FF, 0x004750FF, 0x00FF0000, 0x00FF0002};
} // namespace

DayOfWeekLabel::DayOfWeekLabel(int index, QWidget* parent) : QLabel(parent), mIndex(index)
{
    applyDesign(index);
}

DayOfWeekLabel::DayOfWeekLabel(QWidget* parent) : QLabel(parent), mIndex(0)
{
    // The look comes from element 6 while Index stays 0.
    applyDesign(kCount - 1);
}

Platform::Color DayOfWeekLabel::textColour(int index)
{
    // A bad index throws std::out_of_range; a negative one becomes a huge unsigned value and
    // throws too.
    return kColours.at(static_cast<std::size_t>(index));
}

void DayOfWeekLabel::applyDesign(int designIndex)
{
    setObjectName(QStringLiteral("DayOfWeekLabel"));
    // The 27 step and 13 offset match the day cells' columns, so both must change together. Index
    // 6 lands at x 175.
    setGeometry(13 + 27 * designIndex, 36, 24, 16);
    setText(QLatin1String(kLetters.at(static_cast<std::size_t>(designIndex))));
    QFont font(QStringLiteral("Geneva"));
    font.setPointSizeF(10);
    font.setBold(true);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Platform::toQColor(textColour(designIndex)));
    setPalette(p);
    setAutoFillBackground(true);
}

} // namespace win_DatePicker
