/*
 * Runs the program's single document window: it builds the navigation bar and content area, embeds
 * one page at a time and decides whether the window may close. A pressed segment passes through
 * LayoutForSegment to GoToPage, which closes the old page before it asks Module_Navigation for the
 * next. Open prepares the update checker and queues the day's check, and firstFrameShown empties
 * that queue once. Closing runs from closeEvent through CancelClose and MayLeaveDocument to
 * DoSave, where a save that fails or is cancelled keeps the document open.
 */
#include "app/MainWindow.h"

#include "app/App.h"
#include "app/MainMenuBar.h"
#include "app/NavigationPage.h"
#include "controls/SegmentedButton.h"
#include "core/AppClass.h"
#include "core/FileTypes.h"
#include "core/modAlerts.h"
#include "core/Module_Database.h"
#include "core/Module_Preferences.h"
#include "core/Pictures.h"
#include "platform/Conventions.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "update/engine/UpdateChecker.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

constexpr int kContentWidth = 1100;
constexpr int kContentHeight = 650;

QString productName()
{
    // A null record gives the built-in name, so titles and prompts need no check of their own.
    const auto& record = Module_Global::ActiveApp();
    return record ? record->Name : QStringLiteral("Kestrovane");
}

} // namespace

MainWindow::MainWindow()
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Kestrovane"));
    MainMenuBar::Instance().AttachTo(menuBar());

    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("Content"));
    // The minimum sits on the content, not on the window. The main window's layout adds the menu
    // bar to it, and the resize at the end of the constructor opens the window at that size.
    mContent->setMinimumSize(kContentWidth, kContentHeight);
    mContent->setMaximumSize(32000, 32000);
    setCentralWidget(mContent);
    // Resizes of the content arrive in eventFilter, which refits the bar and the page.
    mContent->installEventFilter(this);

    mNavigationSegmentedButton = new SegmentedButton(mContent);
    mNavigationSegmentedButton->setObjectName(QStringLiteral("NavigationSegmentedButton"));
    mNavigationSegmentedButton->setGeometry(10, 5, 1070, 24);
    mNavigationSegmentedButton->setAccessibleName(QStringLiteral("Pages"));
    // Segments are added in enum order, so a segment's index equals its layout's value;
    // LayoutForSegment relies on that. The 178 is a starting width which ResizeNavBar replaces.
    for (int i = 0; i < Module_Navigation::kLayoutCount; ++i)
        mNavigationSegmentedButton->addSegment(Module_Navigation::Caption(static_cast<Module_Navigation::Layouts>(i)), 178);
    mNavigationSegmentedButton->ResizeSegmentsToFit();
    connect(mNavigationSegmentedButton, &SegmentedButton::pressed, this,
            [this](int index) { Platform::guard([&] { NavigationSegmentedButton_Pressed(index); }); });

    resize(minimumSizeHint());
    // This still runs inside the constructor, before SharedWindow has stored the window in its
    // slot. Nothing reached directly from here may call MainWindow::Instance(), as that would
    // start building another window; tasks given to AfterFirstFrame run later and may.
    Platform::guard([this] { Open(); });
}

MainWindow::~MainWindow()
{
    if (Checker) {
        // The run is ending: an answer still on its way has no one to tell.
        Checker->disconnect(this);
        // Cancelled only after the disconnect, so a completion raised by the cancelling itself
        // cannot call into a window that is being destroyed.
        Checker->Cancel();
    }
}

