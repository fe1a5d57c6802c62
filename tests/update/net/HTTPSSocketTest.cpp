#include "update/net/HTTPSSocket.h"

#include "tests/support/DebugLog.h"
#include "tests/support/RequestHeaderCases.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"
#include "tests/update/net/Utf8Credentials.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using TestSupport::HttpResponse;
using Platform::HttpHeaders;

const auto basic = &TestSupport::TlsTestServer::basicAuthorization;

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// What the socket's signals told of one request.
struct Heard {
    QList<int> headerStatuses;
    QList<int> statuses; // of contentReceived and fileReceived
    QByteArray content;
    QString file;
    QList<int> errors;
    int ends() const { return statuses.size() + errors.size(); }
};

void listen(Vane::HTTPSSocket& socket, Heard& heard)
{
    QObject::connect(&socket, &Vane::HTTPSSocket::headersReceived, &socket,
                     [&heard](const QUrl&, int status) { heard.headerStatuses << status; });
    QObject::connect(&socket, &Vane::HTTPSSocket::contentReceived, &socket,
                     [&heard](const QUrl&, int status, const QByteArray& content) {
                         heard.statuses << status;
                         heard.content = content;
                     });
    QObject::connect(&socket, &Vane::HTTPSSocket::fileReceived, &socket,
                     [&heard](const QUrl&, int status, const QString& file) {
                         heard.statuses << status;
                         heard.file = file;
                     });
    QObject::connect(&socket, &Vane::HTTPSSocket::errorOccurred, &socket,
                     [&heard](int code, const QString&, quint32) { heard.errors << code; });
}

// What a form gave back, when it waits.
struct Returned {
    QByteArray body;
    std::optional<bool> answered;
    std::optional<HttpHeaders> headers;
};

struct RequestForm {
    const char* name;
    QByteArray method;
    bool intoFile;
    bool waits;
    std::function<void(Vane::HTTPSSocket&, const QString& url, const QString& file, Returned&)> call;
};

// The ten request forms of the socket.
QList<RequestForm> requestForms()
{
    using S = Vane::HTTPSSocket;
    using U = const QString&;
    return {
        {"Get(url)", "GET", false, false, [](S& s, U url, U, Returned&) { s.Get(url); }},
        {"Get(url, file)", "GET", true, false, [](S& s, U url, U file, Returned&) { s.Get(url, file); }},
        {"Get(url, file, timeout)", "GET", true, true,
         [](S& s, U url, U file, Returned& r) { r.answered = s.Get(url, file, 5); }},
        {"Get(url, timeout)", "GET", false, true, [](S& s, U url, U, Returned& r) { r.body = s.Get(url, 5); }},
        {"GetHeaders(url)", "HEAD", false, false, [](S& s, U url, U, Returned&) { s.GetHeaders(url); }},
        {"GetHeaders(url, timeout)", "HEAD", false, true,
         [](S& s, U url, U, Returned& r) { r.headers = s.GetHeaders(url, 5); }},
        {"SendRequest(method, url)", "POST", false, false, [](S& s, U url, U, Returned&) { s.SendRequest("POST", url); }},
        {"SendRequest(method, url, file)", "PUT", true, false,
         [](S& s, U url, U file, Returned&) { s.SendRequest("PUT", url, file); }},
        {"SendRequest(method, url, file, timeout)", "DELETE", true, true,
         [](S& s, U url, U file, Returned& r) { r.answered = s.SendRequest("DELETE", url, file, 5); }},
        {"SendRequest(method, url, timeout)", "PATCH", false, true,
         [](S& s, U url, U, Returned& r) { r.body = s.SendRequest("PATCH", url, 5); }},
    };
}

