/*
 * Drives the update window as a user would, with clicks, keys and pop-up choices, and checks its
 * stages, texts, painted pixels, files on disk and hand-over to the installer. Entries are built
 * as JSON from a struct with defaults, so a test sets just the fields it is about. A loopback
 * server gives the manifests, notes, pictures and installers, while fakes record dialogs, opened
 * links, quits and hand-over steps. There is one window at a time, so tests that need a fresh one
 * end the window they have before offering again.
 */
#include "update/window/VaneUpdateWindow.h"

#include "platform/Json.h"
#include "platform/widgets/QtServices.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"
#include "tests/update/engine/ManifestSigner.h"
#include "tests/update/engine/PictureBytes.h"
#include "tests/update/notes/NotesPages.h"
#include "tests/update/window/HandOverFakes.h"
#include "update/engine/UpdateChecker.h"
#include "update/engine/UpdateInformation.h"
#include "update/engine/VaneFiles.h"
#include "update/engine/VaneLocale.h"
#include "update/notes/NotesBrowser.h"
#include "update/notes/NotesLimits.h"
#include "update/window/MessageLabel.h"
#include "update/window/UpdateWindowPresenter.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using TestSupport::HttpResponse;
using VaneUpdateWindow::VaneUpdateWindow;
using Stage = VaneUpdateWindow::Stage;
using Vane::UpdateChecker;
using Vane::UpdateInformation;
using Json = Platform::Json;

// 1,500,000 equal bytes and a tail of 7 others, 1,500,007 in all. A file that lost its end lacks
// the tail, so both the byte comparison and the digest tell it from the whole one.
const QByteArray kInstaller = QByteArray(1500000, 'i') + "the end";

// Gives 32 lower-case hex digits, the form in which entryJson puts the digest under "Hash".
QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// What a test can vary in one manifest entry. The defaults make a version 1.2 that can be offered
// and shown but has no address on the test server; downloadable() fills that in. The char pointers
// are not copied, so they must point to text that outlives the struct, as literals do, and must
// not be null.
struct EntryFields {
    const char* version = "1.2";
    QString installerUrl;
    QString md5;
    QString notes = QStringLiteral("<p>Fixes</p>");
    QString imageUrl;
    const char* minimumVersion = "";
    bool requiresPayment = false;
    bool useTransparency = true;
    const char* appName = "Kestrovane";
    QString sha256; // null: no "SHA256" key
};

// Writes the entry as the manifest would carry it. Two keys appear on demand: the minimum version
// when its text is not empty, and the SHA256 when its string is not null. The installer's details
// go under the binary name of the platform the test runs on, asked from UpdateInformation itself
// so that the two agree.
Json entryJson(const EntryFields& s)
{
    Json entry = Json::object();
    entry["Version"] = s.version;
    entry["AppName"] = s.appName;
    entry["Security Token"] = "token";
    entry["ReleaseNotes"] = s.notes.toStdString();
    entry["ImageURL"] = s.imageUrl.toStdString();
    entry["UseTransparency"] = s.useTransparency;
    entry["RequiresPayment"] = s.requiresPayment;
    // Tests the first character: the default "" starts with its terminator, so the key is left
    // out.
    if (*s.minimumVersion)
        entry["MinimumRequiredVersion"] = s.minimumVersion;
    Json binary = Json::object();
    // Without an address of its own the entry points at port 1 of the loopback host, so it has a
    // well-formed address that the test server does not answer.
    binary["URL"] = s.installerUrl.isEmpty() ? std::string("https://127.0.0.1:1/Setup.exe") : s.installerUrl.toStdString();
    binary["Hash"] = s.md5.toStdString();
    binary["ExecutableName"] = "Kestrovane.exe";
    // Null and empty differ here: an empty string that is not null still writes the key, with an
    // empty value.
    if (!s.sha256.isNull())
        binary["SHA256"] = s.sha256.toStdString();
    entry[UpdateInformation::PlatformBinaryName().toStdString()] = binary;
    return entry;
}

std::shared_ptr<UpdateInformation> makeEntry(const EntryFields& s)
{
    return std::make_shared<UpdateInformation>(entryJson(s));
}

// Sets the whole header list to the content type. Further headers, such as a Content-Encoding,
// have to be appended to the result afterwards.
HttpResponse answer(int status, const QByteArray& body, const QByteArray& type = "application/octet-stream")
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers = {{"Content-Type", type}};
    return r;
}

