/*
 * Runs PublicHolidayDownload against a local TLS server and checks the rows it leaves in the
 * PublicHolidays table and the messages it shows. A download asks for the national list, then for
 * the local one, and only when both are sound does it store the new dates, in one transaction. The
 * fixture's server picks its reply from the answers map by the "type" in the query, so a test
 * fills that map, calls run() and then reads rows(), messages() and types(). The failure tests
 * break one stage at a time and expect an untouched table.
 */
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "core/Module_Database.h"
#include "editors/HolidayServiceSettings.h"
#include "editors/PublicHolidayDownload.h"
#include "editors/StoredDates.h"
#include "editors/cc_PublicHolidays.h"
#include "platform/Json.h"
#include "roster/model/Dictionaries.h"
#include "tests/editors/EditorTestSupport.h"
#include "tests/editors/RequestWindowTesting.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace TestSupport;
using Page = cc_PublicHolidays::cc_PublicHolidays;

namespace {

const QString kKey = QStringLiteral("5f3c9a0b1d2e4f60718293a4b5c6d7e8f9012345");
// The window shows one of these in each phase; the Escape test uses them to tell which request is
// being waited for.
const QString kNational = QStringLiteral("Retrieving national holidays...");
const QString kLocal = QStringLiteral("Retrieving local holidays...");
// Without a full stop this is the whole message for JSON of the wrong shape. An answer that cannot
// be parsed gives the same words with a full stop, and the exact comparisons below keep the two
// apart.
const QString kShape = QStringLiteral("There was an error retrieving information from Calendarific");

using Holidays = std::vector<std::pair<QString, QString>>; // iso, name

QByteArray answer(const Holidays& holidays)
{
    // Made an array from the start, so that answer({}) yields an empty list; a null list is tested
    // with a body of its own. The description and datetime members are extras that the download
    // has to pass over.
    Platform::Json list = Platform::Json::array();
    for (const auto& [iso, name] : holidays) {
        Platform::Json element;
        element["name"] = name.toStdString();
        element["description"] = "ignored";
        element["date"]["iso"] = iso.toStdString();
        element["date"]["datetime"] = {{"year", 2026}};
        list.push_back(element);
    }
    Platform::Json root;
    root["meta"]["code"] = 200;
    root["response"]["holidays"] = list;
    return Platform::dumpJson(root).toUtf8();
}

HttpResponse ok(const QByteArray& body)
{
    HttpResponse r;
    r.body = body;
    return r;
}

// The default body is well-formed JSON, so a case built with it fails on the HTTP status and not
// on the parsing.
HttpResponse status(int code, const QByteArray& body = "{\"meta\":{\"code\":0}}")
{
    HttpResponse r;
    r.status = code;
    r.body = body;
    return r;
}

HttpResponse stalled()
{
    HttpResponse r;
    r.stall = true;
    return r;
}

HttpResponse dropped()
{
    HttpResponse r;
    r.drop = true;
    return r;
}

// The body as a gzip stream, which the connection decodes.
HttpResponse gzipped(const QByteArray& body, bool cut = false)
{
    HttpResponse r = HttpResponse::gzipped(body);
    r.cutBody = cut;
    return r;
}

// Holds an open document, a page showing 2026 and the server that the environment variables point
// at. The server's handler looks into answers when a request arrives, so a test may change the map
// between runs; a type without an entry gets a 404.
class HolidayDownload : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(server.isListening());
        qputenv(HolidayServiceSettings::kKeyVariable, kKey.toUtf8());
        qputenv(HolidayServiceSettings::kAddressVariable, server.url("").toString().toUtf8());
        server.setHandler([this](const HttpRequestRecord& request) {
            const QString type = request.queryItem("type");
            // Sampled between the two phases, when the national list is in and the local one is
            // still being waited for.
            if (type == "local")
                transactionOpenDuringLocalRequest = Module_Database::db().inTransaction();
            const auto it = answers.find(type);
            return it == answers.end() ? status(404) : it->second;
        });
        page = std::make_unique<Page>();
        page->show();
        page->Opened();
        // The tests are written for 2026: the page lists only the chosen year, and a different
        // default would upset the row counts.
        ASSERT_EQ(page->pum_Year()->currentText(), "2026");
    }
    void TearDown() override
    {
        // The page goes first because it works on the document that DocumentTest::TearDown ends.
        // The search handler and the environment variables belong to the whole process and would
        // otherwise carry over into the next test.
        page.reset();
        Page::setSearchHandler(nullptr);
        qunsetenv(HolidayServiceSettings::kKeyVariable);
        qunsetenv(HolidayServiceSettings::kAddressVariable);
        DocumentTest::TearDown();
    }

    void run(const Platform::UrlLimits* limits = nullptr)
    {
        // run() returns after both phases and the storing, so the results can be read straight
        // away. A null limits pointer keeps the download's own limits.
        PublicHolidayDownload download(*page);
        if (limits)
            download.setLimits(*limits);
        download.run();
    }

    static void addHoliday(const QString& date, const QString& name)
    {
        Module_Database::db().ExecuteSQL("INSERT INTO PublicHolidays(SQLDate, Name) VALUES(?, ?)", {date, name});
    }

    // "date name" of every row, by date.
    static QStringList rows()
    {
        // Sorted by PubHol_ID within a date, so a day stored twice shows up as two entries in a
        // fixed order. A row with an empty name reads as its date and a trailing space.
        QStringList out;
        for (const auto& row : Module_Database::db().SelectSQL(
                 "SELECT SQLDate, Name FROM PublicHolidays ORDER BY SQLDate, PubHol_ID"))
            out << row.text("SQLDate") + " " + row.text("Name");
        return out;
    }

    // The types asked for from the `from`th request on; Qt sends a request
    // again when the connection closes before an answer, so repeats are one.
    QString types(int from = 0) const
    {
        // Example: national, national, local gives "national,local". A resend is hidden here,
        // which is why mostRepeats() exists to put a bound on it.
        QStringList out;
        for (const auto& request : server.requests().mid(from)) {
            if (out.isEmpty() || out.last() != request.queryItem("type"))
                out << request.queryItem("type");
        }
        return out.join(',');
    }

    // The most times one type was asked for in a row from the `from`th request on.
    int mostRepeats(int from = 0) const
    {
        // Example: national, national, local counts 1, 2, 1 and returns 2. Without any request the
        // result is 0.
        int most = 0;
        int run = 0;
        QString last;
        for (const auto& request : server.requests().mid(from)) {
            const QString type = request.queryItem("type");
            run = type == last ? run + 1 : 1;
            last = type;
            most = std::max(most, run);
        }
        return most;
    }

    const QStringList& messages() const { return services.dialogs->messages; }

    TrustTestCa trust;
    TlsTestServer server;
    std::map<QString, HttpResponse> answers;
    std::unique_ptr<Page> page;
    bool transactionOpenDuringLocalRequest = false;
};

} // namespace

