/*
 * Takes one update from the choice to the start of its installer, in a single dialog. ChooseUpdate
 * fills the pop-up and a matching list of entries, and selecting a row shows its notes and
 * picture. From there mCurrentStage decides what the main button and the socket's signals may do:
 * ChoosingUpdate leads to Downloading and ReadyToInstall, with Failed and Cancelled as the ways
 * out. The file's digest is checked on arrival and again before the start. Closing and destroying
 * both end in Event_Close, which stops the transfer and removes the files once.
 */
#include "update/window/VaneUpdateWindow.h"

#include "platform/DocumentCloser.h"
#include "platform/Log.h"
#include "platform/ProgramStarter.h"
#include "platform/Services.h"
#include "update/engine/BinaryInformation.h"
#include "update/engine/UpdateChecker.h"
#include "update/engine/UpdateInformation.h"
#include "update/engine/VaneFiles.h"
#include "update/engine/VaneLocale.h"
#include "update/engine/VaneVersion.h"
#include "update/install/DownloadDigest.h"
#include "update/install/UpdateInitiater.h"
#include "update/net/HTTPSocketAsync.h"
#include "update/notes/NotesBrowser.h"
#include "update/window/MessageLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace VaneUpdateWindow {

using Vane::UpdateInformation;

namespace {

constexpr double kMegabyte = 1000000.0;
// The bar counts thousandths of a megabyte: QProgressBar holds integers only.
constexpr int kBarUnitsPerMegabyte = 1000;

// The QPointer turns null by itself when the window is deleted, so the slot can't hold a dead
// address.
QPointer<VaneUpdateWindow>& instanceSlot()
{
    static QPointer<VaneUpdateWindow> instance;
    return instance;
}

QFont systemFont(bool bold = false, int pointSize = 0)
{
    QFont font = QApplication::font();
    font.setBold(bold);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

// Two points below the program's font, but at least 6: 9 gives 7 and 7 gives 6. A font sized in
// pixels reports -1 here and also ends at 6.
QFont smallSystemFont(bool bold)
{
    QFont font = systemFont(bold);
    font.setPointSizeF(std::max(6.0, font.pointSizeF() - 2.0));
    return font;
}

QString megabytes(double value)
{
    return QString::number(value, 'f', 1);
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Makes the window when there is none and otherwise returns the living one, in which case `parent`
// is not used. The caller doesn't own it: the window deletes itself on close. The slot is filled
// before show(), so code that runs during it already finds the window.
VaneUpdateWindow& VaneUpdateWindow::Instance(QWidget* parent)
{
    if (!instanceSlot()) {
        auto* window = new VaneUpdateWindow(parent);
        instanceSlot() = window;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        window->show();
    }
    return *instanceSlot();
}

VaneUpdateWindow* VaneUpdateWindow::Existing()
{
    return instanceSlot().data();
}

VaneUpdateWindow::VaneUpdateWindow(QWidget* parent)
    : QDialog(parent)
{
    // Closing deletes the window. Code here that runs a foreign event loop therefore holds a
    // QPointer and tests it before it touches a member again.
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
}

// The child objects still exist here, since QObject deletes them after this body, so Event_Close
// may use the socket and the timer. It is told not to throw, because an exception that leaves a
// destructor ends the program. After an ordinary close mClosed is set and it returns at once.
VaneUpdateWindow::~VaneUpdateWindow()
{
    // After a close the slot is empty or may already hold a newer window, which must stay there.
    if (instanceSlot().data() == this)
        instanceSlot().clear();
    // A window that goes with the program's quit removes its files here.
    Event_Close(false);
}

void VaneUpdateWindow::Layout()
{
    setObjectName(QStringLiteral("VaneUpdateWindow"));
    setWindowTitle(VaneLocale::kWindowTitle());
    // A floating window in front of the program's windows, without a close,
    // minimise or maximise button, of one fixed size.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(800, 610);
    setModal(false);
}

void VaneUpdateWindow::CreateControls()
{
    auto makeButton = [this](const char* name, const QString& caption, const QRect& geometry) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        button->setFont(systemFont());
        // An auto-default button would take Enter while it has the focus; without it Enter goes to
        // mBtnOK, the default button set below.
        button->setAutoDefault(false);
        return button;
    };
    auto makeLabel = [this](const char* name, const QString& text, const QRect& geometry, const QFont& font,
                            bool multiLine) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(geometry);
        label->setFont(font);
        label->setWordWrap(multiLine);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Plain text, so markup in an application name or version is shown as characters and not
        // rendered.
        label->setTextFormat(Qt::PlainText);
        return label;
    };

    mBtnSkipVersion = makeButton("btnSkipVersion", VaneLocale::kSkipVersionButton(), QRect(209, 555, 130, 30));
    connect(mBtnSkipVersion, &QPushButton::clicked, this, [this] { Platform::guard([&] { btnSkipVersion_Action(); }); });

    mHvNotes = new Vane::NotesBrowser(this);
    mHvNotes->setObjectName(QStringLiteral("hvNotes"));
    mHvNotes->setGeometry(209, 84, 571, 445);
    connect(mHvNotes, &Vane::NotesBrowser::linkClicked, this,
            [this](const QUrl& url) { Platform::guard([&] { hvNotes_CancelLoad(url); }); });
    connect(mHvNotes, &Vane::NotesBrowser::newWindowRequested, this,
            [this](const QUrl& url) { Platform::guard([&] { hvNotes_NewWindow(url); }); });

    // Download Update stands left of Remind Me Later.
    mBtnOK = makeButton("btnOK", VaneLocale::kInstallButton(), QRect(518, 555, 125, 30));
    mBtnOK->setDefault(true);
    connect(mBtnOK, &QPushButton::clicked, this, [this] { Platform::guard([&] { btnOK_Action(); }); });

    mBtnCancel = makeButton("btnCancel", VaneLocale::kRemindMeLaterButton(), QRect(655, 555, 125, 30));
    connect(mBtnCancel, &QPushButton::clicked, this, [this] { Platform::guard([&] { btnCancel_Action(); }); });

    mLblMain = makeLabel("lblMain", QStringLiteral("Untitled"), QRect(209, 14, 571, 20), systemFont(true), false);
    mLblSecondary = makeLabel("lblSecondary", QStringLiteral("Untitled"), QRect(209, 39, 571, 25), systemFont(), true);
    mLabel1 = makeLabel("Label1", VaneLocale::kReleaseNotesLabel(), QRect(209, 64, 571, 20), smallSystemFont(true), false);
    // An error may be long (a refused address is quoted whole): the box shows
    // what fits and the tooltip the rest.
    mLblInstallMessage = new Vane::MessageLabel(this);
    mLblInstallMessage->setObjectName(QStringLiteral("lblInstallMessage"));
    // The same corner as the Skip Version button at 209, 555. The label therefore starts hidden,
    // and wherever it is shown for a download or an error the button is hidden too.
    mLblInstallMessage->setGeometry(209, 555, 294, 30);
    mLblInstallMessage->setFont(systemFont());
    mLblInstallMessage->setMessage(VaneLocale::kDownloadingMessage());
    mLblInstallMessage->hide();

    mPbProgress = new QProgressBar(this);
    mPbProgress->setObjectName(QStringLiteral("pbProgress"));
    mPbProgress->setGeometry(20, 554, 161, 20);
    // Stands for 100 MB until the first progress report sets the real range.
    mPbProgress->setRange(0, 100 * kBarUnitsPerMegabyte);
    mPbProgress->setValue(0);
    mPbProgress->setTextVisible(false);
    mPbProgress->hide();

    mLblVersions = makeLabel("lblVersions", VaneLocale::kVersionsLabel(), QRect(64, 64, 117, 20), smallSystemFont(true),
                             false);

    mPumUpdates = new QComboBox(this);
    mPumUpdates->setObjectName(QStringLiteral("pumUpdates"));
    mPumUpdates->setGeometry(20, 86, 161, 30);
    mPumUpdates->setFont(systemFont());
    // A screen reader reads the pop-up by the label above it.
    mLblVersions->setBuddy(mPumUpdates);
    // This signal comes for a change made by code as well as by the user. ChooseUpdate and
    // btnSkipVersion_Action count on that to show an entry.
    connect(mPumUpdates, &QComboBox::currentIndexChanged, this,
            [this](int) { Platform::guard([&] { pumUpdates_Change(); }); });

    mTmrTimeout = new QTimer(this);
    mTmrTimeout->setObjectName(QStringLiteral("tmrTimeout"));
    mTmrTimeout->setInterval(kTimeoutMs);
    // One shot, started anew by each progress report.
    mTmrTimeout->setSingleShot(true);
    // A coarse timer of 15 s may fire most of a second early.
    mTmrTimeout->setTimerType(Qt::PreciseTimer);
    connect(mTmrTimeout, &QTimer::timeout, this, [this] { Platform::guard([&] { tmrTimeout_Action(); }); });

    mHsSocket = new Vane::HTTPSocketAsync(this);
    mHsSocket->setObjectName(QStringLiteral("hsSocket"));
    Platform::UrlLimits limits = Vane::HTTPSocketAsync::InstallerLimits();
    // The window's own timer judges the silence, so every stall reads as a time-out.
    limits.transferTimeoutMs = 0;
    mHsSocket->setLimits(limits);
    connect(mHsSocket, &Vane::HTTPSocketAsync::ReceiveProgress, this,
            [this](qint64 received, qint64 total) { Platform::guard([&] { hsSocket_ReceiveProgress(received, total); }); });
    connect(mHsSocket, &Vane::HTTPSocketAsync::Error, this,
            [this](int code, const QString& message) { Platform::guard([&] { hsSocket_Error(code, message); }); });
    connect(mHsSocket, &Vane::HTTPSocketAsync::FileReceived, this,
            [this](const QUrl&, int status, const QString&) { Platform::guard([&] { hsSocket_FileReceived(status); }); });

    mLblProgress = makeLabel("lblProgress", QString(), QRect(20, 572, 161, 20), systemFont(false, 10), false);
    mLblProgress->setAlignment(Qt::AlignRight | Qt::AlignTop);

    setTabOrder(mHvNotes, mBtnOK);
    setTabOrder(mBtnOK, mBtnCancel);
    setTabOrder(mBtnCancel, mBtnSkipVersion);
    setTabOrder(mBtnSkipVersion, mPumUpdates);
}

// ---- Choosing -------------------------------------------------------------

QString VaneUpdateWindow::AppName()
{
    // An entry without a name gets the locale's general wording, which is then kept until
    // DisplayVersionInfo sets the name again.
    if (mAppName.isEmpty())
        mAppName = VaneLocale::kThisApplication();
    return mAppName;
}

void VaneUpdateWindow::ChooseUpdate(const std::shared_ptr<Vane::UpdateChecker>& checker,
                                    const std::vector<std::shared_ptr<UpdateInformation>>& updates)
{
    mChecker = checker;
    mCurrentStage = Stage::ChoosingUpdate;

    std::vector<std::pair<double, std::shared_ptr<UpdateInformation>>> ordered;
    for (const auto& entry : updates) {
        // Null entries are dropped here, so each element of mRows can be used without a test.
        if (entry)
            ordered.emplace_back(entry->VersionAsDouble(), entry);
    }
    // Newest first: 1.0, 2.0 and 1.5 become 2.0, 1.5 and 1.0. The sort is stable, so entries of
    // equal version keep the order they were given in.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    {
        // The first addItem on an empty box selects row 0 by itself, which would run
        // pumUpdates_Change before mRows has its entry. Signals are held back for that, and the
        // index goes back to -1; left at 0, the setCurrentIndex(0) below would be no change and
        // show nothing.
        const QSignalBlocker blocker(mPumUpdates);
        for (const auto& [version, entry] : ordered) {
            mPumUpdates->addItem(entry->Version);
            mRows.push_back(entry);
        }
        mPumUpdates->setCurrentIndex(-1);
    }
    // The selection by code is the change that shows the newest entry.
    mPumUpdates->setCurrentIndex(0);
    if (ordered.size() == 1) {
        mLblVersions->hide();
        mPumUpdates->hide();
    }
}