// Pixels of the window as it paints itself.
QImage rendered(QWidget& window)
{
    QImage image(window.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Filled first, whatever the window leaves unpainted
    // reads as white instead of chance values.
    image.fill(Qt::white);
    window.render(&image);
    return image;
}

// Holds the server, the fakes and the checker for one test. GoogleTest builds a new fixture for
// each test, so routes, recorded steps and the preferences folder are not shared between tests,
// though they are shared by the passes of a loop inside one.
class UpdateWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefs.isValid());
        ASSERT_TRUE(server.isListening());
        // The route is registered with a plain space while downloadable() writes %20 in the
        // address. The request's path is compared decoded, so requestsFor() also takes the name
        // with the space.
        server.route(QStringLiteral("/Kestrovane Setup.exe"), answer(200, kInstaller));
        ::VaneUpdateWindow::InstallUpdateWindow();
        // Messages that reach this handler are kept, so a test can tell one report from none: a
        // refused removal must leave exactly one, a good hand-over must leave the list empty.
        Platform::setUnhandledExceptionHandler([this](const RuntimeException& e) {
            unhandled << e.Message();
            return true;
        });
    }
    void TearDown() override
    {
        // The handler captured this fixture, so it is taken out before the fixture is destroyed.
        // From here on nothing is added to the list, not even by the deletion of the window below.
        Platform::setUnhandledExceptionHandler({});
        // Existing() is null when the test has already ended the window, and deleting null does
        // nothing.
        delete VaneUpdateWindow::Existing();
        ::VaneUpdateWindow::UninstallUpdateWindow();
        // Objects given to deleteLater wait for an event loop, and none need run between two
        // tests. They are destroyed here so that they do not live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Points a checker at the server's /manifest route and gives it the public key of the signer
    // whose packets the tests serve. All checkers of one test use the same preferences folder, so
    // a version skipped through one is stored where the next one looks.
    std::shared_ptr<UpdateChecker> makeChecker()
    {
        auto checker = std::make_shared<UpdateChecker>(prefs.path(), QStringLiteral("Vane_Preferences"));
        checker->UpdateURL = server.url(QStringLiteral("/manifest")).toString();
        checker->AllowRedirection = true;
        checker->ServerPublicRSAKey = TestSupport::ManifestSigner::instance().publicKeyHex();
        checker->AllowedInteraction = UpdateChecker::kAllowUpdateWindow;
        return checker;
    }
    // An entry whose address and MD5 both match the installer the fixture serves. Tests of a
    // failure start from it and change one thing, so the failure has one cause.
    EntryFields downloadable(const char* version = "1.2")
    {
        EntryFields s;
        s.version = version;
        s.installerUrl = server.url(QStringLiteral("/Kestrovane%20Setup.exe")).toString();
        s.md5 = md5Of(kInstaller);
        return s;
    }
    // Opens the window with these entries, using a default checker when none is given. The checker
    // is kept in mChecker so that the test can ask it later what was stored. If a window is
    // already open, Instance() returns that same one, and the entries go to it.
    VaneUpdateWindow& offer(const std::vector<std::shared_ptr<UpdateInformation>>& entries,
                            std::shared_ptr<UpdateChecker> checker = nullptr)
    {
        mChecker = checker ? checker : makeChecker();
        VaneUpdateWindow& window = VaneUpdateWindow::Instance();
        window.ChooseUpdate(mChecker, entries);
        return window;
    }
    // Looks a child up by type and object name in the window that exists now, and gives null when
    // there is no window or no such child. A subclass matches too, which is why lblInstallMessage
    // can be fetched both as a QLabel and as a MessageLabel. text(), rows() and click() use the
    // result unchecked, so they need an open window.
    template <typename T>
    T* control(const char* name) const
    {
        VaneUpdateWindow* window = VaneUpdateWindow::Existing();
        return window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    QString text(const char* label) const { return control<QLabel>(label)->text(); }
    QStringList rows() const
    {
        QStringList list;
        auto* pop = control<QComboBox>("pumUpdates");
        for (int i = 0; i < pop->count(); ++i)
            list << pop->itemText(i);
        return list;
    }
    // The press and release are delivered before this returns, so a test can read the new stage on
    // its next line. If the click opens a modal box, this returns after the box was answered.
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    // Looks the window up anew at each poll instead of holding a reference, because it may be
    // deleted during the wait. A missing window counts as not having reached the stage, so the
    // wait then ends with false after `ms` milliseconds.
    bool waitForStage(Stage stage, int ms = 10000)
    {
        return TestSupport::waitUntil([&] {
            VaneUpdateWindow* w = VaneUpdateWindow::Existing();
            return w && w->CurrentStage() == stage;
        }, ms);
    }
    int requestsFor(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path() == path ? 1 : 0;
        return n;
    }
    // Downloads the installer of `fields` in a new window and waits for the download to end.
    VaneUpdateWindow& download(const EntryFields& fields)
    {
        // The entry must be free of charge and must not come from a dry run: the check after the
        // click expects a transfer that started without a question.
        VaneUpdateWindow& window = offer({makeEntry(fields)});
        click("btnOK");
        EXPECT_EQ(window.CurrentStage(), Stage::Downloading);
        // The result of the wait is dropped. The stage may be ReadyToInstall or Failed afterwards,
        // or still Downloading when time ran out, so callers assert the stage they need.
        TestSupport::waitUntil([&] { return window.CurrentStage() != Stage::Downloading; });
        return window;
    }

    // Built from the top down and destroyed from the bottom up: the fakes are in place before the
    // server starts, and mChecker is released before the server and the fakes go.
    TestSupport::TrustTestCa trust;
    TestSupport::ScopedFakeServices services;
    TestSupport::ScopedHandOverFakes handOver;
    QTemporaryDir prefs;
    TestSupport::TlsTestServer server;
    QStringList unhandled;
    std::shared_ptr<UpdateChecker> mChecker;
};

TEST_F(UpdateWindowTest, NewWindowShowsTheChoosingLayout)
{
    VaneUpdateWindow& window = VaneUpdateWindow::Instance();
    // The first call made the window; a second one must return the same object and not open
    // another.
    EXPECT_EQ(&VaneUpdateWindow::Instance(), &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Update Available"));
    EXPECT_EQ(window.size(), QSize(800, 610));
    // Equal lower and upper bounds are what fixes the size.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "not resizable";
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(window.CurrentStage(), Stage::ChoosingUpdate);
    EXPECT_EQ(control<QPushButton>("btnSkipVersion")->text(), QStringLiteral("Skip Version"));
    EXPECT_EQ(control<QPushButton>("btnCancel")->text(), QStringLiteral("Remind Me Later"));
    EXPECT_EQ(control<QPushButton>("btnOK")->text(), QStringLiteral("Download Update"));
    // The confirming button stands to the left of the cancelling one, so the positions are
    // compared and not just the captions.
    EXPECT_LT(control<QPushButton>("btnOK")->x(), control<QPushButton>("btnCancel")->x());
    EXPECT_EQ(text("Label1"), QStringLiteral("Release Notes:"));
    EXPECT_EQ(text("lblVersions"), QStringLiteral("Available Versions:"));
    EXPECT_EQ(text("lblMain"), QStringLiteral("Untitled"));
    EXPECT_EQ(text("lblSecondary"), QStringLiteral("Untitled"));
    EXPECT_TRUE(text("lblProgress").isEmpty());
    EXPECT_FALSE(control<QLabel>("lblInstallMessage")->isVisible());
    EXPECT_FALSE(control<QProgressBar>("pbProgress")->isVisible());
    EXPECT_EQ(control<QComboBox>("pumUpdates")->count(), 0);
    EXPECT_FALSE(control<QTimer>("tmrTimeout")->isActive());
    EXPECT_EQ(control<QTimer>("tmrTimeout")->interval(), 15000);
    EXPECT_TRUE(control<QTimer>("tmrTimeout")->isSingleShot());
    EXPECT_EQ(control<QTimer>("tmrTimeout")->timerType(), Qt::PreciseTimer) << "a coarse timer fires early";

    // The frame around the notes is drawn even without a background picture.
    const QImage pixels = rendered(window);
    // One pixel on each side of the frame: left at x 208, right at x 780, top at y 83, bottom at y
    // 529. No entry is offered here, so nothing but the window itself can have drawn them.
    EXPECT_EQ(pixels.pixelColor(208, 300), QColor(Qt::black));
    EXPECT_EQ(pixels.pixelColor(780, 300), QColor(Qt::black));
    EXPECT_EQ(pixels.pixelColor(500, 83), QColor(Qt::black));
    EXPECT_EQ(pixels.pixelColor(500, 529), QColor(Qt::black));

    window.close();
    // Carries out a deletion that closing may have put off, so that the check below does not
    // depend on an event loop having run. Instance() must then build a new window at its first
    // stage.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(VaneUpdateWindow::Existing(), nullptr);
    EXPECT_EQ(VaneUpdateWindow::Instance().CurrentStage(), Stage::ChoosingUpdate);
}

TEST_F(UpdateWindowTest, OffersTheVersionsNewestFirst)
{
    EntryFields a;
    a.version = "1.2";
    EntryFields b;
    b.version = "1.10";
    b.notes = QStringLiteral("<p>Ten</p>");
    EntryFields c;
    c.version = "1.3";
    c.appName = "";
    // Handed over in the order 1.2, 1.10, 1.3, so the order of the rows can be neither the given
    // one nor its reverse.
    VaneUpdateWindow& window = offer({makeEntry(a), makeEntry(b), makeEntry(c)});
    // Version parts compare as numbers: 10 is above 3, so 1.10 comes before 1.3. Compared as text,
    // 1.3 would come first, because "3" sorts after "1".
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1.10"), QStringLiteral("1.3"), QStringLiteral("1.2")}));
    EXPECT_EQ(window.CurrentUpdate()->Version, QStringLiteral("1.10"));
    EXPECT_EQ(text("lblMain"), QStringLiteral("A new version of Kestrovane is available!"));
    EXPECT_EQ(text("lblSecondary"),
              QStringLiteral("You have version 1.1.3 and there are multiple updates available. Install one?"));
    EXPECT_TRUE(control<Vane::NotesBrowser>("hvNotes")->toPlainText().contains(QStringLiteral("Ten")));
    EXPECT_TRUE(control<QComboBox>("pumUpdates")->isVisible());
    // Read out, the versions pop-up is linked to its label.
    const auto labels = QAccessible::queryAccessibleInterface(control<QComboBox>("pumUpdates"))->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), control<QLabel>("lblVersions"));

    // Row 1 is version 1.3, the entry without an application name. The headline must change with
    // the choice and fall back to "this application" instead of leaving a gap.
    control<QComboBox>("pumUpdates")->setCurrentIndex(1);
    EXPECT_EQ(window.CurrentUpdate()->Version, QStringLiteral("1.3"));
    EXPECT_EQ(text("lblMain"), QStringLiteral("A new version of this application is available!"));
}

