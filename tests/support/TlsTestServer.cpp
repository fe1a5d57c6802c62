/*
 * Plays an HTTPS server inside the test process, with certificates made by the openssl program,
 * and answers requests with scripted and often deliberately broken responses. accept() takes each
 * connection, readFrom() gathers bytes until a request is whole, records it, and respond() picks a
 * route, the handler or a 404 and writes the answer, through generateInto() or sendInPieces() when
 * the body is paced. The state of a connection lives in properties on its socket: kvBuffer,
 * kvSearched, kvHeadEnd and kvAnswered. The work runs from socket signals and timers, so the
 * test's event loop must turn for a request to be served.
 */
#include "tests/support/TlsTestServer.h"

#include "platform/network/TlsSettings.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace TestSupport {

bool runOpenssl(const QStringList& arguments, const QString& workingFolder, const QByteArray& input,
                QByteArray* output)
{
    QProcess openssl;
    openssl.setWorkingDirectory(workingFolder);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForStarted(10000)) {
        ADD_FAILURE() << "openssl could not be started: " << openssl.errorString().toStdString();
        return false;
    }
    if (!input.isEmpty())
        openssl.write(input);
    // Ends the program's input, so a command that reads it to the end can finish.
    openssl.closeWriteChannel();
    openssl.waitForFinished(60000);
    const QByteArray out = openssl.readAllStandardOutput();
    if (openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(' ').toStdString() << " failed: "
                      << openssl.readAllStandardError().toStdString();
        return false;
    }
    // `output` is filled only on success; after a failure it keeps what it held.
    if (output)
        *output = out;
    return true;
}

namespace {
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

// A CA and a server certificate it signed, EC keys for speed.
void makeAuthority(const QString& folder, const QString& prefix, const QString& caName)
{
    const QString caKey = prefix + QStringLiteral("ca.key");
    const QString caPem = prefix + QStringLiteral("ca.pem");
    const QString key = prefix + QStringLiteral("server.key");
    const QString csr = prefix + QStringLiteral("server.csr");
    const QString pem = prefix + QStringLiteral("server.pem");
    const QString ext = prefix + QStringLiteral("server.ext");
    // The CA signs itself. The prefix goes before each file name, so two authorities can share one
    // folder without overwriting each other.
    runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                caKey, "-out", caPem, "-days", "3", "-subj", "/CN=" + caName, "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
               folder);
    runOpenssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
                csr, "-subj", "/CN=127.0.0.1"},
               folder);
    QFile extFile(folder + '/' + ext);
    if (extFile.open(QIODevice::WriteOnly)) {
        extFile.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                      "basicConstraints=CA:FALSE\n"
                      "keyUsage=critical,digitalSignature,keyEncipherment\n"
                      "extendedKeyUsage=serverAuth\n");
        extFile.close();
    }
    // Signing a request this way does not carry extensions over from it, so they come from the
    // file. Two days of validity keep the certificate within its CA's three.
    runOpenssl({"x509", "-req", "-in", csr, "-CA", caPem, "-CAkey", caKey, "-CAcreateserial", "-out", pem, "-days",
                "2", "-extfile", ext},
               folder);
}
} // namespace

TestCertificates::TestCertificates()
{
    const QString folder = mFolder.path();
    makeAuthority(folder, QString(), QStringLiteral("Kestrovane Test CA"));
    // A second, unrelated authority: a client that trusts only the first must turn its server
    // certificate down.
    makeAuthority(folder, QStringLiteral("foreign-"), QStringLiteral("Foreign Test CA"));
    ca = QSslCertificate(readFile(folder + "/ca.pem"), QSsl::Pem);
    server = QSslCertificate(readFile(folder + "/server.pem"), QSsl::Pem);
    // The algorithm named here must match the key that was made, or the QSslKey is null.
    serverKey = QSslKey(readFile(folder + "/server.key"), QSsl::Ec, QSsl::Pem);
    foreignCa = QSslCertificate(readFile(folder + "/foreign-ca.pem"), QSsl::Pem);
    foreignServer = QSslCertificate(readFile(folder + "/foreign-server.pem"), QSsl::Pem);
    foreignServerKey = QSslKey(readFile(folder + "/foreign-server.key"), QSsl::Ec, QSsl::Pem);
    if (ca.isNull() || server.isNull() || serverKey.isNull() || foreignServer.isNull() || foreignServerKey.isNull())
        ADD_FAILURE() << "the test certificates could not be made";
}

