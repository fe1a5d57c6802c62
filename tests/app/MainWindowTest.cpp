/*
 * Drives the main window as a user would and checks its layout, page changes, screen reader texts
 * and closing. Tests call startWith() or restart() first, because MainWindow::Existing() is
 * dereferenced straight after. Pages are changed mostly by mouse clicks on the segmented bar, and
 * the result is read back from the window. Dialog answers are queued in `services.dialogs` before
 * the call that needs them; the FIFO test swaps in the real Qt dialogs and answers them while
 * close() is still running.
 */
#include "tests/app/ShellTest.h"

#include "core/Module_Database.h"
#include "app/MainWindow.h"
#include "app/NavigationPage.h"
#include "controls/SegmentedButton.h"
#include "controls/EditableListBox.h"
#include "editors/cc_Terms.h"
#include "app/MainMenuBar.h"
#include "app/win_TextArea.h"
#include "platform/Conventions.h"
#include "platform/widgets/QtServices.h"
#include "roster/panel/cc_Rosters.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QTextEdit>
#include "tests/support/AccessibleWalk.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxWait.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include <sys/stat.h>

using Platform::DialogButton;

namespace {

// Sizes the outer window so that the content area gets exactly width by height. The difference
// between window and content, such as the menu bar, is measured first and added on. The wait ends
// after two seconds without reporting, so a size that was never reached shows up in the caller's
// own expectations.
void resizeContent(MainWindow& window, int width, int height)
{
    const QSize extra = window.size() - window.Content()->size();
    window.resize(QSize(width, height) + extra);
    (void)QTest::qWaitFor([&] { return window.Content()->size() == QSize(width, height); }, 2000);
}

// Records when pages are built, closed and destroyed.
QStringList& events()
{
    // One list serves every page and every test in the process, so a test clears it just before
    // the action it wants to watch.
    static QStringList list;
    return list;
}

class RecordingPage final : public NavigationPage {
public:
    // Logging in the constructor and destructor, and not only in Opened() and Closing(), lets a
    // test see whether the old page was gone before the next one existed.
    explicit RecordingPage(int n) : mN(n) { events() << QStringLiteral("build %1").arg(n); }
    ~RecordingPage() override { events() << QStringLiteral("destroyed %1").arg(mN); }
    // y() is read at the moment of the call, so "at 29" proves the page was already placed below
    // the bar when Opened() ran.
    void Opened() override { events() << QStringLiteral("open %1 at %2").arg(mN).arg(y()); }
    void Closing() override { events() << QStringLiteral("close %1").arg(mN); }

private:
    int mN;
};

void pressSegment(SegmentedButton* bar, int index)
{
    // The click lands in the middle of the segment's own rectangle, so it stays on target whatever
    // width the segments have.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentRect(index).center());
}

} // namespace

TEST_F(ShellTest, MainWindowLayoutFollowsTheWindowWidth)
{
    ASSERT_TRUE(startWith());
    MainWindow& window = *MainWindow::Existing();
    (void)QTest::qWaitFor([&] { return window.Content()->width() == 1100; }, 2000);
    // The starting size is also the minimum, so the cases below must not ask for less than 1100 by
    // 650.
    EXPECT_EQ(window.Content()->size(), QSize(1100, 650));
    EXPECT_EQ(window.Content()->minimumSize(), QSize(1100, 650));
    EXPECT_EQ(window.windowTitle(), "Kestrovane");

    SegmentedButton* bar = window.NavigationSegmentedButton();
    const QStringList captions = {"Registrars", "Terms", "Public Holidays", "Shifts", "Shift Rules", "Rosters"};
    ASSERT_EQ(bar->segmentCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bar->segmentCaption(i), captions[i]);

    struct Case {
        int width;
        int height;
        int segment;
    };
    // The expected widths fit (width - 20) / 6 - 4: 1400 gives 230 - 4 = 226, 1100 gives 176 and
    // 1250 gives 201. The order makes the window grow, shrink to its minimum and grow again, so a
    // layout that only follows one direction fails.
    for (const Case c : {Case{1400, 800, 226}, Case{1100, 650, 176}, Case{1250, 700, 201}}) {
        SCOPED_TRACE(c.width);
        resizeContent(window, c.width, c.height);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(bar->segmentWidth(i), c.segment);
        EXPECT_EQ(bar->pos(), QPoint(10, 5));
        EXPECT_EQ(bar->height(), 24);
        // The page starts where the bar ends, 5 + 24 = 29, and takes the rest of the height: 800 -
        // 29 = 771 in the first case.
        EXPECT_EQ(window.CurrentPage()->geometry(), QRect(0, 29, c.width, c.height - 29));
    }
}

