#pragma once

#include "platform/network/UrlConnection.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantHash>

#include <functional>

namespace Vane {

// The update engine's blocking web client. Each request waits in a nested
// event loop for at most its time-out, with the same uncached preparation as
// the asynchronous socket. A user name and password in the address are taken
// out of it and kept until the server asks for them: no request carries them
// unasked, and the connection hands them only to the address's own server.
class HTTPSSocket {
public:
    // The server asks for credentials: answer true when userName and password
    // (empty on entry) now hold credentials to send. `challenge` holds the
    // parameters of the server's challenge (realm and the like). Answered at
    // once, without an event loop of its own.
    using AuthenticationHandler = std::function<bool(const QString& realm, const QVariantHash& challenge,
                                                     QString& userName, QString& password)>;

    HTTPSSocket();
    ~HTTPSSocket();
    HTTPSSocket(const HTTPSSocket&) = delete;
    HTTPSSocket& operator=(const HTTPSSocket&) = delete;

    // Every request then goes over TLS to port 443, whatever scheme and port
    // the address gives.
    bool ForceSecure = false;
    // Asked first; when unset or answering false, the address's credentials
    // answer, and without those the 401 is the answer.
    AuthenticationHandler AuthenticationRequired;

    // Sent with the next request only, beside the socket's own headers.
    void SetRequestHeader(const QByteArray& name, const QByteArray& value);

    // The body; empty after a failure (see ErrorCode).
    QByteArray Get(const QString& url, int timeoutSeconds);
    // The body streamed into filePath; true when an answer with a status arrived.
    bool Get(const QString& url, const QString& filePath, int timeoutSeconds);
    QByteArray SendRequest(const QByteArray& method, const QString& url, int timeoutSeconds);
    // A HEAD request; true when an answer with a status arrived.
    bool GetHeaders(const QString& url, int timeoutSeconds);

    // Where a chain of redirects from `url` ends: 3xx answers only, relative
    // addresses resolved, https only, at most `maximumHops` hops (5 when 0 or
    // less, never more than 5). A failure ends the walk at the address reached
    // so far. An empty address is returned unasked.
    QString GetRedirectAddress(const QString& url, int timeoutSeconds, int maximumHops);

    // Of the last request: the HTTP status (0 without an answer), the failure.
    int HTTPStatusCode() const { return mStatus; }
    int ErrorCode() const { return mErrorCode; }
    const QString& ErrorMessage() const { return mErrorMessage; }
    // The address that answered the last request.
    const QUrl& AnsweredUrl() const { return mAnswered; }
    // The address the last request was sent to, without credentials.
    const QUrl& RequestedUrl() const { return mRequested; }

private:
    QUrl SetSecure(const QString& url);
    bool AuthenticationRequiredHandler(const QString& realm, const QVariantHash& challenge,
                                       QString& userName, QString& password);
    bool run(const QByteArray& method, const QString& url, const QString* filePath, int timeoutSeconds,
             int maximumHops, QByteArray* body);

    Platform::UrlConnection mConnection;
    QList<QPair<QByteArray, QByteArray>> mNextHeaders;
    int mStatus = 0;
    int mErrorCode = 0;
    QString mErrorMessage;
    QUrl mAnswered;
    QUrl mReached;
    QUrl mRequested;
    // Of the latest request, taken out of its address.
    QString mUsername;
    QString mPassword;
};

} // namespace Vane