TEST(HTTPSSocket, RedirectWalkEndsAtTheLastAllowedHop)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    for (int i = 1; i <= 7; ++i)
        server.route(QStringLiteral("/r%1").arg(i), HttpResponse::redirect(302, "/r" + QByteArray::number(i + 1)));
    // Whatever the status, a Location is followed.
    server.route(QStringLiteral("/plain-ok"), HttpResponse{200, {{"Location", "/elsewhere"}}, "ok", 0, false, false, false});
    server.route(QStringLiteral("/gone"), HttpResponse{410, {{"Location", "/r7"}}, "", 0, false, false, false});
    server.route(QStringLiteral("/still"), HttpResponse::ok("here"));
    server.route(QStringLiteral("/c1"), HttpResponse::redirect(301, "/c2"));
    server.route(QStringLiteral("/c2"), HttpResponse::redirect(307, "/c3"));
    server.route(QStringLiteral("/c3"), HttpResponse::redirect(302, "/c1"));
    server.route(QStringLiteral("/self"), HttpResponse{200, {{"Location", "/self"}}, "", 0, false, false, false});
    server.route(QStringLiteral("/to-http"), HttpResponse::redirect(302, "http://127.0.0.1:1/plain"));
    const auto at = [&](const char* path) { return server.url(QString::fromLatin1(path)).toString(); };
    const auto withCredentials = [](QString address) {
        return address.replace(QStringLiteral("https://"), QStringLiteral("https://ann:pw@"));
    };
    struct Case {
        QString url;
        int hops;
        QString expected;
    };
    const QList<Case> cases = {
        {QString(), 5, QString()},
        {at("/still"), 5, at("/still")},
        {at("/plain-ok"), 5, at("/elsewhere")},
        {at("/gone"), 5, at("/r8")},
        {at("/r1"), 5, at("/r6")},
        {at("/r1"), 1, at("/r2")},
        {at("/r1"), 7, at("/r8")},
        {at("/r1"), 9, at("/r8")},
        {at("/r1"), 50, at("/r8")},
        {at("/r6"), 5, at("/r8")},  // /r8 answers 404 without a Location: the walk ends there
        // Without a count, a chain ends where it comes round again.
        {at("/r1"), 0, at("/r8")},
        {at("/c1"), 0, at("/c1")},
        {at("/c1"), -1, at("/c1")},
        {at("/self"), 0, at("/self")},
        {at("/c1"), 4, at("/c2")},
        {at("/to-http"), 5, at("/to-http")},
        {"  " + at("/still") + " ", 5, at("/still")},
        // Not moved on: the caller's address, credentials and all, for the request after the walk.
        {" " + withCredentials(at("/still")), 5, withCredentials(at("/still"))},
        // Moved on within their server, they go with the address reached.
        {withCredentials(at("/r6")), 5, withCredentials(at("/r8"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString() + " hops " + std::to_string(c.hops));
        Vane::HTTPSSocket socket;
        const qsizetype before = server.requests().size();
        EXPECT_EQ(socket.GetRedirectAddress(c.url, 5, c.hops), c.expected);
        EXPECT_LE(server.requests().size() - before, 10);
    }
}

TEST(HTTPSSocket, AddressCredentialsWaitForTheServersChallenge)
{
    TestSupport::TrustTestCa trust;
    struct Case {
        const char* name;
        QString userInfo;       // in the address, before "@"
        int owner;              // 0 none, 1 declines, 2 answers "own:er-pw"
        QByteArray accepted;
        int status;
        QList<QByteArray> sent; // Authorization of each request
    };
    const QList<Case> cases = {
        {"the address's, when asked", "ann:p%40ss", 0, "ann:p@ss", 200, {"", basic("ann:p@ss")}},
        {"the owner's answer wins", "ann:p%40ss", 2, "own:er-pw", 200, {"", basic("own:er-pw")}},
        {"the owner declines: the address's", "ann:p%40ss", 1, "ann:p@ss", 200, {"", basic("ann:p@ss")}},
        {"neither: the 401 is the answer", "", 1, "ann:p@ss", 401, {""}},
        {"no owner, no credentials", "", 0, "ann:p@ss", 401, {""}},
        // A user name with no colon after it, or an empty one, is no credentials.
        {"a bare user name", "kvuser", 0, "kvuser:", 401, {""}},
        {"a bare user name, the owner answers", "kvuser", 2, "own:er-pw", 200, {"", basic("own:er-pw")}},
        {"an empty user name", ":pw", 0, ":pw", 401, {""}},
        // Only a "/" ends the password.
        {"a password with a #", "u:p#w", 0, "u:p#w", 200, {"", basic("u:p#w")}},
        {"a password with a ? and an @", "u:p?w@x", 0, "u:p?w@x", 200, {"", basic("u:p?w@x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TlsTestServer server;
        server.demandCredentials(c.accepted, HttpResponse::ok("welcome"), "Vane");
        Vane::HTTPSSocket socket;
        QStringList realms;
        if (c.owner > 0) {
            socket.AuthenticationRequired = [&](const QString& realm, const QVariantHash& challenge, QString& user,
                                                QString& password) {
                realms << realm;
                EXPECT_EQ(challenge.value(QStringLiteral("realm")).toString(), realm);
                if (c.owner == 1)
                    return false;
                user = QStringLiteral("own");
                password = QStringLiteral("er-pw");
                return true;
            };
        }
        const QString address = QStringLiteral("https://") + c.userInfo + (c.userInfo.isEmpty() ? "" : "@")
            + QStringLiteral("127.0.0.1:%1/manifest").arg(server.port());
        const QByteArray body = socket.Get(address, 5);
        EXPECT_EQ(socket.HTTPStatusCode(), c.status) << socket.ErrorMessage().toStdString();
        EXPECT_EQ(body, c.status == 200 ? QByteArray("welcome") : QByteArray("who are you"));
        EXPECT_EQ(server.authorizations(), c.sent);
        EXPECT_EQ(realms, c.owner > 0 ? QStringList{QStringLiteral("Vane")} : QStringList{});
        EXPECT_EQ(socket.RequestedUrl().userInfo(), QString());
    }
}

TEST(HTTPSSocket, ForceSecureSendsEveryRequestOverTlsToTheAddressesPort)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    server.route(QStringLiteral("/m"), HttpResponse::ok("welcome"));
    struct Case {
        QString url;
        bool force;
        int port;
        bool reachesServer;
    };
    const int port = server.port();
    const QString hostAndPort = QStringLiteral("127.0.0.1:%1").arg(port);
    const QList<Case> cases = {
        {"https://" + hostAndPort + "/m", false, port, true},
        {"https://" + hostAndPort + "/m", true, port, true},
        {"http://" + hostAndPort + "/m", true, port, true},
        {"HTTP://ann:pw@" + hostAndPort + "/m", true, port, true},
        // No port written: https's own.
        {QStringLiteral("http://127.0.0.1/m"), true, 443, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString() + (c.force ? " forced" : ""));
        const qsizetype before = server.requests().size();
        Vane::HTTPSSocket socket;
        socket.ForceSecure = c.force;
        socket.Get(c.url, 2);
        EXPECT_EQ(server.requests().size() - before, c.reachesServer ? 1 : 0);
        EXPECT_EQ(socket.HTTPStatusCode(), c.reachesServer ? 200 : 0);
        EXPECT_EQ(socket.RequestedUrl().scheme(), QStringLiteral("https"));
        EXPECT_EQ(socket.RequestedUrl().port(443), c.port);
        EXPECT_EQ(socket.RequestedUrl().host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(socket.RequestedUrl().path(), QStringLiteral("/m"));
        EXPECT_EQ(socket.RequestedUrl().userInfo(), QString());
    }
}

TEST(HTTPSSocket, EveryRequestFormSendsItsMethodAndDeliversItsAnswer)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    server.setHandler([](const TestSupport::HttpRequestRecord& request) {
        HttpResponse answer = HttpResponse::ok("answer to " + request.method + " of [" + request.body + "]");
        answer.headers.append({"X-Kv-Method", request.method});
        return answer;
    });
    QTemporaryDir folder;
    // The credentials stay out of every request: nobody asked for them.
    const QString address = QStringLiteral("https://ann:pw@127.0.0.1:%1/form?x=1").arg(server.port());
    const QByteArray form = "name=kv&roster=1";
    for (const RequestForm& f : requestForms()) {
        SCOPED_TRACE(f.name);
        const qsizetype before = server.requests().size();
        const QString file = folder.filePath(QString::fromLatin1(f.method) + QStringLiteral(".answer"));
        Vane::HTTPSSocket socket;
        socket.SetRequestContent(form, "application/x-www-form-urlencoded");
        Heard heard;
        listen(socket, heard);
        Returned returned;
        f.call(socket, address, file, returned);
        if (f.waits) {
            EXPECT_EQ(heard.ends(), 1) << "the waiting form came back with its answer";
        } else {
            EXPECT_EQ(heard.ends(), 0) << "the form came back before its answer";
            EXPECT_TRUE(socket.isBusy());
            ASSERT_TRUE(TestSupport::waitUntil([&] { return heard.ends() > 0; }));
        }
        ASSERT_EQ(server.requests().size(), before + 1);
        const auto& request = server.requests().last();
        EXPECT_EQ(request.method, f.method);
        EXPECT_EQ(request.target, "/form?x=1");
        EXPECT_EQ(request.header("Cache-Control"), "private, no-cache, max-age=0");
        EXPECT_EQ(request.header("Pragma"), "no-cache");
        EXPECT_FALSE(request.hasHeader("Authorization"));
        const bool withBody = f.method == "POST" || f.method == "PUT";
        EXPECT_EQ(request.body, withBody ? form : QByteArray());

        const QByteArray answer =
            f.method == "HEAD" ? QByteArray() : "answer to " + f.method + " of [" + request.body + "]";
        EXPECT_TRUE(heard.errors.isEmpty());
        EXPECT_EQ(heard.statuses, QList<int>{200});
        EXPECT_EQ(heard.headerStatuses, QList<int>{200});
        EXPECT_EQ(socket.HTTPStatusCode(), 200);
        EXPECT_EQ(socket.ResponseHeaders().value("X-Kv-Method"), f.method);
        EXPECT_EQ(socket.RequestedUrl().userInfo(), QString());
        if (f.intoFile) {
            EXPECT_EQ(heard.file, file);
            EXPECT_EQ(contentsOf(file), answer);
        } else {
            EXPECT_EQ(heard.content, answer);
        }
        if (f.waits && f.method == "HEAD") {
            ASSERT_TRUE(returned.headers.has_value());
            EXPECT_EQ(returned.headers->value("X-Kv-Method"), "HEAD");
            EXPECT_EQ(returned.headers->value("Content-Length"), "20"); // announced, not sent
        } else if (f.waits && f.intoFile) {
            EXPECT_EQ(returned.answered, std::optional<bool>(true));
        } else if (f.waits) {
            EXPECT_EQ(returned.body, answer);
        }
    }
}

// A header set on the socket stays for every later request of it; the
// socket's own two are set again each time, never doubled.
TEST(HTTPSSocket, RequestHeadersStayOnTheSocket)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    server.setHandler([](const TestSupport::HttpRequestRecord&) { return HttpResponse::ok("fine"); });
    QTemporaryDir folder;
    Vane::HTTPSSocket socket;
    socket.SetRequestHeader("X-Kv-Client", "roster");
    socket.SetRequestHeader("Cache-Control", "max-age=600");
    const QString address = server.url("/h").toString();
    EXPECT_EQ(socket.Get(address, 5), "fine");
    EXPECT_TRUE(socket.Get(address, folder.filePath("answer"), 5));
    socket.SetRequestHeader("x-kv-client", "roster 2");
    EXPECT_EQ(socket.Get(address, 5), "fine");
    ASSERT_EQ(server.requests().size(), 3);
    const QList<QByteArray> clients = {"roster", "roster", "roster 2"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& request = server.requests()[i];
        int named = 0;
        int cacheControls = 0;
        for (const auto& header : request.headers) {
            named += header.first.compare("X-Kv-Client", Qt::CaseInsensitive) == 0;
            cacheControls += header.first.compare("Cache-Control", Qt::CaseInsensitive) == 0;
        }
        EXPECT_EQ(named, 1);
        EXPECT_EQ(request.header("X-Kv-Client"), clients[i]);
        EXPECT_EQ(cacheControls, 1);
        EXPECT_EQ(request.header("Cache-Control"), "private, no-cache, max-age=0");
        EXPECT_EQ(request.header("Pragma"), "no-cache");
    }
}

TEST(HTTPSSocket, AHeaderThatWouldSplitTheRequestIsNeverSent)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    server.setHandler([](const TestSupport::HttpRequestRecord&) { return HttpResponse::ok("fine"); });
    const QString address = server.url("/h").toString();
    {
        Vane::HTTPSSocket socket;
        ASSERT_EQ(socket.Get(address, 5), "fine");
    }
    ASSERT_EQ(server.requests().size(), 1);
    const QList<QByteArray> plain = TestSupport::headLines(server.requests().front());
    QTemporaryDir folder;
    for (const TestSupport::RequestHeaderCase& c : TestSupport::requestHeaderCases()) {
        SCOPED_TRACE(c.what);
        for (const RequestForm& f : requestForms()) {
            if (!f.waits || f.method != "GET")
                continue;
            SCOPED_TRACE(f.name);
            const qsizetype before = server.requests().size();
            Vane::HTTPSSocket socket;
            socket.SetRequestHeader(c.name, c.value);
            Returned returned;
            f.call(socket, address, folder.filePath("answer"), returned);
            if (!c.line.isEmpty()) {
                EXPECT_EQ(socket.HTTPStatusCode(), 200) << socket.ErrorMessage().toStdString();
                ASSERT_EQ(server.requests().size(), before + 1);
                EXPECT_EQ(TestSupport::headLines(server.requests().last()), TestSupport::withLine(plain, c.line));
                continue;
            }
            EXPECT_EQ(server.requests().size(), before);
            EXPECT_EQ(socket.HTTPStatusCode(), 0);
            EXPECT_EQ(socket.ErrorCode(), Platform::UrlErrorHeader);
            EXPECT_EQ(socket.ErrorMessage(), c.refusal);
            EXPECT_EQ(returned.body, QByteArray());
        }
    }
}

TEST(HTTPSSocket, TheRedirectWalkKeepsAnAuthorizationToItsOwnServer)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer first;
    TestSupport::TlsTestServer other;
    // first → other → first → other → first, which answers.
    first.route(QStringLiteral("/a"), HttpResponse::redirect(302, other.url("/b").toEncoded()));
    other.route(QStringLiteral("/b"), HttpResponse::redirect(302, first.url("/c").toEncoded()));
    first.route(QStringLiteral("/c"), HttpResponse::redirect(302, other.url("/d").toEncoded()));
    other.route(QStringLiteral("/d"), HttpResponse::redirect(302, first.url("/e").toEncoded()));
    first.route(QStringLiteral("/e"), HttpResponse::ok("here"));
    const QByteArray authorization = "Basic YW5uOnB3";
    Vane::HTTPSSocket socket;
    socket.SetRequestHeader("Authorization", authorization);
    EXPECT_EQ(socket.GetRedirectAddress(first.url("/a").toString(), 5, 5), first.url("/e").toString());
    EXPECT_EQ(first.authorizations(), (QList<QByteArray>{authorization, authorization, authorization}));
    EXPECT_EQ(other.authorizations(), (QList<QByteArray>{"", ""}));

    // The socket keeps it for the request that follows the walk.
    EXPECT_EQ(socket.Get(first.url("/e").toString(), 5), "here");
    EXPECT_EQ(first.authorizations().last(), authorization);
    // A request made to the other server itself is that server's own: it carries it.
    EXPECT_EQ(socket.Get(other.url("/f").toString(), 5), "not found");
    EXPECT_EQ(other.authorizations().last(), authorization);
}

