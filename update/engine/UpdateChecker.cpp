/*
 * Carries an update check from its preconditions to a result: the manifest is fetched, CheckPacket
 * verifies it, SelectUpdates chooses entries and the presenter shows them. ExecuteAsync goes
 * through FetchAsync to a socket signal, whose handling answerFetch wraps; Execute takes the same
 * steps in a blocking loop. Both meet in ProcessRaw, and TestUpdate joins one step later, at
 * ProcessUpdateData. Result, last error and offered entries are shared by these paths. Mind the
 * return values: ProcessRaw and HandleError answer true for another try, ProcessUpdateData answers
 * true when done.
 */
#include "update/engine/UpdateChecker.h"

#include "platform/Log.h"
#include "platform/Services.h"
#include "update/engine/UpdatePacket.h"
#include "update/engine/UpdatePresenter.h"
#include "update/engine/VaneException.h"
#include "update/engine/VaneLocale.h"
#include "update/net/HTTPSocketAsync.h"
#include "update/net/HTTPSSocket.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

namespace Vane {

namespace {

// The last reference to a checker may go while one of its own handlers runs;
// it is let go from the event loop instead, once the handler has returned.
void releaseLater(std::shared_ptr<UpdateChecker> keep)
{
    if (!keep)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [keep = std::move(keep)] {}, Qt::QueuedConnection);
}

} // namespace

// An empty folder is refused before a path is built. "/a" and "/a/" both lead to "/a/" plus the
// file name, and the skipped versions are loaded at once, so a new checker already has them.
UpdateChecker::UpdateChecker(const QString& prefFolder, const QString& prefFileName)
    : FetchLimits(HTTPSocketAsync::ManifestLimits())
{
    if (prefFolder.isEmpty())
        throw NilObjectException(QStringLiteral("The update checker was given no preference folder."));
    // A link in its place is followed, as the system follows it, when the
    // file is read and when it is written.
    mPrefFile = prefFolder.endsWith(QLatin1Char('/')) ? prefFolder + prefFileName
                                                      : prefFolder + QLatin1Char('/') + prefFileName;
    LoadPrefs();
}

UpdateChecker::~UpdateChecker()
{
    SavePrefs();
    if (mAsyncHTTP) {
        // Signals are cut before the socket is told to stop, so that nothing it emits while
        // stopping reaches a half-destroyed checker. The socket is a child object, deleted later
        // by QObject's destructor.
        mAsyncHTTP->disconnect(this);
        mAsyncHTTP->Disconnect();
    }
}

std::vector<std::shared_ptr<UpdateChecker>>& UpdateChecker::AsyncCheckers()
{
    static std::vector<std::shared_ptr<UpdateChecker>> checkers;
    return checkers;
}

void UpdateChecker::listAsPending()
{
    auto self = weak_from_this().lock();
    if (!self)
        return;
    auto& list = AsyncCheckers();
    // Listed at most once, even if a check is started while another is pending: unlistAsPending
    // removes a single entry, and a second would keep the checker alive after its check.
    if (std::find(list.begin(), list.end(), self) == list.end())
        list.push_back(std::move(self));
}

void UpdateChecker::unlistAsPending()
{
    auto& list = AsyncCheckers();
    const auto it = std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; });
    if (it != list.end()) {
        // Erased first, released later: this may be the last reference.
        std::shared_ptr<UpdateChecker> keep = std::move(*it);
        list.erase(it);
        releaseLater(std::move(keep));
    }
}

bool UpdateChecker::UpdateWindowIsOpen() const
{
    const auto presenter = updatePresenter();
    return presenter && presenter->UpdateWindowIsOpen();
}

QImage UpdateChecker::ResolvedDefaultImage()
{
    if (DefaultImage.isNull() && DefaultImageSource)
        DefaultImage = DefaultImageSource();
    return DefaultImage;
}

bool UpdateChecker::IsAllowed(std::uint32_t mask) const
{
    // Zero needs its own case, since masking with it would match whatever is set: it asks whether
    // all interaction is off. Otherwise every bit of the mask must be set; with AllowedInteraction
    // 8, mask 8 passes and mask 136 (8 + 128) does not.
    if (mask == 0)
        return AllowedInteraction == 0;
    return (AllowedInteraction & mask) == mask;
}