TEST_F(HolidayDownload, BothRequestsCarryTheExactQueryForTheChosenYear)
{
    // The page opens on 2026, so choosing 2025 proves that the year in the query comes from the
    // menu. The targets are compared whole, which also fixes the order of the parameters.
    page->pum_Year()->setCurrentIndex(page->pum_Year()->findText("2025"));
    answers["national"] = ok(answer({}));
    answers["local"] = ok(answer({}));
    run();
    ASSERT_EQ(server.requests().size(), 2);
    const QByteArray query = "/api/v2/holidays?api_key=" + kKey.toUtf8() + "&country=au&location=au-nsw&year=2025&type=";
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, query + "national");
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(server.requests()[1].target, query + "local");
}

TEST_F(HolidayDownload, NewDatesAreStoredOnceWithNationalNamesFirstAndStoredDatesKept)
{
    // Two dates are stored beforehand, one of them outside the chosen year. Both must be
    // recognised and keep their names, although the answer brings the same days under other names.
    addHoliday("2026-04-03", "Good Friday (kept)");
    addHoliday("2027-01-01", "Next year, stored already");
    // 26 January comes twice and the later element's name is taken. For 1 January the national
    // name wins over the local one, whichever year's day it is that the local list adds.
    answers["national"] = ok(answer({{"2026-01-26", "Australia Day (earlier element)"},
                                     {"2026-01-01", "New Year's Day"},
                                     {"2026-01-26", "Australia Day"},
                                     {"2026-04-03", "Good Friday"},
                                     {"2027-01-01", "New Year's Day"}}));
    // Only the day written in the text counts: 02:00 at +11:00 is still 3 October in UTC, yet the
    // row must say 2026-10-04. Control characters are removed and not replaced by a space, so the
    // tab leaves "SavingStarts", and the ends are trimmed.
    answers["local"] = ok(answer({{"2026-01-01", "Local New Year"},
                                  {"2026-08-03", "Bank Holiday"},
                                  {"2026-10-04T02:00:00+11:00", "  Daylight\x07 Saving\tStarts \n"}}));
    run();

    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(types(), "national,local");
    EXPECT_EQ(rows(), QStringList({"2026-01-01 New Year's Day", "2026-01-26 Australia Day",
                                   "2026-04-03 Good Friday (kept)", "2026-08-03 Bank Holiday",
                                   "2026-10-04 Daylight SavingStarts", "2027-01-01 Next year, stored already"}));
    EXPECT_FALSE(Module_Database::db().inTransaction());
    EXPECT_FALSE(transactionOpenDuringLocalRequest) << "no transaction may stay open through the modal wait";
    // The list was reloaded: this year's five dated rows.
    EXPECT_EQ(page->lb_List()->rowCount(), 5);

    // All the dates are stored by now, so the same answers bring nothing new; the table stays at
    // six rows, the five of 2026 and the one of 2027.
    run();
    EXPECT_EQ(messages(), QStringList({"No new holidays found"}));
    EXPECT_EQ(rows().size(), 6);
}

