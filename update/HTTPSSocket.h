#pragma once

#include "platform/network/UrlConnection.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace Vane {

// The update engine's blocking web client. Each request waits in a nested
// event loop for at most its time-out, with the same uncached, credential-
// safe preparation as the asynchronous socket.
class HTTPSSocket {
public:
    HTTPSSocket();
    ~HTTPSSocket();
    HTTPSSocket(const HTTPSSocket&) = delete;
    HTTPSSocket& operator=(const HTTPSSocket&) = delete;

    // A plain "http://" address is then sent as https on port 443 instead of refused.
    bool ForceSecure = false;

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

private:
    QUrl SetSecure(const QString& url);
    bool run(const QByteArray& method, const QString& url, const QString* filePath, int timeoutSeconds,
             int maximumHops, QByteArray* body);

    Platform::UrlConnection mConnection;
    QList<QPair<QByteArray, QByteArray>> mNextHeaders;
    int mStatus = 0;
    int mErrorCode = 0;
    QString mErrorMessage;
    QUrl mAnswered;
    QUrl mReached;
};

} // namespace Vane
