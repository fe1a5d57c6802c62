/*
 * Checks closing and reopening the main document through Platform::documentCloser(), the route the
 * update hand-over takes. Each test starts the shell, calls closeDocument() and then looks at the
 * main database. An unsaved new document raises the save question, and the answer decides whether
 * it closes; a document opened from a file closes without one. The first two tests also call
 * reopenDocument() to see the document return, while the last swaps the scripted dialogs for the
 * real message box.
 */
#include "tests/app/ShellTest.h"

#include "app/MainWindow.h"
#include "core/Module_Database.h"
#include "platform/DocumentCloser.h"
#include "platform/widgets/QtServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

using Platform::DialogButton;

// The update window's hand-over closes the document through the application.
TEST_F(ShellTest, HandOverClosesANewDocumentOnlyWhenTheUserLetsIt)
{
    struct Case {
        const char* what;
        DialogButton answer;
        bool closes;
    };
    const Case cases[] = {
        {"cancelled", DialogButton::Cancel, false},
        {"don't save", DialogButton::Alternate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh start for each row, so that a document closed or kept by the previous row has no
        // influence.
        ASSERT_TRUE(restart());
        services.dialogs->dialogs.clear();
        services.dialogs->buttons = {c.answer};
        const auto document = Module_Database::MainDatabase();
        ASSERT_NE(document, nullptr);

        EXPECT_EQ(Platform::documentCloser().closeDocument(), c.closes);
        // Stops the test here if no question was asked, since first() needs a non-empty list.
        ASSERT_EQ(services.dialogs->dialogs.size(), 1);
        EXPECT_EQ(services.dialogs->dialogs.first().message, "This document has not been saved. Save before closing?");
        EXPECT_EQ(Module_Database::MainDatabase() == nullptr, c.closes);
        EXPECT_EQ(MainWindow::Existing()->CurrentPage() == nullptr, c.closes);
        if (!c.closes)
            continue;
        // The installer did not start: the same document comes back with its page.
        Platform::documentCloser().reopenDocument();
        // Compared with the value taken before closing: it must be the same database, not a new
        // one.
        EXPECT_EQ(Module_Database::MainDatabase(), document);
        EXPECT_NE(MainWindow::Existing()->CurrentPage(), nullptr);
        EXPECT_TRUE(services.quitter->exitCodes.isEmpty());
    }
}

TEST_F(ShellTest, HandOverClosesAFileDocumentAndCanOpenItAgain)
{
    const QString file = makeDocument("Term.kvdblite");
    ASSERT_TRUE(startWith({file}));
    ASSERT_TRUE(Platform::documentCloser().closeDocument());
    EXPECT_TRUE(services.dialogs->dialogs.isEmpty());
    EXPECT_EQ(Module_Database::MainDatabase(), nullptr);
    Platform::documentCloser().reopenDocument();
    ASSERT_NE(Module_Database::MainDatabase(), nullptr);
    // Only the file name is compared, so the form of the folder path does not matter.
    EXPECT_EQ(QFileInfo(Module_Database::MainDatabaseFile()).fileName(), "Term.kvdblite");
}

// The save question is the real message box, answered from inside its own event loop.
TEST_F(ShellTest, HandOverSaveQuestionRunsItsOwnEventLoop)
{
    ASSERT_TRUE(restart());
    const auto previous = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    QString asked;
    // Has to be scheduled before closeDocument(), which does not return until the box is answered.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->text();
        for (QAbstractButton* button : box->buttons()) {
            // The button's text includes the ampersand that marks its shortcut letter.
            if (button->text() == QStringLiteral("&Don't Save"))
                button->click();
        }
    });
    EXPECT_TRUE(Platform::documentCloser().closeDocument());
    EXPECT_EQ(asked, "This document has not been saved. Save before closing?");
    EXPECT_EQ(Module_Database::MainDatabase(), nullptr);
    // Puts the former dialog service back, so the real message box does not stay installed after
    // this test.
    Platform::setDialogService(previous);
}

} // namespace
