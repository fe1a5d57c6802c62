/*
 * Tests the report window alone, with titles, locations and stacks given as plain text and no
 * exception behind them. A delivery case sets the window's public fields through prepare,
 * registers an action that types and clicks, and then calls askToSend, which returns once the
 * window is closed. What was delivered is then read from the recording services: links from the
 * opener, files from the temporary folder, questions from the dialogs. The window object outlives
 * the call, so its flags and ReportText can be compared with what went out. Two further tests look
 * at accessibility, layout and painting.
 */
#include "reporter/ZUR_winBugReporter.h"

#include "platform/Conventions.h"
#include "platform/SystemInfo.h"
#include "tests/reporter/ReporterTestSupport.h"
#include "tests/support/Fixtures.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Platform::DialogButton;
using ReporterTest::whenReportWindowShows;
using Window = ZUR_winBugReporter::ZUR_winBugReporter;

const QString kRecipient = QStringLiteral("support@example.com");
const QString kTitle = QStringLiteral("RuntimeException: IOException");
const QString kLocation = QStringLiteral("Roster::Registrar::CanStartShift(QDate const&, int)");
// Two frames already joined as the caller would pass them. The window has to print them unchanged,
// including the word "Sub", which is removed for a location but not in a stack.
const QString kStack = QStringLiteral("Roster::Registrar::CanStartShift(QDate const&, int)") + Platform::kLineEnd
    + QStringLiteral("Sub RosterListBox.SetActiveShift( assigns Roster.Shift )");

enum class Choice { Mail, Save };

// For a link that does not start with "mailto:" or has no "?", the three texts stay empty and only
// the separators are counted.
struct MailParts {
    QString to, subject, body;
    int separators = 0; // "?" and "&" left raw in the link
};

// Splits the link as a mail program reads it, decoding each part on its own.
MailParts splitLink(const QUrl& url)
{
    // The encoded form is plain ASCII with percent escapes, so reading it as Latin-1 loses
    // nothing.
    const QString link = QString::fromLatin1(url.toEncoded());
    MailParts parts;
    // Counted before any decoding. A link with a subject and a body needs one "?" and one "&", so
    // a total above 2 means that a character of the text itself was left unescaped.
    parts.separators = int(link.count(QLatin1Char('?')) + link.count(QLatin1Char('&')));
    const qsizetype query = link.indexOf(QLatin1Char('?'));
    if (!link.startsWith(QLatin1String("mailto:")) || query < 0)
        return parts;
    parts.to = ReporterTest::decodePart(link.mid(7, query - 7));
    // The fields are separated first and decoded afterwards; the other way round, an "&" typed by
    // the user would cut the body in two.
    for (const QString& field : link.mid(query + 1).split(QLatin1Char('&'))) {
        if (field.startsWith(QLatin1String("subject=")))
            parts.subject = ReporterTest::decodePart(field.mid(8));
        else if (field.startsWith(QLatin1String("body=")))
            parts.body = ReporterTest::decodePart(field.mid(5));
    }
    return parts;
}

class ReportWindowTest : public ::testing::Test {
protected:
    // An action whose window did not open must not be left for the next test.
    void TearDown() override { ReporterTest::cancelPendingActions(); }

    // Has to run before askToSend, which builds the message, the report and the recipient from
    // these fields. The time is fixed so that the "DateTime" line can be compared literally.
    void prepare(Window& w, const QString& recipient = kRecipient)
    {
        w.sCompanyName = QStringLiteral("Acme Rostering");
        w.sProductName = QStringLiteral("Kestrovane");
        w.sEmailAddress = recipient;
        w.dtOccured = std::make_shared<QDateTime>(QDate(2026, 3, 15), QTime(22, 5, 9));
    }

    // The user types a description and presses one of the two delivery buttons.
    static ReporterTest::WindowAction describeAndChoose(const QString& description, Choice choice)
    {
        // Captures by value, since the action runs later, when the arguments of this call may be
        // gone.
        return [description, choice](Window& w) {
            w.userDescription()->setPlainText(description);
            QTest::mouseClick(choice == Choice::Mail ? w.btnEmail() : w.btnSave(), Qt::LeftButton);
        };
    }

    QString savePath(const QString& name = QStringLiteral("report.txt")) const { return temp.filePath(name); }

