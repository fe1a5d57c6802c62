/*
 * Opens the about window and the text window of the running program and checks their size, place,
 * text, painting and what a screen reader gets. Each test begins with startWith(), then reaches a
 * window through the menu or through Instance() and drives it with simulated clicks and keys. A
 * window is shared, so title, page and size carry over from step to step within a test. The logo
 * is painted onto an image instead, where its pixels can be examined.
 */
#include "tests/app/ShellTest.h"

#include "core/Pictures.h"
#include "app/MainMenuBar.h"
#include "app/MainWindow.h"
#include "controls/SegmentedButton.h"
#include "app/win_About.h"
#include "app/win_TextArea.h"
#include "platform/Conventions.h"
#include "platform/widgets/Accessibility.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>
#include <QTimeZone>
#include <QTextEdit>

TEST_F(ShellTest, AboutWindowIsCentredOverTheMainWindow)
{
    ASSERT_TRUE(startWith());
    MainWindow& main = *MainWindow::Existing();
    // Both sizes are odd, so both centring sums end in a half and the rounding is tested as well.
    // The wait lets the window system apply the geometry, and if it does not, the position check
    // below fails.
    main.setGeometry(101, 60, 1203, 701);
    (void)QTest::qWaitFor([&] { return main.geometry() == QRect(101, 60, 1203, 701); }, 2000);

    EXPECT_TRUE(MainMenuBar::Instance().Dispatch("AboutItem"));
    win_About* about = win_About::Existing();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->size(), QSize(850, 550));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_EQ(about->windowTitle(), " About Kestrovane");
    // (701 - 550) / 2 + 60 = 135.5 and (1203 - 850) / 2 + 101 = 277.5, halves dropped.
    EXPECT_EQ(about->geometry().topLeft(), QPoint(277, 135));

    EXPECT_EQ(about->AboutPagePanel()->currentIndex(), 0);
    about->AboutSegmentedButton()->setFocus();
    QTest::mouseClick(about->AboutSegmentedButton(), Qt::LeftButton, {}, about->AboutSegmentedButton()->segmentRect(1).center());
    EXPECT_EQ(about->AboutPagePanel()->currentIndex(), 1);
    // A second click on the chosen segment must keep its page and not switch back.
    QTest::mouseClick(about->AboutSegmentedButton(), Qt::LeftButton, {}, about->AboutSegmentedButton()->segmentRect(1).center());
    EXPECT_EQ(about->AboutPagePanel()->currentIndex(), 1);
    EXPECT_TRUE(about->ta_EULA()->isReadOnly());

    // Asked again: the same window, centred again.
    EXPECT_TRUE(MainMenuBar::Instance().Dispatch("AboutItem"));
    EXPECT_EQ(win_About::Existing(), about);
    // The page chosen earlier is still up, so asking again does not reset the window.
    EXPECT_EQ(about->AboutPagePanel()->currentIndex(), 1);
}

TEST_F(ShellTest, BuildLabelShowsVersionAndLocalBuildDate)
{
    ASSERT_TRUE(startWith());
    const QStringList lines = win_About::Instance().lbl_Build()->text().split(Platform::kLineEnd);
    // Asserted, not just expected, because the lines below index up to 5.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Version 1.1.3");
    // 2020-04-26 04:59:01 UTC is the afternoon of the 26th in Sydney.
    EXPECT_EQ(lines[1], "Build Date 26 Apr 2020");
    EXPECT_TRUE(lines[3].contains("2026"));
    EXPECT_TRUE(lines[5].startsWith("Kestrovane"));
    EXPECT_EQ(App::BuildDateTime().toUTC(), QDateTime(QDate(2020, 4, 26), QTime(4, 59, 1), Qt::UTC));
    // The same instant is 23:59:01 on the 25th in Chicago, so the date on the label depends on the
    // time zone it is worked out in.
    EXPECT_EQ(App::BuildDateTime().toTimeZone(QTimeZone("America/Chicago")).date(), QDate(2020, 4, 25));
}

