/*
 * Drives the painted buttons with made-up mouse, hover and key events and checks their state,
 * their click signal and their pixels. For the painting tests, drive() brings a button into a
 * state, render() paints it into an image without showing a window, and rgbAt() and inkIn() read
 * the colours back. Flat areas are compared exactly, while captions and the scaled icon are judged
 * by thresholds and tolerances because their edges are blended.
 */
#include "core/Pictures.h"
#include "controls/CalendarChooserButton.h"
#include "controls/CanvasButton.h"
#include "controls/DatePickerNavButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace {

using State = CanvasButton::ButtonStates;

// Puts a fresh button into a state the way the mouse does.
void drive(CanvasButton& b, State state)
{
    if (state == State::Hover) {
        // Sent straight to the button, so the place of the real pointer does not matter.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QApplication::sendEvent(&b, &enter);
    } else if (state == State::Pressed) {
        // There is no release, so the button stays pressed while it is painted.
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(3, 3));
    }
    // A failed assertion leaves only this function. The calling test is marked as failed but
    // carries on.
    ASSERT_EQ(b.ButtonState(), state);
}

QImage render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    // No state uses magenta, so a spot the button fails to paint stands out in the colour checks.
    image.fill(Qt::magenta);
    w.render(&image);
    return image;
}

QRgb rgbAt(const QImage& image, int x, int y)
{
    // Drops the alpha byte, so that the result compares with plain values such as 0xA0A0A0.
    return image.pixel(x, y) & 0xFFFFFF;
}

// Pixels of the caption's ink, told apart by hue only.
struct Ink {
    int blue = 0;
    int black = 0;
};
// Leaves out two pixels at each side to keep clear of the frame. Half-blended pixels count as
// neither colour: black at half strength on 0xEEEEEE gives about 119 in each channel, above the
// limit of 90.
Ink inkIn(const QImage& image)
{
    Ink ink;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 90 && c.green() < 90)
                ++ink.blue;
            else if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                ++ink.black;
        }
    return ink;
}

} // namespace

TEST(CanvasButtonTest, PressAndReleaseInsideClickOnce)
{
    CanvasButton b;
    b.resize(40, 20);
    int clicks = 0;
    QObject::connect(&b, &CanvasButton::PostClick, [&] { ++clicks; });
    QTest::mousePress(&b, Qt::RightButton, {}, QPoint(10, 10)); // any mouse button
    EXPECT_EQ(b.ButtonState(), State::Pressed);
    // Released at another point than the press, but still inside, so it counts as a click. The
    // pointer is then still over the button, hence Hover.
    QTest::mouseRelease(&b, Qt::RightButton, {}, QPoint(12, 9));
    EXPECT_EQ(b.ButtonState(), State::Hover);
    EXPECT_EQ(clicks, 1);
}

TEST(CanvasButtonTest, ReleaseHitTestIncludesBothFarEdges)
{
    struct Case {
        QPoint at;
        bool click;
    };
    // For a 40 x 20 button the pixels end at 39 and 19, yet x = 40 and y = 20 still count as
    // inside. One further, 41 or 21, is outside, and so is -1.
    const Case cases[] = {{{0, 0}, true},   {{40, 20}, true},  {{40, 0}, true},
                          {{-1, 5}, false}, {{5, 21}, false},  {{41, 20}, false}};
    for (const Case& c : cases) {
        // A new button for each case, because a release outside leaves the old one in Pressed.
        CanvasButton b;
        b.resize(40, 20);
        int clicks = 0;
        QObject::connect(&b, &CanvasButton::PostClick, [&] { ++clicks; });
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(&b, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicks, c.click ? 1 : 0) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(b.ButtonState(), c.click ? State::Hover : State::Pressed);
    }
}

TEST(CanvasButtonTest, ReturnAndEnterClickAndAreConsumed)
{
    struct Case {
        int key;
        QString text;
        bool click;
    };
    // Key_J carrying a line feed must click, so the key code alone cannot decide: the text of the
    // event counts as well.
    const Case cases[] = {{Qt::Key_Return, QStringLiteral("\r"), true},
                          {Qt::Key_Enter, QStringLiteral("\r"), true},
                          {Qt::Key_J, QStringLiteral("\n"), true},
                          {Qt::Key_Space, QStringLiteral(" "), false},
                          {Qt::Key_A, QStringLiteral("a"), false}};
    for (const Case& c : cases) {
        CanvasButton b;
        int clicks = 0;
        QObject::connect(&b, &CanvasButton::PostClick, [&] { ++clicks; });
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QApplication::sendEvent(&b, &key);
        EXPECT_EQ(clicks, c.click ? 1 : 0) << c.key;
        // A key that does not click must be left unaccepted, so that Qt can offer it to the parent
        // widget.
        EXPECT_EQ(key.isAccepted(), c.click) << c.key;
        // A click by key does not leave the button in Pressed or Hover.
        EXPECT_EQ(b.ButtonState(), State::Normal);
    }
}