// Row n of the pop-up belongs to mRows[n], so the two must be filled and shortened together. Null
// when no row is selected.
std::shared_ptr<UpdateInformation> VaneUpdateWindow::SelectedRowEntry() const
{
    const int row = mPumUpdates->currentIndex();
    if (row < 0 || static_cast<std::size_t>(row) >= mRows.size())
        return nullptr;
    return mRows[static_cast<std::size_t>(row)];
}

void VaneUpdateWindow::pumUpdates_Change()
{
    // The old entry is disconnected before anything else, and the new one connected only after it
    // is shown. A signal sent while DisplayVersionInfo asks for notes and picture thus can't call
    // it again from within.
    SetCurrentUpdate(nullptr);
    const auto entry = SelectedRowEntry();
    if (!entry) {
        // With rows but no selection the first row is chosen, and its change signal brings control
        // back into this method. An empty box stops here.
        if (mPumUpdates->count() > 0)
            mPumUpdates->setCurrentIndex(0);
        return;
    }
    DisplayVersionInfo(entry);
    SetCurrentUpdate(entry);
}

// Follows one entry at a time: the connections to the former one are cut before the new ones are
// made. Null just lets go of the entry.
void VaneUpdateWindow::SetCurrentUpdate(const std::shared_ptr<UpdateInformation>& entry)
{
    for (const QMetaObject::Connection& c : std::as_const(mCurrentUpdateConnections))
        disconnect(c);
    mCurrentUpdateConnections.clear();
    mCurrentUpdate = entry;
    if (!entry)
        return;
    // Captured as an address to compare with, not to read through, so the lambdas don't keep the
    // entry alive; mCurrentUpdate does that.
    const UpdateInformation* sender = entry.get();
    Vane::UpdateEntryEvents& events = entry->Events();
    mCurrentUpdateConnections << connect(&events, &Vane::UpdateEntryEvents::ImageReceived, this, [this, sender] {
        Platform::guard([&] { CurrentUpdate_ImageReceived(sender); });
    });
    mCurrentUpdateConnections << connect(&events, &Vane::UpdateEntryEvents::ReleaseNotesReceived, this, [this, sender] {
        Platform::guard([&] { CurrentUpdate_ReleaseNotesReceived(sender); });
    });
}