// What each request carried of the caller's credentials and the owner's.
std::vector<std::string> credentialsOf(const TestSupport::TlsTestServer& server)
{
    std::vector<std::string> carried;
    for (const auto& request : server.requests()) {
        carried.push_back((request.method + ' ' + request.target + " cookie[" + request.header("Cookie") + "] proxy["
                           + request.header("Proxy-Authorization") + "] authorization["
                           + request.header("Authorization") + ']')
                              .toStdString());
    }
    return carried;
}

TEST(HTTPSSocket, EveryRequestStartsCleanAndCredentialsStayWithTheirServer)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer first;
    TestSupport::TlsTestServer other;
    const QByteArray owners = basic("own:er-pw");
    // Each server sets a cookie with every answer, and answers a path in
    // `guarded` only to the owner's credentials.
    const auto serve = [owners](TestSupport::TlsTestServer& server, const QByteArray& name,
                                const std::map<QString, HttpResponse>& answers, const QStringList& guarded) {
        server.setHandler([name, answers, guarded, owners](const TestSupport::HttpRequestRecord& request) {
            HttpResponse response = answers.at(request.path());
            if (guarded.contains(request.path()) && request.header("Authorization") != owners) {
                response = HttpResponse{};
                response.status = 401;
                response.headers.append({"WWW-Authenticate", "Basic realm=\"" + name + "\""});
                response.body = "who are you";
            }
            response.headers.append({"Set-Cookie", "sid=from-" + name});
            return response;
        });
    };
    serve(first, "first",
          {{"/start", HttpResponse::redirect(302, other.url("/next").toEncoded())},
           {"/again", HttpResponse::ok("welcome")},
           {"/w1", HttpResponse::redirect(302, other.url("/w2").toEncoded())},
           {"/w3", HttpResponse::ok("here")}},
          {"/again"});
    serve(other, "other",
          {{"/next", HttpResponse::ok("welcome")}, {"/w2", HttpResponse::redirect(302, first.url("/w3").toEncoded())}},
          {"/next", "/w2"});

    Vane::HTTPSSocket socket;
    std::vector<std::string> asked;
    socket.AuthenticationRequired = [&](const QString& realm, const QVariantHash&, QString& user, QString& password) {
        asked.push_back(realm.toStdString());
        user = QStringLiteral("own");
        password = QStringLiteral("er-pw");
        return true;
    };
    socket.SetRequestHeader("Cookie", "pref=caller");
    socket.SetRequestHeader("Proxy-Authorization", "Basic cHJveHk6cHc=");

    // A request sent on to the other server, then the next request to the first one.
    EXPECT_EQ(socket.Get(first.url("/start").toString(), 60), "who are you");
    EXPECT_EQ(socket.HTTPStatusCode(), 401);
    EXPECT_EQ(socket.Get(first.url("/again").toString(), 60), "welcome");
    // The walk from the first server through the other one: the other's challenge goes unanswered.
    EXPECT_EQ(socket.GetRedirectAddress(first.url("/w1").toString(), 60, 5).toStdString(),
              other.url("/w2").toString().toStdString());

    const std::string callers = "cookie[pref=caller] proxy[Basic cHJveHk6cHc=] ";
    EXPECT_EQ(credentialsOf(first), (std::vector<std::string>{
                                        "GET /start " + callers + "authorization[]",
                                        "GET /again " + callers + "authorization[]",
                                        "GET /again " + callers + "authorization[" + owners.toStdString() + "]",
                                        "HEAD /w1 " + callers + "authorization[]",
                                    }));
    EXPECT_EQ(credentialsOf(other), (std::vector<std::string>{
                                        "GET /next cookie[] proxy[] authorization[]",
                                        "HEAD /w2 cookie[] proxy[] authorization[]",
                                    }));
    EXPECT_EQ(asked, std::vector<std::string>{"first"});
}