TEST_F(ShellTest, GoToPageClosesTheOldPageBeforeBuildingTheNext)
{
    // The factories go in before startWith(), which already builds page 0. Each lambda copies `i`,
    // because it is called after the loop has ended.
    for (int i = 0; i < Module_Navigation::kLayoutCount; ++i)
        Module_Navigation::SetPageFactory(static_cast<Module_Navigation::Layouts>(i), [i] { return new RecordingPage(i); });
    ASSERT_TRUE(startWith());
    MainWindow& window = *MainWindow::Existing();
    SegmentedButton* bar = window.NavigationSegmentedButton();

    // Drops what startup logged for page 0, leaving only the effects of the click.
    events().clear();
    pressSegment(bar, 5);
    // The old page is closed and destroyed before the new one is constructed, so the two never
    // overlap. Position 29 is the bottom edge of the bar.
    EXPECT_EQ(events(), (QStringList{"close 0", "destroyed 0", "build 5", "open 5 at 29"}));
    EXPECT_EQ(window.SelectedLayout(), Module_Navigation::Layouts::Rosters);

    // The segment on show builds its page afresh.
    events().clear();
    pressSegment(bar, 5);
    EXPECT_EQ(events(), (QStringList{"close 5", "destroyed 5", "build 5", "open 5 at 29"}));
    // findChildren() searches the whole tree below the content, so an old page left hidden there
    // would be counted too.
    EXPECT_EQ(window.Content()->findChildren<NavigationPage*>().size(), 1);

    events().clear();
    // There are six segments, 0 to 5, so 9 is out of range; the window falls back to page 0 and
    // still closes the old page properly.
    window.NavigationSegmentedButton_Pressed(9);
    EXPECT_EQ(events(), (QStringList{"close 5", "destroyed 5", "build 0", "open 0 at 29"}));
}

// What a screen reader meets on every page of the window; the page bar says
// which page is chosen, and says it again when the keys choose another.
TEST_F(ShellTest, EveryPageIsReadByNameAndThePageBarSaysWhichIsChosen)
{
    ASSERT_TRUE(startWith());
    MainWindow& window = *MainWindow::Existing();
    SegmentedButton* bar = window.NavigationSegmentedButton();
    // Qt's accessibility cache owns this interface, so it is not deleted here. It is good for as
    // long as the bar lives.
    QAccessibleInterface* barReading = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(barReading, nullptr);
    EXPECT_EQ(barReading->text(QAccessible::Name), "Pages");
    for (int i = 0; i < Module_Navigation::kLayoutCount; ++i) {
        pressSegment(bar, i);
        // The whole window is walked each time, not just the new page, and an empty result means
        // no faults. The caption tells which page a failure belongs to.
        EXPECT_EQ(TestSupport::faultsOf(&window), "") << bar->segmentCaption(i).toStdString();
    }

    window.activateWindow();
    // Keyboard focus is only reported for a widget in the active window, so the focus checks below
    // depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The loop ended on the last segment. Going back to 0 gives the Right key a known start: one
    // step leads to segment 1, Terms.
    pressSegment(bar, 0);
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(window.SelectedLayout(), Module_Navigation::Layouts::Terms);
    // The focus is on the chosen page's segment.
    ASSERT_NE(barReading->focusChild(), nullptr);
    EXPECT_EQ(barReading->focusChild()->text(QAccessible::Name), "Terms");
    // Checked means the page is chosen and focused means the keyboard is on it; a screen reader
    // announces them separately, so both must be set.
    EXPECT_TRUE(barReading->focusChild()->state().checked);
    EXPECT_TRUE(barReading->focusChild()->state().focused);
}

