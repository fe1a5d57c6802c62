#include "update/net/HTTPSSocket.h"

#include "update/net/HTTPSocketAsync.h"

#include <QEventLoop>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace Vane {

namespace {
constexpr int kMostHops = 5;
// The most hops a redirect walk follows, whatever it is asked for: a chain
// that never comes round again would otherwise be walked for ever.
constexpr int kMostWalkHops = 20;

bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}
} // namespace

HTTPSSocket::HTTPSSocket(QObject* parent) : QObject(parent)
{
    mConnection.setChallengeHandler([this](const QString& realm, const QVariantHash& challenge,
                                           QByteArray& userName, QByteArray& password) {
        return AuthenticationRequiredHandler(realm, challenge, userName, password);
    });
    using Platform::UrlConnection;
    // The outcome is recorded before the owner hears of it.
    connect(&mConnection, &UrlConnection::contentReceived, this, [this](const QUrl& at, int status) {
        mStatus = status;
        mAnswered = at;
    });
    connect(&mConnection, &UrlConnection::fileReceived, this, [this](const QUrl& at, int status) {
        mStatus = status;
        mAnswered = at;
    });
    connect(&mConnection, &UrlConnection::errorOccurred, this, [this](int code, const QString& message) {
        mErrorCode = code;
        mErrorMessage = message;
    });
    connect(&mConnection, &UrlConnection::headersReceived, this, &HTTPSSocket::headersReceived);
    connect(&mConnection, &UrlConnection::redirected, this, &HTTPSSocket::redirected);
    connect(&mConnection, &UrlConnection::receivingProgressed, this, &HTTPSSocket::receivingProgressed);
    connect(&mConnection, &UrlConnection::sendingProgressed, this, &HTTPSSocket::sendingProgressed);
    connect(&mConnection, &UrlConnection::contentReceived, this, &HTTPSSocket::contentReceived);
    connect(&mConnection, &UrlConnection::fileReceived, this, &HTTPSSocket::fileReceived);
    connect(&mConnection, &UrlConnection::errorOccurred, this, &HTTPSSocket::errorOccurred);
}

HTTPSSocket::~HTTPSSocket() = default;

void HTTPSSocket::SetRequestHeader(const QByteArray& name, const QByteArray& value)
{
    mConnection.setRequestHeader(name, value);
}

void HTTPSSocket::SetRequestContent(const QByteArray& body, const QByteArray& mimeType)
{
    mConnection.setRequestContent(body, mimeType);
}

QUrl HTTPSSocket::SetSecure(const QString& url)
{
    mConnection.setRequestHeader("Cache-Control", "private, no-cache, max-age=0");
    mConnection.setRequestHeader("Pragma", "no-cache");
    QUrl address = HTTPSocketAsync::SplitCredentials(url, mUsername, mPassword);
    // A port written in the address stays; without one, https's own is 443.
    if (ForceSecure)
        address.setScheme(QStringLiteral("https"));
    // No Authorization header: the credentials wait until the server asks.
    return address;
}

bool HTTPSSocket::AuthenticationRequiredHandler(const QString& realm, const QVariantHash& challenge,
                                                QByteArray& userName, QByteArray& password)
{
    QString ownerName;
    QString ownerPassword;
    const bool answered = AuthenticationRequired && AuthenticationRequired(realm, challenge, ownerName, ownerPassword);
    return AnswerChallenge(answered, ownerName, ownerPassword, mUsername, mPassword, userName, password);
}

void HTTPSSocket::start(const QByteArray& method, const QString& url, const QString* filePath, int timeoutSeconds)
{
    mStatus = 0;
    mErrorCode = 0;
    mErrorMessage.clear();
    mAnswered = QUrl();
    mRequested = SetSecure(url);

    Platform::UrlLimits limits = filePath ? HTTPSocketAsync::InstallerLimits() : HTTPSocketAsync::ManifestLimits();
    if (timeoutSeconds > 0) {
        limits.transferTimeoutMs = timeoutSeconds * 1000;
        limits.overallTimeoutMs = timeoutSeconds * 1000;
    }
    limits.maxRedirects = kMostHops;
    // A HEAD asks what this address answers: the redirect walk reads the Location itself.
    limits.followRedirects = method.compare("HEAD", Qt::CaseInsensitive) != 0;
    mConnection.setLimits(limits);
    // QUrl keeps nothing of an address it could not read: the connection
    // names it from the caller's text.
    if (filePath && mRequested.isValid())
        mConnection.send(method, mRequested, *filePath);
    else if (filePath)
        mConnection.send(method, url, *filePath);
    else if (mRequested.isValid())
        mConnection.send(method, mRequested);
    else
        mConnection.send(method, url);
}

