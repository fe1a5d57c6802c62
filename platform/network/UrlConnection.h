#pragma once

#include "platform/network/HttpHeaders.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantHash>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class QAuthenticator;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace Platform {

class BodyDecoder;

// Error numbers of the failures the connection decides itself; every other
// error number is a QNetworkReply::NetworkError.
enum UrlConnectionError : int {
    UrlErrorNotSecure = 1001,   // an address that is not https, or not a valid address
    UrlErrorTooLarge = 1002,
    UrlErrorTimeout = 1003,
    UrlErrorRedirect = 1004,
    UrlErrorFile = 1005,
    UrlErrorDecode = 1006,   // a coded body that is damaged, broke off or expands too far
    UrlErrorHeader = 1007,   // a request header or method that cannot be sent as it was set
    // An answer whose head Qt's reader cannot be trusted with: header lines
    // it dropped, an interim status it took for the final one, a length
    // that is not one plain number.
    UrlErrorAnswerHead = 1008,
};

struct UrlLimits {
    int transferTimeoutMs = 60000;          // this long without a byte ends the request
    int overallTimeoutMs = 0;               // 0: the whole request may take any time
    qint64 maxBodyBytes = 2 * 1024 * 1024;  // below 0: no cap (downloads to a file)
    int maxRedirects = 5;
    bool followRedirects = true;            // false: a redirect is the request's answer
};

// One HTTPS request at a time, the program's only way onto the web. Only
// https addresses are sent, certificates are always checked, redirects are
// followed by hand (3xx only, https only, the caller's Authorization,
// Proxy-Authorization and Cookie only to their own server), no cookie a
// server sets is kept, and every request has a silence timeout and a size
// cap. A coded body that passes the cap is judged at its first byte past it,
// by its bytes alone: a bomb when it had expanded more than
// BodyDecoder::kMostExpansion times the coded bytes it was decoded from,
// else too large. An answer with an HTTP status is an answer whatever the
// status; the caller judges it. A body that broke off (before its announced
// length, its last chunk or the end of its coding) or could not be decoded is
// a failure, as is an answer whose head Qt's reader cannot be trusted with
// (header lines it dropped, an interim status other than 100, a length that
// is not one plain number), and a request the server hangs up on goes out at
// most twice. Every request has a connection of its own. Qt's reader takes a
// chunk size it cannot read for the last chunk, and a reset for the end of a
// body without a length: only a coded body shows such a cut here.
// Exactly one of contentReceived, fileReceived or errorOccurred ends each
// request, always from the event loop, never from inside send(); cancel()
// ends it with none.
//
// A server that asks for credentials (401 with WWW-Authenticate) is answered
// only through the challenge handler, only for the server the request's
// credentials are meant for (its first one, unless setCredentialOrigin says),
// never twice with the same name and password, and at most kMostChallenges
// times per request; without an answer the 401 is the request's answer.
// Nothing the handler hands over is logged or sent with a later request.
// A Basic challenge is answered with the handler's bytes as they are (UTF-8
// for text), in an Authorization header the connection sets itself; other
// schemes are left to Qt, which encodes them its own way.
class UrlConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int kMostChallenges = 3;
    // What of a body is held at a time stays small whatever its size and
    // however slowly it is taken: Qt stops reading from the server while this
    // much waits in its buffer, and the body is taken from there, decoded and
    // handed on in slices of at most kSliceBytes.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;
    static constexpr qsizetype kSliceBytes = 64 * 1024;

    // Answers a server's challenge: true when userName and password (empty
    // on entry) now hold the bytes to send. `challenge` holds the parameters
    // the server sent with it (realm, charset and the like). It must answer
    // at once: no event loop, no cancel, no delete.
    using ChallengeHandler = std::function<bool(const QString& realm, const QVariantHash& challenge,
                                                QByteArray& userName, QByteArray& password)>;

    explicit UrlConnection(QObject* parent = nullptr);
    ~UrlConnection() override;

    void setChallengeHandler(ChallengeHandler handler) { mChallengeHandler = std::move(handler); }

    void setLimits(const UrlLimits& limits) { mLimits = limits; }
    const UrlLimits& limits() const { return mLimits; }

    // A header of the same name is replaced. A name that is no HTTP token, or
    // a value with a CR, LF or NUL, is refused here and never sent: until it
    // is set again or cleared, every request fails with a sentence naming it.
    void setRequestHeader(const QByteArray& name, const QByteArray& value);
    void clearRequestHeaders();
    // The server (scheme, host and port) that a request's credentials are
    // meant for: the Authorization, Proxy-Authorization and Cookie headers
    // set here, and the answer to a challenge. Every other server is sent none
    // of them, and its challenge is not answered. Empty, as it starts: that of
    // each request's own first address.
    void setCredentialOrigin(const QUrl& origin) { mCredentialOrigin = origin; }
    QByteArray requestHeader(const QByteArray& name) const;
    const HttpHeaders& requestHeaders() const { return mHeaders; }
    // The body of the next POST (or PUT) and its MIME type.
    void setRequestContent(const QByteArray& body, const QByteArray& mimeType);

    // Starts a request, cancelling the one in progress. The body arrives in
    // memory, or is streamed into the file at filePath (created or truncated).
    // A user name and password in the address are never sent from it: callers
    // that want them sent set their own Authorization header, or hand them to
    // the server's challenge. A method that is no HTTP token is refused
    // unsent, as a header that would split the request is.
    void send(const QByteArray& method, const QUrl& url);
    void send(const QByteArray& method, const QUrl& url, const QString& filePath);
    // The address as the caller wrote it: one that does not read as an
    // address is refused with a sentence that shows it (QUrl keeps nothing of it).
    void send(const QByteArray& method, const QString& address);
    void send(const QByteArray& method, const QString& address, const QString& filePath);
    // Stops the request in progress; no outcome follows for it.
    void cancel();
    bool isBusy() const { return mBusy; }
    // The headers of the latest request's answer (empty until one came);
    // readable from headersReceived on.
    const HttpHeaders& responseHeaders() const { return mResponseHeaders; }

    // The address without credentials, query or fragment: what messages and
    // the debug log may show.
    static QString displayAddress(const QUrl& url);
    // The same scheme, host and port: what credentials are kept to.
    static bool isSameServer(const QUrl& a, const QUrl& b);