TEST(HTTPSSocket, TheHeadersOfALargeFileAreNoLargeAnswer)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    server.route(QStringLiteral("/Setup.exe"), HttpResponse::ok(QByteArray(3 * 1024 * 1024, 'x')));
    Vane::HTTPSSocket socket;
    const std::optional<HttpHeaders> headers = socket.GetHeaders(server.url(QStringLiteral("/Setup.exe")).toString(), 5);
    ASSERT_TRUE(headers.has_value()) << socket.ErrorMessage().toStdString();
    EXPECT_EQ(headers->value("Content-Length"), QByteArray::number(3 * 1024 * 1024));
    // Its body is still too large to be held in memory.
    EXPECT_EQ(socket.Get(server.url(QStringLiteral("/Setup.exe")).toString(), 5), QByteArray());
    EXPECT_EQ(socket.ErrorCode(), Platform::UrlErrorTooLarge);
}

TEST(HTTPSSocket, TheWaitingFormsSayWhenNoAnswerCame)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    HttpResponse hangUp;
    hangUp.drop = true;
    server.route(QStringLiteral("/manifest"), hangUp);
    QTemporaryDir folder;
    for (const RequestForm& f : requestForms()) {
        if (!f.waits)
            continue;
        SCOPED_TRACE(f.name);
        Vane::HTTPSSocket socket;
        Returned returned;
        returned.body = "left over";
        f.call(socket, server.url(QStringLiteral("/manifest")).toString(), folder.filePath("answer"), returned);
        EXPECT_EQ(socket.HTTPStatusCode(), 0);
        EXPECT_NE(socket.ErrorCode(), 0);
        EXPECT_FALSE(socket.ErrorMessage().isEmpty());
        if (f.method == "HEAD") {
            EXPECT_FALSE(returned.headers.has_value());
        } else if (f.intoFile) {
            EXPECT_EQ(returned.answered, std::optional<bool>(false));
        } else {
            EXPECT_EQ(returned.body, QByteArray());
        }
    }
}

