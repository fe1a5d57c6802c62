/*
 * Checks how the connection judges answers and addresses that are malformed, by playing them from
 * a local test server. Each test sets a route or a handler, sends a request, and waits in
 * finished() until the fixture's outcome has been filled; the outcome is cleared before each
 * request, so that ends counts one request only. The refusals are compared down to their text, as
 * that is what a user reads. Many tables pair refused inputs with close neighbours that must pass,
 * so that a rule made too strict fails as well.
 */
#include "tests/platform/UrlConnectionFixture.h"

#include <QNetworkReply>

#include <gtest/gtest.h>

#include <string>

using namespace TestSupport;

namespace {

// Shared by the tests of unreadable header lines: the same sentence covers too many lines, a line
// too long and a line of the wrong form, since Qt does not say which it was.
const QString kLinesUnread = QStringLiteral(
    "The answer's header lines cannot be read: there are none, more than 100, or one is too long or is not a header "
    "line.");

} // namespace

// The danger is an answer that looks complete: with the coding line lost, compressed bytes would
// be handed over as content, and with Location lost, a redirect would pass for an ordinary answer.
// Such an answer must end as an error with no status and no content.
TEST_F(UrlConnectionTest, AnAnswerWhoseHeaderLinesQtCouldNotReadIsNeverWhole)
{
    // Qt's reader keeps no header line of a head it could not read whole,
    // the length and the coding neither.
    const QByteArray text = numberText(20000);
    // The same answer on a connection the server does not close, where the end of the body can be
    // known only from the header lines.
    HttpResponse keptOpen = HttpResponse::gzipped(text);
    keptOpen.keepAlive = true;
    // Sets a line in rawLines instead of a name and value, so that a line without a colon or with
    // a folded end can be sent.
    const auto withLine = [&text](const QByteArray& line) {
        HttpResponse response = HttpResponse::gzipped(text);
        response.rawLines = {line};
        return response;
    };
    struct Case {
        const char* name;
        HttpResponse response;
        bool refused;
    };
    // The rows stand on both sides of the bound: 100 lines are read and 101 refused. A folded line
    // is unusual but readable, and must pass.
    const QList<Case> cases = {
        {"100 lines, the coding last", HttpResponse::gzipped(text).withHeaderLines(100), false},
        {"100 lines, the coding last, the connection kept open", keptOpen.withHeaderLines(100), false},
        {"a folded line", withLine("X-Folded: a\r\n b"), false},
        {"101 lines, the coding last", HttpResponse::gzipped(text).withHeaderLines(101), true},
        // Without its length the body would only end with the silence.
        {"101 lines, the coding last, the connection kept open", keptOpen.withHeaderLines(101), true},
        {"150 lines, plain", HttpResponse::ok(text).withHeaderLines(150), true},
        {"a redirect whose Location follows 150 lines", HttpResponse::redirect(302, "/elsewhere").withHeaderLines(150),
         true},
        {"a line of 1 MiB", withLine("X-Long: " + QByteArray(1024 * 1024, 'a')), true},
        {"a name with a space", withLine("X Spaced: yes"), true},
        {"a line without a colon", withLine("no colon here"), true},
    };
    // This target would answer with its own content, so a redirect wrongly followed would show up
    // as content where none is expected.
    server.route("/elsewhere", HttpResponse::ok("elsewhere"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outcome and the route are replaced in each round, while the connection stays the
        // same, so a refusal must also leave it fit for the next request.
        outcome = {};
        server.route("/crowded", c.response);
        connection.send("GET", server.url("/crowded"));
        // Given 30 seconds; a failed wait returns from the test, as the checks below would read an
        // outcome that never came.
        ASSERT_TRUE(finished(30000));
        EXPECT_EQ(outcome.ends, 1);
        if (!c.refused) {
            EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
            EXPECT_EQ(outcome.status, 200);
            // Compared inside EXPECT_TRUE, so that a failure does not print the whole long text.
            // Equality with the plain text also shows that the gzip coding was undone.
            EXPECT_TRUE(outcome.content == text);
            continue;
        }
        EXPECT_EQ(outcome.errorCode, Platform::UrlErrorAnswerHead) << outcome.errorMessage.toStdString();
        EXPECT_EQ(outcome.errorMessage, kLinesUnread);
        // The status line may have been readable, yet no status is passed on, so a caller looking
        // only at the status cannot take this for a success.
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.content.isEmpty());
    }
}