const TestCertificates& TestCertificates::instance()
{
    // Made on first use and then shared by the whole process, so the openssl runs are paid for
    // once.
    static const TestCertificates certificates;
    return certificates;
}

QSslConfiguration TestCertificates::trustingConfiguration() const
{
    // Starts from the configuration in force and replaces its CA list, so the test CA is the only
    // one in it while the other settings stay.
    QSslConfiguration configuration = Platform::tlsConfiguration();
    configuration.setCaCertificates({ca});
    return configuration;
}

// Swaps the program's TLS configuration for the object's lifetime. Objects that overlap must go in
// reverse order, or an outdated configuration is put back.
TrustTestCa::TrustTestCa()
    : mPrevious(Platform::setTlsConfiguration(TestCertificates::instance().trustingConfiguration()))
{
}

TrustTestCa::~TrustTestCa()
{
    Platform::setTlsConfiguration(mPrevious);
}

// The first header of that name, whatever its case. A missing header and an empty one both give an
// empty value; hasHeader() tells them apart.
QByteArray HttpRequestRecord::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool HttpRequestRecord::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString HttpRequestRecord::path() const
{
    // The host only makes the target a full URL that QUrl can take apart. "/a%20b?x=1" gives "/a
    // b", which is the form route() paths are compared with.
    return QUrl::fromEncoded("https://host" + target).path();
}

QString HttpRequestRecord::queryItem(const QString& key) const
{
    return QUrlQuery(QUrl::fromEncoded("https://host" + target)).queryItemValue(key, QUrl::FullyDecoded);
}

QByteArray gzip(const QByteArray& data)
{
    // qCompress gives a 4-byte length, a zlib header, raw deflate and an
    // Adler-32; gzip wants the raw deflate between its own header and trailer.
    const QByteArray zlib = qCompress(data, 9);
    // Six bytes go at the front, the length's 4 and the zlib header's 2, and the Adler-32's 4 at
    // the end: 10 in all.
    const QByteArray deflate = zlib.mid(6, zlib.size() - 10);
    // The CRC-32 table, built once: entry n is the remainder of the single byte n.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            // When the low bit is set, 0 - 1 wraps to all ones and lets the polynomial through;
            // otherwise the mask is 0 and only the shift remains.
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFFu] ^ (crc >> 8);
    crc = ~crc;
    // Lowest byte first, as gzip asks: 0x12345678 becomes 78 56 34 12.
    const auto littleEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // The trailer holds the CRC and the length of the data before compression, not of the deflate.
    return QByteArray::fromHex("1f8b0800000000000003") + deflate + littleEndian(crc) +
           littleEndian(static_cast<quint32>(data.size()));
}

QByteArray numberText(qsizetype size)
{
    QByteArray text;
    text.reserve(size + 16);
    // The same text each time for a given size: i = 0 gives "0" and a newline, i = 1 "7919,", and
    // i = 127 gives 1005713 - 1000003 = 5710. A line break follows each number whose index divides
    // by 16.
    for (quint32 i = 0; text.size() < size; ++i)
        text += QByteArray::number(i * 7919u % 1000003u) + (i % 16 ? ',' : '\n');
    // The last number may run past the size, so the text is cut to exactly `size` bytes.
    text.truncate(size);
    return text;
}

// Like the methods after it, changes a copy and leaves this response as it was, so calls can be
// chained and one base can serve several variants.
HttpResponse HttpResponse::chunked(qsizetype bytes) const
{
    HttpResponse response = *this;
    response.chunkBytes = bytes;
    return response;
}

HttpResponse HttpResponse::unannounced() const
{
    HttpResponse response = *this;
    response.noLength = true;
    return response;
}

HttpResponse HttpResponse::cut() const
{
    HttpResponse response = *this;
    response.cutBody = true;
    return response;
}

HttpResponse HttpResponse::withHeaderLines(int lines) const
{
    HttpResponse response = *this;
    response.headerLines = lines;
    return response;
}