TEST_F(HolidayDownload, NamesLoseControlAndFormatCharactersButKeepTheJoiners)
{
    const QChar rlo(0x202E), zwsp(0x200B), lri(0x2066), pdi(0x2069), bom(0xFEFF), lrm(0x200E);
    // It takes two UTF-16 units, each of them only a surrogate, so the filter has to look at whole
    // code points to recognise it.
    const QString tagA = QString::fromUcs4(U"\U000E0041"); // a tag character, beyond the first plane
    // Sizdah Be-dar is spelt with non-joiners, "Sri" in Sinhala with a joiner.
    const QString sizdahBedar = QString::fromUtf8("\u0633\u06CC\u0632\u062F\u0647\u200C\u0628\u0647\u200C\u062F\u0631");
    const QString sri = QString::fromUtf8("\u0DC1\u0DCA\u200D\u0DBB\u0DD3");
    // The row of 1 May has joiners in both places: the ones at the very start and end go, while
    // the one inside the Sinhala word stays. Dropping that one as well would change how the word
    // is written.
    answers["national"] = ok(answer({
        {"2026-01-01", QString(rlo) + "New Year's Day"},
        {"2026-01-26", "Aus" + QString(zwsp) + "tralia " + lri + "Day" + pdi + bom + lrm},
        {"2026-04-02", QString(lri) + sizdahBedar + pdi},
        {"2026-04-03", "Good Friday"},
        {"2026-05-01", QChar(0x200D) + sri + zwsp + " Day" + QChar(0x200C)},
        {"2026-06-08", "King" + tagA + "'s Birthday"},
    }));
    answers["local"] = ok(answer({}));
    run();

    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(rows(), QStringList({"2026-01-01 New Year's Day", "2026-01-26 Australia Day", "2026-04-02 " + sizdahBedar,
                                   "2026-04-03 Good Friday", "2026-05-01 " + sri + " Day",
                                   "2026-06-08 King's Birthday"}));
}