TEST(CanvasButtonTest, PaintsBackgroundByStateUnderAGreyBorder)
{
    struct Case {
        State state;
        QRgb face;
    };
    for (const Case& c : {Case{State::Normal, 0xFFFFFF}, Case{State::Hover, 0xDDDDDD}, Case{State::Pressed, 0xCCCCCC}}) {
        CanvasButton b;
        b.resize(30, 20);
        drive(b, c.state);
        const QImage image = render(b);
        // No caption is set, so the middle shows the bare face.
        EXPECT_EQ(rgbAt(image, 15, 10), c.face);
        // Two corners and the middle of each side. The far edges are at 29 and 19, the last pixels
        // of a 30 x 20 button.
        for (QPoint edge : {QPoint(0, 0), QPoint(29, 19), QPoint(15, 0), QPoint(0, 10), QPoint(29, 10), QPoint(15, 19)})
            EXPECT_EQ(rgbAt(image, edge.x(), edge.y()), 0xA0A0A0u);
    }
}

TEST(DatePickerNavButtonTest, HighlightedDayKeepsABlueNumberInEveryState)
{
    struct Case {
        State state;
        bool highlighted;
        QRgb face;
        bool blue;
    };
    // Normal and Hover share one face colour, so without a highlight only the blue number tells
    // them apart. With a highlight the number is blue in all three states and only Pressed changes
    // the face.
    const Case cases[] = {
        {State::Normal, false, 0xEEEEEE, false}, {State::Hover, false, 0xEEEEEE, true},
        {State::Pressed, false, 0xDDDDDD, false}, {State::Normal, true, 0xEEEEEE, true},
        {State::Hover, true, 0xEEEEEE, true},    {State::Pressed, true, 0xDDDDDD, true},
    };
    for (const Case& c : cases) {
        DatePickerNavButton b;
        b.resize(24, 22);
        b.SetCaptionText(QStringLiteral("28"));
        b.SetIsHighlighted(c.highlighted);
        drive(b, c.state);
        const QImage image = render(b);
        // This point lies inside the frame but clear of the number.
        EXPECT_EQ(rgbAt(image, 2, 2), c.face);
        EXPECT_EQ(rgbAt(image, 0, 11), 0xA0A0A0u);
        const Ink ink = inkIn(image);
        // More than five pixels are asked for, so a few stray ones do not count. Together the two
        // checks demand a number in one colour only.
        EXPECT_EQ(ink.blue > 5, c.blue) << int(c.state) << c.highlighted;
        EXPECT_EQ(ink.black > 5, !c.blue) << int(c.state) << c.highlighted;
    }
}

TEST(DatePickerNavButtonTest, DayNumberSitsInTheMiddleOfTheButton)
{
    // The picker's own size: the number keeps clear of the top edge and its
    // ink is centred on the button's middle, give or take the rounding.
    for (const char* day : {"1", "17", "28"}) {
        DatePickerNavButton b;
        b.resize(24, 22);
        b.SetCaptionText(QString::fromLatin1(day));
        const QImage image = render(b);
        int top = -1;
        int bottom = -1;
        for (int y = 1; y < image.height() - 1; ++y)
            for (int x = 1; x < image.width() - 1; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 90 && c.green() < 90 && c.blue() < 90) {
                    // Rows are visited from the top down, so the first hit fixes top and the last
                    // one leaves bottom. A top of -1 means that no ink was found.
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            }
        ASSERT_GE(top, 0) << day;
        EXPECT_GE(top, 4) << day << ": ink rows " << top << " to " << bottom;
        // The middle of 22 rows is 10.5. Ink in rows 7 to 14 is exactly centred, and rows 5 to 12
        // have their middle at 8.5, which is just within the allowed 2.
        EXPECT_LE(std::abs((top + bottom) / 2.0 - (image.height() - 1) / 2.0), 2.0)
            << day << ": ink rows " << top << " to " << bottom;
    }
}

