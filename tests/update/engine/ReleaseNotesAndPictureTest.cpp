/*
 * Checks how an update entry obtains its release notes page and its picture. The static helpers
 * FindLeadingAddress, DecodeNotesPage and DecodePicture are tested on fixed input, while the
 * EntryFetch tests run whole entries against a local TLS server. There an entry is built from
 * JSON, its requests go out in the background, and the ReleaseNotesReceived and ImageReceived
 * signals announce usable answers. A route must be set before the entry is built, and a test that
 * expects silence has to wait before it counts signals and requests.
 */
#include "update/engine/ReleaseNotesAndPicture.h"

#include "platform/Json.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"
#include "tests/update/engine/PictureBytes.h"
#include "update/engine/UpdateInformation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using TestSupport::HttpResponse;
using Vane::ReleaseNotesAndPicture;
using Vane::UpdateInformation;

// The entry has no AppName and so would not pass IsValid, which fetching does not require. An
// imageURL left out is stored as an empty string, not as an absent key.
std::shared_ptr<UpdateInformation> entryWith(const QString& releaseNotes, const QString& imageURL = {},
                                             int imageScale = 1)
{
    Platform::Json data = Platform::Json::object();
    data["Version"] = "1.2";
    data["ReleaseNotes"] = releaseNotes.toStdString();
    data["ImageURL"] = imageURL.toStdString();
    data["ImageScale"] = imageScale;
    return std::make_shared<UpdateInformation>(data);
}

HttpResponse answer(int status, const QByteArray& body, const QByteArray& type = "text/html")
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers = {{"Content-Type", type}};
    return r;
}

TEST(LeadingAddress, IsRecognisedOnlyAloneOnTheFirstLineOrInALeadingComment)
{
    struct Case {
        const char* value;
        bool found;
        const char* address;
        const char* rest;
    };
    // Leading spaces are allowed, but a tab or an empty line before the address is not. The
    // address needs a line break after it unless a comment encloses it, so a lone address is
    // ordinary text. When nothing is found, address and rest are both empty and the caller has to
    // keep the original value.
    const Case cases[] = {
        {"https://example.org/notes.html\n<p>Soon</p>\n", true, "https://example.org/notes.html", "<p>Soon</p>"},
        {"   https://example.org/n  \r\n<p>Soon</p>", true, "https://example.org/n", "<p>Soon</p>"},
        {"<!--\n  https://example.org/n\n-->\n<p>Soon</p>", true, "https://example.org/n", "<p>Soon</p>"},
        {"<!--https://example.org/n--><p>Soon</p>", true, "https://example.org/n", "<p>Soon</p>"},
        {"\thttps://example.org/n\n<p>Soon</p>", false, "", ""},
        {"\nhttps://example.org/n\n<p>Soon</p>", false, "", ""},
        {"https://example.org/n", false, "", ""},
        {"https://example.org/n and more\n<p>Soon</p>", false, "", ""},
        {"<p>https://example.org/n</p>\n", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto leading = ReleaseNotesAndPicture::FindLeadingAddress(QString::fromUtf8(c.value));
        EXPECT_EQ(leading.found, c.found);
        EXPECT_EQ(leading.address, QString::fromUtf8(c.address));
        EXPECT_EQ(leading.rest, QString::fromUtf8(c.rest));
    }
}

// Notes that are present but blank differ from a missing ReleaseNotes key: the first shows the
// placeholder, the second an empty text.
TEST(ReleaseNotes, BlankNotesShowThePlaceholderAndAbsentNotesNothing)
{
    EXPECT_EQ(entryWith(QStringLiteral("  \n "))->DisplayReleaseNotes(), QStringLiteral("<b>NO UPDATE INFORMATION</b>"));
    // An address with nothing after it leaves the placeholder until its page arrives.
    EXPECT_EQ(entryWith(QStringLiteral("https://127.0.0.1:1/n\n"))->DisplayReleaseNotes(),
              QStringLiteral("<b>NO UPDATE INFORMATION</b>"));
    UpdateInformation none(Platform::Json::parse(R"({"Version": "1.2"})"));
    EXPECT_TRUE(none.DisplayReleaseNotes().isEmpty());
    // A copy keeps the texts but no fetch of its own.
    const auto original = entryWith(QStringLiteral("<p>Fixes</p>"));
    EXPECT_EQ(original->Clone()->DisplayReleaseNotes(), QStringLiteral("<p>Fixes</p>"));
}

TEST(ReleaseNotes, PageIsReadInTheCharacterSetItDeclares)
{
    // A lone E9 byte is not valid UTF-8, so the accented letter appears only if the declared set
    // is used. The blanks around the equals sign and the single quotes must not hide the
    // declaration.
    const QByteArray latin1 = "<html><head><meta charset = 'ISO-8859-1'></head><body>Caf\xE9</body></html>";
    EXPECT_TRUE(ReleaseNotesAndPicture::DecodeNotesPage(latin1).contains(QStringLiteral("Caf\u00E9")));
    // An unknown character set falls back to UTF-8, in which C3 A9 is the accented e.
    const QByteArray utf8 = "<meta charset=\"x-no-such-set\"><p>Caf\xC3\xA9</p>";
    EXPECT_TRUE(ReleaseNotesAndPicture::DecodeNotesPage(utf8).contains(QStringLiteral("Caf\u00E9")));
    EXPECT_EQ(ReleaseNotesAndPicture::DecodeNotesPage("<p>Caf\xC3\xA9</p>"), QStringLiteral("<p>Caf\u00E9</p>"));
}

class EntryFetch : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so a server that did not start is
    // reported once and not as a series of timeouts.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    int requestsFor(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path() == path ? 1 : 0;
        return n;
    }
    // Lets every answer already on its way arrive.
    void settle() { TestSupport::waitUntil([] { return false; }, 300); }

    // Declared before the server, so it is set up first and removed last.
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
};