void VaneUpdateWindow::DisplayVersionInfo(const std::shared_ptr<UpdateInformation>& info)
{
    // Set before the texts are built, because AppName() reads it. The texts start from the
    // locale's templates on each call, so the method can run again when the notes arrive later.
    mAppName = info->AppName;
    QString secondary;
    if (mPumUpdates->count() == 1) {
        secondary = VaneLocale::kSecondaryNoticeOne();
        secondary.replace(QLatin1String("<<NewVersion>>"), info->Version);
    } else {
        secondary = VaneLocale::kSecondaryNoticeMultiple();
    }
    QString main = VaneLocale::kMainNotice();
    main.replace(QLatin1String("<<AppName>>"), AppName());
    mLblMain->setText(main);
    secondary.replace(QLatin1String("<<ThisVersion>>"), Vane::AppVersionString());
    mLblSecondary->setText(secondary);
    ChangeBackgroudImage(info);
    mHvNotes->ShowNotes(info->DisplayReleaseNotes(), info->ReleaseNotes());
}

// The entry's own picture goes with the entry's transparency flag, and the checker's default
// picture with the checker's flag; the two sources are not mixed.
void VaneUpdateWindow::ChangeBackgroudImage(const std::shared_ptr<UpdateInformation>& info)
{
    QImage picture = info->Image();
    bool fade = info->UseTransparency;
    if (picture.isNull() && mChecker) {
        picture = mChecker->ResolvedDefaultImage();
        fade = mChecker->DefaultUseTransparency;
    }
    if (!picture.isNull() && fade) {
        QImage faded(picture.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and at half opacity they would show through the
        // picture.
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.5);
        // The target is given in pixels. A picture of 1600 x 1220 with a pixel ratio of 2 would
        // otherwise be drawn at 800 x 610 and fill a quarter of the copy.
        painter.drawImage(QRect(QPoint(0, 0), picture.size()), picture);
        // Painting has to end before the image is shared with `picture`.
        painter.end();
        picture = faded;
    }
    // Stretched over the whole window: only the pixels count, not a logical size.
    if (!picture.isNull())
        picture.setDevicePixelRatio(1.0);
    mBackgroundImage = picture;
    update();
}