TEST(HTTPSSocket, SendingIsReportedAsTheUploadGoes)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    server.route(QStringLiteral("/upload"), HttpResponse::ok("stored"));
    const QByteArray upload(4 * 1024 * 1024, 'u');
    Vane::HTTPSSocket socket;
    socket.SetRequestContent(upload, "application/octet-stream");
    QList<QPair<qint64, qint64>> sent;
    QObject::connect(&socket, &Vane::HTTPSSocket::sendingProgressed,
                     [&](qint64 bytes, qint64 total) { sent.append({bytes, total}); });
    EXPECT_EQ(socket.SendRequest("POST", server.url(QStringLiteral("/upload")).toString(), 60), "stored");
    ASSERT_GE(sent.size(), 2) << "reported only at the end";
    for (qsizetype i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].second, upload.size());
        if (i > 0) {
            EXPECT_GT(sent[i].first, sent[i - 1].first);
        }
    }
    EXPECT_LT(sent.first().first, upload.size());
    EXPECT_EQ(sent.last().first, upload.size());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().body.size(), upload.size());
}

TEST(HTTPSSocket, AHeadRequestAnswersAChallengeWhoseAnswerAnnouncesABody)
{
    TestSupport::TrustTestCa trust;
    for (const bool keepAlive : {false, true}) {
        SCOPED_TRACE(keepAlive ? "connection kept open" : "connection closed");
        TestSupport::TlsTestServer server;
        // The 401 and the 200 both announce a body that a HEAD answer never sends.
        server.demandCredentials("ann:p@ss", HttpResponse::ok("the manifest"), "Vane", false, keepAlive);
        const QString address = QStringLiteral("https://ann:p%40ss@127.0.0.1:%1/manifest").arg(server.port());
        Vane::HTTPSSocket socket;
        const std::optional<HttpHeaders> headers = socket.GetHeaders(address, 5);
        ASSERT_TRUE(headers.has_value()) << socket.ErrorMessage().toStdString();
        EXPECT_EQ(socket.HTTPStatusCode(), 200);
        EXPECT_EQ(headers->value("Content-Length"), "12");
        EXPECT_EQ(server.authorizations(), (QList<QByteArray>{"", basic("ann:p@ss")}));
        for (const auto& request : server.requests())
            EXPECT_EQ(request.method, "HEAD");
    }
}