TEST_F(EntryFetch, NotesPageFoundReplacesTheManifestNotes)
{
    server.route(QStringLiteral("/notes"), answer(200, "<h1>Everything new</h1>"));
    const auto entry = entryWith(server.url(QStringLiteral("/notes")).toString() + QStringLiteral("\n<p>Loading</p>"));
    // Attached before anything waits, so the signal cannot slip by uncounted.
    QSignalSpy received(&entry->Events(), &Vane::UpdateEntryEvents::ReleaseNotesReceived);
    EXPECT_EQ(entry->DisplayReleaseNotes(), QStringLiteral("<p>Loading</p>"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(entry->DisplayReleaseNotes(), QStringLiteral("<h1>Everything new</h1>"));
    // The page replaces only what is displayed; ReleaseNotes() keeps the manifest's text, already
    // without the address line.
    EXPECT_EQ(entry->ReleaseNotes(), QStringLiteral("<p>Loading</p>"));
    EXPECT_EQ(requestsFor(QStringLiteral("/notes")), 1);
}

TEST_F(EntryFetch, NotesPageThatIsNoPageLeavesTheNotesAlone)
{
    struct Case {
        const char* what;
        HttpResponse response;
    };
    const Case cases[] = {
        {"not found", answer(404, "<h1>Not Found</h1>")},
        // An error page is no release notes, whatever its body says.
        {"server error", answer(500, "<h1>Internal Server Error</h1>")},
        {"blank", answer(200, "  \n ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case its own path, for example /notes-not-found, so that requestsFor counts
        // this case alone.
        const QString path = QStringLiteral("/notes-") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-'));
        server.route(path, c.response);
        const auto entry = entryWith(server.url(path).toString() + QStringLiteral("\n<p>From the manifest</p>"));
        QSignalSpy received(&entry->Events(), &Vane::UpdateEntryEvents::ReleaseNotesReceived);
        // The request goes out although DisplayReleaseNotes has not been called. Seeing it arrive
        // proves that a fetch took place; settle() then gives the answer time to come in before
        // the missing signal is checked.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsFor(path) == 1; }));
        settle();
        EXPECT_EQ(received.count(), 0);
        EXPECT_EQ(entry->DisplayReleaseNotes(), QStringLiteral("<p>From the manifest</p>"));
    }
}

TEST_F(EntryFetch, PictureIsFetchedOnceAndThenKept)
{
    server.route(QStringLiteral("/picture.png"), answer(200, TestSupport::pngBytes(200, 101), "image/png"));
    const auto entry = entryWith(QStringLiteral("<p>n</p>"), server.url(QStringLiteral("/picture.png")).toString(), 2);
    QSignalSpy received(&entry->Events(), &Vane::UpdateEntryEvents::ImageReceived);
    // The first call starts the fetch and returns a null image. The second comes while the answer
    // is pending and must not send another request, which the count at the end confirms.
    EXPECT_TRUE(entry->Image().isNull());
    EXPECT_TRUE(entry->Image().isNull());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return received.count() == 1; }));
    const QImage picture = entry->Image();
    // Scale 2 sets only the pixel ratio. The odd height of 101 would reveal any halving or
    // rounding of the bitmap.
    EXPECT_EQ(picture.size(), QSize(200, 101)) << "the whole bitmap is kept";
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    settle();
    EXPECT_EQ(requestsFor(QStringLiteral("/picture.png")), 1);
}

TEST_F(EntryFetch, PictureThatCannotBeUsedIsNotAskedForAgain)
{
    struct Case {
        const char* path;
        HttpResponse response;
    };
    // A correct PNG signature followed by filler is not a picture, and GIF is not among the
    // accepted formats. Both come with status 200, so the refusal rests on the bytes.
    const Case cases[] = {
        {"/garbage.png", answer(200, QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(300, 'x'), "image/png")},
        {"/picture.gif", answer(200, QByteArray("GIF89a") + QByteArray(300, '\0'), "image/gif")},
        {"/missing.png", answer(404, "Not Found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        server.route(path, c.response);
        const auto entry = entryWith(QStringLiteral("<p>n</p>"), server.url(path).toString());
        QSignalSpy received(&entry->Events(), &Vane::UpdateEntryEvents::ImageReceived);
        EXPECT_TRUE(entry->Image().isNull());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsFor(path) == 1; }));
        settle();
        // The window reads the picture on every display; none of them may send again.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(entry->Image().isNull());
        // Waits again so that a request wrongly sent by the loop above would reach the server
        // before the count.
        settle();
        EXPECT_EQ(received.count(), 0);
        EXPECT_EQ(requestsFor(path), 1);
    }
}