// The comparison lets through only the entry on show, so a picture that comes late for another row
// doesn't replace the background. The notes handler below does the same.
void VaneUpdateWindow::CurrentUpdate_ImageReceived(const UpdateInformation* sender)
{
    if (mCurrentUpdate && sender == mCurrentUpdate.get())
        ChangeBackgroudImage(mCurrentUpdate);
}

void VaneUpdateWindow::CurrentUpdate_ReleaseNotesReceived(const UpdateInformation* sender)
{
    if (mCurrentUpdate && sender == mCurrentUpdate.get())
        DisplayVersionInfo(mCurrentUpdate);
}

void VaneUpdateWindow::hvNotes_CancelLoad(const QUrl& url)
{
    // The notes stay where they are: a link inside them leads nowhere.
    qCDebug(lcUpdate) << "release-notes link not followed:" << url.scheme();
}

void VaneUpdateWindow::hvNotes_NewWindow(const QUrl& url)
{
    // A link that asks for a window of its own goes to the system's browser,
    // and only when it is a web address; a file, a program or a script address does nothing.
    if (!Vane::NotesBrowser::MayOpenLink(url)) {
        qCDebug(lcUpdate) << "release-notes link not opened:" << url.scheme();
        return;
    }
    Platform::opener().openUrl(url);
}

