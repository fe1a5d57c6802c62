// The real program, started against a loopback HTTPS server whose signed
// manifest offers updates made to show the update window's harder cases: an
// installer address that redirects to a plain http one (a long error), an
// installer cut off half-way, release notes with a plain link and links that
// ask for a new window, an entry whose address is plain http (never offered),
// and release notes past the viewer's limits: 40 tables inside one another on
// the notes page an entry names and written into the manifest, 50,000 nested
// inline elements, and notes pages of the shapes that held Qt's own HTML
// reader for seconds (tables side by side in a table, rows of wide spans, a
// wide row over 2,000 rows, style rules, font faces, <nobr>, 520,000 marks on
// a letter, a long title over line breaks, text in two directions, a page at
// every bound at once, emoji in a long word), a page to be read as a
// browser reads it (UTF-16 behind its byte-order mark, an empty comment, a
// '<' that starts no tag, references without their ';' or in windows-1252,
// a script written <script/>, lines that end in CR alone), and tables with
// spans, row spans that overlap and cell backgrounds beside a digest and an
// address longer than a line. After an ordinary page come the pages of many
// scripts in many fonts that held the layout for seconds: every bound at
// once in every font, and a character of every script in eight fonts under
// each heading level, in table cells, in preformatted text, in the text form
// and as the manifest's own notes. For a look by hand.
#include "app/App.h"
#include "tests/support/TlsTestServer.h"
#include "tests/update/engine/ManifestSigner.h"
#include "tests/update/notes/NotesPages.h"
#include "update/engine/UpdateInformation.h"
#include "update/notes/NotesLimits.h"

#include <QLoggingCategory>
#include <QStringEncoder>

namespace {

QByteArray entry(const char* version, const QByteArray& url, const QByteArray& notes)
{
    return QByteArray("{\"Version\": \"") + version + "\", \"AppName\": \"Kestrovane\", \"Security Token\": \"token\", "
        "\"ReleaseNotes\": \"" + notes + "\", "
        "\"" + Vane::UpdateInformation::PlatformBinaryName().toLatin1() + "\": {\"URL\": \"" + url + "\", \"Hash\": \"0123456789abcdef0123456789ABCDEF\", "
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
    const QByteArray drawn =
        "<h3>Tables as sent</h3><table border=1><tr><th colspan=2 bgcolor='#ffd0d0'>Two columns</th>"
        "<th style='background-color: #d0d0ff'>Third</th></tr><tr><td rowspan=2 bgcolor='#d0ffd0'>Two rows</td>"
        "<td>b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr></table>"
        "<p>A cell that runs into a row span stops short, and the next ones move past it:</p>"
        "<table border=1><tr><td>f1</td><td rowspan=3 bgcolor='#ffffc0'>f2</td><td>f3</td></tr>"
        "<tr><td colspan=2>f4</td><td>f5</td></tr><tr><td>f6</td><td>f7</td></tr></table>"
        "<p>SHA-512: <code>" + QByteArray(64, 'a') + QByteArray(64, '0') + "</code></p>"
        "<p><a href='https://example.org/downloads/kestrovane/releases/1.3.1/windows/x64/Kestrovane%20Setup%201.3.1.exe' "
        "target='_blank'>https://example.org/downloads/kestrovane/releases/1.3.1/windows/x64/Kestrovane%20Setup%201.3.1.exe</a></p>";
    TestSupport::HttpResponse tables;
    tables.body = NotesPages::nestedTables(40).toUtf8();
    tables.headers = {{"Content-Type", "text/html"}};
    server.route(QStringLiteral("/notes/tables.html"), tables);
    TestSupport::HttpResponse reading;
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    reading.body = utf16.encode(QStringLiteral(
        "<h3>Read as a browser reads it</h3><p>This page is UTF-16 behind its byte-order mark.</p>"
        "<p>An empty comment:<!--> this line is shown, <b>bold</b> as sent.</p>"
        "<p>Text: if <\u03B1 5 then \u03B2> 2, and x <\u00E9 y> z.</p>"
        "<p>References: &#147;quoted&#148; &#150; &#128;5 &#153; &copy 2024 caf&eacute &reg &#0000000000065;</p>"
        "<script/>document.write('a script shown as text');</script><style/>p { color: red }</style>"
        "<p>A comment that ends with --!&gt;:<!-- gone --!> this is shown.</p>"
        "<pre>Line one\rLine two\rLine three\r\nLine four</pre>"));
    reading.headers = {{"Content-Type", "text/html"}};
    server.route(QStringLiteral("/notes/reading.html"), reading);
    const QByteArray missing = base + "missing/Kestrovane%20Setup.exe";
    using NotesPages::EveryScriptIn;
    const std::pair<const char*, QString> shapes[] = {
        {"ordinary", NotesPages::ordinaryPage(64 << 10)},
        {"every-bound-every-font", NotesPages::everyBoundInEveryFont(Vane::NotesLimits::kMaxScripts)},
        {"every-script", NotesPages::everyScript()},
        {"every-script-cells", NotesPages::everyScript(EveryScriptIn::Cells)},
        {"every-script-pre", NotesPages::everyScript(EveryScriptIn::Preformatted)},
        {"every-script-text", NotesPages::nestedTables(40) + NotesPages::everyScript()},
        {"side-by-side", NotesPages::tablesSideBySide(20, true)},
        {"spans", NotesPages::spanningRows(64)},
        {"wide-row", NotesPages::wideFirstRow(64, 2000)},
        {"sibling-rule", NotesPages::siblingRule(8000)},
        {"rules", NotesPages::manyRules(1800, 60, 2000)},
        {"font-faces", NotesPages::fontFaces(27000, false)},
        {"font-families", NotesPages::fontFaces(20000, true)},
        {"nobr", NotesPages::noBreak(512 << 10)},
        {"marks", NotesPages::markedLetter(520000)},
        {"marks-as-text", NotesPages::nestedTables(40) + NotesPages::markedLetter(520000)},
        {"title", NotesPages::titleOverBreaks(400000, 40000)},
        {"two-directions", NotesPages::mixedDirections(700 << 10)},
        {"every-bound", NotesPages::everyBound()},
        {"emoji", NotesPages::repeated(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467e\u0301\U0001F1E6\U0001F1FA"), 60)},
    };
    QByteArray shapeEntries;
    int minor = 99;
    for (const auto& [name, page] : shapes) {
        TestSupport::HttpResponse shape;
        shape.body = page.toUtf8();
        shape.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        server.route(QStringLiteral("/notes/") + QLatin1String(name) + QStringLiteral(".html"), shape);
        const QByteArray version = "1.5." + QByteArray::number(minor--);
        shapeEntries += entry(version.constData(), missing,
                              base + "notes/" + name + ".html\\n<p>The notes the manifest gives for " + name + ".</p>")
            + ",\n";
    }
    TestSupport::HttpResponse answer;
    answer.body = TestSupport::ManifestSigner::instance().packet(
        "[" + shapeEntries
        + entry("1.4.1", missing, base + "notes/reading.html\\n<p>The manifest's notes for reading.</p>") + ",\n"
        + entry("1.4.0", missing, base + "notes/tables.html\\n<p>The notes the manifest gives.</p>") + ",\n"
        + entry("1.3.9", missing, NotesPages::nestedTables(40, QStringLiteral("Fixes written in the manifest")).toUtf8())
        + ",\n" + entry("1.3.8", missing, NotesPages::nestedInline(50000).toUtf8()) + ",\n"
        + entry("1.3.5", missing, NotesPages::everyScript().toUtf8()) + ",\n"
        + entry("1.3.1", missing, drawn) + ",\n"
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