signals:
    void headersReceived(const QUrl& url, int status);
    // A redirect about to be followed; the handler must not cancel or delete.
    void redirected(const QUrl& to, int status);
    // After every piece of the body that arrived, with the piece (at most
    // kSliceBytes): `received` counts the body so far, `total` is the
    // announced size or -1. A handler may cancel or delete the connection.
    void receivingProgressed(qint64 received, qint64 total, const QByteArray& newData);
    void sendingProgressed(qint64 sent, qint64 total);
    void contentReceived(const QUrl& url, int status, const QByteArray& content);
    void fileReceived(const QUrl& url, int status, const QString& filePath);
    // systemError: the operating system's error of the call that failed
    // (errno, or GetLastError on Windows), read at that moment; 0 when no
    // system call failed (network errors, status answers, limits).
    void errorOccurred(int code, const QString& message, quint32 systemError);

private:
    // `written`: the address as text, when the caller gave it so.
    void begin(const QByteArray& method, const QUrl& url, const QString& written, const QString& filePath,
               bool toFile);
    // Why an address that is not https with a host is refused.
    static QString refusalOf(const QUrl& url, const QString& written);
    void startHop();
    void onMetaData();
    // False, the request failed, when the answer's head cannot be trusted
    // (see UrlErrorAnswerHead); asked once per reply.
    bool headIsReadable();
    // False when the request ended meanwhile (a limit, a failed write, or a
    // progress handler that cancelled or deleted the connection).
    bool onReadyRead();
    // Counts, keeps or writes, and reports one piece of the body; false as onReadyRead.
    bool take(const QByteArray& piece);
    // Whether `more` bytes of body would break the size cap.
    bool exceedsCap(qint64 more) const;
    // The most a decoder may hand out next.
    qsizetype decodingRoom() const;
    void failTooLarge();
    // A body past the cap: too large, or a coded one that expanded like a bomb.
    void failPastCap();
    void onFinished();
    // The failure of an answer that ended before its announced or coded end.
    static QString brokeOff();
    // A new connection for a request that went out twice already: it ends.
    void onEncrypted();
    // The reply at hand is a redirect's or an answered challenge's: its body is skipped.
    bool passingThrough() const { return mRedirecting || mChallengeAnswered; }
    // The connection asks for gzip and deflate itself and decodes them, so
    // that a coded body that broke off is told from a whole one; a caller's
    // own Accept-Encoding gets the body as sent.
    bool decodesBody() const { return !mRequestHeaders.contains("Accept-Encoding"); }
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    // Whether the request's credentials may go to `url` (see setCredentialOrigin).
    bool isCredentialServer(const QUrl& url) const;
    // True when the 401 at hand is answered: the request is sent again.
    bool takeChallenge();
    void redirect(const QByteArray& location, int status);
    // Both end the request: the state is released before the signal, so a
    // handler may start the next request or delete this connection.
    void fail(int code, const QString& message, quint32 systemError = 0);
    void answer(int status);
    void release();
    void dropReply();
    void makeManager();
    QString redacted(QString text) const;

    QNetworkAccessManager* mManager = nullptr;
    ChallengeHandler mChallengeHandler;
    QPointer<QNetworkReply> mReply;
    HttpHeaders mHeaders;
    // Names refused by setRequestHeader, each with the sentence a request fails with.
    HttpHeaders mRefusedHeaders;
    // The request's own copy of mHeaders.
    HttpHeaders mRequestHeaders;
    QUrl mCredentialOrigin;
    HttpHeaders mResponseHeaders;
    QByteArray mContent;
    QByteArray mContentType;
    UrlLimits mLimits;

    bool mBusy = false;
    quint64 mGeneration = 0;
    QByteArray mMethod;
    QUrl mFirstUrl;
    QUrl mUrl;
    int mHops = 0;
    bool mRedirecting = false;
    // The 401 at hand is answered: the request goes again once the reply ends.
    bool mChallengeAnswered = false;
    bool mHeadRead = false;
    // How often Qt sent the request of the reply at hand.
    int mSends = 0;
    std::unique_ptr<BodyDecoder> mDecoder;
    QByteArray mBody;
    qint64 mReceived = 0;
    qint64 mTotal = -1;
    int mChallenges = 0;
    std::set<std::pair<QByteArray, QByteArray>> mOffered;
    // Sent to the first host for the rest of the request.
    QByteArray mChallengeAuthorization;
    // For a scheme Qt answers itself: handed to Qt's next question, once.
    std::optional<std::pair<QByteArray, QByteArray>> mQtCredentials;
    // Credentials went to a challenge: the next request starts on a new
    // manager, so nothing of them can be sent again unasked.
    bool mHandedCredentials = false;
    bool mToFile = false;
    QString mFilePath;
    std::unique_ptr<QFile> mFile;
    QTimer mSilence;
    QTimer mOverall;
};

} // namespace Platform
