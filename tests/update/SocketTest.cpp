/*
 * Runs the asynchronous HTTP socket against a local TLS server and checks what reaches its
 * signals. A helper connects the three signals to one plain record, each test then calls Get and
 * waits until that record changes, and afterwards compares it with what the server saw or sent.
 * The test CA is trusted before the server is created, and one socket serves several fetches in a
 * row, so state left over from an earlier Get would show up as a failure.
 */
#include "update/HTTPSocketAsync.h"

#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::HttpResponse;

// Collects what the signals reported. The lists grow with each signal, while body and file hold
// the latest value, so a test that loops has to compare sizes or clear a list between rounds.
struct Outcome {
    QList<QUrl> pages;
    QByteArray body;
    QList<int> errors;
    QString file;
};

// The lambdas keep a reference to outcome, so it has to be alive whenever the socket emits. Pages
// and files both add to pages, which lets a test wait for success in one place.
void record(Vane::HTTPSocketAsync& socket, Outcome& outcome)
{
    QObject::connect(&socket, &Vane::HTTPSocketAsync::PageReceived, &socket,
                     [&outcome](const QUrl& url, int, const QByteArray& body) {
                         outcome.pages << url;
                         outcome.body = body;
                     });
    QObject::connect(&socket, &Vane::HTTPSocketAsync::FileReceived, &socket,
                     [&outcome](const QUrl& url, int, const QString& file) {
                         outcome.pages << url;
                         outcome.file = file;
                     });
    QObject::connect(&socket, &Vane::HTTPSocketAsync::Error, &socket,
                     [&outcome](int code, const QString&) { outcome.errors << code; });
}

// The name ends at the first plain colon and the user part at the last "@" before the host;
// percent codes are decoded after that split. So na%3Ame:se%40cret becomes na:me:se@cret, and
// se@cr@et stays whole.
TEST(HTTPSocketAsync, CredentialsComeOutOfTheAddressIntoOneRequest)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    server.route(QStringLiteral("/p"), HttpResponse{200, {}, "ok", 0, false, false, false});
    const QString base = QStringLiteral("127.0.0.1:%1/p").arg(server.port());
    struct Case {
        QString url;
        QByteArray authorization; // empty: none sent
    };
    const QList<Case> cases = {
        {"https://" + base, {}},
        {"https://name:secret@" + base, "name:secret"},
        {"https://name:@" + base, "name:"},
        {"https://na%3Ame:se%40cret@" + base, "na:me:se@cret"},
        {"https://name:se@cr@et@" + base, "name:se@cr@et"},
        {"  https://name:pw@" + base + "  ", "name:pw"},
        {"https://" + base, {}}, // nothing of the request before it is left over
    };
    Vane::HTTPSocketAsync socket;
    Outcome outcome;
    record(socket, outcome);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].url.toStdString());
        socket.Get(cases[i].url);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.pages.size() == i + 1; }));
        // Exactly one more request per Get shows that the credentials went out with the first
        // request, without an unauthenticated try before it.
        ASSERT_EQ(server.requests().size(), i + 1);
        const auto& request = server.requests().last();
        EXPECT_EQ(request.target, "/p");
        // An empty password still sends a header: "name:" encodes to bmFtZTo=, colon included.
        EXPECT_EQ(request.header("Authorization"),
                  cases[i].authorization.isEmpty() ? QByteArray() : "Basic " + cases[i].authorization.toBase64());
        EXPECT_EQ(request.header("Cache-Control"), "private, no-cache, max-age=0");
        // The address handed back to the receiver no longer carries the user part.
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
    // The length is given explicitly because the third byte is zero and would end a C string: 3
    // bytes, 9 characters of text and 1 closing byte make 13. The bytes are not valid UTF-8, so a
    // detour through text would change them.
    const QByteArray binary("\xff\xfe\x00not utf-8\xc3", 13);
    server.route(QStringLiteral("/bytes"), HttpResponse{200, {}, binary, 0, false, false, false});

    Vane::HTTPSocketAsync socket;
    Outcome outcome;
    record(socket, outcome);
    socket.Get(server.url(QStringLiteral("/slow")).toString());
    // Waits until the server has the slow request, so that the second Get replaces a fetch that is
    // really under way.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !server.requests().isEmpty(); }));
    socket.Get(server.url(QStringLiteral("/bytes")).toString());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.pages.isEmpty(); }));
    // The condition cannot come true, so this is a plain pause. Its 700 ms outlast the 400 ms
    // delay, giving a late "first" time to show up in pages.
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
    // With a target path the body is reported through FileReceived instead of PageReceived. Had
    // the page signal fired, outcome.file would be empty and the open below would fail.
    socket.Get(server.url(QStringLiteral("/setup.exe")).toString(), folder.filePath("setup.exe"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.pages.isEmpty(); }));
    QFile file(outcome.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), big.size());

    // The same body is too large for a manifest, release notes or a picture.
    for (const auto& limits : {Vane::HTTPSocketAsync::ManifestLimits(), Vane::HTTPSocketAsync::ReleaseNotesLimits()}) {
        // Cleared so that the wait ends on this round's error and not on the one before.
        outcome.errors.clear();
        socket.setLimits(limits);
        socket.Get(server.url(QStringLiteral("/setup.exe")).toString());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !outcome.errors.isEmpty(); }));
        EXPECT_EQ(outcome.errors, QList<int>{Platform::UrlErrorTooLarge});
    }
    // Compares the number alone, without a fetch: the cap has to be below 11534336 bytes.
    EXPECT_LT(Vane::HTTPSocketAsync::PictureLimits().maxBodyBytes, 11 * 1024 * 1024);
}

} // namespace
