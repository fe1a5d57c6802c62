/*
 * Checks how a roster grid becomes CSV text and how that text is saved, opened or reported as
 * failed. A shared fixture stores a three-day term in a sample document, loads it into the Roster
 * model and builds a grid from that, so the steps must run in that order. The expected bytes for
 * both layouts are held as constants, which the layout tests and the saving tests both compare
 * against. The saving tests script the dialog and opener services beforehand, run the export, then
 * inspect what was asked, written and opened. The field encoders are checked on their own, without
 * the fixture.
 */
#include "roster/panel/RosterCsvExport.h"

#include "core/Module_Database.h"
#include "platform/widgets/QtServices.h"
#include "roster/grid/RosterListBox.h"
#include "roster/model/Roster.h"
#include "tests/roster/panel/CsvReader.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SampleDocument.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>

using namespace TestSupport;

namespace {

// Puts CRLF between parts and none after the last, so "a" and "b" give a, CRLF, b. The separator
// depends on the output so far being non-empty, so an empty first part would get no line end after
// it.
QByteArray lines(std::initializer_list<const char*> parts)
{
    QByteArray out;
    for (const char* p : parts) {
        if (!out.isEmpty())
            out += "\r\n";
        out += p;
    }
    return out;
}

// Builds rows in the shape the CSV reader returns, decoding the literals as UTF-8 so that names
// such as Díaz compare equal.
std::vector<QStringList> table(std::initializer_list<std::initializer_list<const char*>> rows)
{
    std::vector<QStringList> out;
    for (const auto& row : rows) {
        QStringList fields;
        for (const char* f : row)
            fields << QString::fromUtf8(f);
        out.push_back(fields);
    }
    return out;
}

// Hidden files are included so that a leftover temporary file with a dot name would show up too.
// Subfolders are left out, and the result is sorted by name so it can be compared with a fixed
// list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Term 2 of 2021, Monday 2021-04-05 to Wednesday 2021-04-07. Columns: Alpha,
// O"Brien, =Sum (a name a spreadsheet would run), Díaz. Alpha has annual
// leave on Tuesday, Díaz "@Home" leave on Wednesday.
class RosterCsvTest : public DocumentTest {
protected:
    // The order matters: registrars, leave and shifts go into the document first, then the term,
    // and the current term id is set before InitializeTerm, which is given just the participants.
    // The grid comes last because it is filled from the loaded model.
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Collects the messages of exceptions that reach the platform handler instead of letting
        // them pass unnoticed; TearDown fails the test if there are any.
        Platform::setUnhandledExceptionHandler([this](const RuntimeException& e) {
            unhandled << e.Message();
            return true;
        });
        // The order of these four calls fixes the grid columns: regs[0] to regs[3] are columns 0
        // to 3, and assign() uses the same indexes.
        regs.push_back(doc.addRegistrar(QStringLiteral("Alpha"), QStringLiteral("Ann"), 3));
        regs.push_back(doc.addRegistrar(QStringLiteral("O\"Brien"), QStringLiteral("Pat"), 1));
        regs.push_back(doc.addRegistrar(QStringLiteral("=Sum"), QStringLiteral("Eve"), 2));
        regs.push_back(doc.addRegistrar(QString::fromUtf8("Díaz"), QString::fromUtf8("José"), 4));
        // Kept out of regs on purpose: this registrar exists in the document but takes no part in
        // the term.
        outsider = doc.addRegistrar(QStringLiteral("Zulu"), QStringLiteral("Zed"), 2);
        doc.addLeave(regs[0], QStringLiteral("Annual"), QStringLiteral("2021-04-06"), QStringLiteral("2021-04-06"));
        doc.addLeave(regs[3], QStringLiteral("@Home"), QStringLiteral("2021-04-07"), QStringLiteral("2021-04-07"));
        // The names and short names carry a comma, a leading plus and double quotes, so that
        // headers and cells both need escaping.
        addShift("Weekday, Long", "W,L", 496);
        addShift("+Extra", "+E", 496);
        addShift("Night \"N\"", "Ni", 510);
        addShift("Session", "SS", 497);
        term = doc.addTerm(2021, 2, QStringLiteral("2021-04-05"), QStringLiteral("2021-04-07"));
        Roster::setCurrentTermID(term);
        ASSERT_EQ(Roster::InitializeTerm(regs), Roster::InitializeTermResult::Created);
        Roster::LoadCurrentTerm();
        {
            // The assignments are committed as one action, and the scope is closed before the grid
            // is built from the model.
            Roster::ActionScope scope;
            assign(0, "2021-04-05", "Weekday, Long");
            assign(1, "2021-04-05", "+Extra");
            // The third column gets two shifts on one day. By registrar they share one cell,
            // "SS/Ni", which is not the order of assignment; by shift the same name stands in two
            // columns.
            assign(2, "2021-04-05", "Night \"N\"");
            assign(2, "2021-04-05", "Session");
            assign(3, "2021-04-06", "Weekday, Long");
            assign(1, "2021-04-07", "Night \"N\"");
            scope.commit();
        }
        grid = std::make_unique<RosterListBox>();
        grid->InitializeDailyRoster();
    }

