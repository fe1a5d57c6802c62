// The real program, started against a loopback HTTPS server whose signed
// manifest offers updates made to show the update window's harder cases: an
// installer address that redirects to a plain http one (a long error), an
// installer cut off half-way, release notes with a plain link and links that
// ask for a new window, an entry whose address is plain http (never offered),
// and release notes past the viewer's limits: 40 tables inside one another on
// the notes page an entry names and written into the manifest, and 50,000
// nested inline elements. For a look by hand.
#include "app/App.h"
#include "tests/support/TlsTestServer.h"
#include "tests/update/engine/ManifestSigner.h"
#include "tests/update/notes/NotesPages.h"

#include <QLoggingCategory>

namespace {

QByteArray entry(const char* version, const QByteArray& url, const QByteArray& notes)
{
    return QByteArray("{\"Version\": \"") + version + "\", \"AppName\": \"Kestrovane\", \"Security Token\": \"token\", "
        "\"ReleaseNotes\": \"" + notes + "\", "
        "\"WindowsBinary64bit\": {\"URL\": \"" + url + "\", \"Hash\": \"0123456789abcdef0123456789ABCDEF\", "
        "\"ExecutableName\": \"Kestrovane.exe\"}}";
}

} // namespace

int main(int argc, char** argv)
{
    App app(argc, argv);
    Platform::installQtServices();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.update.info=true\nkestrovane.update.debug=true"));

    TestSupport::TrustTestCa trust;
    TestSupport::UseTestPublisherKey key;
    TestSupport::TlsTestServer server;
    const QByteArray base = server.url(QStringLiteral("/")).toString().toUtf8();
    const QByteArray plain = "http://127.0.0.1:" + QByteArray::number(server.port());
    server.route(QStringLiteral("/moved/Kestrovane Setup.exe"),
                 TestSupport::HttpResponse::redirect(302, plain + "/downloads/kestrovane/releases/1.3.0/windows/x64/"
                                                               "Kestrovane%20Setup%201.3.0.exe"));
    server.route(QStringLiteral("/cut/Kestrovane Setup.exe"),
                 TestSupport::HttpResponse::ok(QByteArray(4 * 1024 * 1024, 'i')).chunked(64 * 1024).cut());
    const QByteArray notes =
        "<h3>What is new in 1.3.0</h3><p>A plain link, which goes nowhere: "
        "<a href='https://example.org/plain'>plain link</a>.</p>"
        "<p>A link for a new window: <a href='https://example.org/new' target='_blank'>new window</a>, "
        "one for a named window: <a href='https://example.org/named' target='notes'>named window</a>, "
        "and a file link for a new window: <a href='file:///etc/passwd' target='_blank'>file link</a>.</p>";
    TestSupport::HttpResponse tables;
    tables.body = NotesPages::nestedTables(40).toUtf8();
    tables.headers = {{"Content-Type", "text/html"}};
    server.route(QStringLiteral("/notes/tables.html"), tables);
    const QByteArray missing = base + "missing/Kestrovane%20Setup.exe";
    TestSupport::HttpResponse answer;
    answer.body = TestSupport::ManifestSigner::instance().packet(
        "[" + entry("1.4.0", missing, base + "notes/tables.html\\n<p>The notes the manifest gives.</p>") + ",\n"
        + entry("1.3.9", missing, NotesPages::nestedTables(40, QStringLiteral("Fixes written in the manifest")).toUtf8())
        + ",\n" + entry("1.3.8", missing, NotesPages::nestedInline(50000).toUtf8()) + ",\n"
        + entry("1.3.0", base + "moved/Kestrovane%20Setup.exe", notes) + ",\n"
        + entry("1.2.7", base + "cut/Kestrovane%20Setup.exe", "<p>Its installer breaks off half-way.</p>") + ",\n"
        + entry("1.2.5", missing, "<p>The version before.</p>") + ",\n"
        + entry("1.2.9", plain + "/Kestrovane%20Setup.exe", "<p>Offered over plain http: never shown.</p>") + "]");
    server.route(QStringLiteral("/kestrovane/KestrovaneVaneVersions.html"), answer);
    QObject::connect(&server, &TestSupport::TlsTestServer::requestReceived, &server,
                     [](const TestSupport::HttpRequestRecord& request) {
                         qInfo().noquote() << "server:" << request.method << request.target;
                     });
    app.setUpdateManifestUrl(server.url(QStringLiteral("/kestrovane/KestrovaneVaneVersions.html")).toString());
    return app.Run();
}