bool UpdateChecker::ExecuteAsync()
{
    qCDebug(lcUpdate) << "Vane.UpdateChecker.ExecuteAsync" << "method started";
    if (!Precheck()) {
        qCDebug(lcUpdate) << "Vane.UpdateChecker.ExecuteAsync" << "Failed PreCheck";
        return false;
    }
    FetchAsync();
    return true;
}

bool UpdateChecker::Precheck()
{
    qCDebug(lcUpdate) << "Vane.UpdateChecker.Precheck" << "method started";
    // Tested before anything is reset, so mUpdates and mLastError stay untouched while a window is
    // open.
    if (UpdateWindowIsOpen()) {
        qCDebug(lcUpdate) << "Vane.UpdateChecker.Precheck" << "update window is open";
        mResult = ResultType::WindowAlreadyOpen;
        return false;
    }
    // Clears what an earlier check or a TestUpdate left behind; a leftover mDryRun would otherwise
    // carry over into a real selection.
    mLastError.reset();
    mDryRun = false;
    mUpdates.clear();
    if (UpdateURL.trimmed().isEmpty()) {
        // A configuration gap, not a failure worth an error report: no check.
        const QString message = VaneException::kErrorMissingUpdateURL();
        qCWarning(lcUpdate).noquote() << message << "No update check is made.";
        mLastError = std::make_shared<VaneException>(message, QStringLiteral("Vane.UpdateChecker.Precheck"));
        return false;
    }
    if (ServerPublicRSAKey.trimmed().isEmpty()) {
        // Every manifest would fail its signature: a build without a key checks nothing.
        static bool logged = false;
        if (!logged) {
            logged = true;
            qCWarning(lcUpdate) << "This build has no public key for update manifests; no update check is made.";
        }
        return false;
    }
    return true;
}

HTTPSocketAsync* UpdateChecker::GetAsyncHTTPSocket()
{
    if (!mAsyncHTTP) {
        // Connected on creation alone: connecting again at each fetch would make one answer run
        // its handler several times. The checker is the parent and so owns the socket.
        mAsyncHTTP = new HTTPSocketAsync(this);
        connect(mAsyncHTTP, &HTTPSocketAsync::PageReceived, this, &UpdateChecker::AsyncHTTP_PageReceived);
        connect(mAsyncHTTP, &HTTPSocketAsync::Error, this, &UpdateChecker::AsyncHTTP_Error);
    }
    return mAsyncHTTP;
}

void UpdateChecker::FetchAsync()
{
    qCDebug(lcUpdate) << "Vane.UpdateChecker.FetchAsync" << "method started";
    // Tested before the socket is touched. From ExecuteAsync the exception reaches the caller; on
    // a retry answerFetch catches it and turns it into an Error result.
    if (!AllowRedirection)
        throw VaneException(QStringLiteral("AllowRedirection must be set to True when using asynchrous operations"),
                            QStringLiteral("Vane.UpdateChecker.FetchAsync"));
    HTTPSocketAsync* socket = GetAsyncHTTPSocket();
    socket->setLimits(FetchLimits);
    socket->Get(UpdateURL);
    QByteArray userName;
    QByteArray password;
    const QUrl shown = HTTPSocketAsync::SplitCredentials(UpdateURL, userName, password);
    qCDebug(lcUpdate).noquote() << "Vane.UpdateChecker.FetchAsync"
                                << "Vane.HTTPSocketAsync.Get sent to " + Platform::UrlConnection::displayAddress(shown);
    mResult = ResultType::CheckInProgress;
    listAsPending();
}

void UpdateChecker::fail(const QString& message, int errorNumber)
{
    qCWarning(lcUpdate).noquote() << "The update check failed:" << message;
    mResult = ResultType::Error;
    mLastError = std::make_shared<RuntimeException>(message, errorNumber);
}