    // A member of the fixture, which googletest creates anew for each test, so recorded links and
    // dialogs do not carry over between tests. Inside a test, the loops clear them by hand.
    TestSupport::ScopedFakeServices services;
    // Deletes the folder and the saved reports in it when the fixture is destroyed.
    QTemporaryDir temp;
};

TEST_F(ReportWindowTest, BuildsTheReportLineByLineForMailAndFile)
{
    // Depends on the machine, so the expected text takes it from the same function and does not
    // spell it out.
    const QString system = Platform::systemInformation();
    const struct {
        Choice choice;
        QString otherMessages;
    } cases[] = {
        {Choice::Mail, QString()},
        {Choice::Save, QString()},
        {Choice::Mail, QStringLiteral("x must be 3")},
        {Choice::Save, QStringLiteral("x must be 3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice == Choice::Mail ? "mail" : "save");
        SCOPED_TRACE(c.otherMessages.toStdString());
        services.opener->urls.clear();
        services.dialogs->saveAnswers = {savePath()};
        // Removes the file saved by an earlier pass; otherwise the check that mailing writes no
        // file would fail on a leftover.
        QFile::remove(savePath());

        Window w;
        prepare(w);
        // The blanks at both ends and the line feed are deliberate: the description must arrive
        // exactly as typed, without trimming.
        whenReportWindowShows(describeAndChoose(QStringLiteral("  I clicked a cell\nthen it broke "), c.choice));
        w.askToSend(kTitle, kLocation, c.otherMessages, kStack);

        QStringList lines;
        if (c.choice == Choice::Save)
            lines << "Please email this file to support@example.com.  Thanks!" << "";
        // The final empty entry makes the joined text end with a line end after the stack. Without
        // other messages, that is where the report stops.
        lines << kTitle << "DateTime: 2026-03-15 22:05:09" << "Location: " + kLocation << "" << system << ""
              << "User description:   I clicked a cell\nthen it broke " << "" << "Stack: " << kStack << "";
        // Together with the empty entry before it, this gives two blank lines between the stack
        // and "Other Messages", and no line end after the message.
        if (!c.otherMessages.isEmpty())
            lines << "" << "Other Messages: x must be 3";
        const QString expected = lines.join(Platform::kLineEnd);

        if (c.choice == Choice::Mail) {
            ASSERT_EQ(services.opener->urls.size(), 1);
            EXPECT_FALSE(QFile::exists(savePath()));
            const MailParts parts = splitLink(services.opener->urls.constFirst());
            EXPECT_EQ(parts.to, kRecipient);
            EXPECT_EQ(parts.subject, "Kestrovane:v1.1.3Bug_Report");
            EXPECT_EQ(parts.body, expected);
        } else {
            EXPECT_TRUE(services.opener->urls.isEmpty());
            EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(savePath())), expected);
        }
        // Exactly the flag of the chosen way is set, and it can still be read after the window has
        // closed.
        EXPECT_TRUE(w.bokayToSend == (c.choice == Choice::Mail) && w.bSaveToFile == (c.choice == Choice::Save));
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(ReportWindowTest, TheMailLinkEncodesEveryPartSoItDecodesBackWhole)
{
    // Mixes characters that have a meaning in a link, such as "&", "?", "%", "#", "+" and "=",
    // with line feeds, tabs, quotes and letters outside ASCII.
    const QString description =
        QStringLiteral("Zoë & Ōtautahi? 100% sure #1 + más\nline two\tend = 日本 <ok>/\"q\"");
    // An empty recipient must still give a usable link, starting "mailto:?subject=".
    for (const QString& recipient : {kRecipient, QString()}) {
        SCOPED_TRACE(recipient.toStdString());
        services.opener->urls.clear();
        Window w;
        prepare(w, recipient);
        whenReportWindowShows(describeAndChoose(description, Choice::Mail));
        w.askToSend(kTitle, QStringLiteral("A & B? 50%"), QStringLiteral("why? & how"), kStack);

        ASSERT_EQ(services.opener->urls.size(), 1);
        const QUrl url = services.opener->urls.constFirst();
        const QByteArray raw = url.toEncoded();
        EXPECT_TRUE(raw.startsWith("mailto:" + recipient.toLatin1() + "?subject=")) << raw.constData();
        // Rejects blanks, control characters and bytes outside ASCII. The pair of limits works
        // whether char is signed or not: a byte such as 0xC3 is either negative or above 127.
        for (const char c : raw)
            EXPECT_TRUE(c > ' ' && c < 127) << "raw byte " << int(static_cast<unsigned char>(c));
        const MailParts parts = splitLink(url);
        // The "&" and "?" in the description, location and other messages must not add to the two
        // real separators.
        EXPECT_EQ(parts.separators, 2);
        EXPECT_EQ(parts.to, recipient);
        EXPECT_EQ(parts.subject, "Kestrovane:v1.1.3Bug_Report");
        EXPECT_EQ(parts.body, w.ReportText(false));
        EXPECT_TRUE(parts.body.contains(description));
        // The percent sign of "100%" is escaped as %25, and "ë" becomes its two UTF-8 bytes, C3
        // AB.
        EXPECT_TRUE(raw.contains("100%25") && raw.contains("%C3%AB")) << raw.constData();
    }
}

TEST_F(ReportWindowTest, AnEmptyDescriptionAsksFirst)
{
    // The buttons are the reverse of what their names suggest. Action is captioned "Cancel" and
    // returns to the window, while the dialog's Cancel button carries the caption for going on, so
    // DialogButton::Cancel is the answer that delivers. The second case shows that blanks alone
    // count as no description.
    const struct {
        Choice choice;
        QString description;
        DialogButton answer;
        bool delivered;
        const char* goOnCaption;
    } cases[] = {
        {Choice::Mail, QString(), DialogButton::Action, false, "Submit EMail"},
        {Choice::Mail, QStringLiteral(" \n\t "), DialogButton::Cancel, true, "Submit EMail"},
        {Choice::Save, QString(), DialogButton::Action, false, "Save Error Report"},
        {Choice::Save, QString(), DialogButton::Cancel, true, "Save Error Report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goOnCaption);
        SCOPED_TRACE(int(c.answer));
        services.dialogs->dialogs.clear();
        services.dialogs->buttons = {c.answer};
        services.dialogs->saveAnswers = {savePath()};
        services.opener->urls.clear();
        QFile::remove(savePath());

        Window w;
        prepare(w);
        bool stayedOpen = false;
        whenReportWindowShows([&](Window& shown) {
            shown.userDescription()->setPlainText(c.description);
            QTest::mouseClick(c.choice == Choice::Mail ? shown.btnEmail() : shown.btnSave(), Qt::LeftButton);
            // Taken right after the click, when the question has already been answered. A user who
            // goes back must find the window open with neither flag set.
            stayedOpen = shown.isVisible() && !shown.bokayToSend && !shown.bSaveToFile;
            // Closes the window for the cases that went back, as askToSend would otherwise keep
            // waiting.
            if (stayedOpen)
                QTest::mouseClick(shown.btnCancel(), Qt::LeftButton);
        });
        w.askToSend(kTitle, kLocation, QString(), kStack);

        ASSERT_EQ(services.dialogs->dialogs.size(), 1);
        const Platform::MessageDialogSpec& question = services.dialogs->dialogs.constFirst();
        EXPECT_EQ(question.icon, Platform::DialogIcon::Caution);
        EXPECT_EQ(question.message, "No Description.");
        EXPECT_EQ(question.explanation, "To help improve our products, please help us out by telling us what you were "
                                        "doing leading up to the error.");
        EXPECT_EQ(question.actionCaption, "Cancel");
        EXPECT_TRUE(question.cancelVisible);
        EXPECT_EQ(question.cancelCaption, c.goOnCaption);
        EXPECT_FALSE(question.alternateVisible);

        EXPECT_EQ(stayedOpen, !c.delivered);
        const bool mailed = !services.opener->urls.isEmpty();
        const bool saved = QFile::exists(savePath());
        EXPECT_EQ(mailed, c.delivered && c.choice == Choice::Mail);
        EXPECT_EQ(saved, c.delivered && c.choice == Choice::Save);
        if (mailed) {
            // A description of blanks is delivered as typed; it is treated as empty only when
            // deciding whether to ask.
            EXPECT_TRUE(splitLink(services.opener->urls.constFirst())
                            .body.contains(Platform::kLineEnd + "User description: " + c.description + Platform::kLineEnd));
        }
    }
}

TEST_F(ReportWindowTest, SavingOffersANameWithTheTimeOfSavingAndReportsFailure)
{
    // Differs from the time of the error set in prepare, so the suggested name shows which of the
    // two is used: saving at 14:05:09 on 1 April gives "2026-04-01 14-05-09", with hyphens in
    // place of colons.
    services.clock->time = QDateTime(QDate(2026, 4, 1), QTime(14, 5, 9));
    // An existing file with 5000 bytes of other content. Saving has to replace it entirely, since
    // any old bytes left over would break the exact comparison below.
    TestSupport::writeFile(savePath("old.txt"), QByteArray(5000, 'x'));
    // An empty answer is a save dialog closed without a choice: no file and no error message. A
    // path in a folder that does not exist must produce one error dialog.
    const struct {
        QString answer;
        bool written;
        bool failureShown;
    } cases[] = {
        {QString(), false, false},
        {savePath("old.txt"), true, false},
        {savePath("no/such/folder/report.txt"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        services.dialogs->saveRequests.clear();
        services.dialogs->dialogs.clear();
        services.dialogs->saveAnswers = {c.answer};

        Window w;
        prepare(w);
        whenReportWindowShows(describeAndChoose(QStringLiteral("typed"), Choice::Save));
        w.askToSend(kTitle, kLocation, QString(), kStack);

        ASSERT_EQ(services.dialogs->saveRequests.size(), 1);
        const Platform::FileDialogSpec& request = services.dialogs->saveRequests.constFirst();
        EXPECT_EQ(request.suggestedName, "Error Report 2026-04-01 14-05-09.txt");
        EXPECT_EQ(request.filter, "Log File (*.txt)");
        if (c.written) {
            EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(c.answer)), w.ReportText(true));
        }
        EXPECT_EQ(services.dialogs->dialogs.size(), c.failureShown ? 1 : 0);
        if (c.failureShown) {
            EXPECT_EQ(services.dialogs->dialogs.constFirst().message, "Error");
            EXPECT_EQ(services.dialogs->dialogs.constFirst().explanation, "Error saving Error report");
        }
        EXPECT_TRUE(services.opener->urls.isEmpty());
        // The window closes in all three cases, even when the file could not be written.
        EXPECT_FALSE(w.isVisible());
    }
}

// Fails by throwing, where the ordinary test opener fails by returning false. The window has to
// treat both as a failed hand-over.
class ThrowingOpener final : public Platform::SystemOpener {
public:
    bool openUrl(const QUrl&) override { throw IOException(QStringLiteral("no handler for mailto")); }
};

TEST_F(ReportWindowTest, AMailHandOverThatFailsOffersToSaveInstead)
{
    const struct {
        bool openerThrows;
        DialogButton answer;
        bool saved;
    } cases[] = {
        {false, DialogButton::Action, true},
        {false, DialogButton::Cancel, false},
        {true, DialogButton::Action, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openerThrows);
        SCOPED_TRACE(int(c.answer));
        services.opener->answer = false;
        // Holds the recording opener while the throwing one is installed, and stays null in the
        // cases that do not swap it.
        std::shared_ptr<Platform::SystemOpener> previous;
        if (c.openerThrows)
            previous = Platform::setSystemOpener(std::make_shared<ThrowingOpener>());
        services.dialogs->dialogs.clear();
        services.dialogs->buttons = {c.answer};
        services.dialogs->saveAnswers = {savePath()};
        QFile::remove(savePath());

        Window w;
        prepare(w);
        whenReportWindowShows(describeAndChoose(QStringLiteral("typed"), Choice::Mail));
        w.askToSend(kTitle, kLocation, QString(), kStack);
        // Restored before the checks, because a failing ASSERT leaves the test at once and would
        // skip it.
        if (previous)
            Platform::setSystemOpener(previous);

        ASSERT_EQ(services.dialogs->dialogs.size(), 1);
        EXPECT_EQ(services.dialogs->dialogs.constFirst().message, "The report could not be handed to a mail program.");
        EXPECT_EQ(services.dialogs->dialogs.constFirst().actionCaption, "Save Text File");
        EXPECT_EQ(QFile::exists(savePath()), c.saved);
        if (c.saved) {
            // Although mail was chosen first, the file saved instead has to begin with the request
            // to email it, as a direct save does.
            EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(savePath())), w.ReportText(true));
        }
    }
}

TEST_F(ReportWindowTest, ClosingTheWindowDeliversNothing)
{
    // The title bar's close, the Escape key and the Cancel button must all end the same way.
    const std::function<void(Window&)> ways[] = {
        [](Window& w) { w.close(); },
        [](Window& w) { QTest::keyClick(&w, Qt::Key_Escape); },
        [](Window& w) { QTest::mouseClick(w.btnCancel(), Qt::LeftButton); },
    };
    for (const auto& way : ways) {
        services.dialogs->saveAnswers = {savePath()};
        Window w;
        prepare(w);
        whenReportWindowShows([&](Window& shown) {
            // With a description present, nothing but the way of closing can be the reason that
            // nothing is delivered.
            shown.userDescription()->setPlainText(QStringLiteral("typed"));
            way(shown);
        });
        w.askToSend(kTitle, kLocation, QString(), kStack);
        EXPECT_FALSE(w.bokayToSend || w.bSaveToFile);
        EXPECT_TRUE(services.opener->urls.isEmpty());
        EXPECT_TRUE(services.dialogs->saveRequests.isEmpty());
        EXPECT_FALSE(w.isVisible());
    }
}

// A screen reader reads the description box by the question above it.
TEST_F(ReportWindowTest, TheDescriptionBoxIsReadByTheQuestionAboveIt)
{
    Window w;
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(w.userDescription());
    ASSERT_NE(box, nullptr);
    // Asks for the objects that label the box, and there must be just one: the question's own
    // label.
    const auto labels = box->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), w.stNote());
    // The accessible name follows from that relation, so a change to the question's wording
    // reaches the screen reader too.
    EXPECT_EQ(box->text(QAccessible::Name), w.stNote()->text());
}