TEST_F(ShellTest, LogoStandsTenPixelsLeftOfTheName)
{
    ASSERT_NE(Pictures::Kestrovanelogo(), nullptr);
    ASSERT_TRUE(startWith());
    QImage canvas(810, 128, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QFont font;
    {
        // The inner block ends the painter before the pixels are read. The font is taken out
        // first, so that the name is measured below in the font it was drawn with.
        QPainter g(&canvas);
        win_About::LogoCanvas_Paint(g, 810, 128);
        font = g.font();
    }
    const double x = win_About::LogoTextLeft(810, 128, QFontMetricsF(font).horizontalAdvance("Kestrovane"));
    // The logo is 128 wide and ends ten pixels before the text. With x = 300.6 it covers columns
    // 162 to 289, the gap is 290 to 299 and the name starts at 300.
    const int logoLeft = static_cast<int>(x) - 10 - 128;
    // Looks at columns from up to but not including to, cut to the canvas. The canvas began
    // transparent, so even a faint pixel counts as painted.
    auto opaqueIn = [&](int from, int to) {
        for (int px = std::max(0, from); px < std::min(810, to); ++px)
            for (int py = 0; py < 128; ++py)
                if (qAlpha(canvas.pixel(px, py)) > 0)
                    return true;
        return false;
    };
    // The ranges here stop a little short of the logo's edges and the gap's left edge, so a
    // blended pixel there does not decide the result.
    EXPECT_FALSE(opaqueIn(0, logoLeft - 1));
    EXPECT_TRUE(opaqueIn(logoLeft + 1, logoLeft + 127));
    EXPECT_FALSE(opaqueIn(static_cast<int>(x) - 8, static_cast<int>(x) - 1));
    EXPECT_TRUE(opaqueIn(static_cast<int>(x), 810));
}

TEST_F(ShellTest, TextWindowInitializeReplacesTitleTextAndSize)
{
    ASSERT_TRUE(startWith());
    win_TextArea& window = win_TextArea::Instance();
    EXPECT_EQ(window.windowTitle(), "Untitled");
    EXPECT_EQ(window.size(), QSize(600, 400));
    EXPECT_TRUE(window.ta_Info()->toPlainText().isEmpty());

    struct Case {
        const char* title;
        const char* text;
        std::int64_t width;
        std::int64_t height;
        QSize expected;
    };
    // The order matters, as -1 keeps the current width or height. After 600 x 600, the pair 500
    // and -1 gives 500 x 600, and then -1 and 450 gives 500 x 450.
    const Case cases[] = {
        {"Help", "line one\nline two", 600, 600, {600, 600}},
        {"Validation Report", "3 issues", -1, -1, {600, 600}},
        {"Help", "again", 500, -1, {500, 600}},
        {"", "", -1, 450, {500, 450}},
        {"Help", "back", 600, 600, {600, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        win_TextArea& same = win_TextArea::Instance();
        EXPECT_EQ(&same, &window);
        same.Initialize(c.title, c.text, c.width, c.height);
        (void)QTest::qWaitFor([&] { return same.size() == c.expected; }, 2000);
        EXPECT_EQ(same.windowTitle(), c.title);
        EXPECT_EQ(same.ta_Info()->toPlainText(), c.text);
        // A screen reader reads the text by the window's title.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(same.ta_Info())->text(QAccessible::Name), c.title);
        EXPECT_EQ(same.size(), c.expected);
        // The text keeps a margin of 20 on all four sides: a 500 x 450 window leaves it 460 x 410.
        EXPECT_EQ(same.ta_Info()->geometry(), QRect(QPoint(20, 20), c.expected - QSize(40, 40)));
    }

    // The names of the validation report are drawn isolated and read as stored,
    // and a screen reader's offsets count the text it reads.
    const QString name = QString::fromUtf8("Ann \u202EMarsh");
    // The drawn text is longer than the read text by the isolate marks, so each offset has to be
    // translated between the two. The name holds a right-to-left override, which would otherwise
    // affect the words after it.
    const QString drawn = Platform::isolatedName(name) + QStringLiteral(" works Night on ") +
                          Platform::isolatedName(QStringLiteral("Ward B")) + QStringLiteral(".\nNext line");
    const QString read = name + QStringLiteral(" works Night on Ward B.\nNext line");
    window.Initialize(QStringLiteral("Validation Report"), drawn, -1, -1);
    QAccessibleInterface* report = QAccessible::queryAccessibleInterface(window.ta_Info());
    ASSERT_NE(report, nullptr);
    QAccessibleTextInterface* text = report->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), read.size());
    EXPECT_EQ(text->text(0, text->characterCount()), read);
    EXPECT_EQ(report->text(QAccessible::Value), read);
    EXPECT_TRUE(report->state().readOnly);
    // In the read text the name takes 10 characters and the words between take 16, so the ward is
    // at 26 and the selection runs from 26 to 32. In the drawn text it lies further right.
    const int ward = int(read.indexOf(QStringLiteral("Ward B")));
    text->setSelection(0, ward, ward + 6);
    // The editor's own selection may take in marks next to the words, so they are stripped before
    // comparing.
    EXPECT_EQ(Platform::withoutIsolates(window.ta_Info()->textCursor().selectedText()), QStringLiteral("Ward B"));
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, ward);
    EXPECT_EQ(end, ward + 6);
    text->setCursorPosition(int(read.indexOf(QLatin1Char('\n'))) + 1);
    EXPECT_EQ(text->cursorPosition(), read.indexOf(QLatin1Char('\n')) + 1);
    // Checks the cursor in the drawn text too: offset 34 of the read text must land on the same
    // letter there.
    EXPECT_TRUE(window.ta_Info()->toPlainText().mid(window.ta_Info()->textCursor().position()).startsWith("Next line"));
    window.Initialize(QStringLiteral("Help"), QStringLiteral("back"), 600, 600);

    window.ta_Info()->setFocus();
    // Keys sent to the focused text must change nothing, since it is read-only.
    QTest::keyClicks(window.ta_Info(), "typed");
    EXPECT_EQ(window.ta_Info()->toPlainText(), "back");

    // Closing destroys the window, though perhaps only once events have run, hence the wait. The
    // next Instance() is a new window with the initial title, not the old one with "Help".
    window.close();
    (void)QTest::qWaitFor([] { return win_TextArea::Existing() == nullptr; }, 2000);
    EXPECT_EQ(win_TextArea::Existing(), nullptr);
    EXPECT_EQ(win_TextArea::Instance().windowTitle(), "Untitled");
}
