/*
 * Runs an asynchronous HTTPS socket, and in one test a blocking one, against a local TLS test
 * server, and checks both what the server was sent and what the caller was told. A test gives the
 * server its answers, connects handlers to the socket's signals, calls Get and then waits with
 * waitUntil until a handler has stored a result. Several tests keep one socket for all their
 * cases, so state carried from one request to the next shows up as a failure. Where a server is
 * used, the trust object is created before it and lives until the test ends.
 */
#include "update/net/HTTPSocketAsync.h"
#include "update/net/HTTPSSocket.h"

#include "tests/support/DebugLog.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"
#include "tests/update/net/Utf8Credentials.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using TestSupport::HttpResponse;

// What the signals of one socket have reported so far. The lists grow with each signal, so a
// result delivered twice is visible, while body and file hold only the latest value. Assigning {}
// between cases clears everything without touching the connections.
struct Outcome {
    QList<QUrl> pages;
    QList<int> statuses;
    QByteArray body;
    QList<int> errors;
    QString file;
};

// Connects the socket's two success signals and its error signal to the outcome. Both success
// signals append to pages, so a non-empty pages means success in memory and into a file alike. The
// handlers keep a reference, so the outcome has to stay in place while the socket can still emit,
// and a second call for the same socket would record everything twice.
void record(Vane::HTTPSocketAsync& socket, Outcome& outcome)
{
    QObject::connect(&socket, &Vane::HTTPSocketAsync::PageReceived, &socket,
                     [&outcome](const QUrl& url, int status, const QByteArray& body) {
                         outcome.pages << url;
                         outcome.statuses << status;
                         outcome.body = body;
                     });
    QObject::connect(&socket, &Vane::HTTPSocketAsync::FileReceived, &socket,
                     [&outcome](const QUrl& url, int, const QString& file) {
                         // A download into a file records no status, so statuses stays empty in
                         // that mode.
                         outcome.pages << url;
                         outcome.file = file;
                     });
    QObject::connect(&socket, &Vane::HTTPSocketAsync::Error, &socket,
                     [&outcome](int code, const QString&) { outcome.errors << code; });
}

TEST(HTTPSocketAsync, CredentialsComeOutOfTheAddressIntoOneRequest)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    // A cookie set by one answer is no part of the next request.
    server.route(QStringLiteral("/p"), HttpResponse{200, {{"Set-Cookie", "sid=1"}}, "ok", 0, false, false, false});
    const QString base = QStringLiteral("127.0.0.1:%1/p").arg(server.port());
    struct Case {
        QString url;
        QByteArray authorization; // empty: none sent
    };
    // Raw separators are found before percent escapes are decoded. In "na%3Ame:se%40cret@" the one
    // raw colon splits name from password, and decoding then gives "na:me" and "se@cret", sent as
    // "na:me:se@cret". In "name:se@cr@et@" the last "@" ends the password, so the earlier ones
    // belong to it.
    const QList<Case> cases = {
        {"https://" + base, {}},
        {"https://name:secret@" + base, "name:secret"},
        {"https://name:@" + base, "name:"},
        {"https://na%3Ame:se%40cret@" + base, "na:me:se@cret"},
        {"https://name:se@cr@et@" + base, "name:se@cr@et"},
        {"  https://name:pw@" + base + "  ", "name:pw"},
        // Only a non-empty user name with a colon after it makes credentials.
        {"https://kvuser@" + base, {}},
        {"https://:pw@" + base, {}},
        {"https://:@" + base, {}},
        // Only a "/" ends the password.
        {"https://u:p#w@" + base, "u:p#w"},
        {"https://u:p?w@" + base, "u:p?w"},
        {"https://" + base, {}}, // nothing of the request before it is left over
    };
    Vane::HTTPSocketAsync socket;
    Outcome outcome;
    record(socket, outcome);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].url.toStdString());
        socket.Get(cases[i].url);
        // The outcome is not cleared between cases, so after case i there must be i + 1 pages.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.pages.size() == i + 1; }));
        // Exactly one request per Get: the credentials go out at once, not after a first attempt
        // without them.
        ASSERT_EQ(server.requests().size(), i + 1);
        const auto& request = server.requests().last();
        EXPECT_EQ(request.target, "/p");
        EXPECT_EQ(request.header("Authorization"),
                  cases[i].authorization.isEmpty() ? QByteArray() : "Basic " + cases[i].authorization.toBase64());
        EXPECT_EQ(request.header("Cache-Control"), "private, no-cache, max-age=0");
        EXPECT_FALSE(request.hasHeader("Cookie")) << request.header("Cookie").toStdString();
        // The address handed to the listener no longer carries the user name or password.
        EXPECT_EQ(outcome.pages.last().userInfo(), QString());
    }
    EXPECT_TRUE(outcome.errors.isEmpty());
}