TEST_F(UpdateWindowTest, OneVersionIsNamedAndNeedsNoChoice)
{
    offer({makeEntry(EntryFields())});
    EXPECT_EQ(text("lblSecondary"), QStringLiteral("You have version 1.1.3. Would you like to install version 1.2?"));
    EXPECT_FALSE(control<QComboBox>("pumUpdates")->isVisible());
    EXPECT_FALSE(control<QLabel>("lblVersions")->isVisible());
}

// The entries are told apart by colour at one pixel, (100, 300), which lies left of the notes
// frame where the background shows. Red is the default picture, green belongs to row 0 (version
// 1.3) and blue to row 1 (version 1.2).
TEST_F(UpdateWindowTest, BackgroundIsTheShownEntrysPictureOrTheDefaultOne)
{
    HttpResponse slowBlue = answer(200, TestSupport::pngBytes(80, 60, QColor(0, 0, 255)), "image/png");
    // The delay holds the blue picture back long enough for the test to select its entry and leave
    // it again before the answer comes.
    slowBlue.delayMs = 300;
    server.route(QStringLiteral("/blue.png"), slowBlue);
    server.route(QStringLiteral("/green.png"), answer(200, TestSupport::pngBytes(80, 60, QColor(0, 255, 0)), "image/png"));
    auto checker = makeChecker();
    checker->DefaultImage = QImage(40, 30, QImage::Format_RGB32);
    checker->DefaultImage.fill(QColor(255, 0, 0));
    checker->DefaultUseTransparency = true;

    EntryFields green;
    green.version = "1.3";
    green.imageUrl = server.url(QStringLiteral("/green.png")).toString();
    // Without transparency the green picture is painted at full strength, so the wait below can
    // ask for pure green.
    green.useTransparency = false;
    EntryFields blue;
    blue.version = "1.2";
    blue.imageUrl = server.url(QStringLiteral("/blue.png")).toString();
    VaneUpdateWindow& window = offer({makeEntry(green), makeEntry(blue)}, checker);

    // Until its picture arrives the entry shows the default picture, faded.
    const QColor plain = window.palette().color(QPalette::Window);
    // Faded means half picture, half window colour. With a window colour of 240 in each channel,
    // red becomes (255 + 240) / 2 = 247 and green (0 + 240) / 2 = 120. The tolerance of 2 allows
    // for rounding in the blend.
    const QColor left = rendered(window).pixelColor(100, 300);
    EXPECT_NEAR(left.red(), (255 + plain.red()) / 2, 2);
    EXPECT_NEAR(left.green(), plain.green() / 2, 2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return rendered(window).pixelColor(100, 300) == QColor(0, 255, 0); }));

    // A picture that arrives after its entry was left changes nothing.
    control<QComboBox>("pumUpdates")->setCurrentIndex(1);
    // Both changes happen before events are handled again, so blue is asked for but its entry is
    // no longer shown when its answer arrives.
    control<QComboBox>("pumUpdates")->setCurrentIndex(0);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsFor(QStringLiteral("/blue.png")) == 1; }));
    // The condition is never true, so this waits the full 600 ms, twice the delay of the blue
    // answer. A late picture would have been painted by then, and the green check after it means
    // something.
    TestSupport::waitUntil([] { return false; }, 600);
    EXPECT_EQ(rendered(window).pixelColor(100, 300), QColor(0, 255, 0));
    EXPECT_EQ(requestsFor(QStringLiteral("/green.png")), 1) << "a picture is fetched once";
}

// DefaultImageSource supplies the default picture on demand. The counter shows when it is called:
// not while the checker is set up, and once in all although two entries show the picture. What it
// returned is found in DefaultImage afterwards.
TEST_F(UpdateWindowTest, DefaultPictureIsAskedForWhenAWindowFirstNeedsIt)
{
    auto checker = makeChecker();
    int asked = 0;
    checker->DefaultImageSource = [&] {
        ++asked;
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        return red;
    };
    EXPECT_EQ(asked, 0) << "nothing is decoded before a window needs it";

    EntryFields first;
    first.version = "1.3";
    EntryFields second;
    second.version = "1.2";
    VaneUpdateWindow& window = offer({makeEntry(first), makeEntry(second)}, checker);
    const QColor plain = window.palette().color(QPalette::Window);
    // Neither entry names a picture, so the faded red of the default one is expected, by the same
    // half-and-half sum as in the test before.
    const QColor left = rendered(window).pixelColor(100, 300);
    EXPECT_NEAR(left.red(), (255 + plain.red()) / 2, 2);
    EXPECT_NEAR(left.green(), plain.green() / 2, 2);

    control<QComboBox>("pumUpdates")->setCurrentIndex(1);
    EXPECT_EQ(rendered(window).pixelColor(100, 300), left);
    EXPECT_EQ(asked, 1) << "the picture is kept once it was had";
    EXPECT_EQ(checker->DefaultImage.size(), QSize(40, 30));
}

TEST_F(UpdateWindowTest, RemoteNotesReplaceTheShownNotes)
{
    HttpResponse notes = answer(200, "<h1>All the news</h1>", "text/html");
    // The delay leaves time to see the notes that stand in until the page arrives.
    notes.delayMs = 200;
    server.route(QStringLiteral("/notes.html"), notes);
    EntryFields s;
    // The first line is the address to fetch, and what follows the line break is shown meanwhile.
    // The address must not appear in the shown text, which the exact comparison below checks.
    s.notes = server.url(QStringLiteral("/notes.html")).toString() + QStringLiteral("\n<p>Loading the notes</p>");
    offer({makeEntry(s)});
    auto* viewer = control<Vane::NotesBrowser>("hvNotes");
    EXPECT_EQ(viewer->toPlainText(), QStringLiteral("Loading the notes"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return viewer->toPlainText() == QStringLiteral("All the news"); }));
    EXPECT_EQ(text("lblSecondary"), QStringLiteral("You have version 1.1.3. Would you like to install version 1.2?"));
}

TEST_F(UpdateWindowTest, NotesReadNoLocalFile)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("local.png"));
    // A real picture at a real path: if the viewer did read local files, the load would succeed,
    // so an invalid result cannot be put down to a missing file.
    TestSupport::writeFile(picture, TestSupport::pngBytes(10, 10));
    EntryFields s;
    s.notes = QStringLiteral("<p>See <a href=\"https://example.org/n\">this</a></p><img src=\"")
        + QUrl::fromLocalFile(picture).toString() + QStringLiteral("\"><img src=\"local.png\">");
    offer({makeEntry(s)});
    auto* viewer = control<Vane::NotesBrowser>("hvNotes");
    // The picture is named in two ways, by a full file address and by a bare name. Each is asked
    // for along its own path, through the document and through the viewer.
    EXPECT_FALSE(viewer->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isValid());
    EXPECT_FALSE(viewer->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("local.png"))).isValid());
    // Only the first 8 characters, the length of "See this", are compared, because each image may
    // leave a placeholder character in the plain text.
    EXPECT_EQ(viewer->toPlainText().left(8), QStringLiteral("See this"));
}

// Clicks the middle of `word` in the notes, as the user would.
void clickWord(Vane::NotesBrowser* viewer, const QString& word)
{
    const QTextCursor found = viewer->document()->find(word);
    // An ASSERT leaves just this function, which has to return void for it. The test that called
    // goes on after the failure.
    ASSERT_FALSE(found.isNull()) << word.toStdString();
    QTextCursor middle(viewer->document());
    // Halfway between the two ends of the match: a word at positions 0 to 9 is clicked at 4. The
    // search stops at the first match, so each word used must not occur earlier in the notes.
    // cursorRect gives viewport coordinates, which is why the click goes to the viewport.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, viewer->cursorRect(middle).center());
}

