#pragma once

#include "platform/network/UrlConnection.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

namespace Vane {

// The update engine's non-blocking web client: every request is a GET that
// asks for an uncached answer, and a user name and password written into the
// address travel in an Authorization header, never in the address. When the
// server asks for credentials all the same, the owner's AuthenticationRequired
// answers first, then those from the address (the connection hands them only
// to the address's own server, over https). One request at a time; a new Get
// drops the one in progress without a report from it.
class HTTPSocketAsync : public QObject {
    Q_OBJECT
public:
    explicit HTTPSocketAsync(QObject* parent = nullptr);

    // Limits for each kind of fetch; the installer streams to disk uncapped.
    static Platform::UrlLimits ManifestLimits();
    static Platform::UrlLimits ReleaseNotesLimits();
    static Platform::UrlLimits PictureLimits();
    static Platform::UrlLimits InstallerLimits();

    void setLimits(const Platform::UrlLimits& limits) { mConnection->setLimits(limits); }
    const Platform::UrlLimits& limits() const { return mConnection->limits(); }

    // The body arrives through PageReceived, or Error.
    void Get(const QString& url);
    // The body is written into filePath; FileReceived, or Error.
    void Get(const QString& url, const QString& filePath);
    void Disconnect() { mConnection->cancel(); }
    // The Content-Type of the latest answer, empty without one: readable from
    // HeadersReceived on, and in PageReceived.
    QByteArray ContentType() const { return mConnection->responseHeaders().value("Content-Type"); }
    bool isBusy() const { return mConnection->isBusy(); }

    // Cleans `url` for one request: surrounding blanks trimmed, the user name
    // and password taken out into `userName` and `password`, percent-decoded
    // into the bytes they stand for (UTF-8 for text; a byte that is no UTF-8,
    // such as %FF, stays that byte). Only a non-empty user name followed by a
    // colon makes credentials; any other user information is dropped unsent.
    static QUrl SplitCredentials(const QString& url, QByteArray& userName, QByteArray& password);

signals:
    // `url` is the address answered, without credentials.
    void PageReceived(const QUrl& url, int httpStatus, const QByteArray& content);
    void FileReceived(const QUrl& url, int httpStatus, const QString& filePath);
    void Error(int code, const QString& message);
    void HeadersReceived(const QUrl& url, int httpStatus);
    // `total` is 0 or less when the server announced no size.
    void ReceiveProgress(qint64 received, qint64 total, const QByteArray& newData);
    // The server asks for credentials. Set `answered` to true when userName
    // and password (empty on entry) now hold credentials to send. Connect it
    // directly: it is answered before the signal returns.
    void AuthenticationRequired(const QString& realm, QString& userName, QString& password, bool& answered);

private:
    QUrl SetSecure(const QString& url);
    bool AuthenticationRequiredHandler(const QString& realm, QByteArray& userName, QByteArray& password);

    Platform::UrlConnection* mConnection;
    // Of the request in progress, taken out of its address.
    QByteArray mUsername;
    QByteArray mPassword;
};

// The answer to a server's challenge, in the bytes to send: the owner's own
// answer wins (in UTF-8), else the credentials from the address, else none
// (false).
bool AnswerChallenge(bool ownerAnswered, const QString& ownerName, const QString& ownerPassword,
                     const QByteArray& addressName, const QByteArray& addressPassword, QByteArray& userName,
                     QByteArray& password);

} // namespace Vane
