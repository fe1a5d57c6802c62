#include "update/HTTPSSocket.h"

#include "update/HTTPSocketAsync.h"

#include <QEventLoop>

#include <algorithm>

namespace Vane {

namespace {
constexpr int kMostHops = 5;
} // namespace

HTTPSSocket::HTTPSSocket() = default;
HTTPSSocket::~HTTPSSocket() = default;

void HTTPSSocket::SetRequestHeader(const QByteArray& name, const QByteArray& value)
{
    mNextHeaders.append({name, value});
}

QUrl HTTPSSocket::SetSecure(const QString& url)
{
    mConnection.clearRequestHeaders();
    for (const auto& header : std::as_const(mNextHeaders))
        mConnection.setRequestHeader(header.first, header.second);
    mNextHeaders.clear();
    mConnection.setRequestHeader("Cache-Control", "private, no-cache, max-age=0");
    mConnection.setRequestHeader("Pragma", "no-cache");
    QString userName;
    QString password;
    QUrl address = HTTPSocketAsync::SplitCredentials(url, userName, password);
    if (ForceSecure && address.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        address.setScheme(QStringLiteral("https"));
        address.setPort(443);
    }
    if (!userName.isEmpty() && address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        mConnection.setRequestHeader("Authorization",
                                     "Basic " + (userName + QLatin1Char(':') + password).toUtf8().toBase64());
    }
    return address;
}

bool HTTPSSocket::run(const QByteArray& method, const QString& url, const QString* filePath, int timeoutSeconds,
                      int maximumHops, QByteArray* body)
{
    mStatus = 0;
    mErrorCode = 0;
    mErrorMessage.clear();
    mAnswered = QUrl();
    const QUrl address = SetSecure(url);
    mReached = address;

    Platform::UrlLimits limits = filePath ? HTTPSocketAsync::InstallerLimits() : HTTPSocketAsync::ManifestLimits();
    const int ms = std::max(1, timeoutSeconds) * 1000;
    limits.transferTimeoutMs = ms;
    limits.overallTimeoutMs = ms;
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
    QObject context;
    QObject::connect(&mConnection, &Platform::UrlConnection::redirected, &context,
                     [this](const QUrl& to, int) { mReached = to; });
    QObject::connect(&mConnection, &Platform::UrlConnection::contentReceived, &context,
                     [&](const QUrl& at, int status, const QByteArray& content) {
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
    const int hops = maximumHops <= 0 ? kMostHops : std::min(maximumHops, kMostHops);
    if (run("HEAD", url, nullptr, timeoutSeconds, hops, nullptr))
        return mAnswered.toString().trimmed();
    // Too many hops, a refused hop or no answer: where the walk got to.
    return mReached.toString().trimmed();
}

} // namespace Vane