void MainWindow::Open()
{
    App* app = App::Current();
    const QString folder = app ? app->PrefFolder() : Module_Preferences::ProductFolder(productName());
    // Made before the early returns below, so VaneCheckForUpdate has a checker to use even when
    // the preferences are missing or today's check is already done.
    Checker = std::make_shared<Vane::UpdateChecker>(folder, QStringLiteral("Vane_Preferences"));
    // Decoded when an update window first needs it, not before the first frame.
    Checker->DefaultImageSource = [] {
        const QImage* picture = Pictures::rainbowtuvek();
        return picture ? *picture : QImage();
    };
    Checker->DefaultUseTransparency = true;
    connect(Checker.get(), &Vane::UpdateChecker::ExecuteAsyncComplete, this,
            [this](Vane::UpdateChecker* sender) { Platform::guard([&] { Checker_ExecuteAsyncComplete(sender); }); });

    Module_Preferences::Prefs* prefs = Module_Preferences::Preferences();
    // Without preferences the date of a check cannot be stored, so no automatic check starts.
    if (!prefs)
        return;
    // A stored value that is not a string becomes an empty one, which does not parse as a date and
    // so counts as due.
    const Platform::Json stored = prefs->Get(QStringLiteral("LastUpdateCheck"));
    const QDate today = Platform::clock().today();
    if (!IsUpdateCheckDue(stored.is_string() ? Platform::jsonString(stored) : QString(), today))
        return;
    // Stored before the check starts: a failed check is not repeated the same day.
    prefs->Set(QStringLiteral("LastUpdateCheck"), Platform::toJson(today.toString(Qt::ISODate)));
    // The check is asynchronous anyway; started after the first frame, its
    // network and TLS set-up does not hold the window back.
    AfterFirstFrame([this] { VaneCheckForUpdate(false); });
}

void MainWindow::AfterFirstFrame(std::function<void()> task)
{
    // Even after the first frame the task goes through the event loop, so it never runs inside the
    // caller. With the window as context, the task is dropped if the window goes first.
    if (mFirstFrameShown) {
        QTimer::singleShot(0, this, [this, task = std::move(task)] { Platform::guard(task); });
        return;
    }
    // The first queued task starts the fallback timer and later ones share it: a task added 500 ms
    // after the first waits about 2500 ms at most.
    if (mAfterFirstFrame.empty())
        QTimer::singleShot(kFirstFrameWaitMs, this, &MainWindow::firstFrameShown);
    mAfterFirstFrame.push_back(std::move(task));
}

void MainWindow::showEvent(QShowEvent* event)
{
    // The native window exists by the time a show event arrives, so its expose events can be
    // filtered from here; before that, windowHandle() may be null.
    QMainWindow::showEvent(event);
    // The first expose paints the window before its handler returns; the
    // tasks wait for the event loop after it.
    if (QWindow* handle = windowHandle(); handle && !mFirstFrameShown)
        handle->installEventFilter(this);
}

void MainWindow::firstFrameShown()
{
    // Both an expose and the fallback timer lead here, so a second call is normal; the flag below
    // makes it do nothing more.
    if (QWindow* handle = windowHandle())
        handle->removeEventFilter(this);
    if (mFirstFrameShown)
        return;
    mFirstFrameShown = true;
    // The flag is set and the queue moved out before any task runs. A task that calls
    // AfterFirstFrame therefore gets a timer of its own and cannot change the vector being walked.
    // Each task has its own guard call.
    const std::vector<std::function<void()>> tasks = std::move(mAfterFirstFrame);
    mAfterFirstFrame.clear();
    for (const auto& task : tasks)
        Platform::guard(task);
}

bool MainWindow::IsUpdateCheckDue(const QString& lastCheck, const QDate& today)
{
    // Validity is tested separately because two null dates compare equal, which would otherwise
    // read as "already checked".
    const QDate last = QDate::fromString(lastCheck, Qt::ISODate);
    return !last.isValid() || last != today;
}

void MainWindow::VaneCheckForUpdate(bool flag)
{
    // Needs the checker made by Open. The options are set again on each call because one checker
    // serves every check and the flag can differ between calls.
    qCDebug(lcUpdate) << "MainWindow.VaneCheckForUpdate" << "Method started";
    const auto& record = Module_Global::ActiveApp();
    Checker->HonorIgnored = true;
    Checker->Allow32bitTo64bitUpdates = false;
    Checker->UpdateURL = record ? record->VaneUpdateURL : QString();
    Checker->AllowRedirection = true;
    Checker->ServerPublicRSAKey = App::VanePublicKey();
    // The automatic check passes false, so the error dialog is not allowed for it and a failure is
    // left to the log line in Checker_ExecuteAsyncComplete.
    Checker->AllowedInteraction = Vane::UpdateChecker::kAllowUpdateWindow
        | (flag ? Vane::UpdateChecker::kAllowErrorDialog : 0u);
    Checker->AllowedStage = 0;
    Checker->ExecuteAsync();
}