TEST_F(HolidayDownload, AHolidayWhoseNameIsNothingIsStoredWithNoName)
{
    const QChar rlo(0x202E), zwsp(0x200B), lri(0x2066), pdi(0x2069);
    // The rule throughout is that a missing name never costs the day itself. The date is stored
    // with an empty name unless another element for the same day, in either list, supplies one.
    answers["national"] = ok(answer({
        {"2026-03-02", QString(rlo) + zwsp + "\x01" + pdi},
        {"2026-03-03", " \t "},
        // Joiners with nothing to join.
        {"2026-03-04", QString(QChar(0x200D)) + " " + QChar(0x200C)},
        {"2026-04-03", "Good Friday"},
        // A later element that is nothing but controls takes no name away.
        {"2026-04-03", QString(zwsp) + lri},
        // Nor does an earlier one keep a later element's name from the day.
        {"2026-04-06", QString(rlo)},
        {"2026-04-06", "Easter Monday"},
        // A national day without a name takes the local list's name for it.
        {"2026-10-05", QString(lri)},
    }));
    answers["local"] = ok(answer({{"2026-08-03", QString(lri)}, {"2026-10-05", "Labour Day"}}));
    run();

    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(rows(), QStringList({"2026-03-02 ", "2026-03-03 ", "2026-03-04 ", "2026-04-03 Good Friday",
                                   "2026-04-06 Easter Monday", "2026-08-03 ", "2026-10-05 Labour Day"}));
    // The day is a public holiday for the roster, and the page lists it with
    // its date and an empty name.
    Roster::setPublicHolidayDict();
    // The dictionary has to be filled again first, since the rows were added after the document
    // was opened.
    EXPECT_TRUE(Roster::isPublicHoliday(QDate(2026, 3, 2)));
    EXPECT_TRUE(Roster::isPublicHoliday(QDate(2026, 8, 3)));
    // Six days from the national list and one more, 3 August, from the local list; 5 October is in
    // both.
    ASSERT_EQ(page->lb_List()->rowCount(), 7);
    EXPECT_EQ(page->lb_List()->cellText(0, 0), EditorDates::shownDate("2026-03-02"));
    EXPECT_EQ(page->lb_List()->cellText(0, 1), "");

    // Found stored on the next run, whatever their names.
    run();
    EXPECT_EQ(messages(), QStringList({"No new holidays found"}));
    EXPECT_EQ(rows().size(), 7);
}

TEST_F(HolidayDownload, EmptyOrNullListsFindNothingNew)
{
    // The second body also lacks "meta", so that part is not needed for an answer to be accepted.
    for (const QByteArray& body : {answer({}), QByteArray(R"({"response":{"holidays":null}})")}) {
        // Both bodies lead to the same message, so one left over from the first would spoil the
        // comparison of the second.
        services.dialogs->messages.clear();
        answers["national"] = ok(body);
        answers["local"] = ok(body);
        run();
        EXPECT_EQ(messages(), QStringList({"No new holidays found"}));
        EXPECT_TRUE(rows().isEmpty());
    }
}

