#include "update/engine/NotesPageEncoding.h"

#include "platform/Json.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"
#include "update/engine/UpdateInformation.h"

#include <QSignalSpy>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

using Vane::NotesPageEncoding;

QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Pages, the Content-Type they came with, and the encoding and text a
// browser reads in them.
TEST(NotesPageEncoding, ReadsAPageInTheEncodingABrowserChooses)
{
    const QString page = QStringLiteral("<meta charset=windows-1252><p>Caf\u00E9 \u2014 na\u00EFve</p>");
    const QByteArray padding(NotesPageEncoding::kPrescanBytes, ' ');
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray contentType;
        QByteArray encoding;
        QString text;
    } cases[] = {
        // A byte-order mark decides.
        {"a UTF-8 mark", "\xEF\xBB\xBF<p>Caf\xC3\xA9", "text/html; charset=iso-8859-2", "UTF-8",
         QStringLiteral("<p>Caf\u00E9")},
        {"a UTF-16 LE mark", utf16(page, QStringConverter::Utf16LE), "text/html; charset=utf-8", "UTF-16LE", page},
        {"a UTF-16 BE mark", utf16(page, QStringConverter::Utf16BE), "text/html", "UTF-16BE", page},
        {"only one mark is taken", "\xEF\xBB\xBF\xEF\xBB\xBFx", "", "UTF-8", QStringLiteral("\uFEFFx")},
        {"a byte left over", utf16(QStringLiteral("ab"), QStringConverter::Utf16BE) + "c", "", "UTF-16BE",
         QStringLiteral("ab\uFFFD")},
        // Then the answer's Content-Type.
        {"the Content-Type over a meta", "<meta charset=utf-8>Caf\xE9", "text/html; charset=ISO-8859-1", "windows-1252",
         QStringLiteral("<meta charset=utf-8>Caf\u00E9")},
        {"a quoted charset", "\xE4", "text/html;Charset=\"koi8-r\"", "KOI8-R", QStringLiteral("\u0414")},
        {"the first charset", "\xE4", "text/html; charset=; charset=latin2; charset=koi8-r", "ISO-8859-2",
         QStringLiteral("\u00E4")},
        {"an unknown charset leaves it to the meta", "<meta charset=latin1>\xE9", "text/html; charset=x-unknown",
         "windows-1252", QStringLiteral("<meta charset=latin1>\u00E9")},
        {"no media type, no charset", "\xE9", "charset=latin1", "UTF-8", QStringLiteral("\uFFFD")},
        {"a UTF-16 Content-Type is UTF-16", utf16(QStringLiteral("ab"), QStringConverter::Utf16LE).mid(2),
         "text/html; charset=utf-16", "UTF-16LE", QStringLiteral("ab")},
        // Then a meta among the first 1,024 bytes.
        {"meta charset, quoted", "<meta charset='iso-8859-1'>\x93\xE9", "", "windows-1252",
         QStringLiteral("<meta charset='iso-8859-1'>\u201C\u00E9")},
        {"meta charset, unquoted", "<META CHARSET=Latin1>\xE9", "", "windows-1252",
         QStringLiteral("<META CHARSET=Latin1>\u00E9")},
        {"meta http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">\xE4", "", "KOI8-R",
         QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">\u0414")},
        {"meta http-equiv, unquoted", "<meta content=text/html;charset=latin2 http-equiv=content-type>", "",
         "ISO-8859-2", QStringLiteral("<meta content=text/html;charset=latin2 http-equiv=content-type>")},
        {"content without http-equiv declares nothing", "<meta content='charset=latin2'>\xC3\xA9", "", "UTF-8",
         QStringLiteral("<meta content='charset=latin2'>\u00E9")},
        {"a meta after one that names nothing", "<meta charset=x-unknown><meta charset=latin2>", "", "ISO-8859-2",
         QStringLiteral("<meta charset=x-unknown><meta charset=latin2>")},
        {"a meta in a comment", "<!-- <meta charset=latin2> --><!--><meta charset=koi8-r>", "", "KOI8-R",
         QStringLiteral("<!-- <meta charset=latin2> --><!--><meta charset=koi8-r>")},
        {"a meta in another tag's attribute", "<p title='<meta charset=latin2>'>", "", "UTF-8",
         QStringLiteral("<p title='<meta charset=latin2>'>")},
        {"a meta past the first 1,024 bytes", padding + "<meta charset=latin2>", "", "UTF-8",
         QString::fromLatin1(padding + "<meta charset=latin2>")},
        {"a declared UTF-16 is UTF-8", "<meta charset=\"utf-16\"><p>\xC3\xA9</p>", "", "UTF-8",
         QStringLiteral("<meta charset=\"utf-16\"><p>\u00E9</p>")},
        {"a declared x-user-defined is windows-1252", "<meta charset=x-user-defined>\x80", "", "windows-1252",
         QStringLiteral("<meta charset=x-user-defined>\u20AC")},
        // Labels as the Encoding standard maps them.
        {"ascii is windows-1252", "\x93q\x94 \x80\x81", "text/html; charset=us-ascii", "windows-1252",
         QStringLiteral("\u201Cq\u201D \u20AC\u0081")},
        {"a label in any case and with blanks", "\x82\xA0", "text/html; charset=\" Shift_JIS \"", "Shift_JIS",
         QStringLiteral("\u3042")},
        {"x-user-defined", "a\x80\xFF", "text/html; charset=x-user-defined", "x-user-defined",
         QStringLiteral("a\uF780\uF7FF")},
        {"an encoding that hides markup", "<p>x</p>", "text/html; charset=iso-2022-kr", "replacement",
         QStringLiteral("\uFFFD")},
        // Anything else is UTF-8, a U+FFFD for each piece that is none.
        {"no declaration", "Caf\xC3\xA9", "", "UTF-8", QStringLiteral("Caf\u00E9")},
        {"bytes that are no UTF-8", "a\xE9 b\xF0\x9F\x98z\xC0\xAF\xED\xA0\x80\xE2\x82", "", "UTF-8",
         QStringLiteral("a\uFFFD b\uFFFDz\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotesPageEncoding::Of(c.bytes, c.contentType), c.encoding) << c.what;
        EXPECT_EQ(NotesPageEncoding::Decode(c.bytes, c.contentType), c.text) << c.what;
    }
}

// The Content-Type of the answer reaches the page's decoding.
TEST(NotesPageEncoding, AFetchedPageIsReadInItsAnswersCharset)
{
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
    ASSERT_TRUE(server.isListening());
    TestSupport::HttpResponse answer;
    answer.body = "<p>Caf\xE9</p>";
    answer.headers = {{"Content-Type", "text/html; charset=windows-1252"}};
    server.route(QStringLiteral("/notes"), answer);
    Platform::Json data = Platform::Json::object();
    data["Version"] = "1.2";
    const QString notes = server.url(QStringLiteral("/notes")).toString() + QStringLiteral("\n<p>Soon</p>");
    data["ReleaseNotes"] = notes.toStdString();
    Vane::UpdateInformation entry(data);
    QSignalSpy received(&entry.Events(), &Vane::UpdateEntryEvents::ReleaseNotesReceived);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(entry.DisplayReleaseNotes(), QStringLiteral("<p>Caf\u00E9</p>"));
}

} // namespace