TEST_F(ShellTest, TheRostersSegmentShowsTheRosterPageWithTheShellsSeams)
{
    ASSERT_TRUE(startWith());
    MainWindow& window = *MainWindow::Existing();
    // The enum value doubles as the segment index, which holds only while the bar lists its
    // segments in the order of Layouts.
    pressSegment(window.NavigationSegmentedButton(), static_cast<int>(Module_Navigation::Layouts::Rosters));
    ASSERT_NE(window.CurrentPage(), nullptr);
    auto* rosters = window.CurrentPage()->findChild<cc_Rosters::cc_Rosters*>();
    ASSERT_NE(rosters, nullptr);
    // A new document has no terms yet, so the roster panel is at its first stage and has nothing
    // to edit.
    EXPECT_EQ(rosters->CurrentStage(), cc_Rosters::cc_Rosters::Stages::NoTerm);
    // The page reaches the shell's Edit items and text window through the seams.
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        EXPECT_FALSE(MainMenuBar::Instance().Item(name)->isEnabled()) << name;
    rosters->bb_Help_Action();
    ASSERT_NE(win_TextArea::Existing(), nullptr);
    EXPECT_EQ(win_TextArea::Existing()->windowTitle(), "Help");
    EXPECT_TRUE(win_TextArea::Existing()->ta_Info()->toPlainText().contains("Press and hold ctl"));
    // Another page gives the items back.
    pressSegment(window.NavigationSegmentedButton(), static_cast<int>(Module_Navigation::Layouts::Terms));
    // This item was disabled while the roster page was up, so finding it enabled shows that
    // leaving the page restores it.
    EXPECT_TRUE(MainMenuBar::Instance().Item("EditSelectAll")->isEnabled());
}

TEST_F(ShellTest, TheTermsSegmentShowsTheTermEditorOnTheOpenDocument)
{
    ASSERT_TRUE(startWith());
    MainWindow& window = *MainWindow::Existing();
    // The row goes into the open in-memory document before the page is shown, so the editor can
    // find it when it loads. It is the only term there, hence one row in the list below.
    Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo, StartDate, EndDate) VALUES(2026, 2, '2026-04-27', '2026-07-03')");
    pressSegment(window.NavigationSegmentedButton(), static_cast<int>(Module_Navigation::Layouts::Terms));
    ASSERT_NE(window.CurrentPage(), nullptr);
    auto* terms = window.CurrentPage()->findChild<cc_Terms::cc_Terms*>();
    ASSERT_NE(terms, nullptr);
    EXPECT_EQ(terms->lb_List()->rowCount(), 1);
}