void UpdateChecker::answerFetch(const std::function<bool()>& handle)
{
    // Held to the end because unlistAsPending gives up the list's reference, and a listener of
    // ExecuteAsyncComplete may drop the last outside one while this method still runs.
    const auto self = weak_from_this().lock();
    // Taken off before the handler runs, because a handler that retries puts the checker back on
    // the list through FetchAsync.
    unlistAsPending();
    // Whatever the handler raises, the check ends with a result and one
    // completion event, unless the handler fetched again.
    bool complete = true;
    try {
        complete = !handle();
    } catch (const RuntimeException& e) {
        fail(e.Message(), e.ErrorNumber());
        complete = true;
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        complete = true;
    }
    if (complete)
        emit ExecuteAsyncComplete(this);
    // The posted copy outlives this call, so destruction waits until the socket's signal has
    // returned; the socket is a child of the checker and must not be deleted inside its own emit.
    releaseLater(self);
}

void UpdateChecker::AsyncHTTP_PageReceived(const QUrl& url, int httpStatus, const QByteArray& content)
{
    answerFetch([&] {
        qCDebug(lcUpdate).noquote() << "Vane.UpdateChecker.AsyncHTTP_PageReceived"
                                    << Platform::UrlConnection::displayAddress(url) + QStringLiteral(" HTTP Status ")
                                           + QString::number(httpStatus);
        // 404 alone is decided by its status. Other answers go to ProcessRaw, where an error page
        // fails the marker or signature test and is refused.
        if (httpStatus == 404) {
            mResult = ResultType::ManifestNotFound;
            return false;
        }
        if (ProcessRaw(content)) {
            FetchAsync();
            return true;
        }
        return false;
    });
}

void UpdateChecker::AsyncHTTP_Error(int code, const QString& message)
{
    answerFetch([&] {
        auto error = std::make_shared<RuntimeException>(message, code);
        if (message.isEmpty())
            error->setMessage(QStringLiteral("An exception of type ") + error->className()
                              + QStringLiteral(" has occurred"));
        mLastError = error;
        qCWarning(lcUpdate).noquote() << "The update manifest could not be fetched:" << error->Message();
        if (HandleError(message)) {
            FetchAsync();
            return true;
        }
        return false;
    });
}

// When the dialog is off or declined, the Error result is set here, so callers need not do it. On
// a retry mResult is left for the next attempt to settle. With the dialog off the answer is false
// at once, which ends the blocking loops.
bool UpdateChecker::HandleError(const QString& message)
{
    if (!IsAllowed(kAllowErrorDialog)) {
        mResult = ResultType::Error;
        return false;
    }
    Platform::MessageDialogSpec request;
    request.message = VaneLocale::kErrorOccurredMessage();
    request.explanation = message;
    request.actionCaption = VaneLocale::kTryAgainButton();
    request.cancelVisible = true;
    request.cancelCaption = VaneLocale::kLaterButton();
    request.alternateVisible = false;
    if (Platform::dialogs().showMessageDialog(request) == Platform::DialogButton::Action)
        return true;
    mResult = ResultType::Error;
    return false;
}

bool UpdateChecker::ProcessRaw(const QByteArray& content)
{
    const PacketCheck check = CheckPacket(content, ServerPublicRSAKey);
    if (!check.isVerified()) {
        qCWarning(lcUpdate).noquote() << "The update manifest was refused:" << check.errorText;
        mLastError = std::make_shared<RuntimeException>(check.errorText);
        return HandleError(check.errorText);
    }
    return !ProcessUpdateData(check.payload);
}

bool UpdateChecker::ProcessUpdateData(const QString& payload)
{
    SelectionSettings settings;
    settings.allowedStage = AllowedStage;
    settings.honorIgnored = HonorIgnored;
    settings.ignoredVersions = mIgnored.versions();
    settings.dryRun = mDryRun;
    SelectionOutcome outcome = SelectUpdates(payload, settings);
    if (outcome.failed()) {
        mLastError = std::make_shared<RuntimeException>(outcome.errorText);
        return !HandleError(outcome.errorText);
    }
    mResult = outcome.result;
    mUpdates = std::move(outcome.updates);
    if (mUpdates.empty() || !IsAllowed(kAllowUpdateWindow))
        return true;
    if (const auto presenter = updatePresenter()) {
        // The presenter is given a shared_ptr; a checker that none owns has nothing to pass, so no
        // window is asked for, though the entries stay readable in mUpdates.
        if (const auto self = weak_from_this().lock())
            presenter->ChooseUpdate(self, mUpdates);
    } else {
        qCDebug(lcUpdate) << "Vane.UpdateChecker.ProcessUpdateData" << "no update window to show the update";
    }
    return true;
}