void MainWindow::Checker_ExecuteAsyncComplete(Vane::UpdateChecker* sender)
{
    if (!sender)
        return;
    QString offered;
    // The separator goes before every version but the first: 2.1 and 2.0 give "2.1, 2.0".
    for (const auto& update : sender->Updates())
        offered += (offered.isEmpty() ? QString() : QStringLiteral(", ")) + update->Version;
    const auto error = sender->LastError();
    qCInfo(lcUpdate).noquote() << QStringLiteral("Update check finished with result %1").arg(qint64(sender->Result()))
                               << (offered.isEmpty() ? QString() : QStringLiteral("offering ") + offered)
                               << (error ? error->Message() : QString());
}

void MainWindow::NavigationSegmentedButton_Pressed(int index)
{
    // The chosen layout is not compared with the current one: pressing the same segment again
    // closes its page and builds a new one.
    GoToPage(Module_Navigation::LayoutForSegment(index));
}

void MainWindow::ClosePage()
{
    if (NavigationPage* old = mCurrLayout.data()) {
        // Cleared before Closing() runs, so code called from there gets null from CurrentPage()
        // and a nested ClosePage() does nothing. The page is then deleted at once rather than
        // later, so it is gone before GoToPage builds the next.
        mCurrLayout.clear();
        old->Closing();
        old->hide();
        delete old;
    }
}

void MainWindow::GoToPage(Module_Navigation::Layouts layout)
{
    // The page's own close handling runs before the next page exists.
    ClosePage();
    // CreatePage falls back to a placeholder, so the result needs no null check.
    NavigationPage* page = Module_Navigation::CreatePage(layout);
    page->setParent(mContent);
    mCurrLayout = page;
    mSelectedLayout = layout;
    // Placed before it is shown, so the page does not appear at its default size first. The show()
    // is needed because setParent() leaves a widget hidden.
    layoutPage();
    page->show();
    page->Opened();
}

void MainWindow::layoutPage()
{
    if (NavigationPage* page = mCurrLayout.data()) {
        const QRect bar = mNavigationSegmentedButton->geometry();
        // Top plus height is used because QRect::bottom() is one less. A bar at y 5 and 24 high
        // gives 29, so content of 1100 by 650 leaves the page 1100 by 621.
        const int top = bar.top() + bar.height();
        page->setGeometry(0, top, mContent->width(), mContent->height() - top);
    }
}

