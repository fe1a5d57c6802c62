/*
 * Drives ModalURLConnectionWindow and the ProgramURLConnection inside it against a TLS server that
 * runs within the test. Most tests give the server a route, call request(), which returns once the
 * window has an outcome, and compare the returned HTTPContent with what the server sent and
 * recorded. An outcome is content with an HTTP status, an error with a code, or a cancel, and the
 * fields that belong to another outcome must keep their empty values. Where a test needs an exact
 * order of events or a chosen system error number, a timer emits the connection's signals by hand
 * while RequestData waits.
 */
#include "editors/ModalURLConnectionWindow.h"
#include "editors/ProgramURLConnection.h"
#include "editors/ProgressWheel.h"
#include "tests/editors/EditorTestSupport.h"
#include "tests/editors/RequestWindowTesting.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"

#include <QImage>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>

using namespace TestSupport;
using Status = HTTPContent::Statuses;

namespace {

class RequestWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server without a port.
        ASSERT_TRUE(server.isListening());
        owner.resize(600, 400);
        owner.show();
    }

    // Each call replaces the fixture's window with a new one, which stays alive after the return
    // so that a test can still look at its visibility and its connection. The limits have to be
    // set before RequestData, which does not come back until the request is over.
    std::shared_ptr<HTTPContent> request(const QString& method, const QString& params, const QString& path,
                                         const Platform::UrlLimits& limits = ModalURLConnectionWindow::defaultLimits())
    {
        window = std::make_unique<ModalURLConnectionWindow>(&owner);
        window->setLimits(limits);
        QString url = server.url(path).toString();
        return window->RequestData(method, params, url, QStringLiteral("Asking..."));
    }

    // For outcomes without an answer: content, HTTP status and source address must still be empty
    // or 0, so no part of a broken transfer leaks out. With Status::Error the code and message are
    // left to the caller to check; with any other status they must be unset too.
    static void expectUntouchedExcept(const HTTPContent& c, Status status)
    {
        EXPECT_EQ(c.Status, status);
        EXPECT_TRUE(c.Content.isEmpty());
        EXPECT_EQ(c.HTTPStatus, 0);
        EXPECT_TRUE(c.SourceURL.isEmpty());
        if (status != Status::Error) {
            EXPECT_EQ(c.ErrorCode, 0);
            EXPECT_TRUE(c.ErrorMessage.isEmpty());
        }
    }

    // Declared first, so it is in place before the server starts and is destroyed after the server
    // and the window.
    TrustTestCa trust;
    TlsTestServer server;
    QWidget owner;
    // Must stay below owner. Members are destroyed in reverse order, so the window goes before its
    // parent widget; the other way round, owner would delete its child and this pointer would
    // delete it again.
    std::unique_ptr<ModalURLConnectionWindow> window;
};

// No system call failed in these: a network error, a limit, a refused method.
const QRegularExpression kErrorText(QStringLiteral("^GetLastError: 0\\. "));

} // namespace

// The window does not judge an answer by its status: 404 and 401 arrive as ContentReceived, with
// the number in HTTPStatus and the body unaltered. The params go after a "?" exactly as given, so
// "two%20words" is not encoded a second time.
TEST_F(RequestWindow, AnyAnswerWithAStatusIsContentByteForByte)
{
    struct Case {
        const char* name;
        QString method;
        QString params;
        HttpResponse response;
        QByteArray target;
    };
    HttpResponse ok;
    ok.body = "{\"ok\":true}";
    HttpResponse missing;
    missing.status = 404;
    missing.body = "not here";
    HttpResponse refused;
    refused.status = 401;
    refused.body = "{\"meta\":{\"code\":401}}";
    HttpResponse notUtf8;
    // The length is passed because the third byte is zero; without it QByteArray would stop there
    // and hold two bytes instead of five.
    notUtf8.body = QByteArray("\xff\xfe\x00\xc3(", 5);
    const Case cases[] = {
        {"get in lower case", "get", "a=1&b=two%20words", ok, "/q?a=1&b=two%20words"},
        {"empty params leave a lone ?", "GET", "", ok, "/q?"},
        {"404 is an answer", "GET", "x=1", missing, "/q?x=1"},
        {"401 is an answer", "Get", "x=1", refused, "/q?x=1"},
        {"a body that is not UTF-8", "GET", "x=1", notUtf8, "/q?x=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/q", c.response);
        const auto result = request(c.method, c.params, "/q");
        // Compares the pointers: the caller and the window share one result object.
        ASSERT_EQ(result, window->ReturnContent());
        EXPECT_EQ(result->Status, Status::ContentReceived);
        EXPECT_EQ(result->HTTPStatus, c.response.status);
        EXPECT_EQ(result->Content, c.response.body);
        EXPECT_EQ(QUrl(result->SourceURL).path(), "/q");
        EXPECT_EQ(result->ErrorCode, 0);
        EXPECT_TRUE(result->ErrorMessage.isEmpty());
        // back() on an empty list is undefined, so the test has to stop here if nothing arrived.
        // The server is shared by all cases, which makes the last record the one of this case.
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_EQ(server.requests().back().method, "GET");
        EXPECT_EQ(server.requests().back().target, c.target);
        EXPECT_FALSE(window->isVisible());
    }
}