TEST_F(HolidayDownload, EveryFailedAnswerIsExplainedAndNothingIsStored)
{
    struct Case {
        const char* name;
        HttpResponse national;
        HttpResponse local;
        QString message; // a message ending in '*' is matched as its start
        QString requests;
    };
    // Two proper holidays, so that an empty table afterwards means the good half was thrown away
    // and not that there was nothing to store.
    const HttpResponse good = ok(answer({{"2026-01-01", "New Year's Day"}, {"2026-12-25", "Christmas Day"}}));
    const QString both = "national,local";
    const QString first = "national";
    const QString wrongShape = kShape;
    // The last column shows where the download stopped: a failure in the national answer must keep
    // the local request from being sent at all. Among the dates, 2026-02-30 has the right form but
    // is no day, and "2026-01-02 10:00" is refused for its space although a "T" in that place is
    // accepted. The 50 MiB of zeros are small on the wire and large only once decoded.
    const Case cases[] = {
        {"national 401", status(401), good,
         "There was an error retrieving information from Calendarific. HTTP Status: 401. Please try again later.", first},
        {"national 500", status(500, "oops"), good,
         "There was an error retrieving information from Calendarific. HTTP Status: 500. Please try again later.", first},
        {"local 404", good, status(404),
         "There was an error retrieving information from Calendarific. HTTP Status: 404. Please try again later.", both},
        {"national not JSON", ok("<html>busy</html>"), good, kShape + ".", first},
        {"local not JSON", good, ok(""), kShape + ".", both},
        {"no response", ok(R"({"meta":{}})"), good, wrongShape, first},
        {"response an array", good, ok(R"({"response":[]})"), wrongShape, both},
        {"holidays missing", good, ok(R"({"response":{}})"), wrongShape, both},
        {"holidays an object", good, ok(R"({"response":{"holidays":{}}})"), wrongShape, both},
        {"element not an object", good, ok(R"({"response":{"holidays":[1]}})"), wrongShape, both},
        {"name missing", good, ok(R"({"response":{"holidays":[{"date":{"iso":"2026-01-02"}}]}})"), wrongShape, both},
        {"name a number", good, ok(R"({"response":{"holidays":[{"name":5,"date":{"iso":"2026-01-02"}}]}})"),
         wrongShape, both},
        {"date text", good, ok(R"({"response":{"holidays":[{"name":"x","date":"2026-01-02"}]}})"), wrongShape, both},
        {"iso missing", good, ok(R"({"response":{"holidays":[{"name":"x","date":{}}]}})"), wrongShape, both},
        {"iso not a day", good, ok(answer({{"2026-02-30", "x"}})), wrongShape, both},
        {"iso short", good, ok(answer({{"26-01-02", "x"}})), wrongShape, both},
        {"iso with a space", good, ok(answer({{"2026-01-02 10:00", "x"}})), wrongShape, both},
        {"iso not text", good, ok(R"({"response":{"holidays":[{"name":"x","date":{"iso":20260102}}]}})"),
         wrongShape, both},
        {"redirect to http", HttpResponse::redirect(302, "http://127.0.0.1:9/api/v2/holidays"), good,
         QStringLiteral("An error occured. Error Code: %1. GetLastError: 0. *").arg(Platform::UrlErrorRedirect), first},
        {"national dropped", dropped(), good, "An error occured. Error Code: 2. GetLastError: 0. *", first},
        {"local dropped", good, dropped(), "An error occured. Error Code: 2. GetLastError: 0. *", both},
        // A gzip answer that cannot be decoded whole is an error, not a list.
        {"national 50 MiB of zeros", gzipped(QByteArray(50 * 1024 * 1024, '\0')), good,
         "An error occured. Error Code: 1006. GetLastError: 0. *", first},
        {"local 50 MiB of zeros cut off", good, gzipped(QByteArray(50 * 1024 * 1024, '\0'), true),
         "An error occured. Error Code: 1006. GetLastError: 0. *", both},
        // Qt takes these for whole answers; the list's own shape shows they are not.
        {"national chunked, a chunk size that is no number", good.chunked(64).withBadChunkSize("zz"), good,
         kShape + ".", first},
        {"local without a length, cut short", good, good.unannounced().cut(), kShape + ".", both},
        // Past Qt's limit of header lines its coded bytes would be the answer.
        {"national with too many header lines", gzipped(good.body).withHeaderLines(150), good,
         "An error occured. Error Code: 1008. GetLastError: 0. *", first},
    };
    // Each failure has to end in a message to the user; none may surface as an unhandled
    // exception.
    EditorTesting::UnhandledRecorder unhandled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.dialogs->messages.clear();
        // The server keeps the records of all cases, so each case looks only at those added from
        // this index on.
        const int before = server.requests().size();
        answers["national"] = c.national;
        answers["local"] = c.local;
        errno = EACCES; // a stale system error is no part of any of these failures
        run();
        ASSERT_EQ(messages().size(), 1);
        // The final "*" is only a marker and is chopped off before the comparison. It is used
        // where the text after the error number is worded by the network library.
        if (c.message.endsWith('*'))
            EXPECT_TRUE(messages()[0].startsWith(c.message.chopped(1))) << messages()[0].toStdString();
        else
            EXPECT_EQ(messages()[0], c.message);
        EXPECT_EQ(types(before), c.requests);
        // Qt's own single resend on a closed connection at most.
        EXPECT_LE(mostRepeats(before), 2);
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_FALSE(Module_Database::db().inTransaction());
    }
    EXPECT_TRUE(unhandled.messages().isEmpty()) << unhandled.messages().join(" | ").toStdString();
}