HttpResponse HttpResponse::withBadChunkSize(const QByteArray& size) const
{
    HttpResponse response = *this;
    response.badChunkSize = size;
    return response;
}

HttpResponse HttpResponse::afterInterim(int status, const QList<QByteArray>& lines) const
{
    HttpResponse response = *this;
    // Appended, so repeated calls queue several interim answers; respond() sends them in that
    // order ahead of the real head.
    response.interim += "HTTP/1.1 " + QByteArray::number(status) + " Interim\r\n";
    for (const QByteArray& line : lines)
        response.interim += line + "\r\n";
    response.interim += "\r\n";
    return response;
}

HttpResponse HttpResponse::withLengths(const QList<QByteArray>& values) const
{
    HttpResponse response = *this;
    response.lengths = values;
    return response;
}

HttpResponse HttpResponse::reset() const
{
    // Built on cut(), because respond() resets the connection only for a body that is cut.
    HttpResponse response = cut();
    response.resetsConnection = true;
    return response;
}

HttpResponse HttpResponse::redirect(int status, const QByteArray& location)
{
    HttpResponse response;
    response.status = status;
    response.headers.append({"Location", location});
    return response;
}

HttpResponse HttpResponse::ok(const QByteArray& body)
{
    HttpResponse response;
    response.body = body;
    return response;
}

HttpResponse HttpResponse::gzipped(const QByteArray& body)
{
    // The body is the compressed bytes, so a Content-Length made from it counts those and not the
    // plain text.
    HttpResponse response = ok(gzip(body));
    response.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    return response;
}

TlsTestServer::TlsTestServer(bool foreignCertificate) : mServer(new QSslServer(this))
{
    const auto& certificates = TestCertificates::instance();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // No certificate is asked of the client.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (foreignCertificate) {
        // The server's own certificate comes first, then the CA that signed it.
        configuration.setLocalCertificateChain({certificates.foreignServer, certificates.foreignCa});
        configuration.setPrivateKey(certificates.foreignServerKey);
    } else {
        configuration.setLocalCertificateChain({certificates.server, certificates.ca});
        configuration.setPrivateKey(certificates.serverKey);
    }
    mServer->setSslConfiguration(configuration);
    connect(mServer, &QSslServer::pendingConnectionAvailable, this, &TlsTestServer::accept);
    // A client that breaks off the handshake over the certificate adds to this count and leaves no
    // request behind.
    connect(mServer, &QSslServer::errorOccurred, this, [this](QSslSocket*, QAbstractSocket::SocketError) {
        ++mHandshakeFailures;
    });
    // Port 0 lets the system choose a free port, which port() reports, so test programs can run
    // side by side.
    if (!mServer->listen(QHostAddress::LocalHost, 0))
        ADD_FAILURE() << "the test server cannot listen: " << mServer->errorString().toStdString();
}

TlsTestServer::~TlsTestServer() = default;

bool TlsTestServer::isListening() const
{
    return mServer->isListening();
}

quint16 TlsTestServer::port() const
{
    return mServer->serverPort();
}

QUrl TlsTestServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void TlsTestServer::route(const QString& path, const HttpResponse& response)
{
    mRoutes[path] = response;
}

void TlsTestServer::setHandler(std::function<HttpResponse(const HttpRequestRecord&)> handler)
{
    mHandler = std::move(handler);
}

void TlsTestServer::demandCredentials(const QByteArray& userAndPassword, const HttpResponse& granted,
                                      const QByteArray& realm, bool refuseFirst, bool keepAlive,
                                      const QByteArray& challengeTail)
{
    // Shared, because the handler's captured copies are constant and the flag must change between
    // requests. With refuseFirst, right credentials get a 401 the first time and `granted` the
    // second.
    auto refuseNext = std::make_shared<bool>(refuseFirst);
    const QByteArray expected = basicAuthorization(userAndPassword);
    // Takes the place of an earlier handler; a route for the same path still goes before it.
    setHandler([=](const HttpRequestRecord& request) {
        if (!*refuseNext && request.header("Authorization") == expected)
            return granted;
        *refuseNext = false;
        HttpResponse challenge;
        challenge.status = 401;
        challenge.headers.append({"WWW-Authenticate", "Basic realm=\"" + realm + "\"" + challengeTail});
        challenge.body = "who are you";
        challenge.keepAlive = keepAlive;
        return challenge;
    });
}