TEST_F(UpdateWindowTest, OnlyALinkThatAsksForANewWindowLeavesTheNotes)
{
    EntryFields s;
    // Two things decide: the target must name a window other than the current one, and the scheme
    // must be http or https. The spellings vary on purpose, with single, double and no quotes,
    // upper-case names, "_BLANK", and &amp;amp; in an address, which has to be opened as a plain
    // ampersand.
    s.notes = QStringLiteral(
        "<p><a href=\"https://example.org/plain\">plainlink</a> "
        "<a href=\"https://example.org/self\" target=\"_self\">selflink</a> "
        "<a target='_blank' href='https://example.org/new?a=1&amp;b=2'>blanklink</a> "
        "<A HREF=https://example.org/named TARGET=notes>namedlink</A> "
        "<a href=\"http://example.org/old\" target=\"_BLANK\">oldlink</a> "
        "<a href=\"file:///etc/passwd\" target=\"_blank\">filelink</a> "
        "<a href=\"javascript:alert(1)\" target=\"_blank\">scriptlink</a> "
        // An address with a host that is no web address leaves nothing either.
        "<a href=\"file://server/share/setup.exe\" target=\"_blank\">sharelink</a> "
        "<a href=\"smb://host/x\" target=\"_blank\">smblink</a> "
        "<a href=\"ftp://host/x\" target=\"_blank\">ftplink</a></p>");
    VaneUpdateWindow& window = offer({makeEntry(s)});
    auto* viewer = control<Vane::NotesBrowser>("hvNotes");
    // Kept to compare after the clicks. Had a link loaded something into the viewer, its HTML
    // would differ from this.
    const QString shown = viewer->toHtml();

    // The first two fail on the target, missing or _self. The other five ask for a new window but
    // have a scheme that is not opened.
    for (const char* word : {"plainlink", "selflink", "filelink", "scriptlink", "sharelink", "smblink", "ftplink"})
        clickWord(viewer, QString::fromLatin1(word));
    EXPECT_TRUE(services.opener->urls.isEmpty()) << services.opener->urls.value(0).toString().toStdString();
    EXPECT_EQ(viewer->toHtml(), shown) << "a link inside the notes goes nowhere";

    // The list must hold these three in the order of the clicks, so a link opened twice would show
    // as well.
    for (const char* word : {"blanklink", "namedlink", "oldlink"})
        clickWord(viewer, QString::fromLatin1(word));
    EXPECT_EQ(services.opener->urls,
              (QList<QUrl>{QUrl(QStringLiteral("https://example.org/new?a=1&b=2")),
                           QUrl(QStringLiteral("https://example.org/named")),
                           QUrl(QStringLiteral("http://example.org/old"))}));
    EXPECT_EQ(viewer->toHtml(), shown);
    EXPECT_EQ(window.CurrentStage(), Stage::ChoosingUpdate);

    // A page-wide <base target> makes every link without its own target open a new window.
    services.opener->urls.clear();
    // The second link has a target of its own, _top, which overrides the page-wide one, so just
    // the first link is opened.
    s.notes = QStringLiteral("<base target=\"_blank\"><p><a href=\"https://example.org/a\">firstlink</a> "
                             "<a href=\"https://example.org/b\" target=\"_top\">secondlink</a></p>");
    // Ends the window so that the next offer starts in a new one. The old viewer belongs to the
    // closed window, so its pointer has to be fetched again before it is used.
    window.close();
    offer({makeEntry(s)});
    viewer = control<Vane::NotesBrowser>("hvNotes");
    clickWord(viewer, QStringLiteral("firstlink"));
    clickWord(viewer, QStringLiteral("secondlink"));
    EXPECT_EQ(services.opener->urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a"))});
}

// A notes page of 40 tables inside one another, fetched from the address the
// manifest names, and the same tables written into the manifest: the window
// shows what it can in their place, says so, and its buttons answer.
TEST_F(UpdateWindowTest, NotesPastTheLimitsLeaveTheWindowWorking)
{
    using Form = Vane::NotesBrowser::Form;
    server.route(QStringLiteral("/notes.html"), answer(200, NotesPages::nestedTables(40).toUtf8(), "text/html"));
    // The versions 1.3, 1.2.5 and 1.2 fix the rows: 0 is the fetched page, 1 the wide table, 2 the
    // tables written into the manifest.
    EntryFields fetched = downloadable("1.3");
    fetched.notes = server.url(QStringLiteral("/notes.html")).toString() + QStringLiteral("\n<p>What the manifest says</p>");
    EntryFields wide = downloadable("1.2.5");
    wide.notes = NotesPages::wideFirstRow(64, 2000);
    EntryFields written = downloadable("1.2");
    written.notes = NotesPages::nestedTables(40, QStringLiteral("Written fixes"));
    VaneUpdateWindow& window = offer({makeEntry(fetched), makeEntry(wide), makeEntry(written)});
    auto* viewer = control<Vane::NotesBrowser>("hvNotes");
    // The fetched page cannot be shown, but the manifest has notes of its own after the address.
    // These take its place, below a line saying that the notes are not shown as sent.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return viewer->ShownForm() == Form::Fallback; }));
    EXPECT_EQ(viewer->toPlainText(),
              VaneLocale::kNotesNotShownAsSentMessage() + QStringLiteral("\nWhat the manifest says"));

    // A table Qt's own reader took 17 seconds over: what fits of it, and a line saying the rest is not shown.
    control<QComboBox>("pumUpdates")->setCurrentIndex(1);
    EXPECT_EQ(viewer->ShownForm(), Form::Whole);
    EXPECT_TRUE(viewer->RestNotShown());
    EXPECT_EQ(viewer->document()->lastBlock().text(), VaneLocale::kNotesRestNotShownMessage());
    const QList<QTextFrame*> tables = viewer->document()->rootFrame()->childFrames();
    ASSERT_EQ(tables.size(), 1);
    const auto* table = qobject_cast<QTextTable*>(tables.constFirst());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 64);
    // The width is kept whole and the rows give way: at 64 columns, no more than kMaxCells / 64
    // rows fit.
    EXPECT_LE(table->rows() * table->columns(), Vane::NotesLimits::kMaxCells);
    EXPECT_FALSE(rendered(window).isNull());

    // Here the nested tables are themselves the manifest's notes, so there is nothing to fall back
    // on. The page is reduced to its text, which gives the form Reduced where the fetched page
    // gave Fallback.
    control<QComboBox>("pumUpdates")->setCurrentIndex(2);
    EXPECT_EQ(viewer->ShownForm(), Form::Reduced);
    EXPECT_EQ(viewer->toPlainText(), VaneLocale::kNotesNotShownAsSentMessage() + QStringLiteral("\nWritten fixes"));

    EXPECT_FALSE(rendered(window).isNull());
    click("btnCancel");
    EXPECT_EQ(VaneUpdateWindow::Existing(), nullptr);
    EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join(u'\n').toStdString();
}