// The counterpart of the gzip cases that fail above: an intact compressed body is read like a
// plain one.
TEST_F(HolidayDownload, AGzipAnswerIsDecodedAndStored)
{
    answers["national"] = gzipped(answer({{"2026-01-01", "New Year's Day"}}));
    answers["local"] = gzipped(answer({{"2026-08-03", "Bank Holiday"}}));
    run();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(rows(), QStringList({"2026-01-01 New Year's Day", "2026-08-03 Bank Holiday"}));
}

TEST_F(HolidayDownload, AStalledServerEndsAtTheTimeoutWithNothingStored)
{
    // The first phase succeeds, so there is a finished list in hand when the second one times out,
    // and it must be discarded.
    answers["national"] = ok(answer({{"2026-01-01", "New Year's Day"}}));
    answers["local"] = stalled();
    Platform::UrlLimits limits = ModalURLConnectionWindow::defaultLimits();
    limits.transferTimeoutMs = 300;
    run(&limits);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("An error occured. Error Code: %1. GetLastError: 0. ")
                                             .arg(Platform::UrlErrorTimeout)))
        << messages()[0].toStdString();
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(HolidayDownload, EscapeInEitherPhaseStoresNothingAndSaysNothing)
{
    struct Case {
        const char* name;
        QString status;
        QString requests;
    };
    const HttpResponse good = ok(answer({{"2026-01-01", "New Year's Day"}}));
    for (const Case& c : {Case{"national", kNational, "national"}, Case{"local", kLocal, "national,local"}}) {
        SCOPED_TRACE(c.name);
        const int before = server.requests().size();
        // The local answer stalls in both cases. Were the download to go on after a cancelled
        // national request, it would hang in the next window instead of passing quietly.
        answers["national"] = c.status == kNational ? stalled() : good;
        answers["local"] = stalled();
        bool overPage = false;
        // Waits for the window with this phase's text, and for the server to have seen the
        // requests expected up to that point, before Escape is pressed. In the local case that
        // means after the national list has arrived.
        RequestWindowTesting::EscapeWhenShown escape(
            c.status,
            [&](ModalURLConnectionWindow& w) {
                // The window must sit on the top-level window that holds the page and block that
                // one alone.
                overPage = w.parentWidget() == page->window() && w.windowModality() == Qt::WindowModal;
            },
            [&] { return types(before) == c.requests; });
        run();
        EXPECT_TRUE(escape.pressed());
        EXPECT_TRUE(overPage);
        // A cancel is the user's own choice, so unlike an error it brings up no message.
        EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
        EXPECT_EQ(types(before), c.requests);
        EXPECT_TRUE(rows().isEmpty());
    }
}