// Unlike GET, the target stays "/form" without even a lone "?", and the params become the body.
// They are already encoded by the caller: "%26" must arrive as it is, or the name "a&b" would fall
// into two fields.
TEST_F(RequestWindow, PostSendsTheParamsAsAFormBodyToTheAddressUnchanged)
{
    server.route("/form", HttpResponse{});
    const auto result = request("post", "name=a%26b&year=2026", "/form");
    EXPECT_EQ(result->Status, Status::ContentReceived);
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequestRecord& sent = server.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/form");
    EXPECT_EQ(sent.body, "name=a%26b&year=2026");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(RequestWindow, AnUnknownMethodAnswersErrorAtOnceAndSendsNothing)
{
    // Were the window to wait, this would end it as a cancel.
    QTimer::singleShot(3000, &owner, [this] {
        // The timer has owner as its context, so it is dropped with the fixture and cannot fire
        // into a later test.
        if (window)
            window->reject();
    });
    const auto result = request("DELETE", "x=1", "/q");
    EXPECT_EQ(result->Status, Status::Error);
    EXPECT_EQ(result->ErrorCode, static_cast<int>(QNetworkReply::ProtocolInvalidOperationError));
    EXPECT_TRUE(kErrorText.match(result->ErrorMessage).hasMatch()) << result->ErrorMessage.toStdString();
    EXPECT_TRUE(result->ErrorMessage.contains("DELETE"));
    // The condition is never true, so this simply lets 100 ms pass, giving a request sent by
    // mistake the time to reach the server before the count is read.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RequestWindow, FailuresOfTheTransferAreErrorsWithTheConnectionsNumber)
{
    struct Case {
        const char* name;
        HttpResponse response;
        Platform::UrlLimits limits;
        int code;
    };
    HttpResponse dropped;
    dropped.drop = true;
    HttpResponse stalled;
    stalled.stall = true;
    // Only the stalled case gets 300 ms; it has to run into the timeout, and the default would
    // make the test wait longer.
    Platform::UrlLimits shortSilence = ModalURLConnectionWindow::defaultLimits();
    shortSilence.transferTimeoutMs = 300;
    HttpResponse huge;
    // 3 MiB is 3,145,728 bytes against a limit of 2,097,152, so the transfer is stopped part of
    // the way. The content must then be empty, not the part that had arrived.
    huge.body = QByteArray(3 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"dropped connection", dropped, ModalURLConnectionWindow::defaultLimits(),
         static_cast<int>(QNetworkReply::RemoteHostClosedError)},
        {"stalled server, short timeout", stalled, shortSilence, Platform::UrlErrorTimeout},
        {"body over 2 MiB", huge, ModalURLConnectionWindow::defaultLimits(), Platform::UrlErrorTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/q", c.response);
        // Whatever the thread's last error holds is not this failure's.
        errno = EACCES;
        const auto result = request("GET", "x=1", "/q", c.limits);
        expectUntouchedExcept(*result, Status::Error);
        EXPECT_EQ(result->ErrorCode, c.code) << result->ErrorMessage.toStdString();
        EXPECT_TRUE(kErrorText.match(result->ErrorMessage).hasMatch()) << result->ErrorMessage.toStdString();
    }
}

// The window is built by hand because request() takes its address from the fixture's own server.
// The handshake fails before any HTTP is sent, so the foreign server must have recorded no request
// and has not seen the params.
TEST_F(RequestWindow, AForeignCertificateIsAnError)
{
    TlsTestServer foreign(true);
    foreign.route("/q", HttpResponse{});
    window = std::make_unique<ModalURLConnectionWindow>(&owner);
    const auto result = window->RequestData("GET", "x=1", foreign.url("/q").toString(), "Asking...");
    expectUntouchedExcept(*result, Status::Error);
    EXPECT_EQ(result->ErrorCode, static_cast<int>(QNetworkReply::SslHandshakeFailedError));
    EXPECT_TRUE(foreign.requests().isEmpty());
}

TEST_F(RequestWindow, EscapeInTheRealModalLoopCancelsAndAbortsTheRequest)
{
    HttpResponse stalled;
    stalled.stall = true;
    server.route("/q", stalled);

    bool looked = false;
    // The checks run while RequestData is still inside its modal loop, the only time at which the
    // window is shown, spinning and busy. The last argument holds Escape back until the server has
    // the request, so the cancel hits a transfer under way and not one that has yet to start.
    RequestWindowTesting::EscapeWhenShown escape("Asking...", [&](ModalURLConnectionWindow& w) {
        looked = true;
        EXPECT_TRUE(w.isModal());
        EXPECT_EQ(w.windowModality(), Qt::WindowModal);
        EXPECT_EQ(w.parentWidget(), &owner);
        EXPECT_EQ(w.size(), QSize(400, 100));
        EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(w.windowTitle().isEmpty());
        EXPECT_EQ(w.StatusLabel()->geometry(), QRect(46, 16, 336, 20));
        EXPECT_EQ(w.CancelPushButton()->geometry(), QRect(300, 60, 80, 20));
        EXPECT_EQ(w.CancelPushButton()->text(), "Cancel");
        EXPECT_FALSE(w.CancelPushButton()->isDefault());
        EXPECT_TRUE(w.URLConnectionProgressWheel()->isSpinning());
        EXPECT_TRUE(w.ModalURLConnection()->isBusy());
        EXPECT_GT(w.ModalURLConnection()->limits().overallTimeoutMs, 0) << "a request must not wait forever";
    }, [this] { return server.requests().size() == 1; });
    const auto result = request("GET", "x=1", "/q");
    EXPECT_TRUE(escape.pressed());
    // Shows that the checks above ran at all; a callback that was not called would otherwise pass
    // unnoticed.
    EXPECT_TRUE(looked);
    expectUntouchedExcept(*result, Status::Cancelled);
    EXPECT_FALSE(window->ModalURLConnection()->isBusy()) << "the request must be aborted, not left running";
    EXPECT_FALSE(window->isVisible());
}

TEST_F(RequestWindow, TheFirstOutcomeWins)
{
    HttpResponse stalled;
    stalled.stall = true;
    server.route("/q", stalled);
    window = std::make_unique<ModalURLConnectionWindow>(&owner);
    ProgramURLConnection* connection = window->ModalURLConnection();
    // The stalled server gives no outcome of its own, so these three signals are the only ones.
    // They are emitted in one go, before control returns to the waiting loop: the error and the
    // 500 arrive while RequestData has not yet returned, and must change nothing in the result.
    QTimer::singleShot(50, connection, [connection] {
        emit connection->contentReceived(QUrl("https://127.0.0.1/q"), 200, "first");
        emit connection->errorOccurred(5, "second", 0);
        emit connection->contentReceived(QUrl("https://127.0.0.1/q"), 500, "third");
    });
    const auto result = window->RequestData("GET", "", server.url("/q").toString(), "Asking...");
    EXPECT_EQ(result->Status, Status::ContentReceived);
    EXPECT_EQ(result->Content, "first");
    EXPECT_EQ(result->HTTPStatus, 200);
    EXPECT_EQ(result->ErrorCode, 0);
    EXPECT_TRUE(result->ErrorMessage.isEmpty());
    // The real request is still stalled at this point, so the window must have ended it along with
    // the first outcome.
    EXPECT_FALSE(connection->isBusy());
}

// The status number only selects what the handler throws: 1 gives a NilObjectException, which
// vanishes, and 2 an IOException, whose message is reported as unhandled. Two calls show that the
// first exception did not detach the handler.
TEST_F(RequestWindow, PostHandlersDropOnlyNilObjectFailures)
{
    EditorTesting::UnhandledRecorder unhandled;
    ProgramURLConnection connection;
    int calls = 0;
    QObject::connect(&connection, &ProgramURLConnection::PostHeadersReceived, [&calls](const QUrl&, int status) {
        ++calls;
        if (status == 1)
            throw NilObjectException(QStringLiteral("nil window"));
        throw IOException(QStringLiteral("disk gone"));
    });
    emit connection.headersReceived(QUrl("https://127.0.0.1/"), 1);
    EXPECT_TRUE(unhandled.messages().isEmpty());
    emit connection.headersReceived(QUrl("https://127.0.0.1/"), 2);
    EXPECT_EQ(unhandled.messages(), QStringList({"disk gone"}));
    EXPECT_EQ(calls, 2);
}

TEST_F(RequestWindow, TheWheelSpinsAsItPaints)
{
    ProgressWheel wheel;
    wheel.resize(16, 16);
    auto render = [&wheel] {
        QImage image(16, 16, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, so without the fill neither the dark count nor
        // the comparison of two pictures would mean anything.
        image.fill(Qt::white);
        wheel.render(&image);
        return image;
    };
    const QImage first = render();
    int dark = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            dark += qGray(first.pixel(x, y)) < 128;
    // On white paper any pixel with a grey value under 128 was painted by the wheel. Asking for
    // more than 4 of the 256 rules out a few stray dots.
    EXPECT_GT(dark, 4);
    wheel.show();
    ASSERT_TRUE(waitUntil([&wheel] { return wheel.step() != 0; }, 2000));
    EXPECT_NE(render(), first);
    wheel.hide();
    EXPECT_FALSE(wheel.isSpinning());
}

TEST_F(RequestWindow, TheErrorNumberIsTheFailingCallsOwnNotAStaleOne)
{
    HttpResponse stalled;
    stalled.stall = true;
    server.route("/q", stalled);
    struct Case {
        const char* name;
        int code;
        QString message;
        quint32 systemError;
        QString text;
    };
    const Case cases[] = {
        {"a network error", static_cast<int>(QNetworkReply::RemoteHostClosedError), "closed", 0,
         "GetLastError: 0. closed"},
        {"a failed write", Platform::UrlErrorFile, "Could not write", 28, "GetLastError: 28. Could not write"},
        {"an empty message", 5, "", 0, "GetLastError: 0. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_unique<ModalURLConnectionWindow>(&owner);
        ProgramURLConnection* connection = window->ModalURLConnection();
        // The stale value is set right before the signal, so a window that read errno itself would
        // show it. The number must come from the signal's third argument: 28 with "Could not
        // write" becomes "GetLastError: 28. Could not write".
        QTimer::singleShot(50, connection, [connection, c] {
            errno = EACCES; // left over from some unrelated call
            emit connection->errorOccurred(c.code, c.message, c.systemError);
        });
        const auto result = window->RequestData("GET", "", server.url("/q").toString(), "Asking...");
        EXPECT_EQ(result->Status, Status::Error);
        EXPECT_EQ(result->ErrorCode, c.code);
        EXPECT_EQ(result->ErrorMessage, c.text);
    }
}

// Works on a bare connection, so the test itself has to wait for the end of the transfer. The last
// report of sending must read 120000 of 120000 bytes.
TEST_F(RequestWindow, TheConnectionRaisesItsProgressAsPostEvents)
{
    HttpResponse answer;
    answer.body = QByteArray(250000, 'a');
    server.route("/form", answer);
    ProgramURLConnection connection;
    const QByteArray form(120000, 'f');
    QList<QPair<qint64, qint64>> sent;
    QList<qint64> received;
    qint64 total = 0;
    QByteArray pieces;
    int ends = 0;
    QObject::connect(&connection, &ProgramURLConnection::PostSendingProgressed,
                     [&](qint64 bytesSent, qint64 totalBytes) { sent.append({bytesSent, totalBytes}); });
    // bytesReceived is a running total, while newData holds just the bytes added since the
    // previous report. Joined together the pieces must equal the body, which shows that none is
    // lost, repeated or out of order.
    QObject::connect(&connection, &ProgramURLConnection::PostReceivingProgressed,
                     [&](qint64 bytesReceived, qint64 totalBytes, const QByteArray& newData) {
                         received << bytesReceived;
                         total = totalBytes;
                         pieces += newData;
                     });
    QObject::connect(&connection, &ProgramURLConnection::PostContentReceived, [&] { ++ends; });
    connection.setRequestContent(form, "application/x-www-form-urlencoded");
    connection.send("POST", server.url("/form"));
    ASSERT_TRUE(waitUntil([&] { return ends == 1; }));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), (QPair<qint64, qint64>{form.size(), form.size()}));
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last(), answer.body.size());
    EXPECT_EQ(total, answer.body.size());
    EXPECT_EQ(pieces, answer.body);
}