QByteArray TlsTestServer::basicAuthorization(const QByteArray& userAndPassword)
{
    return "Basic " + userAndPassword.toBase64();
}

QList<QByteArray> TlsTestServer::authorizations() const
{
    QList<QByteArray> sent;
    // A request without the header adds an empty entry, so the indexes match those of mRequests.
    for (const auto& request : mRequests)
        sent << request.header("Authorization");
    return sent;
}

void TlsTestServer::accept()
{
    // One signal may stand for several connections, so the queue is emptied.
    while (mServer->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(mServer->nextPendingConnection());
        if (!socket)
            continue;
        socket->setParent(this);
        socket->setProperty("kvBuffer", QByteArray());
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The socket deletes itself once disconnected; code that may run later therefore holds it
        // through a QPointer.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came before readyRead was connected may bring no further signal.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void TlsTestServer::readFrom(QSslSocket* socket)
{
    // Once a request is taken, later bytes are read and dropped until respond() clears the mark
    // for the next request.
    if (socket->property("kvAnswered").toBool()) {
        socket->readAll();
        return;
    }
    // Appended in place, and the head looked for only in what is new: a
    // large upload read in small pieces is not copied or searched whole for
    // each of them, which made the server the slowest part of such a test.
    QByteArray buffer = socket->property("kvBuffer").toByteArray();
    // Drops the property's share of the bytes. With a second holder, QByteArray would copy the
    // whole buffer on the append below.
    socket->setProperty("kvBuffer", QVariant());
    buffer += socket->readAll();
    socket->setProperty("kvBuffer", buffer);
    qsizetype headEnd = socket->property("kvHeadEnd").isValid() ? socket->property("kvHeadEnd").toLongLong() : -1;
    if (headEnd < 0) {
        // Where the search stopped before, less what a split "\r\n\r\n" may have left.
        const qsizetype searched = socket->property("kvSearched").toLongLong();
        // If 50 bytes ended in "\r\n\r" and "\n" follows, the search starts at 47 and finds the
        // end of the head there.
        headEnd = buffer.indexOf("\r\n\r\n", std::max<qsizetype>(0, searched - 3));
        if (headEnd < 0) {
            socket->setProperty("kvSearched", buffer.size());
            return;
        }
        socket->setProperty("kvHeadEnd", headEnd);
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    HttpRequestRecord request;
    request.head = buffer.left(headEnd);
    // "GET /a?x=1 HTTP/1.1" gives the method "GET" and the target "/a?x=1"; value() yields an
    // empty part where the line is too short.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // The body's size comes from this header alone; without it the length is 0 and the request
        // ends with its head.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + 4;
    // The body is still arriving. kvHeadEnd is kept, so the next call skips the search and checks
    // the length again.
    if (buffer.size() - bodyStart < length)
        return;
    request.body = buffer.mid(bodyStart, length);
    // The socket's state is settled before respond(), which may call readFrom() again for the next
    // request. What follows this body stays in kvBuffer as the start of that one.
    socket->setProperty("kvAnswered", true);
    socket->setProperty("kvHeadEnd", QVariant());
    socket->setProperty("kvSearched", 0);
    socket->setProperty("kvBuffer", buffer.mid(bodyStart + length));
    // Recorded before the signal, so a slot finds the request in the list, and a slot called
    // directly runs before the answer is chosen.
    mRequests.append(request);
    emit requestReceived(request);
    respond(socket, request);
}

void TlsTestServer::generateInto(QSslSocket* socket, const std::function<QByteArray(qint64)>& generate)
{
    // QSslSocket encrypts whatever it is given into a buffer without bound:
    // the next piece is made only when little is waiting, plain or encrypted.
    static constexpr qint64 kMostWaiting = 256 * 1024;
    struct State {
        qint64 made = 0;
        // Set while the loop runs, so a signal raised by write() cannot start a second loop inside
        // it.
        bool busy = false;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    const auto pump = [socket, generate, state] {
        if (state->busy || state->done)
            return;
        state->busy = true;
        while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < kMostWaiting) {
            // The generator is told how many bytes it has made so far; an empty piece ends the
            // body and closes the connection.
            const QByteArray piece = generate(state->made);
            if (piece.isEmpty()) {
                state->done = true;
                socket->disconnectFromHost();
                break;
            }
            state->made += piece.size();
            socket->write(piece);
        }
        state->busy = false;
    };
    // Either buffer may be the one that drains, so both signals wake the pump. The socket as
    // context ends the connections with it.
    connect(socket, &QSslSocket::bytesWritten, socket, pump);
    connect(socket, &QSslSocket::encryptedBytesWritten, socket, pump);
    pump();
}

void TlsTestServer::sendInPieces(QSslSocket* socket, const QByteArray& data, qsizetype pieceBytes, qint64 holdAfter,
                                 bool reset)
{
    // Each piece is written only once the one before has left, so that the
    // client is not handed them all in one go.
    struct State {
        qsizetype sent = 0;
        bool held = false;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    const QPointer<QSslSocket> target(socket);
    // Without a piece size the body goes as one piece, apart from a cut at holdAfter.
    const qsizetype piece = pieceBytes > 0 ? pieceBytes : data.size();
    auto pump = std::make_shared<std::function<void()>>();
    // Weak, because a function that owned itself would never be freed. The two connections below
    // own it for as long as the socket lives.
    const std::weak_ptr<std::function<void()>> self = pump;
    *pump = [this, target, data, piece, holdAfter, reset, state, self] {
        if (!target || state->done || target->bytesToWrite() + target->encryptedBytesToWrite() > 0)
            return;
        // Checked before the end of the data, so holdAfter may equal the full size and hold back
        // only the closing. It holds once per response.
        if (holdAfter >= 0 && state->sent >= holdAfter && !state->held) {
            state->held = true;
            mHeld.append([self] {
                if (const auto again = self.lock())
                    (*again)();
            });
            return;
        }
        if (state->sent == data.size()) {
            state->done = true;
            if (!reset) {
                target->disconnectFromHost();
                return;
            }
            // Without lingering, the close sends a reset. From the event
            // loop: aborting inside the socket's own signal breaks it.
            QTimer::singleShot(0, target, [target] {
                const linger abrupt{1, 0};
                ::setsockopt(static_cast<int>(target->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt,
                             sizeof abrupt);
                target->abort();
            });
            return;
        }
        qsizetype size = std::min(piece, data.size() - state->sent);
        // Shortens a piece so that it ends at the hold: 4000 bytes in pieces of 1000 with
        // holdAfter 1500 leave as 1000 and 500, and after resume() as 1000, 1000 and 500.
        if (holdAfter >= 0 && !state->held)
            size = std::min<qsizetype>(size, holdAfter - state->sent);
        target->write(data.mid(state->sent, size));
        state->sent += size;
    };
    connect(socket, &QSslSocket::encryptedBytesWritten, socket, [pump] { (*pump)(); });
    connect(socket, &QSslSocket::bytesWritten, socket, [pump] { (*pump)(); });
    (*pump)();
}

void TlsTestServer::resume()
{
    // Emptied first, so each hold is released once and a hold added during the loop waits for the
    // next resume(). A pump whose socket is gone does nothing.
    const QList<std::function<void()>> held = std::exchange(mHeld, {});
    for (const auto& pump : held)
        pump();
}

namespace {
QByteArray chunked(const QByteArray& body, qsizetype chunkBytes, const QByteArray& badSize)
{
    QByteArray wire;
    // Starts out true when there is no bad size, so no chunk is touched.
    bool spoilt = badSize.isEmpty();
    for (qsizetype at = 0; at < body.size(); at += chunkBytes) {
        const QByteArray chunk = body.mid(at, chunkBytes);
        // Only the first chunk that starts in the second half gets the bad size: 10 bytes in
        // chunks of 4 start at 0, 4 and 8, and 8 is the first at or past 5.
        const bool spoil = !spoilt && at >= body.size() / 2;
        spoilt = spoilt || spoil;
        // Sizes are hexadecimal, so a chunk of 16 bytes is announced as "10".
        wire += (spoil ? badSize : QByteArray::number(chunk.size(), 16)) + "\r\n" + chunk + "\r\n";
    }
    return wire + "0\r\n\r\n";
}
} // namespace

void TlsTestServer::respond(QSslSocket* socket, const HttpRequestRecord& request)
{
    HttpResponse response;
    const auto routed = mRoutes.find(request.path());
    if (routed != mRoutes.end()) {
        response = routed->second;
    } else if (mHandler) {
        response = mHandler(request);
    } else {
        response.status = 404;
        response.body = "not found";
    }
    // Nothing is sent and kvAnswered stays set, so the client waits on an open connection.
    if (response.stall)
        return;
    if (response.closesAsAsked && request.header("Connection").compare("close", Qt::CaseInsensitive) == 0)
        response.keepAlive = false;
    QPointer<QSslSocket> target(socket);
    // Holds its own copies, since it may run after the delay, when the request is gone and the
    // client may have hung up.
    auto send = [this, target, response, method = request.method] {
        if (!target)
            return;
        if (response.drop) {
            target->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        // Scripted lengths, even wrong or repeated ones, take the place of every length or chunk
        // header made here.
        const bool ownLength = response.lengths.isEmpty();
        if (!ownLength) {
            for (const QByteArray& length : response.lengths)
                head += "Content-Length: " + length + "\r\n";
        } else if (response.generate) {
            if (response.generatedLength >= 0)
                head += "Content-Length: " + QByteArray::number(response.generatedLength) + "\r\n";
        } else if (response.chunkBytes > 0) {
            head += "Transfer-Encoding: chunked\r\n";
        } else if (!response.noLength) {
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        }
        const bool resets = response.cutBody && response.resetsConnection;
        const bool inPieces = response.pieceBytes > 0 || response.holdAfter >= 0 || resets;
        // Announced wherever the connection is not used again, be it because its end marks the
        // body's end or because a paced sender closes it.
        if (!response.keepAlive || response.noLength || !ownLength || response.generate || inPieces)
            head += "Connection: close\r\n";
        // Tops the head up to headerLines, the status line not counted: for 100, with a status
        // line and a Content-Length written and one own header, 100 - 2 + 1 - 1 = 98 fillers. A
        // negative result adds none.
        const qsizetype fillers =
            response.headerLines - head.count('\n') + 1 - response.headers.size() - response.rawLines.size();
        for (qsizetype i = 0; i < fillers; ++i)
            head += "X-Filler-" + QByteArray::number(i) + ": x\r\n";
        for (const auto& h : response.headers)
            head += h.first + ": " + h.second + "\r\n";
        for (const QByteArray& line : response.rawLines)
            head += line + "\r\n";
        head += "\r\n";
        target->write(response.interim + head);
        if (response.generate && method != "HEAD") {
            generateInto(target, response.generate);
            return;
        }
        if (response.stallAfter >= 0) {
            // The connection stays open and says nothing more.
            target->write(response.body.left(response.stallAfter));
            return;
        }
        QByteArray body = response.chunkBytes > 0 ? chunked(response.body, response.chunkBytes, response.badChunkSize)
                                                  : response.body;
        // Cut after the length was announced and the chunks were framed: of 1000 plain bytes, 500
        // follow a Content-Length of 1000.
        if (response.cutBody)
            body.truncate(body.size() / 2);
        // A HEAD answer announces its body and sends none.
        if (method == "HEAD")
            body.clear();
        if (inPieces) {
            // A reset waits for resume() after the cut part: it would throw
            // away what the client has not read.
            const qint64 holdAfter = resets && response.holdAfter < 0 ? body.size() : response.holdAfter;
            sendInPieces(target, body, response.pieceBytes, holdAfter, resets);
            return;
        }
        target->write(body);
        // The connection is used again only when the client can tell where the body ended;
        // otherwise it is closed below.
        if (response.keepAlive && !response.cutBody && !response.noLength && ownLength) {
            // A request that came in behind this one is read now.
            target->setProperty("kvAnswered", false);
            if (!target->property("kvBuffer").toByteArray().isEmpty() || target->bytesAvailable() > 0)
                readFrom(target);
            return;
        }
        target->disconnectFromHost();
    };
    // The server is the timer's context, so a delayed answer is dropped when the server goes
    // first.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

} // namespace TestSupport