TEST_F(UpdateWindowTest, SkipVersion)
{
    EntryFields required;
    required.version = "1.3";
    // The running version is 1.1.3, below the 1.2 this entry demands, so it may not be skipped.
    required.minimumVersion = "1.2";
    VaneUpdateWindow& window = offer({makeEntry(required), makeEntry(EntryFields())});

    click("btnSkipVersion");
    // A refusal shows one message and changes nothing: both rows remain and no version is stored.
    EXPECT_EQ(services.dialogs->messages,
              QStringList{QStringLiteral("You cannot skip versions until you have updated to version 1.2 or beyond.")});
    EXPECT_EQ(rows().size(), 2);
    EXPECT_TRUE(mChecker->IgnoreVersionsPref().isEmpty());

    // Row 1 is the plain 1.2, which demands no minimum and can be skipped.
    control<QComboBox>("pumUpdates")->setCurrentIndex(1);
    click("btnSkipVersion");
    EXPECT_EQ(mChecker->IgnoreVersionsPref(), QStringList{QStringLiteral("1.2")});
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1.3")});
    EXPECT_EQ(window.CurrentUpdate()->Version, QStringLiteral("1.3"));
    EXPECT_EQ(text("lblSecondary"), QStringLiteral("You have version 1.1.3. Would you like to install version 1.3?"));
    // The pop-up stays visible with one row left, since this window was opened with a choice. A
    // window offered a single version hides it from the start.
    EXPECT_TRUE(control<QComboBox>("pumUpdates")->isVisible());

    // The last version skipped closes the window.
    mChecker.reset();
    EntryFields plain;
    plain.version = "1.4";
    // Closed first, so that 1.4 is offered alone in a new window and skipping it leaves no row.
    window.close();
    offer({makeEntry(plain)});
    click("btnSkipVersion");
    // Asks for the version among others and not for an exact list, because 1.2 was stored in the
    // same preferences folder earlier in this test.
    EXPECT_TRUE(mChecker->IgnoreVersionsPref().contains(QStringLiteral("1.4")));
    EXPECT_EQ(VaneUpdateWindow::Existing(), nullptr);
}

TEST_F(UpdateWindowTest, ProgressTextCountsMegabytes)
{
    // A megabyte is 1,000,000 bytes here: 10,500,000 gives 10.5, where 1,048,576 bytes to the
    // megabyte would give 10.0. A total of 0 or below counts as unknown and becomes a question
    // mark.
    EXPECT_EQ(VaneUpdateWindow::ProgressText(1234567, 10500000), QStringLiteral("1.2MB of 10.5MB"));
    EXPECT_EQ(VaneUpdateWindow::ProgressText(1234567, 0), QStringLiteral("1.2MB of ?MB"));
    EXPECT_EQ(VaneUpdateWindow::ProgressText(0, -1), QStringLiteral("0.0MB of ?MB"));
}

// A check against the loopback server finds the update; the window shows it,
// downloads and checks the installer, and hands over after the document closed.
TEST_F(UpdateWindowTest, FindsShowsDownloadsVerifiesAndHandsOver)
{
    // Made in the tests that run a check with ExecuteAsync. Those that hand entries straight to
    // the window do without it.
    TestSupport::UseTestPublisherKey key;
    server.route(QStringLiteral("/notes.html"), answer(200, "<h1>What is new in 1.2</h1>", "text/html"));
    server.route(QStringLiteral("/picture.png"), answer(200, TestSupport::pngBytes(80, 60, QColor(0, 0, 255)), "image/png"));
    EntryFields s = downloadable("1.2");
    s.notes = server.url(QStringLiteral("/notes.html")).toString() + QStringLiteral("\n<p>Loading</p>");
    s.imageUrl = server.url(QStringLiteral("/picture.png")).toString();
    s.useTransparency = false;
    // The manifest is a JSON array, here with one entry. The signer wraps these exact bytes in a
    // packet that fits the public key makeChecker() sets.
    const QByteArray payload = QByteArray("[") + Platform::dumpJson(entryJson(s)).toUtf8() + "]";
    server.route(QStringLiteral("/manifest"), answer(200, TestSupport::ManifestSigner::instance().packet(payload)));
    auto checker = makeChecker();
    ASSERT_TRUE(checker->ExecuteAsync());

    // The test does not open this window itself: it appears when the check finds the update, some
    // time after ExecuteAsync has returned.
    ASSERT_TRUE(TestSupport::waitUntil([] { return VaneUpdateWindow::Existing() != nullptr; }));
    VaneUpdateWindow& window = *VaneUpdateWindow::Existing();
    auto* viewer = control<Vane::NotesBrowser>("hvNotes");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return viewer->toPlainText() == QStringLiteral("What is new in 1.2"); }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return rendered(window).pixelColor(100, 300) == QColor(0, 0, 255); }));
    EXPECT_EQ(checker->Result(), Vane::UpdateResult::UpdateAvailable);

    // Set up before the click so that the first change of the bar is not missed. The bar is hidden
    // again when the download ends, so its movement can be seen through the signal alone.
    QSignalSpy progress(control<QProgressBar>("pbProgress"), &QProgressBar::valueChanged);
    click("btnOK");
    EXPECT_EQ(window.CurrentStage(), Stage::Downloading);
    EXPECT_FALSE(control<QPushButton>("btnOK")->isEnabled());
    EXPECT_EQ(control<QPushButton>("btnCancel")->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(control<QPushButton>("btnSkipVersion")->isVisible());
    EXPECT_FALSE(control<QComboBox>("pumUpdates")->isEnabled());
    EXPECT_TRUE(control<QProgressBar>("pbProgress")->isVisible());
    EXPECT_EQ(text("lblInstallMessage"), QStringLiteral("Downloading..."));
    ASSERT_TRUE(waitForStage(Stage::ReadyToInstall));
    EXPECT_GT(progress.count(), 0);
    EXPECT_TRUE(text("lblProgress").isEmpty());
    EXPECT_EQ(text("lblInstallMessage"), QStringLiteral("Ready to install"));
    // Qt shows a doubled ampersand in a button's text as one. The single one in the next caption
    // marks the shortcut key instead.
    EXPECT_EQ(control<QPushButton>("btnOK")->text(), QStringLiteral("Quit && Install"));
    EXPECT_EQ(control<QPushButton>("btnCancel")->text(), QStringLiteral("&Cancel"));
    EXPECT_FALSE(control<QProgressBar>("pbProgress")->isVisible());
    const QString installer = window.DownloadFile();
    // The file is named after the last part of the address with %20 decoded to a space.
    EXPECT_EQ(QFileInfo(installer).fileName(), QStringLiteral("Kestrovane Setup.exe"));
    EXPECT_EQ(TestSupport::readFile(installer), kInstaller);
    EXPECT_TRUE(services.quitter->exitCodes.isEmpty());

    click("btnOK");
    // The document closes before the installer starts. The log is shared by both fakes, so this
    // comparison covers the order as well as the steps.
    EXPECT_EQ(handOver.log->steps, (QStringList{QStringLiteral("close"), QStringLiteral("start ") + installer}));
    EXPECT_EQ(handOver.starter->argumentLists, QList<QStringList>{QStringList{QStringLiteral("/vaneupdate=true")}});
    EXPECT_EQ(services.quitter->exitCodes, QList<int>{0});
    EXPECT_TRUE(unhandled.isEmpty());

    // The quit ends the window; the installer it started stays where it is.
    delete &window;
    // After a hand-over the deleted window leaves the installer alone, since the started program
    // is that very file. In a window that handed nothing over, deletion removes it. The test
    // therefore clears the folder itself.
    EXPECT_TRUE(QFileInfo::exists(installer));
    Vane::DeleteRecursive(QFileInfo(installer).path());
}