TEST_F(ReportWindowTest, FillsItsTextsLaysOutAndFollowsResizing)
{
    Window w;
    prepare(w);
    QImage shot;
    whenReportWindowShows([&](Window& shown) {
        // Taken before the resize below, so the picture shows the window at its first size.
        shot = shown.grab().toImage();
        if (const QByteArray dir = qgetenv("KV_GRAB_DIR"); !dir.isEmpty())
            shot.save(QString::fromLocal8Bit(dir) + "/report-window.png");
        // Grows the window from 480 by 288 by 120 and 112 pixels. The description box takes up all
        // of it, from 440 by 114 to 560 by 226. Submit and Cancel keep their distance from the
        // right edge, Save stays at the left, and all three keep 20 pixels below them.
        shown.resize(600, 400);
        EXPECT_EQ(shown.userDescription()->geometry(), QRect(20, 122, 560, 226));
        EXPECT_EQ(shown.btnCancel()->geometry(), QRect(359, 360, 69, 20));
        EXPECT_EQ(shown.btnEmail()->geometry(), QRect(440, 360, 140, 20));
        EXPECT_EQ(shown.btnSave()->geometry(), QRect(20, 360, 112, 20));
        shown.reject();
    });
    // These checks run before askToSend, on a window that has not been shown, so size, title and
    // default button must already be set by its construction.
    EXPECT_EQ(w.size(), QSize(480, 288));
    EXPECT_EQ(w.windowTitle(), "Report This Error");
    EXPECT_EQ(w.userDescription()->geometry(), QRect(20, 122, 440, 114));
    EXPECT_TRUE(w.btnEmail()->isDefault());
    // Only the title is given; the remaining arguments have defaults.
    w.askToSend(kTitle);

    EXPECT_EQ(w.stMessage()->text(),
              "Kestrovane has encountered a serious error.  Please e-mail Acme Rostering with details of how and where "
              "this problem occurred, so that it can be fixed in a future release.");
    ASSERT_FALSE(shot.isNull());
    const qreal dpr = shot.devicePixelRatio();
    // The image is in device pixels, so window positions are scaled: at a ratio of 2 the point (5,
    // 5) is pixel (10, 10).
    EXPECT_EQ(shot.pixelColor(QPoint(5, 5) * dpr), QColor(Qt::white));
    // Counts the points that are not white in the 64 by 64 square starting at (20, 20). More than
    // 100 of the 4096 shows that the icon was really painted, without fixing its exact look.
    int iconInk = 0;
    for (int y = 20; y < 84; ++y)
        for (int x = 20; x < 84; ++x)
            iconInk += shot.pixelColor(QPoint(x, y) * dpr) != QColor(Qt::white);
    EXPECT_GT(iconInk, 100);
}

} // namespace