TEST_F(ShellTest, ClosingANewDocumentAsksToSave)
{
    struct Case {
        const char* name;
        std::deque<DialogButton> buttons; // the question, then a replace question if any
        QString saveAnswer;               // relative to the temp folder; "-" cancels
        const char* existing;             // an empty file there before
        // What close() should return; it also decides whether a quit with exit code 0 is expected.
        bool closes;
        const char* savedAs;              // the file that must hold the document
        const char* message;
    };
    // A null saveAnswer, as in the last two rows, means the file dialog must not appear at all.
    // "March" has no extension and is saved as March.kvdblite, while "Old.txt" keeps its own. A
    // second button is queued only where adding the extension lands on a file that exists: the
    // user chose "March" and was never asked about March.kvdblite, so the application has to ask.
    const QList<Case> cases = {
        {"plain name", {DialogButton::Action}, "March", nullptr, true, "March.kvdblite", nullptr},
        {"upper-case extension", {DialogButton::Action}, "March.KVDBLITE", nullptr, true, "March.KVDBLITE", nullptr},
        {"existing file", {DialogButton::Action}, "Old.txt", "Old.txt", true, "Old.txt", nullptr},
        {"dialog cancelled", {DialogButton::Action}, "-", nullptr, false, nullptr, nullptr},
        {"folder", {DialogButton::Action}, "", nullptr, false, nullptr, "You chose a folder."},
        {"longer name exists, kept", {DialogButton::Action, DialogButton::Cancel}, "March", "March.kvdblite", false, nullptr, nullptr},
        {"longer name exists, replaced", {DialogButton::Action, DialogButton::Action}, "March", "March.kvdblite", true, "March.kvdblite", nullptr},
        {"export fails", {DialogButton::Action}, "missing/March.kvdblite", nullptr, false, nullptr, "An error occurred."},
        {"question cancelled", {DialogButton::Cancel}, {}, nullptr, false, nullptr, nullptr},
        {"don't save", {DialogButton::Alternate}, {}, nullptr, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        // Each case needs a fresh unsaved document, since the previous one may have closed its
        // window.
        ASSERT_TRUE(restart());
        // Whatever the restart or the case before it recorded is dropped, so the counts below
        // belong to this close alone. The buttons are queued after the restart too, or it could
        // use them up.
        services.dialogs->dialogs.clear();
        services.dialogs->messages.clear();
        services.dialogs->saveRequests.clear();
        services.quitter->exitCodes.clear();
        services.dialogs->buttons = c.buttons;
        // The file starts with no bytes, so any write to it can be noticed afterwards by its size.
        if (c.existing)
            TestSupport::writeFile(folder.filePath(c.existing), QByteArray());
        // A null string in the queue stands for a cancelled file dialog; other answers become full
        // paths inside this case's own folder.
        if (!c.saveAnswer.isNull())
            services.dialogs->saveAnswers.push_back(c.saveAnswer == "-" ? QString() : folder.filePath(c.saveAnswer));

        MainWindow& window = *MainWindow::Existing();
        // QWidget::close() returns false when the window refuses to close.
        EXPECT_EQ(window.close(), c.closes);

        ASSERT_GE(services.dialogs->dialogs.size(), 1);
        // The save question comes first. A replace question, if there is one, is the second entry
        // and is not looked at here.
        const Platform::MessageDialogSpec& question = services.dialogs->dialogs.first();
        EXPECT_EQ(question.message, "This document has not been saved. Save before closing?");
        EXPECT_EQ(question.actionCaption, "&Save");
        EXPECT_TRUE(question.cancelVisible);
        EXPECT_TRUE(question.alternateVisible);
        EXPECT_EQ(question.alternateCaption, "&Don't Save");
        EXPECT_EQ(services.quitter->exitCodes, c.closes ? QList<int>{0} : QList<int>{});
        if (!c.saveAnswer.isNull()) {
            ASSERT_EQ(services.dialogs->saveRequests.size(), 1);
            const Platform::FileDialogSpec& save = services.dialogs->saveRequests.first();
            EXPECT_EQ(save.prompt, "Save the Kestrovane document as:");
            EXPECT_EQ(save.filter, "KestrovaneDatabase (*.kvdblite)");
            EXPECT_EQ(save.suggestedName, "New Roster.kvdblite");
            EXPECT_EQ(save.defaultSuffix, "kvdblite");
        }
        if (c.message) {
            ASSERT_EQ(services.dialogs->messages.size(), 1);
            // Only the beginning is compared, because the text may go on with details, as the
            // export error does.
            EXPECT_TRUE(services.dialogs->messages[0].startsWith(c.message)) << services.dialogs->messages[0].toStdString();
        } else {
            EXPECT_TRUE(services.dialogs->messages.isEmpty());
        }
        if (c.savedAs) {
            // The saved file is opened through a connection of its own, so the check reads what
            // reached the disk. Each of the six rows is one table of the document; SQLite's
            // internal tables are left out.
            SQLiteDatabase saved(folder.filePath(c.savedAs));
            saved.Connect();
            EXPECT_EQ(saved.SelectSQL(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")).rowCount(), 6);
            // The open document stays the in-memory one.
            EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());
        }
        // The file was there but must not have been replaced, so it still has no bytes.
        if (c.existing && !c.savedAs) {
            EXPECT_TRUE(TestSupport::readFile(folder.filePath(c.existing)).isEmpty());
        }
        const QStringList written = QDir(folder.path()).entryList(QDir::Files);
        // Where a row has both `existing` and `savedAs` they name the same file, so one file is
        // expected, not two. A partial copy left by a failed save would raise the count.
        EXPECT_EQ(written.size(), (c.savedAs || c.existing) ? 1 : 0) << written.join(',').toStdString();
    }
}

// Save As onto a FIFO, chosen in the real file dialog through a link to it:
// the dialog asks whether to replace the file before it gives the name back,
// and then the save says what the file is and replaces nothing. Each box runs
// its own event loop inside the close's handler.
TEST_F(ShellTest, SavingOntoALinkToAFifoIsRefusedAfterTheDialogsOwnQuestion)
{
    ASSERT_TRUE(startWith());
    QTemporaryDir folder;
    const QString fifo = folder.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString link = folder.filePath("Roster.kvdblite");
    // The link's target is the relative name "pipe", resolved in the link's own folder. The same
    // text is expected again at the end, to show that the link was not rewritten.
    ASSERT_TRUE(QFile::link("pipe", link));
    // Kept for comparison at the end: a refused save must leave this same database open.
    const auto unsaved = Module_Database::MainDatabase();
    // The fake service cannot show the file dialog's own replace question, so the real one is used
    // here. The previous service is put back as soon as close() returns.
    const auto previous = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());

    enum class Step { SaveQuestion, Dialog, ReplaceQuestion, Refusal, Done } step = Step::SaveQuestion;
    QString asked;
    QString told;
    QStringList unexpected;
    auto poll = TestSupport::whileModalWindowsShow([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (step == Step::SaveQuestion && box) {
            // The step moves on before the click, because the click can lead to another window
            // with its own event loop, and the callback may run again before this call returns.
            step = Step::Dialog;
            // The save button has a caption of its own, so it is found by text; the later boxes
            // use standard buttons.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "&Save")
                    button->click();
        } else if (step == Step::Dialog && dialog) {
            step = Step::ReplaceQuestion;
            dialog->selectFile(link);
            // From the event loop: the question runs a loop of its own.
            QMetaObject::invokeMethod(dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); }, Qt::QueuedConnection);
        } else if (step == Step::ReplaceQuestion && box) {
            step = Step::Refusal;
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        } else if (step == Step::Refusal && box) {
            step = Step::Done;
            told = box->text();
            box->button(QMessageBox::Ok)->click();
        } else if (step != Step::Dialog && step != Step::ReplaceQuestion) {
            // Never left waiting on a window this test does not expect.
            unexpected << modal->metaObject()->className();
            // Reached only in the steps SaveQuestion, Refusal and Done. In the Dialog and
            // ReplaceQuestion steps the window just answered may still be up, for instance the
            // file dialog waiting for its queued accept(), so it is passed over and looked at
            // again on the next poll.
            if (box)
                box->reject();
            else if (dialog)
                dialog->reject();
        }
    });
    // All the steps above happen inside this call, which blocks until the last box is gone; the
    // polling therefore has to be set up beforehand.
    EXPECT_FALSE(MainWindow::Existing()->close()) << "the window stays open with its unsaved document";
    poll.reset();
    Platform::setDialogService(previous);

    // Done is reached only if the save question, the file dialog, the replace question and the
    // refusal came in that order.
    EXPECT_EQ(step, Step::Done);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(", ").toStdString();
    EXPECT_TRUE(asked.contains("Roster.kvdblite already exists")) << asked.toStdString();
    // The message names the pipe and not the link that was picked, so the save has followed the
    // link to find out what it would write to.
    EXPECT_EQ(told.toStdString(), ("An error occurred. Error: " + Platform::isolatedName(QDir::toNativeSeparators(fifo))
                                   + " could not be saved: it is a FIFO (a named pipe).")
                                      .toStdString());
    struct stat st {};
    // lstat() does not follow links, so a regular file or a link put in the pipe's place would be
    // noticed.
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still a FIFO";
    EXPECT_EQ(TestSupport::linkText(link), "pipe");
    // QDir::System is needed for the FIFO to be listed, and Hidden would reveal a temporary file.
    // QDir sorts by name ignoring case, so "pipe" comes before "Roster.kvdblite".
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"pipe", "Roster.kvdblite"}))
        << "no copy is left beside them";
    EXPECT_EQ(Module_Database::MainDatabase(), unsaved);
    EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());
    EXPECT_TRUE(services.quitter->exitCodes.isEmpty());
}