// An update is required when its minimum lies above the running version: with a minimum of 2.0,
// version 1.5 must update, while 2.0 need not, as the comparison is strict. An empty minimum
// requires nothing.
bool VaneUpdateWindow::IsRequired(const UpdateInformation& entry) const
{
    return !entry.MinimumRequiredVersion.isEmpty()
        && Vane::VersionToDouble(entry.MinimumRequiredVersion) > Vane::VersionToDouble(Vane::AppVersionString());
}

// Skipping tells the checker to ignore the version and then takes its row away. A required version
// is refused with a message and stays in the list. When the last row is skipped there is nothing
// left to choose, so the update is cancelled and the window closes.
void VaneUpdateWindow::btnSkipVersion_Action()
{
    const auto entry = SelectedRowEntry();
    if (!entry)
        return;
    if (IsRequired(*entry)) {
        QString message = VaneLocale::kCannotSkipVersionsMessage();
        message.replace(QLatin1String("<<Version>>"), entry->MinimumRequiredVersion);
        Platform::dialogs().messageBox(message, this);
        return;
    }
    if (mChecker)
        mChecker->IgnoreVersion(entry->Version);
    if (mPumUpdates->count() == 1) {
        mSelectedUpdate.reset();
        Vane::CancelUpdate();
        close();
        return;
    }
    const int row = mPumUpdates->currentIndex();
    {
        // Removing the current row makes the box select a neighbour, which would run
        // pumUpdates_Change while mRows still holds the old entry. Both lists are shortened in
        // silence, and the step from -1 to 0 then shows the newest entry that remains.
        const QSignalBlocker blocker(mPumUpdates);
        mPumUpdates->removeItem(row);
        mRows.erase(mRows.begin() + row);
        mPumUpdates->setCurrentIndex(-1);
    }
    mPumUpdates->setCurrentIndex(0);
}

// ---- Downloading and handing over ----------------------------------------

void VaneUpdateWindow::btnOK_Action()
{
    HandleOKButton();
}

void VaneUpdateWindow::btnCancel_Action()
{
    Cancel();
}

// Escape reaches a dialog as reject. It is turned into a click on the cancel button, so it runs
// the same cleanup and does nothing while that button is hidden or disabled.
void VaneUpdateWindow::reject()
{
    if (mBtnCancel->isVisible() && mBtnCancel->isEnabled())
        mBtnCancel->click();
}

// One button serves two stages: the first click downloads, a later one hands over. The stages
// without an action are listed in place of a default, so a compiler can point out a stage added
// later.
void VaneUpdateWindow::HandleOKButton()
{
    qCDebug(lcUpdate) << "VaneUpdateWindow.HandleOKButton" << "method start";
    switch (mCurrentStage) {
    case Stage::ReadyToInstall:
        HandOver();
        break;
    case Stage::ChoosingUpdate:
        StartDownload();
        break;
    case Stage::Downloading:
    case Stage::Failed:
    case Stage::Cancelled:
        break;
    }
}

std::shared_ptr<Vane::BinaryInformation> VaneUpdateWindow::UserSelectsBinary(const UpdateInformation& entry) const
{
    auto binary = entry.PlatformBinarySameBitness();
    // Without a plain file name the download would have no place of its own in its folder.
    if (!binary || binary->FileName().isEmpty())
        return nullptr;
    return binary;
}

// True at once when no payment is needed. Otherwise each answer but Cancel counts as consent.
bool VaneUpdateWindow::UserConfirmsRequiredPayment(const UpdateInformation& entry)
{
    if (!entry.RequiresPayment)
        return true;
    Platform::MessageDialogSpec request;
    request.message = VaneLocale::kPaymentRequiredMessage();
    request.actionCaption = VaneLocale::kProceedButton();
    request.cancelVisible = true;
    request.parent = this;
    return Platform::dialogs().showMessageDialog(request) != Platform::DialogButton::Cancel;
}