TEST(HTTPSocketAsync, ASecondGetReplacesTheFirstAndBytesArriveAsSent)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    HttpResponse slow{200, {}, "first", 0, false, false, false};
    slow.delayMs = 400;
    server.route(QStringLiteral("/slow"), slow);
    // The length is given because the literal holds a zero byte, at which a plain conversion would
    // stop after two bytes. The 13 are two high bytes, the zero, nine characters of text and a
    // last byte that begins an unfinished UTF-8 sequence.
    const QByteArray binary("\xff\xfe\x00not utf-8\xc3", 13);
    server.route(QStringLiteral("/bytes"), HttpResponse{200, {}, binary, 0, false, false, false});

    Vane::HTTPSocketAsync socket;
    Outcome outcome;
    record(socket, outcome);
    socket.Get(server.url(QStringLiteral("/slow")).toString());
    // Waiting until the server has the first request makes sure the second Get replaces one that
    // is already under way.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !server.requests().isEmpty(); }));
    socket.Get(server.url(QStringLiteral("/bytes")).toString());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.pages.isEmpty(); }));
    // The condition is never true, so this simply runs the full 700 ms. That outlasts the 400 ms
    // delay of the first answer, which would therefore turn up in pages if it were still
    // delivered.
    TestSupport::waitUntil([] { return false; }, 700);

    EXPECT_EQ(outcome.pages, QList<QUrl>{server.url(QStringLiteral("/bytes"))});
    EXPECT_EQ(outcome.body, binary);
    EXPECT_TRUE(outcome.errors.isEmpty());
}

TEST(HTTPSocketAsync, DownloadsStreamIntoAFileAndCapsHold)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    const QByteArray big(3 * 1024 * 1024, 'x');
    server.route(QStringLiteral("/setup.exe"), HttpResponse{200, {}, big, 0, false, false, false});
    QTemporaryDir folder;

    Vane::HTTPSocketAsync socket;
    Outcome outcome;
    record(socket, outcome);
    socket.setLimits(Vane::HTTPSocketAsync::InstallerLimits());
    socket.Get(server.url(QStringLiteral("/setup.exe")).toString(), folder.filePath("setup.exe"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.pages.isEmpty(); }));
    QFile file(outcome.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), big.size());

    // The same body is too large for a manifest, release notes or a picture.
    for (const auto& limits : {Vane::HTTPSocketAsync::ManifestLimits(), Vane::HTTPSocketAsync::ReleaseNotesLimits()}) {
        // Errors from the previous limits would satisfy the wait below at once.
        outcome.errors.clear();
        socket.setLimits(limits);
        socket.Get(server.url(QStringLiteral("/setup.exe")).toString());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.errors.isEmpty(); }));
        EXPECT_EQ(outcome.errors, QList<int>{Platform::UrlErrorTooLarge});
    }
    // The picture limit is checked as a number only, without a download: it must be below 11534336
    // bytes.
    EXPECT_LT(Vane::HTTPSocketAsync::PictureLimits().maxBodyBytes, 11 * 1024 * 1024);
}

const auto basic = &TestSupport::TlsTestServer::basicAuthorization;

using TestSupport::DebugLog;