    // The grid is destroyed before the model it was built from is reset. The handler is removed
    // here because it captures this fixture, which is about to go away.
    void TearDown() override
    {
        grid.reset();
        Platform::setUnhandledExceptionHandler(nullptr);
        Roster::ResetModel();
        DocumentTest::TearDown();
        EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join(QLatin1Char('\n')).toStdString();
    }

    // Records the new id under the full name, which is the key assign() looks up.
    void addShift(const char* name, const char* shortName, std::int64_t type)
    {
        ShiftSpec s;
        s.name = QString::fromUtf8(name);
        s.shortName = QString::fromUtf8(shortName);
        s.type = type;
        shifts[name] = doc.addShift(s);
    }

    // The column is the participant's index in the term. The shift must be a name already passed
    // to addShift, since operator[] on the map would otherwise insert an id of 0.
    void assign(int column, const char* sqlDate, const char* shift)
    {
        Roster::Reg(QStringLiteral("index"), column)
            ->AllocateShift(QDate::fromString(QString::fromLatin1(sqlDate), Qt::ISODate), Roster::Shift(shifts[shift]));
    }

    // Replaces the term's stored JSON columns, then loads the term into the model and the grid.
    void storeAndLoad(const QString& participants, const QString& shiftList, const QString& dailyRoster)
    {
        // Writes straight to the database, behind the model's back, so the model and then the grid
        // must both be loaded again to see the change.
        Module_Database::db().ExecuteSQL(
            QStringLiteral("UPDATE Terms SET Participants = ?, Shifts = ?, DailyRoster = ? WHERE Term_ID = ?"),
            {participants, shiftList, dailyRoster, static_cast<long long>(term)});
        Roster::LoadCurrentTerm();
        grid->InitializeDailyRoster();
    }

    QString path(const QString& name) const { return temp.filePath(name); }

    SampleDocument doc;
    // Ids of the participants, in column order.
    std::vector<std::int64_t> regs;
    // Id of a registrar who is in the document but not in the term.
    std::int64_t outsider = 0;
    // Shift ids by full name.
    std::map<std::string, std::int64_t> shifts;
    std::int64_t term = 0;
    std::unique_ptr<RosterListBox> grid;
    // Messages caught by the handler set in SetUp; must still be empty at the end of a test.
    QStringList unhandled;
};

// One line per day and one column per participant, with short shift names in the cells. Leave
// appears by its own name, as "Annual" on the 6th. Text that starts like a formula gets an
// apostrophe, so +E becomes '+E.
const QByteArray kByRegistrar = lines({
    R"("Date","Alpha, Ann","O""Brien, Pat","'=Sum, Eve","Díaz, José")",
    R"("5/4/2021","W,L","'+E","SS/Ni","")",
    R"("6/4/2021","Annual","","","W,L")",
    R"("7/4/2021","","Ni","","'@Home")",
});

// One column per shift, with the holder's name in the cells. Leave has no place here, so Alpha is
// absent on the 6th. The header is fully quoted, but the dates below it are bare.
const QByteArray kByShift = lines({
    R"("Date","Weekday, Long","'+Extra","Night ""N""","Session")",
    R"(5/4/2021,"Alpha, Ann","O""Brien, Pat","'=Sum, Eve","'=Sum, Eve")",
    R"(6/4/2021,"Díaz, José","","","")",
    R"(7/4/2021,"","","O""Brien, Pat","")",
});

} // namespace

