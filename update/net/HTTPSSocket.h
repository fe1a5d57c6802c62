#pragma once

#include "platform/network/HttpHeaders.h"
#include "platform/network/UrlConnection.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantHash>

#include <functional>
#include <optional>

namespace Vane {

// The update engine's blocking web client. Every request gets the same
// uncached preparation as the asynchronous socket, and a user name and
// password in the address are taken out of it and kept until the server asks
// for them: no request carries them unasked, and the connection hands them
// only to the address's own server, over https.
// The forms with a time-out wait in a nested event loop for at most that many
// seconds and return the result; the others return at once and report through
// the connection's signals, which the socket passes on unchanged (the waiting
// forms raise them too).
class HTTPSSocket : public QObject {
    Q_OBJECT
public:
    // The server asks for credentials: answer true when userName and password
    // (empty on entry) now hold credentials to send; they go out in UTF-8.
    // `challenge` holds the parameters of the server's challenge (realm and
    // the like). Answered at once, without an event loop of its own.
    using AuthenticationHandler = std::function<bool(const QString& realm, const QVariantHash& challenge,
                                                     QString& userName, QString& password)>;

    explicit HTTPSSocket(QObject* parent = nullptr);
    ~HTTPSSocket() override;

    // Every request then goes over TLS whatever scheme the address gives, to
    // the port it writes, else to 443.
    bool ForceSecure = false;
    // Asked first; when unset or answering false, the address's credentials
    // answer, and without those the 401 is the answer.
    AuthenticationHandler AuthenticationRequired;

    // Sent with every later request of this socket; a header of the same
    // name is replaced. "Cache-Control" and "Pragma" are the socket's own:
    // every request replaces them. An Authorization, Proxy-Authorization or
    // Cookie goes only to the server of the request (or of the redirect
    // walk's first request). A name that is no HTTP token, or a value with a
    // CR, LF or NUL, is never sent: every later request fails
    // (UrlErrorHeader) with a sentence naming it, until it is set again.
    void SetRequestHeader(const QByteArray& name, const QByteArray& value);
    // The body of every later POST or PUT, and its MIME type.
    void SetRequestContent(const QByteArray& body, const QByteArray& mimeType);

    // GET, the body in memory: contentReceived, or errorOccurred.
    void Get(const QString& url);
    // GET, the body streamed into filePath: fileReceived, or errorOccurred.
    void Get(const QString& url, const QString& filePath);
    // Waits for a GET into filePath; true when an answer with a status arrived.
    bool Get(const QString& url, const QString& filePath, int timeoutSeconds);
    // Waits for a GET; the body, empty after a failure (see ErrorCode).
    QByteArray Get(const QString& url, int timeoutSeconds);
    // HEAD; a redirect is the answer, not followed. headersReceived (the
    // headers are then in ResponseHeaders) and contentReceived, or errorOccurred.
    void GetHeaders(const QString& url);
    // Waits for a HEAD; the answer's headers, none when no answer arrived.
    std::optional<Platform::HttpHeaders> GetHeaders(const QString& url, int timeoutSeconds);
    // The given method, the body in memory or streamed into filePath; the
    // forms with a time-out wait, as Get's do.
    void SendRequest(const QByteArray& method, const QString& url);
    void SendRequest(const QByteArray& method, const QString& url, const QString& filePath);
    bool SendRequest(const QByteArray& method, const QString& url, const QString& filePath, int timeoutSeconds);
    QByteArray SendRequest(const QByteArray& method, const QString& url, int timeoutSeconds);

    // Where a chain of redirects from `url` ends, asked with GetHeaders hop by
    // hop: every answer with a "Location" is followed, whatever its status,
    // relative addresses resolved, https only, at most `maximumHops` hops
    // and never more than 20 (the socket's Authorization, Proxy-Authorization
    // and Cookie, and the user name and password of `url`, only on those to
    // the first one's server, and only its challenge answered; a Location's
    // own user name and password are dropped); with 0 or less, until an
    // address comes round again or 20 hops. A failure ends the walk at the
    // address reached so far. The address reached carries the credentials of
    // `url` when it is on that server. An address that does not move on comes
    // back as given (trimmed); an empty one unasked.
    QString GetRedirectAddress(const QString& url, int timeoutSeconds, int maximumHops);

    // Stops the request in progress; no signal follows for it.
    void Disconnect() { mConnection.cancel(); }
    bool isBusy() const { return mConnection.isBusy(); }

    // Of the last request: the HTTP status (0 without an answer), the failure.
    int HTTPStatusCode() const { return mStatus; }
    int ErrorCode() const { return mErrorCode; }
    const QString& ErrorMessage() const { return mErrorMessage; }
    // The headers of the last answer.
    const Platform::HttpHeaders& ResponseHeaders() const { return mConnection.responseHeaders(); }
    // The address that answered the last request.
    const QUrl& AnsweredUrl() const { return mAnswered; }
    // The address the last request was sent to, without credentials.
    const QUrl& RequestedUrl() const { return mRequested; }

signals:
    // The connection's own, passed on unchanged.
    void headersReceived(const QUrl& url, int status);
    void redirected(const QUrl& to, int status);
    void receivingProgressed(qint64 received, qint64 total, const QByteArray& newData);
    void sendingProgressed(qint64 sent, qint64 total);
    void contentReceived(const QUrl& url, int status, const QByteArray& content);
    void fileReceived(const QUrl& url, int status, const QString& filePath);
    void errorOccurred(int code, const QString& message, quint32 systemError);

private:
    QUrl SetSecure(const QString& url);
    bool AuthenticationRequiredHandler(const QString& realm, const QVariantHash& challenge, QByteArray& userName,
                                       QByteArray& password);
    // Prepares and sends one request; a null filePath keeps the body in memory.
    void start(const QByteArray& method, const QString& url, const QString* filePath, int timeoutSeconds);
    // start, then waits for its end; true when an answer with a status arrived.
    bool run(const QByteArray& method, const QString& url, const QString* filePath, int timeoutSeconds,
             QByteArray* body);

    Platform::UrlConnection mConnection;
    int mStatus = 0;
    int mErrorCode = 0;
    QString mErrorMessage;
    QUrl mAnswered;
    QUrl mRequested;
    // Of the latest request, taken out of its address.
    QByteArray mUsername;
    QByteArray mPassword;
};

} // namespace Vane