bool HTTPSSocket::run(const QByteArray& method, const QString& url, const QString* filePath, int timeoutSeconds,
                      QByteArray* body)
{
    QEventLoop loop;
    bool answered = false;
    QObject context;
    using Platform::UrlConnection;
    QObject::connect(&mConnection, &UrlConnection::contentReceived, &context,
                     [&](const QUrl&, int, const QByteArray& content) {
                         if (body)
                             *body = content;
                         answered = true;
                         loop.quit();
                     });
    QObject::connect(&mConnection, &UrlConnection::fileReceived, &context, [&] {
        answered = true;
        loop.quit();
    });
    QObject::connect(&mConnection, &UrlConnection::errorOccurred, &context, [&] { loop.quit(); });
    start(method, url, filePath, std::max(1, timeoutSeconds));
    // An owner's handler that cancels the request ends it without a signal.
    QTimer cancelled;
    QObject::connect(&cancelled, &QTimer::timeout, &context, [&] {
        if (!mConnection.isBusy())
            loop.quit();
    });
    cancelled.start(100);
    loop.exec();
    return answered;
}

void HTTPSSocket::Get(const QString& url)
{
    SendRequest("GET", url);
}

void HTTPSSocket::Get(const QString& url, const QString& filePath)
{
    SendRequest("GET", url, filePath);
}

bool HTTPSSocket::Get(const QString& url, const QString& filePath, int timeoutSeconds)
{
    return SendRequest("GET", url, filePath, timeoutSeconds);
}

QByteArray HTTPSSocket::Get(const QString& url, int timeoutSeconds)
{
    return SendRequest("GET", url, timeoutSeconds);
}

void HTTPSSocket::GetHeaders(const QString& url)
{
    SendRequest("HEAD", url);
}

std::optional<Platform::HttpHeaders> HTTPSSocket::GetHeaders(const QString& url, int timeoutSeconds)
{
    if (!run("HEAD", url, nullptr, timeoutSeconds, nullptr))
        return std::nullopt;
    return ResponseHeaders();
}

void HTTPSSocket::SendRequest(const QByteArray& method, const QString& url)
{
    start(method, url, nullptr, 0);
}

void HTTPSSocket::SendRequest(const QByteArray& method, const QString& url, const QString& filePath)
{
    start(method, url, &filePath, 0);
}

bool HTTPSSocket::SendRequest(const QByteArray& method, const QString& url, const QString& filePath,
                              int timeoutSeconds)
{
    return run(method, url, &filePath, timeoutSeconds, nullptr);
}

QByteArray HTTPSSocket::SendRequest(const QByteArray& method, const QString& url, int timeoutSeconds)
{
    QByteArray body;
    run(method, url, nullptr, timeoutSeconds, &body);
    return body;
}

QString HTTPSSocket::GetRedirectAddress(const QString& url, int timeoutSeconds, int maximumHops)
{
    if (url.isEmpty())
        return url;
    const bool limited = maximumHops >= 1;
    int remaining = limited ? std::min(maximumHops, kMostWalkHops) : kMostWalkHops;
    // Without a count, a chain that comes back to an address it went through ends there.
    const auto visit = [](const QUrl& u) {
        return u.adjusted(QUrl::RemoveUserInfo | QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
    };
    QSet<QString> visited;
    QString address = url;
    bool moved = false;
    // Each hop is a request of its own: the socket's credentials (its
    // Authorization, Proxy-Authorization and Cookie, the owner's answer to a
    // challenge, and the user name and password of the caller's address) go
    // only to the server of the first, whichever hop reaches it. A Location's
    // own user information is never taken.
    QUrl first;
    QByteArray userName;
    QByteArray password;
    while (true) {
        mConnection.setCredentialOrigin(first);
        const std::optional<Platform::HttpHeaders> headers = GetHeaders(address, timeoutSeconds);
        if (first.isEmpty()) {
            first = mRequested;
            userName = mUsername;
            password = mPassword;
        }
        if (!headers)
            break;
        // Whatever the status: an answer that names a Location is followed.
        const QByteArray location = headers->value("Location").trimmed();
        if (location.isEmpty())
            break;
        visited.insert(visit(mRequested));
        const QUrl next = mRequested.resolved(QUrl::fromEncoded(location)).adjusted(QUrl::RemoveUserInfo);
        if (!isHttps(next))
            break;
        address = next.toString();
        if (!userName.isEmpty() && Platform::UrlConnection::isSameServer(next, first)) {
            // Written back percent-encoded, so that they are read as the same bytes.
            const qsizetype start = address.indexOf(QLatin1String("://")) + 3;
            address.insert(start, QString::fromLatin1(userName.toPercentEncoding() + ':' +
                                                      password.toPercentEncoding() + '@'));
        }
        moved = true;
        if (--remaining == 0 || (!limited && visited.contains(visit(next))))
            break;
    }
    mConnection.setCredentialOrigin(QUrl());
    // Not moved on: the caller's own address, with the credentials that the
    // request after the walk needs for the server's challenge.
    return moved ? address.trimmed() : url.trimmed();
}

} // namespace Vane