void VaneUpdateWindow::StartDownload()
{
    // Cleared first, so that an early return below leaves no selection from an earlier try.
    mSelectedUpdate.reset();
    mSelectedBinary.reset();
    const auto entry = SelectedRowEntry();
    if (!entry)
        return;
    const auto binary = UserSelectsBinary(*entry);
    if (!binary)
        return;
    const QPointer<VaneUpdateWindow> self(this);
    const bool confirmed = UserConfirmsRequiredPayment(*entry);
    // The question ran an event loop of its own: the window may have gone, or moved on.
    if (!self || !confirmed || mCurrentStage != Stage::ChoosingUpdate)
        return;
    // The entry and binary fetched before the question are used, not the row selected now, so the
    // download is the one the user agreed to.
    mSelectedUpdate = entry;
    mSelectedBinary = binary;

    mBtnOK->setEnabled(false);
    mBtnCancel->setText(VaneLocale::kStopButton());
    mBtnSkipVersion->hide();
    mPbProgress->show();
    mLblInstallMessage->show();
    mPumUpdates->setEnabled(false);
    // Set before the branches below, because Cancel sets a stage of its own that must not be
    // overwritten.
    mCurrentStage = Stage::Downloading;

    // A dry run stops here with the window looking busy: no folder, no request and no timer. The
    // stage stays Downloading until the user presses Stop.
    if (mChecker && mChecker->DryRun()) {
        mLblInstallMessage->setMessage(VaneLocale::kDryRunMessage());
        return;
    }
    if (!Vane::XcopySupported()) {
        Cancel();
        return;
    }
    mLblInstallMessage->setMessage(VaneLocale::kDownloadingMessage());
    const QString folder = Vane::GetTemporaryFolder();
    // Folder and file are noted for removal before the request goes out, so a close at any later
    // moment finds them. They stand in separate lists because Event_Close treats them differently
    // after a hand-over.
    mDeleteOnCancel << folder;
    mDownloadFile = QDir(folder).filePath(binary->FileName());
    mDeleteOnClose << mDownloadFile;
    mHsSocket->Get(binary->URL, mDownloadFile);
    // Started with the request, so a server that never answers runs into the time-out as well.
    mTmrTimeout->start();
}

void VaneUpdateWindow::hsSocket_ReceiveProgress(qint64 received, qint64 total)
{
    if (mCurrentStage == Stage::Cancelled)
        return;
    const double receivedMB = static_cast<double>(received) / kMegabyte;
    const double totalMB = static_cast<double>(total) / kMegabyte;
    // Whole megabytes set the range: 12,345,678 of 45,600,000 bytes give 45, a bar maximum of
    // 45,000 and a value of 12,345. The cap of 2,000,000 keeps the product with 1000 at
    // 2,000,000,000, inside an int. An unknown total, or one below a megabyte, gives the range 0
    // to 0, which Qt shows as a busy bar.
    const int maximum = total > 0 ? static_cast<int>(std::min(std::trunc(totalMB), 2000000.0)) : 0;
    const int barMaximum = maximum * kBarUnitsPerMegabyte;
    mPbProgress->setRange(0, barMaximum);
    // The total was cut to whole megabytes, so near the end the received amount can pass the
    // maximum: 45.6 MB would be 45,600 on a bar of 45,000. The clamp holds it at the end.
    mPbProgress->setValue(std::clamp(static_cast<int>(std::min(receivedMB, 2000000.0) * kBarUnitsPerMegabyte), 0,
                                     barMaximum));
    mLblProgress->setText(ProgressText(received, total));
    // The time-out measures silence, not the length of the download.
    mTmrTimeout->start();
}

// 12,345,678 of 45,600,000 bytes read "12.3MB of 45.6MB"; a total of 0 or less reads "12.3MB of
// ?MB".
QString VaneUpdateWindow::ProgressText(qint64 received, qint64 total)
{
    const QString totalText = total > 0 ? megabytes(static_cast<double>(total) / kMegabyte) : QStringLiteral("?");
    return megabytes(static_cast<double>(received) / kMegabyte) + QStringLiteral("MB of ") + totalText
        + QStringLiteral("MB");
}

// Reached when a whole interval passes without a progress report.
void VaneUpdateWindow::tmrTimeout_Action()
{
    mHsSocket->Disconnect();
    ShowError(VaneLocale::kTimedOutMessage());
}

