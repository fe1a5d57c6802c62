#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <map>

class QSslServer;
class QSslSocket;

namespace TestSupport {

// Keys and certificates made at test time with the openssl command-line tool,
// nothing committed: a CA with a server certificate for 127.0.0.1 and
// localhost, and a foreign CA with a server certificate of its own. Made once
// per test binary.
class TestCertificates {
public:
    static const TestCertificates& instance();

    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;
    QSslCertificate foreignCa;
    QSslCertificate foreignServer;
    QSslKey foreignServerKey;
    // The PEM files ("ca.pem", "server.pem", ...), for tests that run openssl themselves.
    QString folder() const { return mFolder.path(); }

    // The program's TLS settings with only the test CA trusted.
    QSslConfiguration trustingConfiguration() const;

private:
    TestCertificates();
    QTemporaryDir mFolder;
};

// Runs the openssl command-line tool in `workingFolder`; on failure records a
// test failure with openssl's own words and answers false.
bool runOpenssl(const QStringList& arguments, const QString& workingFolder, const QByteArray& input = {},
                QByteArray* output = nullptr);

// While alive, every request of the program trusts the test CA (and only it).
class TrustTestCa {
public:
    TrustTestCa();
    ~TrustTestCa();
    TrustTestCa(const TrustTestCa&) = delete;
    TrustTestCa& operator=(const TrustTestCa&) = delete;

private:
    QSslConfiguration mPrevious;
};

struct HttpRequestRecord {
    QByteArray method;
    QByteArray target; // path and query, as sent
    QByteArray head;   // the request line and header lines as they came, without the blank line
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QString path() const;
    QString queryItem(const QString& key) const;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;            // wait this long before answering
    bool stall = false;         // read the request, never answer
    bool drop = false;          // close the connection without an answer
    bool cutBody = false;       // promise the whole body, send half of it, close
    qint64 stallAfter = -1;     // promise the whole body, send this many bytes of it, then go silent
    bool keepAlive = false;     // keep the connection open for the client's next request
    bool closesAsAsked = false; // keepAlive, unless the request says "Connection: close", as HTTP bids
    bool noLength = false;      // announce no length: the body ends where the connection closes
    // A body made piece by piece as the client takes it, never held whole
    // (`body` is then unused): called with the bytes made so far, it answers
    // the next piece, empty at the end. Only `generatedLength` is announced
    // (below 0: no length, the close ends the body); the connection closes.
    std::function<QByteArray(qint64 made)> generate = {};
    qint64 generatedLength = -1;
    // Framed as chunks of this many bytes ("Transfer-Encoding: chunked", no
    // length) and ended by the last, empty chunk; 0: not chunked. A cut body
    // stops half-way through the chunked bytes.
    qsizetype chunkBytes = 0;
    // The body goes out in writes of this many bytes, each once the one
    // before has left the server; 0: in one write. The connection then closes.
    qsizetype pieceBytes = 0;
    // Sends this many bytes of the body, then waits for resume() before the
    // rest (or before the end, when that is all of it).
    qint64 holdAfter = -1;
    // Chunked: the size line of the chunk that starts half-way through the
    // body (or after) says this instead.
    QByteArray badChunkSize = {};
    // Above 0: filler lines come before `headers`, so that the head has this
    // many header lines in all (the server's own included).
    int headerLines = 0;
    // Cut: once the half has left, the connection waits for resume() and is
    // then reset, not closed (a reset throws away what the client has not
    // read yet: resume once it has).
    bool resetsConnection = false;
    // Sent before the answer's head as they are: interim answers (1xx).
    QByteArray interim = {};
    // Announced instead of the body's own length, one Content-Length line
    // each, as they are; the close ends the body.
    QList<QByteArray> lengths = {};
    // Written into the head as they are, each with its CRLF, after `headers`.
    QList<QByteArray> rawLines = {};