TEST(HTTPSSocket, ARedirectWithABodyIsFollowedOnAConnectionKeptOpen)
{
    TestSupport::TrustTestCa trust;
    for (const bool keepAlive : {false, true}) {
        SCOPED_TRACE(keepAlive ? "connection kept open" : "connection closed");
        TestSupport::TlsTestServer server;
        HttpResponse moved = HttpResponse::redirect(301, "/new/manifest");
        moved.body = "<a href=\"/new/manifest\">moved</a>";
        moved.keepAlive = keepAlive;
        server.route(QStringLiteral("/manifest"), moved);
        HttpResponse here = HttpResponse::ok("the manifest");
        here.keepAlive = keepAlive;
        server.route(QStringLiteral("/new/manifest"), here);
        Vane::HTTPSSocket socket;
        EXPECT_EQ(socket.GetRedirectAddress(server.url(QStringLiteral("/manifest")).toString(), 5, 5),
                  server.url(QStringLiteral("/new/manifest")).toString());
        ASSERT_EQ(server.requests().size(), 2);
        EXPECT_EQ(server.requests()[1].target, "/new/manifest");
    }

    // A first hop that asks for the address's credentials is answered too,
    // and the address reached on its server keeps them.
    TestSupport::TlsTestServer server;
    server.demandCredentials("ann:pw", HttpResponse::redirect(302, "/new/manifest"), "Vane");
    const QString address = QStringLiteral("https://ann:pw@127.0.0.1:%1/manifest").arg(server.port());
    Vane::HTTPSSocket socket;
    EXPECT_EQ(socket.GetRedirectAddress(address, 5, 5),
              QStringLiteral("https://ann:pw@127.0.0.1:%1/new/manifest").arg(server.port()));
    EXPECT_EQ(server.authorizations().mid(0, 2), (QList<QByteArray>{"", basic("ann:pw")}));
}