// Compares the bytes, then the parsed fields, then the parsed fields with the grid, so that an
// expected constant that drifted from the grid would be noticed.
TEST_F(RosterCsvTest, ByRegistrarIsTheGridCellForCell)
{
    const QByteArray csv = RosterCsv::buildCsv(QStringLiteral("reg"), *grid);
    EXPECT_EQ(csv, kByRegistrar);

    const CsvReader::Table read = CsvReader::read(csv);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(read.records, table({
                                {"Date", "Alpha, Ann", "O\"Brien, Pat", "'=Sum, Eve", "Díaz, José"},
                                {"5/4/2021", "W,L", "'+E", "SS/Ni", ""},
                                {"6/4/2021", "Annual", "", "", "W,L"},
                                {"7/4/2021", "", "Ni", "", "'@Home"},
                            }));
    // Every field quoted, the dates too.
    for (const auto& record : read.quoted)
        for (bool quoted : record)
            EXPECT_TRUE(quoted);
    // What the grid shows is what was read, but for the apostrophe that keeps
    // a spreadsheet from running it.
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            // The offsets skip the header line and the date column: grid cell (0, 0) is record 1,
            // field 1.
            QString field = read.records[static_cast<size_t>(r + 1)][c + 1];
            // Stripping one apostrophe is enough, and harmless here, because no cell of the
            // fixture's grid starts with one of its own: '+E is read back as +E.
            if (field.startsWith(QLatin1Char('\'')))
                field.remove(0, 1);
            EXPECT_EQ(field, grid->cellText(r, c)) << r << "," << c;
        }
}

TEST_F(RosterCsvTest, ByShiftNamesWhoHoldsEachSlot)
{
    const QByteArray csv = RosterCsv::buildCsv(QStringLiteral("shift"), *grid);
    EXPECT_EQ(csv, kByShift);

    const CsvReader::Table read = CsvReader::read(csv);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(read.records, table({
                                {"Date", "Weekday, Long", "'+Extra", "Night \"N\"", "Session"},
                                {"5/4/2021", "Alpha, Ann", "O\"Brien, Pat", "'=Sum, Eve", "'=Sum, Eve"},
                                {"6/4/2021", "Díaz, José", "", "", ""},
                                {"7/4/2021", "", "", "O\"Brien, Pat", ""},
                            }));
    // The data lines' dates alone are bare.
    for (size_t r = 0; r < read.quoted.size(); ++r)
        for (size_t f = 0; f < read.quoted[r].size(); ++f)
            EXPECT_EQ(read.quoted[r][f], r == 0 || f > 0) << r << "," << f;
}

// An unknown kind throws rather than giving an empty or default layout.
TEST_F(RosterCsvTest, KindIgnoresLetterCaseAndRefusesOthers)
{
    EXPECT_EQ(RosterCsv::buildCsv(QStringLiteral("Shift"), *grid), kByShift);
    EXPECT_EQ(RosterCsv::buildCsv(QStringLiteral("REG"), *grid), kByRegistrar);
    EXPECT_THROW(RosterCsv::buildCsv(QStringLiteral("day"), *grid), KeyNotFoundException);
}

