/*
 * Turns the signal-driven connection into blocking calls: each request goes through run, which
 * starts it and spins a local event loop until a response or an error arrives. Headers queued
 * beforehand are used up by SetSecure, which also prepares the address and credentials. The
 * status, error and addresses kept in members describe the latest request and are reset when the
 * next one starts. Other events of the thread are still handled during the wait, so code they
 * trigger must not start a second request on the same object.
 */
#include "update/HTTPSSocket.h"

#include "update/HTTPSocketAsync.h"

#include <QEventLoop>

#include <algorithm>

namespace Vane {

namespace {
constexpr int kMostHops = 5;
} // namespace

HTTPSSocket::HTTPSSocket()
{
    // The handler captures this and is kept by a member connection, so the object must stay at the
    // address where it was built.
    mConnection.setChallengeHandler([this](const QString& realm, const QVariantHash& challenge,
                                           QString& userName, QString& password) {
        return AuthenticationRequiredHandler(realm, challenge, userName, password);
    });
}

HTTPSSocket::~HTTPSSocket() = default;

void HTTPSSocket::SetRequestHeader(const QByteArray& name, const QByteArray& value)
{
    // Queued for the next request only: SetSecure passes the list on and empties it, so a header
    // wanted on each request must be set each time.
    mNextHeaders.append({name, value});
}

QUrl HTTPSSocket::SetSecure(const QString& url)
{
    // The connection is reused, so headers of the previous request are dropped before the new ones
    // go in.
    mConnection.clearRequestHeaders();
    for (const auto& header : std::as_const(mNextHeaders))
        mConnection.setRequestHeader(header.first, header.second);
    mNextHeaders.clear();
    mConnection.setRequestHeader("Cache-Control", "private, no-cache, max-age=0");
    mConnection.setRequestHeader("Pragma", "no-cache");
    QUrl address = HTTPSocketAsync::SplitCredentials(url, mUsername, mPassword);
    if (ForceSecure) {
        address.setScheme(QStringLiteral("https"));
        address.setPort(-1); // https's own, 443
    }
    // No Authorization header: the credentials wait until the server asks.
    return address;
}

bool HTTPSSocket::AuthenticationRequiredHandler(const QString& realm,
                                                const QVariantHash& challenge,
                                                QString& userName, QString& password)
{
    QString ownerName;
    QString ownerPassword;
    // The callback is optional and is tested before the call. Its answer and the credentials kept
    // from the URL both go to AnswerChallenge, which fills in the pair to send.
    const bool answered = AuthenticationRequired && AuthenticationRequired(realm, challenge, ownerName, ownerPassword);
    return AnswerChallenge(answered, ownerName, ownerPassword, mUsername, mPassword, userName, password);
}

// True means that a response arrived, not that its status is a success, so callers still have to
// look at the status. False means an error ended the wait, with its code and message kept in the
// members.
bool HTTPSSocket::run(const QByteArray& method, const QString& url, const QString* filePath, int timeoutSeconds,
                      int maximumHops, QByteArray* body)
{
    mStatus = 0;
    mErrorCode = 0;
    mErrorMessage.clear();
    mAnswered = QUrl();
    const QUrl address = SetSecure(url);
    mReached = address;
    mRequested = address;

    Platform::UrlLimits limits = filePath ? HTTPSocketAsync::InstallerLimits() : HTTPSocketAsync::ManifestLimits();
    // One figure limits both the transfer and the whole request. Zero or a negative number of
    // seconds is raised to one, so -5 gives 1000 ms.
    const int ms = std::max(1, timeoutSeconds) * 1000;
    limits.transferTimeoutMs = ms;
    limits.overallTimeoutMs = ms;
    // Here 0 means that no redirect is followed, and anything above kMostHops is cut to 5.
    limits.maxRedirects = std::clamp(maximumHops, 0, kMostHops);
    mConnection.setLimits(limits);

    QEventLoop loop;
    bool answered = false;
    const auto done = [&](const QUrl& at, int status) {
        answered = true;
        mStatus = status;
        mAnswered = at;
        loop.quit();
    };
    // Owns the connections made below. The lambdas refer to locals of this call while mConnection
    // lives on, so they must be disconnected on return. Declared after loop and answered, this
    // object is destroyed before them and takes the connections with it.
    QObject context;
    // Noted at each hop, so the last address reached is known even when the request then fails.
    QObject::connect(&mConnection, &Platform::UrlConnection::redirected, &context,
                     [this](const QUrl& to, int) { mReached = to; });
    QObject::connect(&mConnection, &Platform::UrlConnection::contentReceived, &context,
                     [&](const QUrl& at, int status, const QByteArray& content) {
                         // No buffer is given for header requests and downloads to a file, so
                         // their content is ignored here.
                         if (body)
                             *body = content;
                         done(at, status);
                     });
    QObject::connect(&mConnection, &Platform::UrlConnection::fileReceived, &context,
                     [&](const QUrl& at, int status, const QString&) { done(at, status); });
    QObject::connect(&mConnection, &Platform::UrlConnection::errorOccurred, &context,
                     [&](int code, const QString& message) {
                         mErrorCode = code;
                         mErrorMessage = message;
                         loop.quit();
                     });
    if (filePath)
        mConnection.send(method, address, *filePath);
    else
        mConnection.send(method, address);
    // A quit() made before exec() starts has no effect, so this wait relies on the connection
    // reporting after send() has returned.
    loop.exec();
    return answered;
}

QByteArray HTTPSSocket::Get(const QString& url, int timeoutSeconds)
{
    return SendRequest("GET", url, timeoutSeconds);
}

bool HTTPSSocket::Get(const QString& url, const QString& filePath, int timeoutSeconds)
{
    return run("GET", url, &filePath, timeoutSeconds, kMostHops, nullptr);
}

QByteArray HTTPSSocket::SendRequest(const QByteArray& method, const QString& url, int timeoutSeconds)
{
    // Stays empty when the request fails, so an empty result alone doesn't tell a failure from a
    // response without content.
    QByteArray body;
    run(method, url, nullptr, timeoutSeconds, kMostHops, &body);
    return body;
}

bool HTTPSSocket::GetHeaders(const QString& url, int timeoutSeconds)
{
    return run("HEAD", url, nullptr, timeoutSeconds, kMostHops, nullptr);
}

QString HTTPSSocket::GetRedirectAddress(const QString& url, int timeoutSeconds, int maximumHops)
{
    if (url.isEmpty())
        return url;
    // Unlike in run, zero or less asks for the full allowance here: 0 gives 5, 3 stays 3 and 9 is
    // cut to 5.
    const int hops = maximumHops <= 0 ? kMostHops : std::min(maximumHops, kMostHops);
    // HEAD walks the redirects without fetching the content at the end of them.
    const bool answered = run("HEAD", url, nullptr, timeoutSeconds, hops, nullptr);
    // Not moved on: the caller's own address, with the credentials that the
    // request after the walk needs for the server's challenge.
    if (mReached == mRequested)
        return url.trimmed();
    // Else where the walk got to; on too many hops, a refused hop or no answer
    // that is the last address reached.
    return (answered ? mAnswered : mReached).toString().trimmed();
}

} // namespace Vane