void UpdateChecker::Execute()
{
    try {
        if (Precheck())
            FetchAndProcess();
    } catch (const RuntimeException& e) {
        fail(e.Message(), e.ErrorNumber());
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
}

void UpdateChecker::FetchAndProcess()
{
    // Redirects are resolved once, ahead of the loop, so retries go straight to the resolved
    // address.
    QString address = UpdateURL;
    if (AllowRedirection)
        address = HTTPSSocket().GetRedirectAddress(address, 5, 5);
    bool tryAgain = true;
    while (tryAgain) {
        HTTPSSocket socket;
        const QByteArray page = socket.Get(address, 5);
        // Status 0 is taken as no HTTP answer at all, so the socket's own error is reported.
        if (socket.HTTPStatusCode() == 0) {
            mLastError = std::make_shared<RuntimeException>(socket.ErrorMessage(), socket.ErrorCode());
            tryAgain = HandleError(socket.ErrorMessage());
        } else if (socket.HTTPStatusCode() == 404) {
            mResult = ResultType::ManifestNotFound;
            tryAgain = false;
        } else {
            tryAgain = ProcessRaw(page);
        }
    }
}

void UpdateChecker::TestUpdate(const QString& packetData)
{
    if (UpdateWindowIsOpen()) {
        mResult = ResultType::WindowAlreadyOpen;
        return;
    }
    mDryRun = true;
    try {
        // The payload is the same each time, so the loop repeats just as long as the selection
        // fails and the user presses the try-again button; with error dialogs off it runs once.
        while (!ProcessUpdateData(packetData)) {
        }
    } catch (const RuntimeException& e) {
        fail(e.Message(), e.ErrorNumber());
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
}

void UpdateChecker::Cancel()
{
    if (mAsyncHTTP)
        mAsyncHTTP->Disconnect();
    if (mResult == ResultType::CheckInProgress)
        mResult = ResultType::NotYetChecked;
    // Comes last: without an application object the list's reference is released at once, which
    // may destroy this checker.
    unlistAsPending();
}

void UpdateChecker::IgnoreVersion(const QString& version)
{
    mIgnored.IgnoreVersion(version);
    SavePrefs();
}

void UpdateChecker::ResetIgnored()
{
    mIgnored.ResetIgnored();
    SavePrefs();
}

void UpdateChecker::LoadPrefs()
{
    mIgnored.LoadPrefs(mPrefFile);
}

void UpdateChecker::SavePrefs() const
{
    mIgnored.SavePrefs(mPrefFile);
}

// Asks the copy tool for its help or version text, which copies nothing, and takes exit code 0 as
// proof that it runs. Two tries of up to 3 seconds each can block the caller for about 6 seconds.
bool UpdateChecker::OSIsSupported()
{
    const char* const kMethod = "Vane.UpdateChecker.OSIsSupported";
    qCDebug(lcUpdate) << kMethod << "method started";
    for (int attempt = 0; attempt < 2; ++attempt) {
        qCDebug(lcUpdate) << kMethod << "Calling shell 'XCOPY /?'";
        QProcess shell;
#ifdef Q_OS_WIN
        shell.start(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("XCOPY /?")});
#else
        // The replacement step copies with cp here.
        shell.start(QStringLiteral("cp"), {QStringLiteral("--version")});
#endif
        // -1 stands for a tool that did not start, ran past the time limit or crashed; being other
        // than 0, it counts as a failure.
        int code = -1;
        if (shell.waitForFinished(3000) && shell.exitStatus() == QProcess::NormalExit)
            code = shell.exitCode();
        else
            shell.kill();
        const QString output = code == 0 ? QString() : QString::fromLocal8Bit(shell.readAll()).trimmed();
        qCDebug(lcUpdate) << kMethod << "Shell error code: " + QString::number(code)
                          << "Shell error message: " + output;
        if (code == 0)
            return true;
        qCWarning(lcUpdate).noquote() << QStringLiteral("Vane.UpdateChecker.OSIsSupported: Tool not available, code ")
                + QString::number(code) + (output.isEmpty() ? QString() : QStringLiteral(": ") + output);
    }
    return false;
}

} // namespace Vane