// The timer stops even after a cancel, but the message is then dropped, so a late error can't turn
// Cancelled into Failed. A blank message gets the general wording, and the code follows in
// brackets either way.
void VaneUpdateWindow::hsSocket_Error(int code, const QString& message)
{
    mTmrTimeout->stop();
    if (mCurrentStage == Stage::Cancelled)
        return;
    const QString text = message.trimmed().isEmpty() ? VaneLocale::kGenericErrorMessage() : message;
    ShowError(text + QStringLiteral("  (") + QString::number(code) + QLatin1Char(')'));
}

void VaneUpdateWindow::hsSocket_FileReceived(int httpStatus)
{
    mLblProgress->clear();
    if (mCurrentStage == Stage::Cancelled)
        return;
    // The empty range shows a busy bar while the file is checked.
    mPbProgress->setRange(0, 0);
    mPbProgress->setValue(0);
    mTmrTimeout->stop();
    // A server may send an error page as the body, so a received file counts only with status 200.
    // The empty text makes ShowError use its general wording.
    if (httpStatus != 200) {
        qCDebug(lcUpdate) << "the installer download ended with HTTP status" << httpStatus;
        ShowError(QString());
        return;
    }
    // Checked before GetReadyToQuit, so the main button isn't enabled for a file that failed.
    if (!DownloadMatchesDigest()) {
        ShowError(VaneLocale::kBadDownloadMessage());
        return;
    }
    mLblInstallMessage->setMessage(VaneLocale::kProcessingFileMessage());
    GetReadyToQuit();
}

// Without a chosen binary or a file path the answer is no, so both callers refuse to go on.
bool VaneUpdateWindow::DownloadMatchesDigest() const
{
    if (!mSelectedBinary || mDownloadFile.isEmpty())
        return false;
    return Vane::FileMatchesDigest(mDownloadFile, mSelectedBinary->Hash, mSelectedBinary->SHA256);
}

// Turns the download button into the quit button. The new stage is what makes its next click reach
// HandOver instead of StartDownload.
void VaneUpdateWindow::GetReadyToQuit()
{
    mBtnOK->setEnabled(true);
    mBtnOK->setText(VaneLocale::kQuitButton());
    mBtnCancel->show();
    mBtnCancel->setText(VaneLocale::kCancelButton());
    mPbProgress->hide();
    mLblInstallMessage->show();
    mLblInstallMessage->setMessage(VaneLocale::kReadyMessage());
    mCurrentStage = Stage::ReadyToInstall;
}

// Leaves the cancel button as the way out: the main button is disabled, and HandleOKButton does
// nothing in the Failed stage. The downloaded file stays until the window closes.
void VaneUpdateWindow::ShowError(const QString& message)
{
    const QString text = message.trimmed().isEmpty() ? VaneLocale::kGenericErrorMessage() : message;
    mLblInstallMessage->show();
    mLblInstallMessage->setMessage(text);
    mPbProgress->hide();
    mBtnOK->setEnabled(false);
    mBtnCancel->setText(VaneLocale::kTryLaterButton());
    mBtnSkipVersion->hide();
    mCurrentStage = Stage::Failed;
}