TEST(HTTPSSocket, CredentialsGoOutAsTheBytesTheAddressSpellsInUtf8)
{
    TestSupport::TrustTestCa trust;
    const QList<TestSupport::Utf8CredentialCase> cases = TestSupport::utf8CredentialCases();
    TestSupport::DebugLog log;
    for (const TestSupport::Utf8CredentialCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TlsTestServer server;
        server.demandCredentials(c.accepted, HttpResponse::ok("welcome"), "Vane", false, false, c.challengeTail);
        Vane::HTTPSSocket socket;
        if (!c.ownerName.isEmpty()) {
            socket.AuthenticationRequired = [&](const QString&, const QVariantHash&, QString& user,
                                                QString& password) {
                user = c.ownerName;
                password = c.ownerPassword;
                return true;
            };
        }
        EXPECT_EQ(socket.Get(c.address(server), 5), "welcome");
        EXPECT_EQ(socket.HTTPStatusCode(), 200) << socket.ErrorMessage().toStdString();
        EXPECT_EQ(server.authorizations(), (QList<QByteArray>{"", basic(c.accepted)}));
    }
    TestSupport::expectNoSecretIn(log.lines(), cases);
}

TEST(HTTPSSocket, AnAnswerThatCannotBeDecodedIsAFailureOfEveryForm)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    server.route(QStringLiteral("/bomb"), HttpResponse::gzipped(QByteArray(50 * 1024 * 1024, '\0')));
    server.route(QStringLiteral("/small"), HttpResponse::gzipped("the manifest"));
    QTemporaryDir folder;
    for (const RequestForm& f : requestForms()) {
        if (f.method != "GET")
            continue;
        for (const bool decodable : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (decodable ? ", small" : ", 50 MiB of zeros"));
            const QString file = folder.filePath(QStringLiteral("answer"));
            QFile::remove(file);
            Vane::HTTPSSocket socket;
            Heard heard;
            listen(socket, heard);
            Returned returned;
            f.call(socket, server.url(decodable ? QStringLiteral("/small") : QStringLiteral("/bomb")).toString(), file,
                   returned);
            ASSERT_TRUE(TestSupport::waitUntil([&] { return heard.ends() > 0; }, 30000));
            if (decodable) {
                EXPECT_EQ(heard.statuses, QList<int>{200});
                EXPECT_EQ(f.intoFile ? contentsOf(file) : heard.content, "the manifest");
            } else {
                EXPECT_EQ(heard.errors.size(), 1);
                EXPECT_TRUE(heard.statuses.isEmpty());
                EXPECT_EQ(socket.HTTPStatusCode(), 0);
                EXPECT_NE(socket.ErrorCode(), 0);
            }
            if (f.waits && f.intoFile) {
                EXPECT_EQ(returned.answered, std::optional<bool>(decodable));
            } else if (f.waits) {
                EXPECT_EQ(returned.body, decodable ? QByteArray("the manifest") : QByteArray());
            }
        }
    }
}

} // namespace