// A leading =, +, -, @, tab or carriage return earns an apostrophe, but the same character further
// on does not, so x=1 and a space before =1 stay as they are. Text already starting with an
// apostrophe gets no second one. The apostrophe goes inside the quotes, and inner quotes are
// doubled: ="x" becomes "'=""x""".
TEST(RosterCsvFields, FormulaLookingTextGetsAnApostrophe)
{
    // Text is the raw input and field the exact encoded output, outer quotes included.
    struct Case {
        const char* text;
        const char* field;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a\"b", R"("a""b")"},
        {"\"", R"("""")"},
        {"=1+1", R"("'=1+1")"},
        {"+61 2", R"("'+61 2")"},
        {"-3", R"("'-3")"},
        {"@SUM(A1)", R"x("'@SUM(A1)")x"},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"=\"x\"", R"("'=""x""")"},
        {"x=1", R"("x=1")"},
        {" =1", R"(" =1")"},
        {"'=1", R"("'=1")"},
        {"a,b\r\nc", "\"a,b\r\nc\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RosterCsv::encodeField(QString::fromUtf8(c.text)), QString::fromUtf8(c.field)) << c.text;
}

// A date stays bare unless it holds a comma, a quote or a line break, or starts like a formula.
// The hyphens inside 2021-04-05 are harmless, while -5/4 is quoted and given an apostrophe. An
// empty date stays empty, unlike encodeField, which turns empty text into a pair of quotes.
TEST(RosterCsvFields, DateIsBareUnlessItNeedsQuotes)
{
    struct Case {
        const char* text;
        const char* field;
    } cases[] = {
        {"5/4/2021", "5/4/2021"},
        {"05.04.2021", "05.04.2021"},
        {"2021-04-05", "2021-04-05"},
        {"Mon 5 Apr 2021", "Mon 5 Apr 2021"},
        {"Apr 5, 2021", R"("Apr 5, 2021")"},
        {"5 \"Apr\" 2021", R"("5 ""Apr"" 2021")"},
        {"5\n4", "\"5\n4\""},
        {"5\r4", "\"5\r4\""},
        {"-5/4", R"("'-5/4")"},
        {"=5/4", R"("'=5/4")"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RosterCsv::encodeDateField(QString::fromUtf8(c.text)), QString::fromUtf8(c.field)) << c.text;
}

TEST_F(RosterCsvTest, SlotOfSomeoneNotTakingPartNeverReachesTheFile)
{
    // O"Brien's slots handed to a registrar of the document who is not in the
    // term, and one to an id no registrar has: the term cannot be loaded so,
    // and the export goes on writing the roster that is held.
    const QByteArray held = RosterCsv::buildCsv(QStringLiteral("shift"), *grid);
    QString json = Roster::CurrentTermDailyRoster()->ToJSON();
    // The closing brace is part of the pattern so that an id cannot match the start of a longer
    // one, as 2 would match 25.
    const QString pat = QStringLiteral("\"AllocatedReg\":%1}").arg(regs[1]);
    // O"Brien holds two slots, +Extra on the 5th and Night "N" on the 7th. The check also proves
    // that the JSON is written the way the pattern expects; otherwise the replacements below could
    // do nothing.
    ASSERT_EQ(json.count(pat), 2);
    // Replaces by position, so just the first slot goes to the outsider; the next line then finds
    // the one match that is left.
    json.replace(json.indexOf(pat), pat.size(), QStringLiteral("\"AllocatedReg\":%1}").arg(outsider));
    json.replace(pat, QStringLiteral("\"AllocatedReg\":4242}"));
    Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET DailyRoster = ? WHERE Term_ID = ?"),
                                     {json, static_cast<long long>(term)});
    // The load is refused as a whole, which leaves the model as it was before the call.
    EXPECT_THROW(Roster::LoadCurrentTerm(), Roster::DamagedRosterException);

    EXPECT_EQ(RosterCsv::buildCsv(QStringLiteral("shift"), *grid), held);
    EXPECT_FALSE(held.contains("Zulu"));
}

TEST_F(RosterCsvTest, TermWithoutShiftsParticipantsOrDays)
{
    // No participants and no shifts: each line is its date alone.
    storeAndLoad(QStringLiteral("[]"), QStringLiteral("[]"), QStringLiteral(R"({"2021-04-05":[],"2021-04-06":[]})"));
    // The two layouts differ even here: dates are quoted by registrar and bare by shift.
    EXPECT_EQ(RosterCsv::buildCsv(QStringLiteral("reg"), *grid), lines({R"("Date")", R"("5/4/2021")", R"("6/4/2021")"}));
    EXPECT_EQ(RosterCsv::buildCsv(QStringLiteral("shift"), *grid), lines({R"("Date")", "5/4/2021", "6/4/2021"}));

    // No days: the header and one line end.
    storeAndLoad(QStringLiteral("[]"), QStringLiteral("[]"), QStringLiteral("{}"));
    // With no days the header is followed by CRLF, though a file with days has no line end after
    // its last line. lines() cannot produce that ending, so it is spelled out.
    EXPECT_EQ(RosterCsv::buildCsv(QStringLiteral("reg"), *grid), QByteArray("\"Date\"\r\n"));
    EXPECT_EQ(RosterCsv::buildCsv(QStringLiteral("shift"), *grid), QByteArray("\"Date\"\r\n"));
}

// The kind goes into the name with its letter case kept, so "Reg" is not lowered, although
// buildCsv ignores case.
TEST_F(RosterCsvTest, SuggestedNameCarriesTermAndKindAsPassed)
{
    EXPECT_EQ(RosterCsv::suggestedFileName(QStringLiteral("reg")), QStringLiteral("Roster 2021 Term 2 - by reg.csv"));
    EXPECT_EQ(RosterCsv::suggestedFileName(QStringLiteral("shift")), QStringLiteral("Roster 2021 Term 2 - by shift.csv"));
    EXPECT_EQ(RosterCsv::suggestedFileName(QStringLiteral("Reg")), QStringLiteral("Roster 2021 Term 2 - by Reg.csv"));
    // Read afresh: a term renumbered since the roster was loaded names the file.
    Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET Year = 2022, TermNo = 10 WHERE Term_ID = ?"),
                                     {static_cast<long long>(term)});
    EXPECT_EQ(RosterCsv::suggestedFileName(QStringLiteral("reg")), QStringLiteral("Roster 2022 Term 10 - by reg.csv"));
}

TEST_F(RosterCsvTest, ExportSavesWhereChosenAndOpensTheFile)
{
    const QString file = path(QStringLiteral("roster.csv"));
    services.dialogs->saveAnswers.push_back(file);
    RosterCsv::exportRoster(QStringLiteral("shift"), *grid);

    ASSERT_EQ(services.dialogs->saveRequests.size(), 1);
    const Platform::FileDialogSpec& request = services.dialogs->saveRequests.first();
    EXPECT_EQ(request.filter, QStringLiteral("csv (*.csv)"));
    EXPECT_EQ(request.suggestedName, QStringLiteral("Roster 2021 Term 2 - by shift.csv"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("csv"));
    EXPECT_EQ(readFile(file), kByShift);
    EXPECT_EQ(services.opener->urls, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    // The chosen file must be alone in the folder, with no temporary file left beside it.
    EXPECT_EQ(filesIn(temp.path()), QStringList{QStringLiteral("roster.csv")});
}

TEST_F(RosterCsvTest, CancelWritesAndShowsNothing)
{
    // No answer was queued, which the export sees as a cancelled save dialog.
    RosterCsv::exportRoster(QStringLiteral("reg"), *grid);
    EXPECT_EQ(services.dialogs->saveRequests.size(), 1);
    EXPECT_TRUE(filesIn(temp.path()).isEmpty());
    EXPECT_TRUE(services.opener->urls.isEmpty());
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    EXPECT_TRUE(services.dialogs->dialogs.isEmpty());
}

// The save dialog asks about overwriting the name it was given. When the export then adds .csv,
// the result is a different file that nobody has agreed to replace, so the export has to ask
// itself.
TEST_F(RosterCsvTest, NameWithoutAnExtensionGetsCsvAndAnotherFileIsReplacedOnlyWhenConfirmed)
{
    const QByteArray old("old roster");
    // A dot in a folder name does not count as an extension, so v1.2/plain still gains .csv, while
    // roster.txt and upper.CSV keep the endings they have.
    struct Case {
        const char* answered;
        const char* existing; // "" for none
        // The scripted reply to the replace question. The cases with an existing file and no
        // expected question use Cancel, so that an unwanted question would also stop the write.
        Platform::DialogButton button;
        const char* written;  // "" when nothing may be written
        // Whether the export itself must ask before replacing.
        bool asked;
    } cases[] = {
        {"plain", "", Platform::DialogButton::Action, "plain.csv", false},
        {"upper.CSV", "", Platform::DialogButton::Action, "upper.CSV", false},
        {"roster.txt", "", Platform::DialogButton::Action, "roster.txt", false},
        {"v1.2/plain", "", Platform::DialogButton::Action, "v1.2/plain.csv", false},
        // The dialog confirmed these very names.
        {"same.csv", "same.csv", Platform::DialogButton::Cancel, "same.csv", false},
        {"roster.txt", "roster.txt", Platform::DialogButton::Cancel, "roster.txt", false},
        // The dialog confirmed "kept", not "kept.csv".
        {"kept", "kept.csv", Platform::DialogButton::Cancel, "", true},
        {"kept", "kept.csv", Platform::DialogButton::None, "", true},
        {"swap", "swap.csv", Platform::DialogButton::Action, "swap.csv", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answered);
        // Each case gets its own numbered folder, so files from an earlier case cannot satisfy or
        // upset the listing checks.
        const QString folder = path(QString::number(n++));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString existing = QString::fromLatin1(c.existing);
        if (!existing.isEmpty())
            writeFile(folder + QLatin1Char('/') + existing, old);
        // The service records outlive one pass of the loop and would otherwise carry over into the
        // next case.
        services.dialogs->dialogs.clear();
        services.opener->urls.clear();
        services.dialogs->buttons = {c.button};
        services.dialogs->saveAnswers = {folder + QLatin1Char('/') + QString::fromLatin1(c.answered)};
        // Needed for v1.2/plain, whose parent folder must exist before the export can write there.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(services.dialogs->saveAnswers.front()).path()));

        RosterCsv::exportRoster(QStringLiteral("reg"), *grid);

        EXPECT_EQ(services.dialogs->dialogs.size(), c.asked ? 1 : 0);
        if (c.asked && !services.dialogs->dialogs.isEmpty()) {
            // The question names the file with the added extension, kept.csv, not the name that
            // was typed.
            EXPECT_EQ(services.dialogs->dialogs.first().message,
                      QString::fromUtf8("\u201C%1\u201D already exists. Do you want to replace it?").arg(existing));
            EXPECT_EQ(services.dialogs->dialogs.first().actionCaption, QStringLiteral("&Replace"));
            EXPECT_TRUE(services.dialogs->dialogs.first().cancelVisible);
        }
        const QString written = QString::fromLatin1(c.written);
        if (written.isEmpty()) {
            // Cancel and None both count as refusal: the old bytes stay, nothing is added and
            // nothing is opened.
            EXPECT_EQ(readFile(folder + QLatin1Char('/') + existing), old);
            EXPECT_EQ(filesIn(folder), QStringList{existing});
            EXPECT_TRUE(services.opener->urls.isEmpty());
        } else {
            const QString file = folder + QLatin1Char('/') + written;
            EXPECT_EQ(readFile(file), kByRegistrar);
            // That file alone: nothing written under a longer name beside it.
            EXPECT_EQ(filesIn(QFileInfo(file).path()), QStringList{QFileInfo(file).fileName()});
            EXPECT_EQ(services.opener->urls, QList<QUrl>{QUrl::fromLocalFile(file)});
        }
        EXPECT_TRUE(services.dialogs->messages.isEmpty());
    }
}

// The old file must survive a write that breaks off partway, with no partial file left beside it.
TEST_F(RosterCsvTest, FailedWriteKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("roster.csv"));
    const QByteArray old("an older roster that the failed export must not touch");
    writeFile(file, old);
    services.dialogs->saveAnswers.push_back(file);

    // A disk that fills up halfway: every write past 16 bytes fails.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error that the export can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers just the soft limit, because an unprivileged process may raise that again up to the
    // hard limit but could not restore a lowered hard limit.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    RosterCsv::exportRoster(QStringLiteral("reg"), *grid);
    // The limit covers the whole process, so it is lifted before anything else writes a file, and
    // before the signal handler is put back.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(filesIn(temp.path()), QStringList{QStringLiteral("roster.csv")});
    ASSERT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_TRUE(services.dialogs->messages.first().startsWith(QStringLiteral("An error occurred. ")));
    // The message must go on after the fixed opening, so that the user is given a reason.
    EXPECT_GT(services.dialogs->messages.first().size(), QStringLiteral("An error occurred. ").size());
    EXPECT_TRUE(services.opener->urls.isEmpty());
}

// Covers a folder that does not exist, a path that runs through a plain file, and a target that is
// itself a folder.
TEST_F(RosterCsvTest, UnwritableLocationIsReportedAndNothingOpened)
{
    writeFile(path(QStringLiteral("a file")), "x");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("a folder.csv"))));
    for (const QString& target : {path(QStringLiteral("missing/roster.csv")), path(QStringLiteral("a file/roster.csv")),
                                  path(QStringLiteral("a folder.csv"))}) {
        SCOPED_TRACE(target.toStdString());
        services.dialogs->messages.clear();
        // Assigned rather than appended, so each pass has exactly one answer.
        services.dialogs->saveAnswers = {target};
        RosterCsv::exportRoster(QStringLiteral("reg"), *grid);
        ASSERT_EQ(services.dialogs->messages.size(), 1);
        EXPECT_TRUE(services.dialogs->messages.first().startsWith(QStringLiteral("An error occurred. ")))
            << services.dialogs->messages.first().toStdString();
        EXPECT_TRUE(services.opener->urls.isEmpty());
    }
    // The folder a folder.csv is still there but is not listed, as filesIn() returns files alone.
    EXPECT_EQ(filesIn(temp.path()), QStringList{QStringLiteral("a file")});
}

// A failure to open comes after a successful save, so the file stays and the message gives its
// bare name without the folder.
TEST_F(RosterCsvTest, FileNoProgramOpensIsReportedAndKept)
{
    const QString file = path(QStringLiteral("roster.csv"));
    services.opener->answer = false;
    services.dialogs->saveAnswers.push_back(file);
    RosterCsv::exportRoster(QStringLiteral("reg"), *grid);
    EXPECT_EQ(readFile(file), kByRegistrar);
    EXPECT_EQ(services.dialogs->messages,
              QStringList{QString::fromUtf8("An error occurred. No program could open \u201Croster.csv\u201D.")});
}

// Unlike write errors, these failures leave exportRoster as exceptions, and they must come before
// the user is asked for a file name.
TEST_F(RosterCsvTest, FailureBeforeTheDialogShowsNoDialog)
{
    // No term has this id, as the document holds a single term.
    Roster::setCurrentTermID(term + 100);
    EXPECT_THROW(RosterCsv::exportRoster(QStringLiteral("reg"), *grid), KeyNotFoundException);
    // The valid id is restored first, so that the second exception comes from the emptied model
    // and not from the missing term.
    Roster::setCurrentTermID(term);
    Roster::ResetModel();
    EXPECT_THROW(RosterCsv::exportRoster(QStringLiteral("shift"), *grid), NilObjectException);
    EXPECT_TRUE(services.dialogs->saveRequests.isEmpty());
    EXPECT_TRUE(filesIn(temp.path()).isEmpty());
}

// The real save dialog and message box, each answered from inside its own
// modal loop, as a user would.
TEST_F(RosterCsvTest, RealDialogsAnsweredWhileTheyAreUp)
{
    // Keeps the previous service so that it can be put back below. The opener is still the
    // scripted one, and its refusal is what brings up the message box.
    const auto fakes = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    const QString file = path(QStringLiteral("chosen.csv"));
    services.opener->answer = false;
    QStringList seen;
    // exportRoster blocks in the dialogs' nested event loops, so the answers have to come from a
    // timer, which those loops keep serving. It must be started before the export.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Null while no modal window is up; both casts then fail and the tick does nothing.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            seen << QStringLiteral("save");
            // Typed, as selectFile() may lose to the folder the dialog is still loading.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                edit->setText(file);
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides the public accept
            } else {
                ADD_FAILURE() << "the save dialog has no file name field";
                // Closes the dialog even though the test has already failed, since the export
                // would otherwise wait in its modal loop for good.
                dialog->reject();
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->text();
            box->accept();
        }
    });
    poll.start();
    RosterCsv::exportRoster(QStringLiteral("shift"), *grid);
    poll.stop();
    Platform::setDialogService(fakes);

    EXPECT_EQ(readFile(file), kByShift);
    EXPECT_EQ(services.opener->urls, QList<QUrl>{QUrl::fromLocalFile(file)});
    // Checks the order as well as the number: one save dialog, then one message box, and no
    // replace question in between.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("save"),
                                 QString::fromUtf8("An error occurred. No program could open \u201Cchosen.csv\u201D.")}));
}
