#include "update/net/HTTPSocketAsync.h"

#include "platform/Log.h"
#include "platform/network/HttpText.h"

#include <QMetaMethod>

namespace Vane {

namespace {

constexpr qint64 kMiB = 1024 * 1024;

Platform::UrlLimits makeLimits(qint64 maxBodyBytes, int transferTimeoutMs, int overallTimeoutMs)
{
    Platform::UrlLimits l;
    l.transferTimeoutMs = transferTimeoutMs;
    l.overallTimeoutMs = overallTimeoutMs;
    l.maxBodyBytes = maxBodyBytes;
    l.maxRedirects = 5;
    return l;
}

} // namespace

HTTPSocketAsync::HTTPSocketAsync(QObject* parent)
    : QObject(parent), mConnection(new Platform::UrlConnection(this))
{
    mConnection->setLimits(ManifestLimits());
    connect(mConnection, &Platform::UrlConnection::contentReceived, this,
            [this](const QUrl& url, int status, const QByteArray& body) {
                qCDebug(lcUpdate) << "Vane.HTTPSocketAsync.PageReceived";
                qCDebug(lcUpdate).noquote() << QString::fromUtf8(body);
                emit PageReceived(url, status, body);
            });
    connect(mConnection, &Platform::UrlConnection::fileReceived, this, &HTTPSocketAsync::FileReceived);
    connect(mConnection, &Platform::UrlConnection::errorOccurred, this, &HTTPSocketAsync::Error);
    connect(mConnection, &Platform::UrlConnection::headersReceived, this, &HTTPSocketAsync::HeadersReceived);
    connect(mConnection, &Platform::UrlConnection::receivingProgressed, this, &HTTPSocketAsync::ReceiveProgress);
    mConnection->setChallengeHandler(
        [this](const QString& realm, const QVariantHash&, QByteArray& userName, QByteArray& password) {
            return AuthenticationRequiredHandler(realm, userName, password);
        });
}

bool HTTPSocketAsync::AuthenticationRequiredHandler(const QString& realm, QByteArray& userName, QByteArray& password)
{
    QString ownerName;
    QString ownerPassword;
    bool answered = false;
    if (isSignalConnected(QMetaMethod::fromSignal(&HTTPSocketAsync::AuthenticationRequired)))
        emit AuthenticationRequired(realm, ownerName, ownerPassword, answered);
    return AnswerChallenge(answered, ownerName, ownerPassword, mUsername, mPassword, userName, password);
}

bool AnswerChallenge(bool ownerAnswered, const QString& ownerName, const QString& ownerPassword,
                     const QByteArray& addressName, const QByteArray& addressPassword, QByteArray& userName,
                     QByteArray& password)
{
    if (ownerAnswered) {
        userName = ownerName.toUtf8();
        password = ownerPassword.toUtf8();
        return true;
    }
    if (addressName.isEmpty())
        return false;
    userName = addressName;
    password = addressPassword;
    return true;
}

Platform::UrlLimits HTTPSocketAsync::ManifestLimits()
{
    return makeLimits(kMiB, 30000, 120000);
}

Platform::UrlLimits HTTPSocketAsync::ReleaseNotesLimits()
{
    return makeLimits(kMiB, 30000, 120000);
}

Platform::UrlLimits HTTPSocketAsync::PictureLimits()
{
    return makeLimits(10 * kMiB, 30000, 300000);
}

Platform::UrlLimits HTTPSocketAsync::InstallerLimits()
{
    // Only the silence ends a download: a large installer on a slow line may take long.
    return makeLimits(-1, 15000, 0);
}

void HTTPSocketAsync::Get(const QString& url)
{
    mConnection->cancel();
    // QUrl keeps nothing of an address it could not read: the connection
    // names it from the caller's text.
    const QUrl address = SetSecure(url);
    if (address.isValid())
        mConnection->send("GET", address);
    else
        mConnection->send("GET", url);
}

void HTTPSocketAsync::Get(const QString& url, const QString& filePath)
{
    mConnection->cancel();
    const QUrl address = SetSecure(url);
    if (address.isValid())
        mConnection->send("GET", address, filePath);
    else
        mConnection->send("GET", url, filePath);
}

QUrl HTTPSocketAsync::SplitCredentials(const QString& url, QByteArray& userName, QByteArray& password)
{
    userName.clear();
    password.clear();
    const QString text = url.trimmed();
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0)
        return QUrl(text).adjusted(QUrl::RemoveUserInfo);
    const qsizetype start = schemeEnd + 3;

    // Credentials are a user name, a colon and a password before an "@". The
    // password may hold an unencoded "#", "?" or "@": only a "/" ends it, and
    // the last "@" before that closes it.
    qsizetype slash = text.indexOf(QLatin1Char('/'), start);
    if (slash < 0)
        slash = text.size();
    const qsizetype lastAt = slash > start ? text.lastIndexOf(QLatin1Char('@'), slash - 1) : -1;
    if (lastAt >= start) {
        const QString userInfo = text.mid(start, lastAt - start);
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            // Decoded by hand: QUrl's own decoding makes text of them, and a
            // byte that is no UTF-8 would not survive it.
            userName = QByteArray::fromPercentEncoding(userInfo.left(colon).toUtf8());
            password = QByteArray::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
            return QUrl(text.left(start) + text.mid(lastAt + 1));
        }
    }

    // No credentials: a bare user name, or an empty one, is not sent and
    // answers no challenge. The address reads as written; an "@" inside the
    // user information must not move its host.
    QString plain = text;
    const qsizetype at = Platform::HttpText::userInfoEnd(plain, start);
    if (at >= 0) {
        QString userInfo = plain.mid(start, at - start);
        userInfo.replace(QLatin1Char('@'), QLatin1String("%40"));
        plain = plain.left(start) + userInfo + plain.mid(at);
    }
    return QUrl(plain).adjusted(QUrl::RemoveUserInfo);
}

QUrl HTTPSocketAsync::SetSecure(const QString& url)
{
    mUsername.clear();
    mPassword.clear();
    mConnection->clearRequestHeaders();
    mConnection->setRequestHeader("Cache-Control", "private, no-cache, max-age=0");
    mConnection->setRequestHeader("Pragma", "no-cache");
    const QUrl address = SplitCredentials(url, mUsername, mPassword);
    // Never on a plain address: the connection refuses it unsent in any case.
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        mUsername.clear();
        mPassword.clear();
    }
    if (!mUsername.isEmpty()) {
        mConnection->setRequestHeader("Authorization", "Basic " + (mUsername + ':' + mPassword).toBase64());
    }
    return address;
}

} // namespace Vane