// Each row fixes the whole exchange, request by request. In the first, the address's pair goes out
// unasked, the server refuses it, and the owner's pair is sent in a second request that gets 200.
// With a wrong pair in the address and no owner, that pair is sent twice and the 401 is then
// delivered as a page, not as an error. Because the sent list is compared exactly, a third attempt
// fails the test.
TEST(HTTPSocketAsync, AChallengeIsAnsweredByTheOwnerFirstThenByTheAddress)
{
    TestSupport::TrustTestCa trust;
    struct Case {
        const char* name;
        QByteArray userInfo;    // in the address, before "@"
        int owner;              // 0 not listening, 1 declines, 2 answers "own:er-pw"
        QByteArray accepted;    // what the server takes
        bool refuseFirst;       // the server challenges even good credentials sent unasked
        int status;
        // An empty entry is a request that carried no credentials.
        QList<QByteArray> sent; // Authorization of each request
    };
    const QList<Case> cases = {
        {"the owner's answer wins", "addr:pw", 2, "own:er-pw", false, 200, {basic("addr:pw"), basic("own:er-pw")}},
        {"the owner declines: the address's", "addr:pw", 1, "addr:pw", true, 200,
         {basic("addr:pw"), basic("addr:pw")}},
        {"nobody listens: the address's", "addr:pw", 0, "addr:pw", true, 200, {basic("addr:pw"), basic("addr:pw")}},
        {"refused address credentials are not sent for ever", "addr:wrong", 0, "addr:pw", false, 401,
         {basic("addr:wrong"), basic("addr:wrong")}},
        {"neither: the 401 is the answer", "", 1, "addr:pw", false, 401, {""}},
        {"a bare user name answers nothing", "kvuser", 0, "kvuser:", false, 401, {""}},
        {"a bare user name: only the owner answers", "kvuser", 2, "own:er-pw", false, 200,
         {"", basic("own:er-pw")}},
        {"nothing left over from the requests before", "", 0, "addr:pw", false, 401, {""}},
    };
    Vane::HTTPSocketAsync socket;
    Outcome outcome;
    record(socket, outcome);
    DebugLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case starts with an empty list of authorizations, while the socket
        // stays the same.
        TestSupport::TlsTestServer server;
        server.demandCredentials(c.accepted, HttpResponse::ok("welcome"), "Vane", c.refuseFirst);
        QStringList realms;
        QMetaObject::Connection owner;
        // For owner 0 nothing is connected at all, which is a different case from a listener that
        // leaves answered untouched.
        if (c.owner > 0) {
            owner = QObject::connect(&socket, &Vane::HTTPSocketAsync::AuthenticationRequired,
                                     [&](const QString& realm, QString& user, QString& password, bool& answered) {
                                         realms << realm;
                                         if (c.owner == 2) {
                                             user = "own";
                                             password = "er-pw";
                                             answered = true;
                                         }
                                     });
        }
        const QString address = QStringLiteral("https://") + QString::fromLatin1(c.userInfo)
            + (c.userInfo.isEmpty() ? QString() : QStringLiteral("@"))
            + QStringLiteral("127.0.0.1:%1/manifest").arg(server.port());
        outcome = {};
        socket.Get(address);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.pages.isEmpty() || !outcome.errors.isEmpty(); }));
        // The handler refers to variables of this loop pass, so it must be gone before the next
        // one. With no owner the connection is empty and disconnecting does nothing.
        QObject::disconnect(owner);
        EXPECT_TRUE(outcome.errors.isEmpty());
        EXPECT_EQ(outcome.statuses, QList<int>{c.status});
        EXPECT_EQ(server.authorizations(), c.sent);
        for (const QString& realm : realms)
            EXPECT_EQ(realm, QStringLiteral("Vane"));
        EXPECT_EQ(realms.isEmpty(), c.owner == 0) << "a listening owner is asked first";
    }
    // With an empty log the search below would pass without having checked anything.
    EXPECT_FALSE(log.lines().isEmpty());
    for (const QString& line : log.lines()) {
        for (const char* secret : {"er-pw", "addr:pw", "addr:wrong"}) {
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
            // Basic authentication carries the pair in Base64, so that form is looked for as well
            // as the plain text.
            EXPECT_FALSE(line.contains(QString::fromLatin1(QByteArray(secret).toBase64()))) << line.toStdString();
        }
    }
}