    // This answer framed another way: in chunks of `bytes`, without a length
    // (the close ends it), or cut half-way.
    HttpResponse chunked(qsizetype bytes) const;
    HttpResponse unannounced() const;
    HttpResponse cut() const;
    // Cut half-way by a reset of the connection, on resume().
    HttpResponse reset() const;
    // With that many header lines; with that chunk size half-way (when chunked).
    HttpResponse withHeaderLines(int lines) const;
    HttpResponse withBadChunkSize(const QByteArray& size) const;
    // After an interim answer of that status, with these header lines.
    HttpResponse afterInterim(int status, const QList<QByteArray>& lines = {}) const;
    // Announcing these lengths instead of its own.
    HttpResponse withLengths(const QList<QByteArray>& values) const;

    static HttpResponse redirect(int status, const QByteArray& location);
    // A plain 200 answer with this body.
    static HttpResponse ok(const QByteArray& body);
    // A 200 answer with this body sent as a gzip stream ("Content-Encoding: gzip").
    static HttpResponse gzipped(const QByteArray& body);
};

// `data` as a gzip stream (RFC 1952), for answers sent with
// "Content-Encoding: gzip".
QByteArray gzip(const QByteArray& data);
// `size` bytes of comma-separated numbers: a large body that gzip shrinks
// only a few times, as it would an installer, far from a bomb.
QByteArray numberText(qsizetype size);

// A loopback HTTPS server on a free port that answers each request from a
// script and records what it was sent. One request per connection, unless an
// answer keeps it alive. Made on a thread with an event loop, it serves from
// there (the benchmarks keep it off the thread they measure).
class TlsTestServer : public QObject {
    Q_OBJECT
public:
    // With `foreignCertificate` it presents the foreign CA's certificate,
    // which the program must refuse.
    explicit TlsTestServer(bool foreignCertificate = false);
    ~TlsTestServer() override;

    bool isListening() const;
    quint16 port() const;
    // "https://127.0.0.1:<port>" followed by `pathAndQuery`.
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // Answers requests for `path` (query ignored); other paths get 404 unless
    // a handler is set, which then answers everything not routed.
    void route(const QString& path, const HttpResponse& response);
    void setHandler(std::function<HttpResponse(const HttpRequestRecord&)> handler);
    // A handler that answers `granted` to requests carrying the Basic
    // credentials `userAndPassword` ("name:password") and a Basic challenge
    // for `realm` (401) to anything else. With `refuseFirst` the first request
    // is challenged whatever it carries, as a server that takes only
    // challenged credentials (Digest-like) would; with `keepAlive` the
    // challenge leaves the connection open for the answer. `challengeTail`
    // follows the realm in the challenge (", charset=\"UTF-8\"").
    void demandCredentials(const QByteArray& userAndPassword, const HttpResponse& granted,
                           const QByteArray& realm = "Kestrovane updates", bool refuseFirst = false,
                           bool keepAlive = false, const QByteArray& challengeTail = {});
    static QByteArray basicAuthorization(const QByteArray& userAndPassword);

    const QList<HttpRequestRecord>& requests() const { return mRequests; }
    // The Authorization header of every request so far (empty: none).
    QList<QByteArray> authorizations() const;
    // Answers held back by holdAfter: how many wait, and sending the rest of them.
    int heldAnswers() const { return static_cast<int>(mHeld.size()); }
    void resume();
    int handshakeFailures() const { return mHandshakeFailures; }

signals:
    void requestReceived(const HttpRequestRecord& request);

private:
    void accept();
    void readFrom(QSslSocket* socket);
    void respond(QSslSocket* socket, const HttpRequestRecord& request);
    void generateInto(QSslSocket* socket, const std::function<QByteArray(qint64)>& generate);
    // Ends with a reset of the connection when `reset`, else with a close.
    void sendInPieces(QSslSocket* socket, const QByteArray& data, qsizetype pieceBytes, qint64 holdAfter, bool reset);

    QSslServer* mServer;
    std::map<QString, HttpResponse> mRoutes;
    std::function<HttpResponse(const HttpRequestRecord&)> mHandler;
    QList<HttpRequestRecord> mRequests;
    QList<std::function<void()>> mHeld;
    int mHandshakeFailures = 0;
};

} // namespace TestSupport