TEST_F(UrlConnectionTest, AChallengeWhoseHeaderLinesQtDroppedEndsWithItsAnswer)
{
    // Qt reads the body of a 401 or a 407 before it tells of the answer at
    // all; without the lines that framed it, it reads until the close, which
    // a server that keeps its connection open makes only when asked to.
    HttpResponse challenge;
    challenge.status = 401;
    challenge.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Kestrovane updates\"")});
    challenge.body = "who are you";
    // Both settings are needed: the connection stays open on its own, and is closed only if the
    // request asks for that.
    challenge.keepAlive = true;
    challenge.closesAsAsked = true;
    // The copy takes over the body and both connection settings; only the status and the header
    // that asks for credentials differ.
    HttpResponse proxy = challenge;
    proxy.status = 407;
    proxy.headers = {{QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"proxy\"")}};
    Platform::UrlLimits patient;
    // Twice the 30 seconds that finished() waits below, so an end brought about by the silence
    // limit comes too late to pass.
    patient.transferTimeoutMs = 60000;
    connection.setLimits(patient);
    int asked = 0;
    // Ready to give credentials, so that a challenge that did get through would be answered and
    // sent again. Both counts at the end would then be too high.
    connection.setChallengeHandler([&](const QString&, const QVariantHash&, QByteArray& user, QByteArray& password) {
        ++asked;
        user = "ann";
        password = "pw";
        return true;
    });
    // The 150 lines are past the limit of 100, so the line that asks for credentials is lost with
    // the others.
    for (const HttpResponse& response : {challenge.withHeaderLines(150), proxy.withHeaderLines(150)}) {
        SCOPED_TRACE(response.status);
        outcome = {};
        server.route("/manifest", response);
        connection.send("GET", server.url("/manifest"));
        // A hang ends only with the 60 s silence.
        ASSERT_TRUE(finished(30000));
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(outcome.errorCode, Platform::UrlErrorAnswerHead) << outcome.errorMessage.toStdString();
        EXPECT_EQ(outcome.errorMessage, kLinesUnread);
        EXPECT_TRUE(outcome.content.isEmpty());
    }
    EXPECT_EQ(asked, 0);
    // One request for the 401 and one for the 407; a third would be a second try.
    EXPECT_EQ(server.requests().size(), 2);
}

// An interim answer, with a status from 100 to 199, comes before the real one on the same
// connection. Only 100 is read past here; after another one the request ends as an error, and its
// status is never given out as the result.
TEST_F(UrlConnectionTest, AnInterimAnswerIsNeverTakenForTheFinalOne)
{
    struct Case {
        const char* name;
        HttpResponse response;
        QString refusal; // empty: the final answer arrives
    };
    // Builds the expected sentence with the status that was sent, so the message must name the
    // interim answer and not the final one.
    const auto refused = [](int status) {
        return QStringLiteral("The server sent the interim answer %1, after which its final answer cannot be read.")
            .arg(status);
    };
    HttpResponse final = HttpResponse::ok("final");
    // With the connection kept open, the unread final answer could still be waiting in it when the
    // next request is sent.
    final.keepAlive = true;
    const QList<QByteArray> hints = {"Link: </notes.css>; rel=preload"};
    // 102 and 199 carry no header line and 103 does, so the refusal is seen to hang on the status
    // and not on the lines. With 103 sent twice, the request still ends once.
    const QList<Case> cases = {
        {"100", final.afterInterim(100), {}},
        {"100 with a header line", final.afterInterim(100, hints), {}},
        {"102", final.afterInterim(102), refused(102)},
        {"103 with a Link", final.afterInterim(103, hints), refused(103)},
        {"103 twice", final.afterInterim(103, hints).afterInterim(103, hints), refused(103)},
        {"199", final.afterInterim(199), refused(199)},
    };
    server.route("/next", HttpResponse::ok("next"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = {};
        server.route("/manifest", c.response);
        connection.send("GET", server.url("/manifest"));
        ASSERT_TRUE(finished());
        EXPECT_EQ(outcome.ends, 1);
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
            EXPECT_EQ(outcome.status, 200);
            EXPECT_EQ(outcome.content, "final");
        } else {
            EXPECT_EQ(outcome.errorCode, Platform::UrlErrorAnswerHead);
            EXPECT_EQ(outcome.errorMessage, c.refusal);
            EXPECT_EQ(outcome.status, 0);
        }
        // What the interim answer left unread never answers the next request.
        outcome = {};
        // Had the old connection been used again, the content here would be "final", the answer
        // left over from the round before.
        connection.send("GET", server.url("/next"));
        ASSERT_TRUE(finished());
        EXPECT_EQ(outcome.content, "next") << outcome.errorMessage.toStdString();
    }
}