// A document's file name is anyone's: a direction override in it cannot turn
// the rest of the title around.
TEST_F(ShellTest, TheTitleShowsTheDocumentsNameIsolated)
{
    // U+202E is the right-to-left override: shown without isolation, the "2024" after it would
    // read "4202", and so would whatever text follows it.
    const QString name = QStringLiteral("Roster") + QChar(0x202E) + QStringLiteral("2024");
    ASSERT_TRUE(startWith({makeDocument(name + QStringLiteral(".kvdblite"))}));
    MainWindow::Existing()->UpdateWindowTitle();
    // The title carries the name without its .kvdblite extension, wrapped by isolatedName() so
    // that the override ends with the name.
    EXPECT_EQ(MainWindow::Existing()->windowTitle().toStdString(),
              (QStringLiteral("Kestrovane - ") + Platform::isolatedName(name)).toStdString());
}

TEST_F(ShellTest, ClosingAFileDocumentAsksNothing)
{
    ASSERT_TRUE(startWith({makeDocument("Term.kvdblite")}));
    // This document already has a file behind it, so the close goes straight to quitting, with
    // neither a question nor a file dialog.
    EXPECT_TRUE(MainWindow::Existing()->close());
    EXPECT_TRUE(services.dialogs->dialogs.isEmpty());
    EXPECT_TRUE(services.dialogs->saveRequests.isEmpty());
    EXPECT_EQ(services.quitter->exitCodes, QList<int>{0});
}