void VaneUpdateWindow::HandOver()
{
    // Closing the document may delete this window. In the condition below `self` is tested before
    // mCurrentStage, so a member of a deleted window isn't read.
    const QPointer<VaneUpdateWindow> self(this);
    // The document goes first, with its save question; kept open, nothing starts.
    if (!Platform::documentCloser().closeDocument() || !self || mCurrentStage != Stage::ReadyToInstall)
        return;
    // The file is checked once more right before it runs: it sat on disk since it arrived.
    if (!DownloadMatchesDigest()) {
        // The document was closed for an installer that won't run, so the user gets it back; the
        // failed start below does the same.
        Platform::documentCloser().reopenDocument();
        ShowError(VaneLocale::kBadDownloadMessage());
        return;
    }
#ifndef Q_OS_WIN
    // A downloaded file normally arrives without the right to execute. The owner's right is added
    // and the other permissions stay as they are.
    QFile::setPermissions(mDownloadFile, QFile::permissions(mDownloadFile) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
#endif
    if (!Platform::programStarter().startProgram(mDownloadFile, {QString::fromLatin1(kInstallerParameter)})) {
        Platform::documentCloser().reopenDocument();
        // The stage is still ReadyToInstall and mHandedOver still false, so the user can try
        // again, and a later close removes the file.
        throw IOException(QStringLiteral("The installer could not be started: ") + nativePath(mDownloadFile));
    }
    // The installer is running from this file: it stays where it is.
    mHandedOver = true;
    // The flag has to be set before this call: quitting may destroy the window, and Event_Close
    // would then delete the running installer.
    Platform::quitter().quit(0);
}

// Stops the download and then closes the window or, for a required update whose checker asks for
// it, quits the program.
void VaneUpdateWindow::Cancel()
{
    // Set before the socket is disconnected, so a signal that still comes from it finds Cancelled
    // and is dropped by its handler.
    mCurrentStage = Stage::Cancelled;
    mSelectedUpdate.reset();
    Vane::CancelUpdate();
    mHsSocket->Disconnect();
    mTmrTimeout->stop();
    if (mChecker && mChecker->QuitOnCancelIfRequired && !mChecker->DryRun()
        && mChecker->Result() == Vane::UpdateChecker::ResultType::RequiredUpdateAvailable) {
        QuitAfterCancel();
        return;
    }
    close();
}

// Quits only once the document is closed. The window is tested first, since the save question may
// have outlived it; if it is gone, nothing more happens.
void VaneUpdateWindow::QuitAfterCancel()
{
    const QPointer<VaneUpdateWindow> self(this);
    const bool closed = Platform::documentCloser().closeDocument();
    if (!self)
        return;
    if (!closed) {
        // The user kept the document: the program goes on without the update.
        close();
        return;
    }
    Platform::quitter().quit(0);
}

void VaneUpdateWindow::closeEvent(QCloseEvent* event)
{
    // The frame has no close box; a close the window system asks for is a cancel.
    if (event->spontaneous() && !mClosed) {
        // The event is refused because Cancel decides what follows and may quit in place of
        // closing. Its own close() comes back here as an event that is not spontaneous and takes
        // the path below.
        event->ignore();
        Platform::guard([&] { Cancel(); });
        return;
    }
    // Emptied before the cleanup, so Instance makes a new window from now on and doesn't return
    // one about to be deleted.
    if (instanceSlot().data() == this)
        instanceSlot().clear();
    Platform::guard([&] { Event_Close(true); });
    event->accept();
}

// Runs once for each window, however often it is called. With `raise` the first failed removal is
// thrown at the end; without it failures are only logged.
void VaneUpdateWindow::Event_Close(bool raise)
{
    if (mClosed)
        return;
    // Set before the work starts, so a call that comes back in during it returns at once.
    mClosed = true;
    mHsSocket->Disconnect();
    mTmrTimeout->stop();
    // The download folder goes with every close but the hand-over, whose
    // installer runs from it; a close that is no cancel would leave it empty.
    QStringList remove;
    // After a cancel both the folder and the file are listed; after a hand-over neither the folder
    // nor the installer is.
    if (!mHandedOver)
        remove << mDeleteOnCancel;
    for (const QString& path : std::as_const(mDeleteOnClose)) {
        if (!(mHandedOver && path == mDownloadFile))
            remove << path;
    }
    // Every removal is tried; the first refusal is reported once the rest are done.
    QString failure;
    for (const QString& path : std::as_const(remove)) {
        try {
            Vane::DeleteRecursive(path);
        } catch (const RuntimeException& e) {
            qCWarning(lcUpdate) << "could not remove" << nativePath(path) << e.Message();
            if (failure.isEmpty())
                failure = e.Message();
        }
    }
    // Done before the throw, so the entry is let go of even when a removal failed.
    SetCurrentUpdate(nullptr);
    if (raise && !failure.isEmpty())
        throw IOException(failure);
}

void VaneUpdateWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn into the whole window rectangle, so a picture of other proportions is stretched.
    if (!mBackgroundImage.isNull())
        painter.drawImage(QRectF(rect()), mBackgroundImage);
    // A pen of one pixel draws a rectangle one pixel wider and higher than its size. The notes at
    // 209, 84 with 571 x 445 give a rectangle at 208, 83 with 572 x 446, whose lines fall on x 208
    // and 780 and y 83 and 529, just outside the viewer.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // One pixel outside the notes viewer on every side.
    painter.drawRect(mHvNotes->geometry().adjusted(-1, -1, 0, 0));
}

} // namespace VaneUpdateWindow