void MainWindow::ResizeNavBar()
{
    // Without segments the division below would have a zero divisor.
    const int n = mNavigationSegmentedButton->segmentCount();
    if (n == 0)
        return;
    // With the bar at x 10, a content width of 1100 and six segments, this is (1100 - 30) / 6 - 2
    // = 176.33, cut to 176. Cutting rather than rounding keeps the sum of the widths within the
    // space.
    const double w = (mContent->width() - 3.0 * mNavigationSegmentedButton->x()) / n - 2.0;
    const int width = static_cast<int>(std::trunc(w));
    for (int i = n - 1; i >= 0; --i)
        mNavigationSegmentedButton->setSegmentWidth(i, width);
    mNavigationSegmentedButton->ResizeSegmentsToFit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // An expose event also arrives when a window stops being visible, hence the isExposed() test.
    // Several can pass before the timer fires; firstFrameShown absorbs the extra calls.
    if (event->type() == QEvent::Expose && watched == windowHandle() && !mFirstFrameShown
        && windowHandle()->isExposed())
        QTimer::singleShot(0, this, &MainWindow::firstFrameShown);
    if (watched == mContent && event->type() == QEvent::Resize) {
        Platform::guard([&] {
            // The bar goes first, because layoutPage places the page by the bar's geometry.
            ResizeNavBar();
            layoutPage();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::CancelClose()
{
    return !MayLeaveDocument();
}

bool MainWindow::MayLeaveDocument()
{
    // Only an open database without a file name leads to the question.
    if (!Module_Database::MainDatabase() || !Module_Database::MainDatabaseFile().isEmpty())
        return true;
    Platform::MessageDialogSpec request;
    request.message = QStringLiteral("This document has not been saved. Save before closing?");
    request.actionCaption = QStringLiteral("&Save");
    request.cancelVisible = true;
    request.alternateVisible = true;
    request.alternateCaption = QStringLiteral("&Don't Save");
    request.parent = this;
    switch (Platform::dialogs().showMessageDialog(request)) {
    case Platform::DialogButton::Action:
        // A cancelled file dialog or a failed export returns false here, so choosing Save does not
        // by itself let the document go.
        return DoSave();
    case Platform::DialogButton::Alternate:
        return true;
    case Platform::DialogButton::Cancel:
    case Platform::DialogButton::None:
        break;
    }
    // A dialog dismissed without a choice keeps the document, as Cancel does.
    return false;
}

bool MainWindow::DoSave()
{
    const FileType& type = FileTypes1::KestrovaneDatabase();
    const QString extension = type.extensions.value(0, QStringLiteral(".kvdblite"));
    Platform::FileDialogSpec request;
    request.prompt = QStringLiteral("Save the ") + productName() + QStringLiteral(" document as:");
    request.filter = type.filter();
    request.suggestedName = QStringLiteral("New Roster") + extension;
    // Known to the dialog, the suffix is part of the name it confirms an overwrite for.
    request.defaultSuffix = type.defaultSuffix();
    request.parent = this;
    QString file = Platform::dialogs().chooseSaveFile(request);
    // An empty name means that no file was chosen.
    if (file.isEmpty())
        return false;
    const QFileInfo chosen(file);
    if (chosen.isDir()) {
        Platform::dialogs().messageBox(QStringLiteral("You chose a folder."), this);
        return false;
    }
    // The dialog has already confirmed replacing this very name, so it is used as it stands, even
    // without the usual extension.
    if (chosen.exists())
        return ExportDatabase(file);
    // With the extension ".kvdblite", "May" becomes "May.kvdblite", while "May.KVDBLITE" is left
    // alone.
    if (!file.endsWith(extension, Qt::CaseInsensitive)) {
        file += extension;
        // The dialog confirmed only the name without the extension; a file of
        // the longer name is not replaced unasked.
        if (QFileInfo::exists(file) && !modAlerts::ConfirmReplace(file, this))
            return false;
    }
    return ExportDatabase(file);
}

bool MainWindow::ExportDatabase(const QString& file)
{
    return Module_Database::ExportDatabase(file);
}

void MainWindow::UpdateWindowTitle()
{
    const QString file = Module_Database::MainDatabaseFile();
    if (file.isEmpty()) {
        setWindowTitle(productName() + QStringLiteral(" - New Roster"));
        // With no accessible name set, assistive tools fall back to the window title.
        setAccessibleName(QString());
        return;
    }
    const QString extension = FileTypes1::KestrovaneDatabase().extensions.value(0);
    QString name = QFileInfo(file).fileName();
    if (!extension.isEmpty() && name.endsWith(extension, Qt::CaseInsensitive))
        name.chop(extension.size());
    // The file's name is anyone's: isolated, it cannot turn the title around.
    setWindowTitle(productName() + QStringLiteral(" - ") + Platform::isolatedName(name));
    // Read out as the file is named.
    setAccessibleName(productName() + QStringLiteral(" - ") + Platform::shortenedName(name));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Kept open unless the question lets it go; a failure keeps the document too.
    bool keepOpen = true;
    Platform::guard([&] { keepOpen = CancelClose(); });
    if (keepOpen) {
        event->ignore();
        return;
    }
    // Quit comes only after the close is accepted, so a refused close leaves the run going.
    event->accept();
    if (App* app = App::Current())
        app->Quit(0);
}