TEST(HTTPSSocket, TheRedirectWalkKeepsTheAddressCredentialsToTheirServerAndTakesNoneFromALocation)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer first;
    TestSupport::TlsTestServer other;
    const QString firstAt = QStringLiteral("127.0.0.1:%1").arg(first.port());
    const QString otherAt = QStringLiteral("127.0.0.1:%1").arg(other.port());
    // Each server answers only to its own credentials, ann's and eve's, and
    // challenges everything else.
    const auto guard = [](TestSupport::TlsTestServer& server, const QByteArray& credentials,
                          const std::map<QString, HttpResponse>& answers) {
        server.setHandler([credentials, answers](const TestSupport::HttpRequestRecord& request) {
            if (request.header("Authorization") == basic(credentials))
                return answers.at(request.path());
            HttpResponse challenge;
            challenge.status = 401;
            challenge.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"updates\"")});
            return challenge;
        });
    };
    guard(first, "ann:p@ss",
          {{"/a", HttpResponse::redirect(302, "/b")},
           {"/b", HttpResponse::redirect(302, other.url("/c").toEncoded())},
           {"/d", HttpResponse::redirect(302, ("https://eve:pw@" + firstAt + "/e").toUtf8())},
           {"/e", HttpResponse::ok("manifest")},
           {"/x", HttpResponse::redirect(302, ("https://eve:pw@" + otherAt + "/y").toUtf8())}});
    guard(other, "eve:pw", {{"/y", HttpResponse::ok("eve's")}});
    // Open to anyone: it sends the walk back with eve's credentials.
    other.route(QStringLiteral("/c"), HttpResponse::redirect(302, ("https://eve:pw@" + firstAt + "/d").toUtf8()));

    // first /a, /b, other /c, first /d, /e: on the first server every hop
    // answers the challenge with the address's credentials, never with eve's.
    Vane::HTTPSSocket socket;
    const QString reached = socket.GetRedirectAddress("https://ann:p%40ss@" + firstAt + "/a", 60, 5);
    EXPECT_EQ(reached.toStdString(), ("https://ann:p%40ss@" + firstAt + "/e").toStdString());
    const QByteArray ann = basic("ann:p@ss");
    EXPECT_EQ(first.authorizations(), (QList<QByteArray>{"", ann, "", ann, "", ann, "", ann}));
    EXPECT_EQ(other.authorizations(), QList<QByteArray>{""});
    // The fetch after the walk has them for the server's challenge.
    Vane::HTTPSSocket fetch;
    EXPECT_EQ(fetch.Get(reached, 60), "manifest");

    // From an address without credentials, a Location's are neither used nor
    // kept, on the walk's own server or another.
    TestSupport::TlsTestServer plain;
    const QString plainAt = QStringLiteral("127.0.0.1:%1").arg(plain.port());
    plain.setHandler([&](const TestSupport::HttpRequestRecord& request) {
        if (request.path() == QStringLiteral("/d"))
            return HttpResponse::redirect(302, ("https://eve:pw@" + plainAt + "/e").toUtf8());
        if (request.path() == QStringLiteral("/x"))
            return HttpResponse::redirect(302, ("https://eve:pw@" + otherAt + "/y").toUtf8());
        if (request.header("Authorization") == basic("eve:pw"))
            return HttpResponse::ok("eve's");
        HttpResponse challenge;
        challenge.status = 401;
        challenge.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"updates\"")});
        return challenge;
    });
    const qsizetype before = other.requests().size();
    EXPECT_EQ(socket.GetRedirectAddress(plain.url("/d").toString(), 60, 5).toStdString(),
              ("https://" + plainAt + "/e").toStdString());
    EXPECT_EQ(socket.GetRedirectAddress(plain.url("/x").toString(), 60, 0).toStdString(),
              ("https://" + otherAt + "/y").toStdString());
    EXPECT_EQ(plain.authorizations(), (QList<QByteArray>{"", "", ""}));
    EXPECT_EQ(other.authorizations().mid(before), QList<QByteArray>{""});
}

TEST(HTTPSSocket, AWalkWithoutACountEndsWithinItsBound)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    // /n1 leads to /n2, and so on; the test ends the chain at /n200.
    server.setHandler([](const TestSupport::HttpRequestRecord& request) {
        const int at = request.path().mid(2).toInt();
        return at < 200 ? HttpResponse::redirect(302, "/n" + QByteArray::number(at + 1)) : HttpResponse::ok("end");
    });
    for (const int hops : {0, -1, 50, 20, 5}) {
        SCOPED_TRACE(hops);
        const qsizetype before = server.requests().size();
        Vane::HTTPSSocket socket;
        const int expected = hops == 5 ? 5 : 20;
        EXPECT_EQ(socket.GetRedirectAddress(server.url("/n1").toString(), 60, hops).toStdString(),
                  server.url(QStringLiteral("/n%1").arg(1 + expected)).toString().toStdString());
        EXPECT_EQ(server.requests().size() - before, expected);
    }
}

TEST(HTTPSSocket, AnAddressThatDoesNotReadAsOneIsNamedAsWritten)
{
    const QString address = QStringLiteral("https://ann:pw@127.0.0.1\n/manifest");
    const QString refusal =
        QStringLiteral("This address is not valid, as it holds a line break: https://127.0.0.1\\n/manifest");
    QTemporaryDir folder;
    for (const RequestForm& f : requestForms()) {
        SCOPED_TRACE(f.name);
        Vane::HTTPSSocket socket;
        QString heard;
        QObject::connect(&socket, &Vane::HTTPSSocket::errorOccurred, &socket,
                         [&heard](int, const QString& message) { heard = message; });
        Returned returned;
        f.call(socket, address, folder.filePath("answer"), returned);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !heard.isEmpty(); }));
        EXPECT_EQ(heard, refusal);
        EXPECT_EQ(socket.ErrorCode(), Platform::UrlErrorNotSecure);
        EXPECT_EQ(socket.ErrorMessage(), refusal);
    }
}