TEST(PictureBytes, OnlyPngAndJpegWithinTheirSizeAreTaken)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        std::int64_t scale;
        QSize pixels; // empty: refused
        double ratio;
    };
    // A scale of 0 gives ratio 1, and 3 gives ratio 3 with the pixels untouched. Scale 31 is
    // refused because it exceeds the shorter side of 30, though not the 40. The truncated PNG
    // keeps its 8-byte signature and 25-byte header chunk, so its size can still be read but its
    // pixels cannot.
    const Case cases[] = {
        {"png", TestSupport::pngBytes(40, 30), 1, QSize(40, 30), 1.0},
        {"jpeg", TestSupport::jpegBytes(40, 30), 1, QSize(40, 30), 1.0},
        {"scale 0 keeps the picture as it is", TestSupport::pngBytes(40, 30), 0, QSize(40, 30), 1.0},
        {"scale 3", TestSupport::pngBytes(40, 30), 3, QSize(40, 30), 3.0},
        {"scale larger than a side", TestSupport::pngBytes(40, 30), 31, QSize(), 0},
        {"bmp", TestSupport::bmpBytes(40, 30), 1, QSize(), 0},
        {"too wide", TestSupport::pngBytes(ReleaseNotesAndPicture::kMaxPictureSide + 1, 1), 1, QSize(), 0},
        {"truncated png", TestSupport::pngBytes(40, 30).left(40), 1, QSize(), 0},
        {"empty", QByteArray(), 1, QSize(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = ReleaseNotesAndPicture::DecodePicture(c.bytes, c.scale);
        if (c.pixels.isEmpty()) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        EXPECT_EQ(image.size(), c.pixels);
        EXPECT_EQ(image.devicePixelRatio(), c.ratio);
    }
}

TEST_F(EntryFetch, EntryGoneBeforeItsAnswersArriveIsNotReached)
{
    // The delay of 200 ms is shorter than the 300 ms of settle(), so the answers fall due after
    // the entry is gone but while the test is still waiting.
    HttpResponse slow = answer(200, "<p>late</p>");
    slow.delayMs = 200;
    server.route(QStringLiteral("/slow"), slow);
    auto entry = entryWith(server.url(QStringLiteral("/slow")).toString() + QStringLiteral("\n<p>n</p>"),
                           server.url(QStringLiteral("/slow")).toString());
    entry->Image();
    // Notes and picture share one path, so two requests mean that both fetches are under way.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsFor(QStringLiteral("/slow")) == 2; }));
    // Drops the only reference, which destroys the entry with both answers outstanding. The test
    // passes if their arrival does not crash.
    entry.reset();
    settle();
    SUCCEED();
}

} // namespace