TEST_F(HolidayDownload, AForeignCertificateIsAnErrorAndNothingIsStored)
{
    TlsTestServer foreign(true);
    // The answer behind the certificate is a valid one, so the handshake is the only thing that
    // can stop it from being stored.
    foreign.route("/api/v2/holidays", ok(answer({{"2026-01-01", "New Year's Day"}})));
    // Changed after the page was made and opened, yet it takes effect, because the address is
    // looked up for the download itself.
    qputenv(HolidayServiceSettings::kAddressVariable, foreign.url("").toString().toUtf8());
    run();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("An error occured. Error Code: %1. GetLastError: 0. ")
                                             .arg(static_cast<int>(QNetworkReply::SslHandshakeFailedError))))
        << messages()[0].toStdString();
    EXPECT_TRUE(foreign.requests().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(HolidayDownload, UnusableSettingsSendNothing)
{
    struct Case {
        const char* name;
        QByteArray key;
        QByteArray address;
        const char* message;
    };
    // The same port as the real server, so a request sent in spite of the plain http scheme would
    // go to a listening socket.
    const QByteArray http = "http://127.0.0.1:" + QByteArray::number(server.port());
    const Case cases[] = {
        {"no key", "", server.url("").toString().toUtf8(), "No public-holiday API key is set"},
        {"short key", kKey.toUtf8().left(12), server.url("").toString().toUtf8(), "The public-holiday API key must be"},
        {"http address", kKey.toUtf8(), http, "The public-holiday service address must be a secure https address"},
    };
    // Good answers are ready, so a request that slipped through would leave a row behind as well
    // as a record on the server.
    answers["national"] = ok(answer({{"2026-01-01", "New Year's Day"}}));
    answers["local"] = ok(answer({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.dialogs->messages.clear();
        // The case without a key removes the variable altogether instead of setting it to an empty
        // text. The short key is the first 12 of the 40 characters.
        c.key.isEmpty() ? qunsetenv(HolidayServiceSettings::kKeyVariable)
                        : qputenv(HolidayServiceSettings::kKeyVariable, c.key);
        qputenv(HolidayServiceSettings::kAddressVariable, c.address);
        run();
        ASSERT_EQ(messages().size(), 1);
        EXPECT_TRUE(messages()[0].startsWith(c.message)) << messages()[0].toStdString();
    }
    // Lets 100 ms pass so that a late request would be recorded before the list is checked.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    // Leaves no settings file behind for the tests that follow.
    QFile::remove(HolidayServiceSettings::filePath());
}

TEST_F(HolidayDownload, ALinkedSettingsFileSendsNothingAndStoresNothing)
{
    // The file a link points at is private and holds a usable key and address.
    qunsetenv(HolidayServiceSettings::kKeyVariable);
    // With both variables gone, the settings file is the only source left for the key and the
    // address.
    qunsetenv(HolidayServiceSettings::kAddressVariable);
    const QString path = HolidayServiceSettings::filePath();
    const QString target = path + QStringLiteral(".target");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // QFile::link fails when the name is already taken, so remains of an earlier run have to go
    // first.
    QFile::remove(path);
    QFile::remove(target);
    writeFile(target, R"({"ServiceAddress": ")" + server.url("").toString().toUtf8() + R"(", "APIKey": ")"
                          + kKey.toUtf8() + R"("})");
    // Readable and writable by the owner alone, so the permissions give no reason to refuse the
    // file and the link is the only one left.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(target, path));
    answers["national"] = ok(answer({{"2026-01-01", "New Year's Day"}}));
    answers["local"] = ok(answer({}));

    run();

    waitUntil([] { return false; }, 100);
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The public-holiday settings file %1 is not a regular file (it is "
                                                     "a link, a folder, a pipe or a device), so it was not read.")
                                          .arg(QDir::toNativeSeparators(path))});
    // Removing the link does not touch the file it points at, so the target is deleted separately.
    QFile::remove(path);
    QFile::remove(target);
}