TEST(HTTPSocketAsync, CredentialsGoOutAsTheBytesTheAddressSpellsInUtf8)
{
    TestSupport::TrustTestCa trust;
    const QList<TestSupport::Utf8CredentialCase> cases = TestSupport::utf8CredentialCases();
    Vane::HTTPSocketAsync socket;
    Outcome outcome;
    record(socket, outcome);
    DebugLog log;
    for (const TestSupport::Utf8CredentialCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TlsTestServer server;
        // Only a challenged answer counts, so the answer to the challenge is what is tested.
        server.demandCredentials(c.accepted, HttpResponse::ok("welcome"), "Vane", true, false, c.challengeTail);
        QMetaObject::Connection owner;
        // An empty owner name marks a case in which nobody listens and the address has to answer
        // the challenge.
        if (!c.ownerName.isEmpty()) {
            owner = QObject::connect(&socket, &Vane::HTTPSocketAsync::AuthenticationRequired,
                                     [&](const QString&, QString& user, QString& password, bool& answered) {
                                         user = c.ownerName;
                                         password = c.ownerPassword;
                                         answered = true;
                                     });
        }
        outcome = {};
        socket.Get(c.address(server));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.pages.isEmpty() || !outcome.errors.isEmpty(); }));
        QObject::disconnect(owner);
        EXPECT_TRUE(outcome.errors.isEmpty());
        EXPECT_EQ(outcome.statuses, QList<int>{200});
        // The address's pair goes out unasked, and once more when the server asks.
        const QByteArray fromAddress = c.ownerName.isEmpty() ? basic(c.accepted) : basic(c.fromAddress);
        // Two requests in this order. Without an owner both carry the accepted pair; with one, the
        // address's own pair goes first and the owner's answer follows.
        EXPECT_EQ(server.authorizations(), (QList<QByteArray>{fromAddress, basic(c.accepted)}));
    }
    TestSupport::expectNoSecretIn(log.lines(), cases);
}

TEST(HTTPSocketAsync, AnAnswerThatCannotBeDecodedIsAnError)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    // A run of one repeated byte shrinks to a tiny fraction under gzip, so the size on the wire
    // says little about the 50 MiB it unpacks to.
    server.route(QStringLiteral("/bomb"), HttpResponse::gzipped(QByteArray(50 * 1024 * 1024, '\0')));
    server.route(QStringLiteral("/small"), HttpResponse::gzipped("the manifest"));
    QTemporaryDir folder;
    Vane::HTTPSocketAsync socket;
    Outcome outcome;
    record(socket, outcome);
    for (const bool intoFile : {false, true}) {
        // The failing answer comes before the good one, so the second pass also shows that the
        // socket still works after an error.
        for (const bool decodable : {false, true}) {
            SCOPED_TRACE(std::string(intoFile ? "into a file" : "in memory") + (decodable ? ", small" : ", 50 MiB"));
            outcome = {};
            socket.setLimits(intoFile ? Vane::HTTPSocketAsync::InstallerLimits() : Vane::HTTPSocketAsync::ManifestLimits());
            const QString url = server.url(decodable ? QStringLiteral("/small") : QStringLiteral("/bomb")).toString();
            if (intoFile)
                socket.Get(url, folder.filePath("Setup.exe"));
            else
                socket.Get(url);
            ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.pages.isEmpty() || !outcome.errors.isEmpty(); },
                                               30000));
            // Each request ends in exactly one way: an error and no page, or a page and no error.
            EXPECT_EQ(outcome.errors.isEmpty(), decodable);
            EXPECT_EQ(outcome.pages.isEmpty(), !decodable);
            if (decodable && intoFile) {
                QFile file(outcome.file);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), "the manifest");
            } else if (decodable) {
                EXPECT_EQ(outcome.body, "the manifest");
            }
        }
    }
}

