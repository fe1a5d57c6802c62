/*
 * Runs one web request behind a modal dialog and makes it look like a plain blocking call.
 * RequestData() starts the connection and waits in exec(); the connection's events or Cancel then
 * write into the shared record and close the dialog. The record's Status guards it: the first
 * outcome to leave Pending wins and later ones are dropped. Closing passes through done(), which
 * stops the connection before the nested loop ends.
 */
#include "editors/ModalURLConnectionWindow.h"

#include "editors/ProgramURLConnection.h"
#include "editors/ProgressWheel.h"
#include "platform/Services.h"

#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>

namespace {

// The number is the system error of the call that failed, carried with the
// failure; whatever the thread's error happens to hold by now is stale.
QString errorText(quint32 systemError, const QString& message)
{
    // With error 5 and "Failed" this gives "GetLastError: 5. Failed".
    return QStringLiteral("GetLastError: ") + QString::number(systemError) + QStringLiteral(". ") + message;
}

} // namespace

ModalURLConnectionWindow::ModalURLConnectionWindow(QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ModalURLConnectionWindow"));
    setWindowTitle(QString());
    // Without a parent there is no window to be modal on, so the whole application is blocked
    // instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(kWidth, kHeight);
    setSizeGripEnabled(false);

    mWheel = new ProgressWheel(this);
    mWheel->setObjectName(QStringLiteral("URLConnectionProgressWheel"));
    mWheel->setGeometry(20, 20, 16, 16);

    mConnection = new ProgramURLConnection(this);
    mConnection->setObjectName(QStringLiteral("ModalURLConnection"));
    mConnection->setLimits(defaultLimits());

    mStatus = new QLabel(QStringLiteral("StatusLabel"), this);
    mStatus->setObjectName(QStringLiteral("StatusLabel"));
    mStatus->setGeometry(46, 16, 336, 20);
    mStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mStatus->setTextFormat(Qt::PlainText);
    mStatus->setWordWrap(false);
    mStatus->setTextInteractionFlags(Qt::NoTextInteraction);

    mCancel = new QPushButton(QStringLiteral("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("CancelPushButton"));
    mCancel->setGeometry(300, 60, 80, 20);
    // Return must not cancel a request the user is waiting for.
    mCancel->setAutoDefault(false);
    mCancel->setDefault(false);

    // The guard keeps a handler's exception from travelling through Qt's signal delivery.
    connect(mConnection, &ProgramURLConnection::PostContentReceived, this,
            [this](const QUrl& url, int httpStatus, const QByteArray& content) {
                Platform::guard([&] { ModalURLConnection_PostContentReceived(url, httpStatus, content); });
            });
    connect(mConnection, &ProgramURLConnection::PostError, this,
            [this](int errorNumber, const QString& message, quint32 systemError) {
                Platform::guard([&] { ModalURLConnection_PostError(errorNumber, message, systemError); });
            });
    connect(mCancel, &QPushButton::clicked, this, [this] { Platform::guard([&] { CancelPushButton_Action(); }); });

    // Makes the record that hasOutcome() and the handlers dereference, so it must have run before
    // a request starts.
    Event_Open();
}

ModalURLConnectionWindow::~ModalURLConnectionWindow()
{
    // Covers a window destroyed without passing through done(). The connection is a child and
    // outlives this body, so without the cancel it could still report to a half-destroyed window.
    mConnection->cancel();
}

Platform::UrlLimits ModalURLConnectionWindow::defaultLimits()
{
    Platform::UrlLimits limits;
    limits.transferTimeoutMs = 60 * 1000;
    limits.overallTimeoutMs = 120 * 1000;
    limits.maxBodyBytes = 2 * 1024 * 1024;
    return limits;
}

// To be called before RequestData(), which does not return until the request is over.
void ModalURLConnectionWindow::setLimits(const Platform::UrlLimits& limits)
{
    mConnection->setLimits(limits);
}

void ModalURLConnectionWindow::Event_Open()
{
    // Shared, so the caller can keep the result after the window is gone.
    mReturnContent = std::make_shared<HTTPContent>();
}

bool ModalURLConnectionWindow::hasOutcome() const
{
    return mReturnContent->Status != HTTPContent::Statuses::Pending;
}

std::shared_ptr<HTTPContent> ModalURLConnectionWindow::RequestData(const QString& method, const QString& params,
                                                                     const QString& url, const QString& statusText)
{
    // One window serves one request.
    if (hasOutcome())
        return mReturnContent;
    mStatus->setText(statusText);
    if (method.compare(QStringLiteral("GET"), Qt::CaseInsensitive) == 0) {
        mConnection->send("GET", QUrl(url + QLatin1Char('?') + params));
    } else if (method.compare(QStringLiteral("POST"), Qt::CaseInsensitive) == 0) {
        // The body has to be in place before send() starts the request.
        mConnection->setRequestContent(params.toUtf8(), "application/x-www-form-urlencoded");
        mConnection->send("POST", QUrl(url));
    } else {
        // Nothing would ever end a window that sent nothing.
        ModalURLConnection_PostError(QNetworkReply::ProtocolInvalidOperationError,
                                     QStringLiteral("The request method \"%1\" is not supported.").arg(method), 0);
        return mReturnContent;
    }
    // The connection answers only from the event loop, so no outcome can be
    // here yet; exec() returns when one arrives or the user cancels.
    if (!hasOutcome())
        exec();
    return mReturnContent;
}

void ModalURLConnectionWindow::ModalURLConnection_PostContentReceived(const QUrl& url, int httpStatus,
                                                                    const QByteArray& content)
{
    if (hasOutcome())
        return;
    // Status is set before accept(), because that leads to done() and cancel(): anything still
    // reported on the way finds an outcome and is ignored.
    mReturnContent->Status = HTTPContent::Statuses::ContentReceived;
    mReturnContent->SourceURL = url.toString();
    // The number is passed on without being judged; whatever is delivered as content counts as
    // ContentReceived, and the caller must look at HTTPStatus.
    mReturnContent->HTTPStatus = httpStatus;
    mReturnContent->Content = content;
    accept();
}

void ModalURLConnectionWindow::ModalURLConnection_PostError(int errorNumber, const QString& message,
                                                           quint32 systemError)
{
    if (hasOutcome())
        return;
    mReturnContent->Status = HTTPContent::Statuses::Error;
    // The connection's own error number goes here, while the system error survives only inside the
    // message text.
    mReturnContent->ErrorCode = errorNumber;
    mReturnContent->ErrorMessage = errorText(systemError, message);
    accept();
}

void ModalURLConnectionWindow::CancelPushButton_Action()
{
    // An outcome that is already there is kept, so a late click can't turn a received answer into
    // Cancelled.
    if (!hasOutcome())
        mReturnContent->Status = HTTPContent::Statuses::Cancelled;
    // Named with its class on purpose: this window's own reject() calls this method, and a plain
    // reject() would recurse without end. The base version goes on to done(), which stops the
    // request.
    QDialog::reject();
}

// Without this override Escape would close the dialog with Status still Pending.
void ModalURLConnectionWindow::reject()
{
    Platform::guard([&] { CancelPushButton_Action(); });
}

void ModalURLConnectionWindow::done(int result)
{
    // However the window closes, the request goes with it: nothing may arrive
    // for a record its caller has already read.
    mConnection->cancel();
    // Ends the nested loop, so exec() returns in RequestData().
    QDialog::done(result);
}