// The trigger refuses one row out of three. In SQLite, RAISE(ABORT) undoes only the statement that
// failed and leaves the transaction open with its earlier rows, so an empty table and a closed
// transaction both depend on the download's own rollback.
TEST_F(HolidayDownload, AFailedWriteRollsBackEveryRowOfTheRun)
{
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER RefuseChristmas BEFORE INSERT ON PublicHolidays WHEN NEW.SQLDate = '2026-12-25' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    answers["national"] = ok(answer({{"2026-01-01", "New Year's Day"}, {"2026-01-26", "Australia Day"}}));
    answers["local"] = ok(answer({{"2026-12-25", "Christmas Day"}}));
    EditorTesting::UnhandledRecorder unhandled;
    run();
    EXPECT_EQ(messages(), QStringList({"There was an error saving data to the PublicHolidays table"}));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(Module_Database::db().inTransaction());
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

TEST_F(HolidayDownload, TheKeyIsInNoMessageAndNoLogLine)
{
    // Static because a message handler is a plain function pointer, and a lambda can only become
    // one if it captures nothing. Being static it outlives the test, hence the clear.
    static QStringList logged;
    logged.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; });

    Platform::UrlLimits limits = ModalURLConnectionWindow::defaultLimits();
    limits.transferTimeoutMs = 300;
    const HttpResponse good = ok(answer({{"2026-01-01", "New Year's Day"}}));
    // Four ways for a run to end in a message. The first server answer repeats the key in its
    // body, which must not find its way into the text or the log.
    for (const auto& [national, local] : std::vector<std::pair<HttpResponse, HttpResponse>>{
             {status(401, kKey.toUtf8()), good}, {good, dropped()}, {good, stalled()}, {ok("{\"response\":1}"), good}})
    {
        answers["national"] = national;
        answers["local"] = local;
        run(&limits);
    }
    {
        TlsTestServer foreign(true);
        qputenv(HolidayServiceSettings::kAddressVariable, foreign.url("").toString().toUtf8());
        run();
    }
    // An error text that repeats the address with its query, as some network
    // stacks word them.
    PublicHolidayDownload download(*page);
    // Puts a function in place of the request window, so nothing is sent and the error text can be
    // chosen freely.
    download.setRequester([](QWidget*, const QString& params, const QString& url, const QString&,
                             const Platform::UrlLimits&) {
        auto content = std::make_shared<HTTPContent>();
        content->Status = HTTPContent::Statuses::Error;
        content->ErrorCode = 99;
        // toUpper() turns the key's "5f3c" into "5F3C", so a replacement that minds the case would
        // miss it.
        content->ErrorMessage = "GetLastError: 0. Error transferring " + url + "?" + params.toUpper() + " - failed";
        return content;
    });
    download.run();

    // Restored ahead of the assertions, because a failed ASSERT leaves the test at once and the
    // handler would stay installed.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.*.debug=false"));

    // Four runs of the loop, one with the foreign certificate and one with the replaced requester,
    // each with exactly one message.
    ASSERT_EQ(messages().size(), 6);
    EXPECT_TRUE(messages().last().startsWith("An error occured. Error Code: 99. GetLastError: 0. Error transferring"));
    EXPECT_TRUE(messages().last().contains("[API key]"));
    for (const QString& text : messages() + logged)
        EXPECT_FALSE(text.contains(kKey, Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(logged.isEmpty()) << "the debug log was meant to be on";
}

TEST_F(HolidayDownload, ThePagesButtonRunsTheDownloadEndToEnd)
{
    // With no handler set, the button must still be enabled and start the real download. A fresh
    // page is used, made after the handler was cleared.
    Page::setSearchHandler(nullptr);
    Page fresh;
    fresh.show();
    fresh.Opened();
    ASSERT_TRUE(fresh.btn_SearchPubHol()->isEnabled());
    answers["national"] = ok(answer({{"2026-01-01", "New Year's Day"}, {"2026-12-25", "Christmas Day"}}));
    answers["local"] = ok(answer({{"2026-08-03", "Bank Holiday"}}));
    // The click returns only after both modal phases are over, so the rows can be checked on the
    // next line.
    QTest::mouseClick(fresh.btn_SearchPubHol(), Qt::LeftButton);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(types(), "national,local");
    EXPECT_EQ(rows(), QStringList({"2026-01-01 New Year's Day", "2026-08-03 Bank Holiday", "2026-12-25 Christmas Day"}));
    ASSERT_EQ(fresh.lb_List()->rowCount(), 3);
    // The list is in date order, so the local holiday of 3 August stands between the two national
    // ones, in row 1.
    EXPECT_EQ(fresh.lb_List()->cellText(1, 1), EditorTesting::shown("Bank Holiday"));

    // A server that hangs up: one click sends the national request, key and
    // all, at most twice, and the local one not at all.
    answers["national"] = dropped();
    const int before = server.requests().size();
    QTest::mouseClick(fresh.btn_SearchPubHol(), Qt::LeftButton);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("An error occured. Error Code: 2. ")) << messages()[0].toStdString();
    EXPECT_EQ(types(before), "national");
    // Counts the raw records, because types() folds a resend into one entry and could not show a
    // third attempt.
    EXPECT_LE(server.requests().size() - before, 2);
}