TEST(UpdateSockets, AnInstallerFarLargerThanTheBufferArrivesWholeInBoundedPieces)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    // Sixteen times the read buffer, so the body cannot be held there whole and has to be drained
    // while it arrives.
    const QByteArray body = TestSupport::numberText(16 * Platform::UrlConnection::kReadBufferBytes);
    server.route(QStringLiteral("/Setup.exe"), HttpResponse::ok(body));
    server.route(QStringLiteral("/Setup.exe.gz"), HttpResponse::gzipped(body));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Setup.exe"));
    qsizetype largest = 0;
    bool stalled = false;
    // A writer that stalls once lets the buffer fill and hold the server back.
    const auto progressed = [&](qint64, qint64, const QByteArray& piece) {
        largest = std::max(largest, piece.size());
        if (!stalled) {
            stalled = true;
            QThread::msleep(200);
        }
    };
    Vane::HTTPSocketAsync async;
    Outcome outcome;
    record(async, outcome);
    async.setLimits(Vane::HTTPSocketAsync::InstallerLimits());
    QObject::connect(&async, &Vane::HTTPSocketAsync::ReceiveProgress, progressed);
    Vane::HTTPSSocket blocking;
    QObject::connect(&blocking, &Vane::HTTPSSocket::receivingProgressed, progressed);
    for (const bool waits : {false, true}) {
        for (const QString& name : {QStringLiteral("/Setup.exe"), QStringLiteral("/Setup.exe.gz")}) {
            SCOPED_TRACE((waits ? "waiting, " : "asynchronous, ") + name.toStdString());
            // Reset for each run, so that every combination stalls once and is measured on its
            // own.
            largest = 0;
            stalled = false;
            outcome = {};
            const QString url = server.url(name).toString();
            if (waits) {
                // The blocking socket reports through its return value; the outcome is connected
                // to the asynchronous one only.
                EXPECT_TRUE(blocking.Get(url, path, 60)) << blocking.ErrorMessage().toStdString();
            } else {
                async.Get(url, path);
                ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.pages.isEmpty() || !outcome.errors.isEmpty(); },
                                                   60000));
                EXPECT_TRUE(outcome.errors.isEmpty());
            }
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both bodies in full.
            EXPECT_TRUE(TestSupport::readFile(path) == body);
            EXPECT_LE(largest, Platform::UrlConnection::kSliceBytes);
        }
    }
}

TEST(HTTPSocketAsync, ABurstFollowedBySilenceIsReportedAsItArrives)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    HttpResponse burst;
    burst.body = QByteArray(5000000, 'i');
    // The server sends 1234567 of the 5000000 bytes and then goes quiet, so no later data can push
    // out a progress report that was held back.
    burst.stallAfter = 1234567;
    server.route(QStringLiteral("/Setup.exe"), burst);
    QTemporaryDir folder;

    Vane::HTTPSocketAsync socket;
    socket.setLimits(Vane::HTTPSocketAsync::InstallerLimits());
    qint64 received = 0;
    qint64 total = 0;
    QObject::connect(&socket, &Vane::HTTPSocketAsync::ReceiveProgress, [&](qint64 r, qint64 t, const QByteArray&) {
        received = r;
        total = t;
    });
    socket.Get(server.url(QStringLiteral("/Setup.exe")).toString(), folder.filePath("Setup.exe"));
    // Equality, not "at least": the last bytes before the silence must be counted too.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return received == 1234567; }, 5000)) << received;
    EXPECT_EQ(total, 5000000);
    // The silence is not taken for the end of the answer.
    EXPECT_TRUE(socket.isBusy());
    // Ends the unfinished transfer while the counters its handler writes to still exist.
    socket.Disconnect();
}

} // namespace

// No server is started, as the address itself is what gets refused. The raw line break in it must
// lead to a single error, whose message shows the break as the visible characters \r\n and leaves
// out the user name and password.
TEST(HTTPSocketAsync, AnAddressThatDoesNotReadAsOneIsNamedAsWritten)
{
    QTemporaryDir folder;
    for (const bool intoFile : {false, true}) {
        SCOPED_TRACE(intoFile ? "into a file" : "in memory");
        Vane::HTTPSocketAsync socket;
        QList<QString> heard;
        QObject::connect(&socket, &Vane::HTTPSocketAsync::Error, &socket,
                         [&heard](int code, const QString& message) {
                             EXPECT_EQ(code, Platform::UrlErrorNotSecure);
                             heard << message;
                         });
        const QString address = QStringLiteral("https://ann:pw@127.0.0.1\r\n/notes.html");
        if (intoFile)
            socket.Get(address, folder.filePath("answer"));
        else
            socket.Get(address);
        // Waiting on the list works whether the error is emitted during Get or only later from the
        // event loop.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !heard.isEmpty(); }));
        EXPECT_EQ(heard, QList<QString>{QStringLiteral(
                             "This address is not valid, as it holds a line break: https://127.0.0.1\\r\\n/notes.html")});
    }
}