TEST_F(UpdateWindowTest, AnOfferedSha256WithBlanksOrABlankOneDownloads)
{
    TestSupport::UseTestPublisherKey key;
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(kInstaller, QCryptographicHash::Sha256).toHex());
    struct Case {
        const char* what;
        QString sha256;
        QString md5; // "=": the installer's own
    };
    // In the first case the MD5 "x" can match nothing, so reaching ReadyToInstall shows that the
    // SHA256 was used with its blanks trimmed. In the second a SHA256 of blanks counts as not
    // given, and the MD5 decides.
    const Case cases[] = {
        {"a SHA256 between blanks", QStringLiteral(" ") + sha + QStringLiteral(" "), QStringLiteral("x")},
        {"a blank SHA256 beside the right Hash", QStringLiteral("  "), QStringLiteral("=")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntryFields s = downloadable("1.2");
        s.sha256 = c.sha256;
        // "=" is a marker of this table for the digest of the served bytes; other values go into
        // the entry as they are.
        s.md5 = c.md5 == QLatin1String("=") ? md5Of(kInstaller) : c.md5;
        const QByteArray payload = QByteArray("[") + Platform::dumpJson(entryJson(s)).toUtf8() + "]";
        server.route(QStringLiteral("/manifest"), answer(200, TestSupport::ManifestSigner::instance().packet(payload)));
        auto checker = makeChecker();
        ASSERT_TRUE(checker->ExecuteAsync());
        ASSERT_TRUE(TestSupport::waitUntil([] { return VaneUpdateWindow::Existing() != nullptr; }));
        EXPECT_EQ(checker->Result(), Vane::UpdateResult::UpdateAvailable);
        VaneUpdateWindow& window = *VaneUpdateWindow::Existing();
        click("btnOK");
        ASSERT_TRUE(TestSupport::waitUntil([&] { return window.CurrentStage() != Stage::Downloading; }));
        EXPECT_EQ(window.CurrentStage(), Stage::ReadyToInstall) << text("lblInstallMessage").toStdString();
        click("btnCancel");
        // An assertion and not a mere expectation: a window left open would be taken at once for
        // the one the next pass waits for.
        ASSERT_EQ(VaneUpdateWindow::Existing(), nullptr);
    }
    EXPECT_TRUE(unhandled.isEmpty());
}