TEST(CalendarChooserButtonTest, DrawsTheCalendarStretchedInTheTintOfItsState)
{
    const QImage* picture = Pictures::iconcalendar();
    ASSERT_NE(picture, nullptr);
    // Where the picture has ink, laid on white, scaled onto the 21 x 18 icon area at (2, 2).
    QRect inked;
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
            const QColor p = picture->pixelColor(x, y);
            // A clear pixel comes out as 255 and is not ink. Black at half opacity gives about 128
            // and counts, while at a fifth it gives 204 and does not.
            const double onWhite = qGray(p.rgb()) * p.alphaF() + 255 * (1 - p.alphaF());
            if (onWhite < 200)
                inked |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(inked.isEmpty());
    // Each axis has its own scale, so the picture's proportions are not kept. The area is the 25 x
    // 22 button less two pixels on each side.
    const double sx = 21.0 / picture->width();
    const double sy = 18.0 / picture->height();

    struct Case {
        bool enabled;
        State state;
        QRgb face;
        QRgb tint;
    };
    // The three disabled rows expect the same colours: once disabled, the button must no longer
    // show the state it was in.
    const Case cases[] = {
        {true, State::Normal, 0xFFFFFF, 0x222222},  {true, State::Hover, 0xDDDDDD, 0x0000FF},
        {true, State::Pressed, 0xCCCCCC, 0x0000DD}, {false, State::Normal, 0xFFFFFF, 0xCCCCCC},
        {false, State::Hover, 0xFFFFFF, 0xCCCCCC},  {false, State::Pressed, 0xFFFFFF, 0xCCCCCC},
    };
    for (const Case& c : cases) {
        // Ten is added for a disabled button, so that the trace tells the six cases apart.
        SCOPED_TRACE(int(c.state) + (c.enabled ? 0 : 10));
        CalendarChooserButton b;
        b.resize(25, 22);
        // The state comes first, because Qt does not deliver a mouse press to a disabled widget
        // and the check inside drive() would fail.
        drive(b, c.state);
        b.setEnabled(c.enabled);
        const QImage image = render(b);
        EXPECT_EQ(rgbAt(image, 1, 1), c.face);
        EXPECT_EQ(rgbAt(image, 0, 0), 0xCCCCCCu);
        EXPECT_EQ(rgbAt(image, 24, 21), 0xCCCCCCu);

        // Every pixel inside the frame is the face, the tint, or a blend of the two.
        QRect dark; // where the tint shows
        const QColor face(c.face), tint(c.tint);
        for (int y = 1; y < 21; ++y)
            for (int x = 1; x < 24; ++x) {
                const QColor p = image.pixelColor(x, y);
                // Bare face has no share of the tint, and the test for a share above zero below
                // would reject it.
                if (p.rgb() == face.rgb())
                    continue;
                ASSERT_TRUE(QRect(2, 2, 21, 18).contains(x, y)) << "ink outside the icon at " << x << "," << y;
                // The share of the tint, read on the channel where face and tint differ most.
                const std::tuple<int, int, int> channels[] = {{p.red(), face.red(), tint.red()},
                                                              {p.green(), face.green(), tint.green()},
                                                              {p.blue(), face.blue(), tint.blue()}};
                // The widest channel gives the steadiest reading and keeps the divisor away from
                // zero. For Hover, from 0xDDDDDD to 0x0000FF, red moves by 221 but blue only by
                // 34, so a rounding error would weigh far more on blue.
                const auto widest = std::max_element(std::begin(channels), std::end(channels), [](auto a, auto b) {
                    return std::abs(std::get<2>(a) - std::get<1>(a)) < std::abs(std::get<2>(b) - std::get<1>(b));
                });
                // In Hover a red of 110 gives (110 - 221) / (0 - 221), about 0.5. Blue must then
                // be near 221 + 0.5 * 34 = 238, which the loop over the channels checks to within
                // 4.
                const double t = double(std::get<0>(*widest) - std::get<1>(*widest))
                    / (std::get<2>(*widest) - std::get<1>(*widest));
                EXPECT_GT(t, 0.0) << x << "," << y;
                EXPECT_LE(t, 1.0 + 1e-9) << x << "," << y;
                for (auto [pc, fc, tc] : channels)
                    EXPECT_NEAR(pc, fc + t * (tc - fc), 4) << x << "," << y;
                // Fainter pixels are left out of the bounds, much as the limit of 200 above leaves
                // out faint ink in the picture.
                if (t >= 0.2)
                    dark |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(dark.isEmpty());
        EXPECT_NEAR(dark.left(), 2 + inked.left() * sx, 1.5);
        // right() is the last inked pixel, so 1 is added to reach its far edge before scaling and
        // taken off again afterwards. In a picture 42 wide with ink up to column 37, this gives 2
        // + 38 * 0.5 - 1 = 20.
        EXPECT_NEAR(dark.right(), 2 + (inked.right() + 1) * sx - 1, 1.5);
        EXPECT_NEAR(dark.top(), 2 + inked.top() * sy, 1.5);
        EXPECT_NEAR(dark.bottom(), 2 + (inked.bottom() + 1) * sy - 1, 1.5);
    }
}