// The announced length decides where the body ends, so it is taken only as plain digits that fit
// 64 bits. Repeats of the same number count as one; numbers that differ, signs, other notations
// and empty parts are refused, and each message shows the text that was received.
TEST_F(UrlConnectionTest, ALengthThatIsNotOnePlainNumberIsRefusedAtItsHeaders)
{
    // Eleven bytes, longer than the length of 5 announced in the passing rows, which is why their
    // content is "hello".
    const QByteArray body = "hello world";
    struct Case {
        const char* name;
        QList<QByteArray> lengths;
        qint64 cap;
        QString refusal; // empty: an answer of `content`
        int code;
        QByteArray content;
    };
    const auto notNumber = [](const char* shown) {
        return QStringLiteral("The answer announces its length as \"%1\", which is not a number of bytes.")
            .arg(QString::fromUtf8(shown));
    };
    const auto tooLarge = [](const char* shown) {
        return QStringLiteral("The answer announces a length of %1 bytes, too large to be read.").arg(QString::fromUtf8(shown));
    };
    // The same text for two header lines and for one line with a comma, as both forms mean a list
    // of values.
    const QString differ = QStringLiteral("The answer announces different lengths: 5, 7.");
    const int head = Platform::UrlErrorAnswerHead;
    const qint64 mib = 1024 * 1024;
    // 9223372036854775807 is the largest signed 64-bit number: it can be read, so it fails on the
    // cap of 1048576 bytes. One more cannot be read as a number and gets the other message, which
    // does not depend on a cap, as the row with -1 shows.
    const QList<Case> cases = {
        {"one length", {"5"}, mib, {}, 0, "hello"},
        {"the same length twice", {"5", "5"}, mib, {}, 0, "hello"},
        {"leading zeros", {"0005"}, mib, {}, 0, "hello"},
        {"two lengths that differ", {"5", "7"}, mib, differ, head, {}},
        {"two lengths that differ on one line", {"5, 7"}, mib, differ, head, {}},
        {"a plus sign", {"+5"}, mib, notNumber("+5"), head, {}},
        {"a minus sign", {"-5"}, mib, notNumber("-5"), head, {}},
        {"hexadecimal", {"0x5"}, mib, notNumber("0x5"), head, {}},
        {"a word after it", {"5 bytes"}, mib, notNumber("5 bytes"), head, {}},
        {"an empty one beside it", {"5,"}, mib, notNumber("5,"), head, {}},
        {"the largest 64-bit length, past the cap", {"9223372036854775807"}, mib,
         QStringLiteral("The answer is larger than 1048576 bytes."), Platform::UrlErrorTooLarge, {}},
        {"one past 64 bits", {"9223372036854775808"}, mib, tooLarge("9223372036854775808"), head, {}},
        {"far past 64 bits", {"99999999999999999999"}, mib, tooLarge("99999999999999999999"), head, {}},
        {"far past 64 bits, no cap", {"99999999999999999999"}, -1, tooLarge("99999999999999999999"), head, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = {};
        Platform::UrlLimits limits;
        // Set anew in each round, since limits stay on the connection and the last row needs one
        // without a cap.
        limits.maxBodyBytes = c.cap;
        connection.setLimits(limits);
        server.route("/manifest", HttpResponse::ok(body).withLengths(c.lengths));
        connection.send("GET", server.url("/manifest"));
        ASSERT_TRUE(finished());
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(outcome.errorCode, c.code) << outcome.errorMessage.toStdString();
        // The passing rows have an empty refusal and code 0, so the same three checks serve both
        // kinds of row.
        EXPECT_EQ(outcome.errorMessage, c.refusal);
        EXPECT_EQ(outcome.content, c.content);
    }
}

// The method is written at the very start of the request, so a line break in it could add header
// lines and a blank could shift the address. It is checked before anything is sent.
TEST_F(UrlConnectionTest, AMethodThatIsNoTokenIsRefusedUnsent)
{
    // Answers whatever arrives, so a bad method that slipped through would end as a success and
    // raise the server's count.
    server.setHandler([](const HttpRequestRecord&) { return HttpResponse::ok("fine"); });
    const auto refusal = [](const char* shown) {
        return QStringLiteral("The request method \"%1\" cannot be sent: it is not a valid method name.")
            .arg(QString::fromUtf8(shown));
    };
    struct Case {
        QByteArray method;
        QString refusal; // empty: sent
    };
    // Line breaks appear in the expected messages as a backslash with a letter, which keeps the
    // message on one line and shows what was wrong.
    const QList<Case> cases = {
        {"PATCH", {}},
        {"propfind", {}},
        {"GET /x HTTP/1.1\r\nX-Injected: yes\r\n", refusal("GET /x HTTP/1.1\\r\\nX-Injected: yes\\r\\n")},
        {"GET\n", refusal("GET\\n")},
        {"GET\r", refusal("GET\\r")},
        {"GE T", refusal("GE T")},
        {"", refusal("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        outcome = {};
        // The server's record grows over the whole test, so each round compares with the count it
        // started from.
        const qsizetype before = server.requests().size();
        connection.send(c.method, server.url("/m"));
        // Callers may still be setting up when send() returns, so even a refusal that is known at
        // once has to arrive later.
        EXPECT_EQ(outcome.ends, 0) << "the outcome must come from the event loop";
        ASSERT_TRUE(finished());
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(outcome.content, "fine") << outcome.errorMessage.toStdString();
            ASSERT_EQ(server.requests().size(), before + 1);
            // The method goes out in capitals: "propfind" reaches the server as "PROPFIND".
            EXPECT_EQ(server.requests().last().method, c.method.toUpper());
            continue;
        }
        EXPECT_EQ(outcome.errorCode, Platform::UrlErrorHeader);
        EXPECT_EQ(outcome.errorMessage, c.refusal);
        EXPECT_EQ(server.requests().size(), before);
    }
}

// The same faults are tried in an address given by the caller and in one given by a redirect, as
// the two have their own codes and wording. The messages show the address without a user name or
// password: the rows with "ann:pw" expect neither in the text.
TEST_F(UrlConnectionTest, AnAddressIsRefusedForWhatIsWrongWithIt)
{
    const QString port = QString::number(server.port());
    // A row fills either text or location; an empty location means that the address goes straight
    // to send().
    struct Case {
        const char* name;
        QString text;        // given as text
        QByteArray location; // else: a redirect's Location
        int code;
        QString message;
    };
    // The reason comes from the address itself: a line break is named as such, a bad host or a
    // missing one is "not valid", and a well-formed plain address is "not secure". The plain row
    // uses the test server's real port, so a request that was wrongly sent would be counted.
    const QList<Case> cases = {
        {"a line break in the host", "https://127.0.0.1\n/a", {}, Platform::UrlErrorNotSecure,
         "This address is not valid, as it holds a line break: https://127.0.0.1\\n/a"},
        {"CR LF in the host, with credentials", "https://ann:pw@127.0.0.1\r\n/a", {}, Platform::UrlErrorNotSecure,
         "This address is not valid, as it holds a line break: https://127.0.0.1\\r\\n/a"},
        {"a space in the host", "https://127.0.0.1 x/a", {}, Platform::UrlErrorNotSecure,
         "This address is not valid: https://127.0.0.1 x/a"},
        {"https without a host", "https:///x", {}, Platform::UrlErrorNotSecure, "This address is not valid: https:///x"},
        {"nothing", "", {}, Platform::UrlErrorNotSecure, "This address is not valid."},
        {"plain http", "http://127.0.0.1:" + port + "/x", {}, Platform::UrlErrorNotSecure,
         "Only secure (https) addresses can be used: http://127.0.0.1:" + port + "/x"},
        {"a Location of one slash", {}, "https:/ok", Platform::UrlErrorRedirect,
         "The server redirected the request to an address that is not valid: https:/ok"},
        {"a Location of three slashes", {}, "https:///x", Platform::UrlErrorRedirect,
         "The server redirected the request to an address that is not valid: https:///x"},
        {"a Location of plain http", {}, "http://ann:pw@127.0.0.1:1/x", Platform::UrlErrorRedirect,
         "The server redirected the request to an address that is not secure: http://127.0.0.1:1/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = {};
        const qsizetype before = server.requests().size();
        if (c.location.isEmpty()) {
            connection.send("GET", c.text);
        } else {
            server.route("/moved", HttpResponse::redirect(302, c.location));
            connection.send("GET", server.url("/moved"));
        }
        ASSERT_TRUE(finished());
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(outcome.errorCode, c.code);
        EXPECT_EQ(outcome.errorMessage, c.message);
        // A redirect row costs one request, the one that fetched the redirect; the address it
        // pointed to must not be visited. A row with its own text costs none.
        EXPECT_EQ(server.requests().size(), before + (c.location.isEmpty() ? 0 : 1));
    }
}