TEST_F(UpdateWindowTest, DownloadThatFailsIsShownAndNotInstalled)
{
    HttpResponse stall;
    stall.stall = true;
    server.route(QStringLiteral("/stall.exe"), stall);
    HttpResponse cut = answer(200, kInstaller);
    cut.cutBody = true;
    server.route(QStringLiteral("/cut.exe"), cut);
    // The body is whole and its digest would match, so the status alone must make the download
    // fail.
    server.route(QStringLiteral("/partial.exe"), answer(206, kInstaller));
    // A gzip answer that cannot be decoded whole is no installer.
    HttpResponse bomb = answer(200, TestSupport::gzip(QByteArray(50 * 1024 * 1024, '\0')));
    bomb.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    server.route(QStringLiteral("/bomb.exe"), bomb);
    // Qt's reader takes a chunk size it cannot read for the last chunk and
    // calls the half it has whole: the digest tells.
    server.route(QStringLiteral("/bad-chunk.exe"), answer(200, kInstaller).chunked(64 * 1024).withBadChunkSize("zz"));
    struct Case {
        const char* what;
        QString path; // empty: the good installer
        QString md5;  // "=": the installer's own
        QString message;
    };
    // The cases fail at different points. A bad status, a stall or a broken transfer ends the
    // download itself, while a wrong digest shows after the bytes have arrived. An empty digest is
    // a mismatch too and does not switch the check off. An empty message marks the cases whose
    // words come from the network library.
    const Case cases[] = {
        {"not found", QStringLiteral("/missing.exe"), QStringLiteral("="), QStringLiteral("An error has occurred.")},
        {"status 206", QStringLiteral("/partial.exe"), QStringLiteral("="), QStringLiteral("An error has occurred.")},
        {"other digest", {}, md5Of("something else"), QStringLiteral("The downloaded file appears to be corrupted.")},
        {"empty digest", {}, QString(), QStringLiteral("The downloaded file appears to be corrupted.")},
        {"a chunk size that is no number", QStringLiteral("/bad-chunk.exe"), QStringLiteral("="),
         QStringLiteral("The downloaded file appears to be corrupted.")},
        {"server stalls", QStringLiteral("/stall.exe"), QStringLiteral("="), QStringLiteral("The operation has timed out.")},
        {"connection lost", QStringLiteral("/cut.exe"), QStringLiteral("="), {}},
        {"an answer that cannot be decoded", QStringLiteral("/bomb.exe"), QStringLiteral("="), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntryFields s = downloadable();
        if (!c.path.isEmpty())
            s.installerUrl = server.url(c.path).toString();
        s.md5 = c.md5 == QLatin1String("=") ? md5Of(kInstaller) : c.md5;
        VaneUpdateWindow& window = offer({makeEntry(s)});
        // Only the stalled server waits out the window's timer: a slow
        // handshake must not end the other downloads first.
        if (c.path == QLatin1String("/stall.exe"))
            control<QTimer>("tmrTimeout")->setInterval(500);
        // The stage may be Failed very soon after this or after several seconds, so the next line
        // waits instead of reading it directly.
        click("btnOK");
        ASSERT_TRUE(waitForStage(Stage::Failed));
        const QString shown = text("lblInstallMessage");
        if (c.message.isEmpty()) {
            // A transfer error shows its own words with its number.
            EXPECT_TRUE(shown.contains(QStringLiteral("  (")) && shown.endsWith(QLatin1Char(')'))) << shown.toStdString();
            // The words must not be empty: with nothing before the two blanks and the bracket, the
            // user would see a bare number.
            EXPECT_FALSE(shown.startsWith(QStringLiteral("  (")));
        } else {
            EXPECT_EQ(shown, c.message);
        }
        EXPECT_FALSE(control<QPushButton>("btnOK")->isEnabled());
        EXPECT_EQ(control<QPushButton>("btnCancel")->text(), QStringLiteral("Try Later"));
        EXPECT_FALSE(control<QPushButton>("btnSkipVersion")->isVisible());
        EXPECT_FALSE(control<QProgressBar>("pbProgress")->isVisible());
        // Read before the cancel, because the window that holds the list goes with it. value(0)
        // gives an empty string for an empty list, and the next check then fails instead of
        // reading past the end.
        const QString folder = window.DeleteOnCancel().value(0);
        EXPECT_TRUE(QFileInfo::exists(folder));
        click("btnCancel");
        EXPECT_EQ(VaneUpdateWindow::Existing(), nullptr);
        EXPECT_FALSE(QFileInfo::exists(folder)) << "Try Later removes the download";
    }
    // Through all the failures the document was never closed and no program was started.
    EXPECT_TRUE(handOver.log->steps.isEmpty());
}

TEST_F(UpdateWindowTest, AnInstallerCutBeforeItsEndSaysItBrokeOff)
{
    HttpResponse gzipped = answer(200, TestSupport::gzip(kInstaller));
    gzipped.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    struct Case {
        const char* framing;
        HttpResponse response;
        const char* code;
    };
    // The number at the end of the message depends on what reveals the cut. Where a length or
    // chunks announce the end, the transfer itself notices and the code is 2. Where neither does,
    // just the unfinished gzip data can tell, and the code is 1006. The words are the same for the
    // user in both.
    const Case cases[] = {
        {"Content-Length", answer(200, kInstaller).cut(), "2"},
        {"chunked", answer(200, kInstaller).chunked(16 * 1024).cut(), "2"},
        {"gzip with a Content-Length", gzipped.cut(), "2"},
        {"gzip, chunked", gzipped.chunked(16 * 1024).cut(), "2"},
        // Only the coding tells where it ends.
        {"gzip without a length", gzipped.unannounced().cut(), "1006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framing);
        // Each pass gives the same path a new answer, so the entries differ in nothing but the
        // framing.
        server.route(QStringLiteral("/cut.exe"), c.response);
        EntryFields s = downloadable();
        s.installerUrl = server.url(QStringLiteral("/cut.exe")).toString();
        download(s);
        ASSERT_TRUE(waitForStage(Stage::Failed));
        EXPECT_EQ(text("lblInstallMessage"),
                  QStringLiteral("The answer broke off before its end.  (%1)").arg(QLatin1String(c.code)));
        click("btnCancel");
        EXPECT_EQ(VaneUpdateWindow::Existing(), nullptr);
    }
    EXPECT_TRUE(handOver.log->steps.isEmpty());
}

TEST_F(UpdateWindowTest, TheTimeOutWaitsItsWholeInterval)
{
    HttpResponse stall;
    stall.stall = true;
    server.route(QStringLiteral("/stall.exe"), stall);
    EntryFields s = downloadable();
    s.installerUrl = server.url(QStringLiteral("/stall.exe")).toString();
    offer({makeEntry(s)});
    // Set once the window exists and before the click, so that the shorter interval holds from the
    // start of the download.
    control<QTimer>("tmrTimeout")->setInterval(600);
    QElapsedTimer clock;
    clock.start();
    click("btnOK");
    ASSERT_TRUE(waitForStage(Stage::Failed));
    // The clock starts before the click and so before the timer, which makes 600 ms a true lower
    // bound. A coarse Qt timer may fire up to 5 percent early, here after 570 ms, and would fail
    // this.
    EXPECT_GE(clock.elapsed(), 600);
    EXPECT_EQ(text("lblInstallMessage"), QStringLiteral("The operation has timed out."));
}

// Ink in `image` inside `box`, rows from `top` down.
bool inkBelow(const QImage& image, const QRect& box, int top)
{
    // Ink is any pixel darker than mid-grey. `top` counts from the box's upper edge, and both
    // loops include the last row and column, since QRect's bottom() and right() lie inside the
    // rectangle. The box must lie within the image, because pixel() has no meaningful value
    // outside it.
    for (int y = box.top() + top; y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST_F(UpdateWindowTest, ALongErrorIsShownInWholeLinesAndReadInFull)
{
    // The installer's https address redirects to a plain http one. The refusal quotes that
    // address, and the long path makes the message too long for its label.
    const QByteArray plain = "http://127.0.0.1:" + QByteArray::number(server.port())
        + "/a/rather/long/path/to/the/installer/that/goes/on/Kestrovane%20Setup.exe";
    server.route(QStringLiteral("/moved.exe"), HttpResponse::redirect(302, plain));
    EntryFields s = downloadable();
    s.installerUrl = server.url(QStringLiteral("/moved.exe")).toString();
    VaneUpdateWindow& window = offer({makeEntry(s)});
    click("btnOK");
    ASSERT_TRUE(waitForStage(Stage::Failed));

    auto* label = control<Vane::MessageLabel>("lblInstallMessage");
    ASSERT_NE(label, nullptr);
    const QString message = label->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The server redirected the request to an address that is not secure: ")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("  (1004)"))) << message.toStdString();
    EXPECT_EQ(label->toolTip(), message) << "the whole message is one hover away";

    bool cut = false;
    // Asks for the same split that the label needs for its own font and size. `cut` reports that
    // text was left out, which the test requires before it looks at the shortened last line.
    const QStringList lines = Vane::MessageLabel::FittedLines(message, label->font(), label->size(), &cut);
    const int step = QFontMetrics(label->font()).lineSpacing();
    ASSERT_TRUE(cut);
    ASSERT_FALSE(lines.isEmpty());
    // A label lower than one line still gets one line, hence the larger of the two heights.
    // Otherwise the lines must fit: at a spacing of 15, a height of 40 holds two lines, 30 pixels,
    // and no third.
    EXPECT_LE(lines.size() * step, std::max(step, label->height()));
    // U+2026 is the ellipsis, the sign to the reader that the message goes on.
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    EXPECT_TRUE(message.startsWith(lines.first())) << lines.first().toStdString();

    // Nothing is painted below the last whole line: no line shows cut in half.
    const QRect box = label->geometry();
    // The pixel check needs a strip below the last whole line. With spacing 15 and height 40 it is
    // 10 pixels high, room enough for the upper part of a third line to show if it were painted.
    ASSERT_LT(lines.size() * step, box.height()) << "the font leaves no room for a part line";
    const QImage pixels = rendered(window);
    // Shows that the message was painted at all. Without it, an empty label would pass the check
    // on the strip below.
    EXPECT_TRUE(inkBelow(pixels, box, 0));
    EXPECT_FALSE(inkBelow(pixels, box, lines.size() * step));

    // A message that fits needs no tooltip.
    label->setMessage(QStringLiteral("Ready to install"));
    EXPECT_TRUE(label->toolTip().isEmpty());
    EXPECT_EQ(Vane::MessageLabel::FittedLines(label->text(), label->font(), label->size()),
              QStringList{QStringLiteral("Ready to install")});
}

TEST_F(UpdateWindowTest, HandOverStartsNothingUnlessTheDocumentClosedAndTheFileIsIntact)
{
    struct Case {
        const char* what;
        bool documentCloses;
        bool tamper;
        bool starts;
        QStringList steps; // "start" stands for "start <installer>"
        Stage stage;
        bool reported;
    };
    // The document is closed before anything else is decided. If it stays open, nothing more
    // happens and the user may try again. If the file no longer fits its digest, the document is
    // reopened, nothing starts and the stage is Failed. If the start itself fails, the document is
    // reopened too, but the stage stays ReadyToInstall and one exception is reported.
    const Case cases[] = {
        {"the user keeps the document", false, false, true, {QStringLiteral("close")}, Stage::ReadyToInstall, false},
        {"the file changed after it arrived", true, true, true,
         {QStringLiteral("close"), QStringLiteral("reopen")}, Stage::Failed, false},
        {"the installer does not start", true, false, false,
         {QStringLiteral("close"), QStringLiteral("start"), QStringLiteral("reopen")}, Stage::ReadyToInstall, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fakes live as long as the test, so the records of the last pass are cleared and the
        // answers set anew before each one.
        handOver.log->steps.clear();
        handOver.closer->answer = c.documentCloses;
        handOver.starter->answer = c.starts;
        unhandled.clear();
        VaneUpdateWindow& window = download(downloadable());
        ASSERT_EQ(window.CurrentStage(), Stage::ReadyToInstall);
        const QString installer = window.DownloadFile();
        if (c.tamper)
            TestSupport::writeFile(installer, "something else");
        click("btnOK");
        QStringList expected = c.steps;
        // The table cannot name the installer, whose path is known after the download. The anchors
        // make the pattern match the bare word "start" and leave "close" and "reopen" as they are.
        expected.replaceInStrings(QRegularExpression(QStringLiteral("^start$")), QStringLiteral("start ") + installer);
        EXPECT_EQ(handOver.log->steps, expected);
        EXPECT_EQ(window.CurrentStage(), c.stage);
        // In none of the three cases may the application quit, since no installer is running.
        EXPECT_TRUE(services.quitter->exitCodes.isEmpty());
        EXPECT_EQ(unhandled.size(), c.reported ? 1 : 0);
        if (c.tamper) {
            EXPECT_EQ(text("lblInstallMessage"), QStringLiteral("The downloaded file appears to be corrupted."));
        }
        // Removes the download and also ends the window, so the next pass starts with a new one.
        click("btnCancel");
        EXPECT_FALSE(QFileInfo::exists(installer));
    }
}

TEST_F(UpdateWindowTest, StopEndsTheDownloadAndRemovesIt)
{
    HttpResponse slow = answer(200, kInstaller);
    // Three seconds without an answer keep the download running while the test stops it.
    slow.delayMs = 3000;
    server.route(QStringLiteral("/slow.exe"), slow);
    EntryFields s = downloadable();
    s.installerUrl = server.url(QStringLiteral("/slow.exe")).toString();
    VaneUpdateWindow& window = offer({makeEntry(s)});
    click("btnOK");
    ASSERT_EQ(window.CurrentStage(), Stage::Downloading);
    const QString folder = window.DeleteOnCancel().value(0);
    ASSERT_TRUE(QFileInfo(folder).isDir());
    // Waits until the server has the request, so that Stop ends a transfer under way and not one
    // that has yet to begin.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsFor(QStringLiteral("/slow.exe")) == 1; }));
    // Escape must act like the button that reads "Stop" at this stage.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(VaneUpdateWindow::Existing(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Lets events run on for 300 ms, so that a late signal of the ended transfer has time to do
    // harm. The window is gone by then, and no quit may follow.
    TestSupport::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(services.quitter->exitCodes.isEmpty());
}

TEST_F(UpdateWindowTest, ReturnPressesTheEnabledOKButton)
{
    VaneUpdateWindow& window = offer({makeEntry(downloadable())});
    // With the focus on the other button, Return must still press OK and not the button that has
    // the focus.
    control<QPushButton>("btnCancel")->setFocus();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(window.CurrentStage(), Stage::Downloading);
    const qsizetype sent = server.requests().size();
    // OK is disabled during the download, so this second Return must do nothing. The request count
    // below would be 2 if it had started another download.
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(waitForStage(Stage::ReadyToInstall));
    EXPECT_EQ(requestsFor(QStringLiteral("/Kestrovane Setup.exe")), 1) << "a disabled OK sends nothing";
    EXPECT_GE(server.requests().size(), sent);

    // A quit that is no hand-over takes the download with it, folder and all.
    const QString folder = window.DeleteOnCancel().value(0);
    ASSERT_TRUE(QFileInfo(folder).isDir());
    delete &window;
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(UpdateWindowTest, CancellingARequiredUpdateQuits)
{
    TestSupport::UseTestPublisherKey key;
    EntryFields s = downloadable("1.2");
    // The running version 1.1.3 is below 1.2, which makes this update a required one: declining it
    // ends the application instead of just the window.
    s.minimumVersion = "1.2";
    const QByteArray payload = QByteArray("[") + Platform::dumpJson(entryJson(s)).toUtf8() + "]";
    server.route(QStringLiteral("/manifest"), answer(200, TestSupport::ManifestSigner::instance().packet(payload)));
    struct Case {
        const char* what;
        bool documentCloses;
        bool dryRun;
        QStringList steps;
        QList<int> exitCodes;
    };
    // Declining first asks the document to close, and the quit with code 0 follows only if it did.
    // In a dry run neither happens.
    const Case cases[] = {
        {"quits after the document closed", true, false, {QStringLiteral("close")}, {0}},
        {"the user keeps the document", false, false, {QStringLiteral("close")}, {}},
        {"a dry run only closes", true, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handOver.log->steps.clear();
        handOver.closer->answer = c.documentCloses;
        services.quitter->exitCodes.clear();
        auto checker = makeChecker();
        if (c.dryRun) {
            // The dry run takes the bare JSON, without a packet or a server, and its window is
            // there when the call returns. The other branch has to wait for the answer to its
            // request.
            checker->TestUpdate(QString::fromUtf8(payload));
        } else {
            ASSERT_TRUE(checker->ExecuteAsync());
            ASSERT_TRUE(TestSupport::waitUntil([] { return VaneUpdateWindow::Existing() != nullptr; }));
        }
        ASSERT_NE(VaneUpdateWindow::Existing(), nullptr);
        EXPECT_EQ(checker->Result(), Vane::UpdateResult::RequiredUpdateAvailable);
        click("btnCancel");
        EXPECT_EQ(handOver.log->steps, c.steps);
        EXPECT_EQ(services.quitter->exitCodes, c.exitCodes);
        // The window may still be open in the case where the user kept the document. It is deleted
        // so that the next pass does not find it and mistake it for its own.
        delete VaneUpdateWindow::Existing();
    }
}

TEST_F(UpdateWindowTest, DryRunDownloadsNothing)
{
    EntryFields s = downloadable();
    const QByteArray payload = QByteArray("[") + Platform::dumpJson(entryJson(s)).toUtf8() + "]";
    auto checker = makeChecker();
    checker->TestUpdate(QString::fromUtf8(payload));
    VaneUpdateWindow* window = VaneUpdateWindow::Existing();
    ASSERT_NE(window, nullptr);
    click("btnOK");
    // The stage reads Downloading although no transfer exists; the message, the empty list of
    // folders and the request count tell the two apart.
    EXPECT_EQ(window->CurrentStage(), Stage::Downloading);
    EXPECT_EQ(text("lblInstallMessage"), QStringLiteral("(Dry run, not really installing)"));
    EXPECT_TRUE(window->DeleteOnCancel().isEmpty());
    // Leaves 200 ms for a request to reach the server, so that the count of 0 is not merely taken
    // too early.
    TestSupport::waitUntil([] { return false; }, 200);
    EXPECT_EQ(requestsFor(QStringLiteral("/Kestrovane Setup.exe")), 0);
    click("btnCancel");
    EXPECT_EQ(VaneUpdateWindow::Existing(), nullptr);
}

// The payment question is a real modal message box, answered from inside its own event loop.
TEST_F(UpdateWindowTest, PaidUpdateAsksBeforeDownloading)
{
    // The real service takes the place of the recording fake for this test, because the question
    // has to appear as a message box that can be found and clicked.
    const auto previous = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    EntryFields s = downloadable();
    s.requiresPayment = true;
    VaneUpdateWindow& window = offer({makeEntry(s)});
    QString asked;
    // Must be called before the click: the click does not return while the box is open, so the
    // answer has to be waiting as a timer that fires in the box's own event loop. The caption is
    // captured by value, since the argument is gone when the timer fires.
    auto answerWith = [&](const QString& caption) {
        QTimer::singleShot(50, [&, caption] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked = box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == caption)
                    button->click();
            }
        });
    };
    answerWith(QStringLiteral("Cancel"));
    click("btnOK");
    EXPECT_EQ(asked, QStringLiteral("This update is not free and will require payment. Proceed anyway?"));
    EXPECT_EQ(window.CurrentStage(), Stage::ChoosingUpdate);
    EXPECT_TRUE(control<QPushButton>("btnOK")->isEnabled());
    // Declining puts the window back as it was, with OK enabled and no update selected, so that
    // the same button can ask again.
    EXPECT_EQ(window.SelectedUpdate(), nullptr);

    answerWith(QStringLiteral("Proceed"));
    click("btnOK");
    EXPECT_EQ(window.CurrentStage(), Stage::Downloading);
    EXPECT_TRUE(waitForStage(Stage::ReadyToInstall));
    // Puts the fixture's fake back before the teardown begins.
    Platform::setDialogService(previous);
}

// A removal the system refuses is reported once, after every other file was removed.
TEST_F(UpdateWindowTest, RefusedRemovalDoesNotKeepTheOtherFiles)
{
    VaneUpdateWindow& window = download(downloadable());
    ASSERT_EQ(window.CurrentStage(), Stage::ReadyToInstall);
    const QString folder = window.DeleteOnCancel().value(0);
    const QString installer = window.DownloadFile();
    // A name that is not UTF-8 comes back from the folder's listing as another
    // name, which cannot be removed: even root is refused. Inside a sub-folder it
    // is met before the installer.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
    // The name is put together as bytes and the file made with open(), because a QString cannot
    // carry these two bytes through to the file system.
    const QByteArray badName = QFile::encodeName(folder) + "/sub/bad\xff\xfe";
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    click("btnCancel");
    EXPECT_EQ(VaneUpdateWindow::Existing(), nullptr);
    // One report for the whole removal, although the sub-folder and the folder above it cannot be
    // removed either while the file is there.
    EXPECT_EQ(unhandled.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(installer));
    ::unlink(badName.constData());
    // Clears up what the window had to leave. It comes after the unlink by exact bytes, since the
    // same unremovable name would stop it otherwise.
    Vane::DeleteRecursive(folder);
}

} // namespace
