/*
 * Drives rosters through small edits, loads and creations, then reads the Terms row back to check
 * that stored text and held roster agree. Each fixture puts registrars, shifts or leave into the
 * database first and has createAndLoad() make and load a roster, since a load is what reads those
 * rows. Edits go through a Registrar and are saved at once, or when an enclosing ActionScope ends.
 * Two terms matter throughout: the chosen one, set by setCurrentTermID(), and the held one, which
 * changes only after a load succeeds and whose row receives the saves.
 */
#include "tests/roster/model/RosterFixture.h"

#include "core/Module_Database.h"

using namespace Roster;

namespace {

// Column names of Terms, passed to stored() and writes() and also joined into UPDATE text, so they
// must match the schema exactly.
const QString kP = QStringLiteral("Participants");
const QString kD = QStringLiteral("DailyRoster");

// Friday 2024-02-02 and Saturday 2024-02-03; a night shift made before a day shift.
class SmallTerm : public RosterTest {
protected:
    // Kept apart from SetUp() so that a test can open another document and build the same data
    // again. Night is added before Day on purpose: the stored columns list Day first, so the tests
    // would notice if shifts came out in the order they were added.
    void build()
    {
        smith = doc.addRegistrar(QStringLiteral("Smith"), QStringLiteral("Jo"), 2);
        TestSupport::ShiftSpec night;
        night.name = QStringLiteral("Night");
        night.shortName = QStringLiteral("N");
        night.type = 510;
        nightID = doc.addShift(night);
        TestSupport::ShiftSpec dayShift;
        // The type is left at the ShiftSpec default, which the first test expects to find stored
        // as 496.
        dayShift.name = QStringLiteral("Day");
        dayShift.shortName = QStringLiteral("D");
        dayShift.shiftTime = QStringLiteral("08-16");
        dayID = doc.addShift(dayShift);
        term = doc.addTerm(2024, 1, QStringLiteral("2024-02-02"), QStringLiteral("2024-02-03"));
        createAndLoad(term, {smith});
    }
    void SetUp() override
    {
        // The base fixture has to be set up first, because build() writes through what it
        // prepares.
        RosterTest::SetUp();
        build();
    }
    // Looks the participant up anew at each call, so the result belongs to the roster held now,
    // even after recreate() or a load has swapped it.
    std::shared_ptr<Registrar> jo() { return Reg(QStringLiteral("index"), 0); }
    // A roster is never made twice for one term: a new term on the same days.
    void recreate(const std::vector<std::int64_t>& regs)
    {
        // Overwrites the member, so later stored(..., term) calls read the new row and no longer
        // the one made in SetUp().
        term = doc.addTerm(2024, 2, QStringLiteral("2024-02-02"), QStringLiteral("2024-02-03"));
        createAndLoad(term, regs);
    }

    // A sequence of edits that touches both columns several times.
    void edit()
    {
        jo()->AllocateShift(day("2024-02-02"), Shift(dayID));
        jo()->AllocateShift(day("2024-02-03"), Shift(nightID));
        // 3 February already has the Night shift from the step before, so the day off lands on an
        // occupied day.
        jo()->AllocateLeave(day("2024-02-03"), QStringLiteral("OFF"));
        // Empties the Day slot taken in the first step, so that the next step marks a free day as
        // off.
        jo()->ClearAllocations(day("2024-02-02"));
        jo()->AllocateLeave(day("2024-02-02"), QStringLiteral("OFF"));
    }

    std::int64_t smith = 0, nightID = 0, dayID = 0, term = 0;
};

TEST_F(SmallTerm, StoredJsonFollowsEveryEdit)
{
    // The shift IDs go in first, one arg() at a time, because arg() fills the lowest marker left.
    // The two holders then go into %3 and %4 through the two-string overload, which fills both in
    // one pass. Holders are raw JSON, either null or a number without quotes.
    const QString slotText = QStringLiteral("[{\"Shift_ID\":%1,\"AllocatedReg\":%3},{\"Shift_ID\":%2,\"AllocatedReg\":%4}]");
    auto roster = [&](const char* d1, const char* n1, const char* d2, const char* n2) {
        return QStringLiteral("{\"2024-02-02\":") + slotText.arg(dayID).arg(nightID).arg(QLatin1String(d1), QLatin1String(n1))
            + QStringLiteral(",\"2024-02-03\":") + slotText.arg(dayID).arg(nightID).arg(QLatin1String(d2), QLatin1String(n2))
            + QStringLiteral("}");
    };
    // Only %1 is filled here. The later person.arg(a, b) fills %2 with the entries of TermLeave
    // and %3 with whatever follows that object, such as the "Leave" key.
    const QString person = QStringLiteral("{\"LastName\":\"Smith\",\"FirstName\":\"Jo\",\"Level\":2,\"Transition\":\"start\","
                                          "\"Notes\":\"\",\"Reg_ID\":%1,\"TermLeave\":{%2}%3}")
                               .arg(smith);

    // A newly created roster has no "Leave" key yet; it appears with the first day off saved
    // further down.
    EXPECT_EQ(stored(kP, term), QStringLiteral("[") + person.arg(QString(), QString()) + QStringLiteral("]"));
    EXPECT_EQ(stored(QStringLiteral("Shifts"), term),
              QStringLiteral("[{\"Shift_ID\":%1,\"Name\":\"Day\",\"ShortName\":\"D\",\"Type\":496,\"ShiftTime\":\"08-16\","
                             "\"BlockStartDay\":0,\"Duration\":1,\"BlockDaysPre\":0,\"BlockDaysPost\":0,\"Participants\":31},"
                             "{\"Shift_ID\":%2,\"Name\":\"Night\",\"ShortName\":\"N\",\"Type\":510,\"ShiftTime\":\"\","
                             "\"BlockStartDay\":0,\"Duration\":1,\"BlockDaysPre\":0,\"BlockDaysPost\":0,\"Participants\":31}]")
                  .arg(dayID)
                  .arg(nightID));
    // Creation writes a slot for every shift on both days, with null for a free one, so slots are
    // never simply absent.
    EXPECT_EQ(stored(kD, term), roster("null", "null", "null", "null"));

    const QString regID = QString::number(smith);
    // No ActionScope is open, so the save has happened by the time the call returns and the column
    // can be read on the next line.
    jo()->AllocateShift(day("2024-02-02"), Shift(dayID));
    EXPECT_EQ(stored(kD, term), roster(qPrintable(regID), "null", "null", "null"));
    // The return value lists the shifts that were freed, here the single Day shift.
    EXPECT_EQ(jo()->ClearAllocations(day("2024-02-02")), std::vector<std::int64_t>{dayID});
    EXPECT_EQ(stored(kD, term), roster("null", "null", "null", "null"));

    jo()->AllocateLeave(day("2024-02-03"), QStringLiteral("OFF"));
    // A day off is kept with the person in Participants, not in DailyRoster.
    EXPECT_EQ(stored(kP, term),
              QStringLiteral("[") + person.arg(QStringLiteral("\"2024-02-03\":\"OFF\""), QStringLiteral(",\"Leave\":[]"))
                  + QStringLiteral("]"));
    jo()->ClearAllocations(day("2024-02-03"));
    // Clearing removes the date from TermLeave, but the empty "Leave" list stays, so the text does
    // not return to what creation wrote.
    EXPECT_EQ(stored(kP, term), QStringLiteral("[") + person.arg(QString(), QStringLiteral(",\"Leave\":[]")) + QStringLiteral("]"));
    EXPECT_EQ(CurrentTermDailyRoster()->ToJSON(), stored(kD, term));
}

TEST_F(SmallTerm, ActionScopeWritesEachColumnOnceWithTheSameResult)
{
    // The first pass runs without a scope, each edit saving by itself, and gives the texts the
    // scoped pass must reproduce.
    edit();
    const QString participants = stored(kP, term);
    const QString daily = stored(kD, term);

    // Starts again on another document. The stored texts contain registrar and shift IDs, so the
    // comparison at the end holds only if build() is given the same IDs as before.
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    build();
    // Counting starts after build(), so the writes that create the roster are left out.
    countWrites();
    {
        // commit() is not called: leaving the block normally is enough to write the pending
        // columns and end the transaction.
        ActionScope scope;
        edit();
        // Within the scope the edits change only the held roster; a count above zero would mean
        // that an edit saved by itself.
        EXPECT_EQ(writes(kP), 0);
        EXPECT_EQ(writes(kD), 0);
    }
    // edit() changes each column more than once, yet closing the scope writes each a single time,
    // with its final state.
    EXPECT_EQ(writes(kP), 1);
    EXPECT_EQ(writes(kD), 1);
    EXPECT_EQ(stored(kP, term), participants);
    EXPECT_EQ(stored(kD, term), daily);
    EXPECT_FALSE(Module_Database::db().inTransaction());
}

// An exception that passes through the scope must undo more than the roster columns: the registrar
// row inserted inside it has to go as well.
TEST_F(SmallTerm, ExceptionInsideAnActionRollsEverythingBack)
{
    const QString participants = stored(kP, term);
    const QString daily = stored(kD, term);
    try {
        // Declared inside the try block so that its destructor runs during unwinding, before the
        // handler, and the checks below see the finished rollback.
        ActionScope scope;
        edit();
        doc.addRegistrar(QStringLiteral("Late"), QStringLiteral("Comer"), 1);
        throw RuntimeException(QStringLiteral("stop"));
    } catch (const RuntimeException&) {
    }
    EXPECT_EQ(stored(kP, term), participants);
    EXPECT_EQ(stored(kD, term), daily);
    // Smith alone is left; a count of 2 would mean the insert of "Late" had survived.
    EXPECT_EQ(RegistrarDict().Count(), 1);
    EXPECT_FALSE(Module_Database::db().inTransaction());
}

TEST_F(SmallTerm, AFailedActionIsDroppedWholeAndNeverMetAgain)
{
    const QString participants = stored(kP, term);
    const QString daily = stored(kD, term);
    SQLiteDatabase& db = Module_Database::db();
    // The trigger refuses updates of Terms but not inserts, so a term can still be added further
    // down while it is in place. Being TEMP, it belongs to this connection and is not stored in
    // the document.
    db.ExecuteSQL(QStringLiteral("CREATE TEMP TRIGGER FullDisk BEFORE UPDATE ON main.Terms "
                                 "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    // The edits themselves succeed, since they are only held back; the error comes from the write
    // as the scope closes. ActionScope's destructor must therefore be allowed to throw, or the
    // program would terminate here.
    EXPECT_THROW(
        {
            ActionScope scope;
            edit();
        },
        DatabaseException);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(stored(kP, term), participants);
    EXPECT_EQ(stored(kD, term), daily);

    // Moving on meets the failure no more: choosing and loading terms, even
    // while the document still cannot be written.
    const std::int64_t other = doc.addTerm(2024, 3, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01"));
    // If the dropped edits were still waiting to be saved, choosing or loading a term could try
    // them again and run into the trigger.
    EXPECT_NO_THROW(setCurrentTermID(other));
    EXPECT_NO_THROW(setCurrentTermID(term));
    EXPECT_NO_THROW(LoadTerm(term));
    // The load has also replaced the edited roster in memory, so the dropped edits are gone from
    // there too.
    EXPECT_EQ(CurrentTermDailyRoster()->ToJSON(), daily);

    // Nor does a later action write the dropped one.
    db.ExecuteSQL(QStringLiteral("DROP TRIGGER temp.FullDisk"));
    countWrites();
    {
        ActionScope nextAction;
        jo()->AllocateShift(day("2024-02-02"), Shift(dayID));
    }
    EXPECT_EQ(writes(kD), 1);
    // The new action touches no day off. A write to Participants here could only come from the
    // days off of the dropped action.
    EXPECT_EQ(writes(kP), 0);
    EXPECT_EQ(stored(kD, term), CurrentTermDailyRoster()->ToJSON());
    EXPECT_EQ(stored(kP, term), participants);
}

// The roster stays held after its row is gone, so an edit can still be made in memory, and it is
// the save that must raise. EXPECT_THROW also accepts types derived from the one named.
TEST_F(SmallTerm, SaveIntoAMissingTermRaises)
{
    Module_Database::db().ExecuteSQL(QStringLiteral("DELETE FROM Terms"));
    EXPECT_THROW(jo()->AllocateShift(day("2024-02-02"), Shift(dayID)), KeyNotFoundException);
    EXPECT_THROW(jo()->AllocateLeave(day("2024-02-03"), QStringLiteral("OFF")), KeyNotFoundException);
    EXPECT_THROW(
        {
            ActionScope scope;
            jo()->ClearAllocations(day("2024-02-02"));
        },
        KeyNotFoundException);
    // The scoped attempt must not leave its transaction open, or later work on this connection
    // would run inside it.
    EXPECT_FALSE(Module_Database::db().inTransaction());
}

// A person has one entry a day: giving the Night shift on 2 February takes the Day shift away, and
// both the slot and the person's own record must show it.
TEST_F(SmallTerm, ReplacingAFilledSlotWithdrawsTheOldEntry)
{
    auto other = doc.addRegistrar(QStringLiteral("Other"), QStringLiteral("O"), 3);
    // The term made in SetUp() has Smith as its only participant, so a second person needs a
    // roster created with both.
    recreate({smith, other});
    jo()->AllocateShift(day("2024-02-02"), Shift(dayID));
    jo()->AllocateShift(day("2024-02-02"), Shift(nightID));
    EXPECT_EQ(CurrentTermDailyRoster()->ShiftAssignment(day("2024-02-02"), Shift(dayID)), nullptr);
    EXPECT_EQ(CurrentTermDailyRoster()->ShiftAssignment(day("2024-02-02"), Shift(nightID)), jo());
    // The freed slot must also be open to the other participant, not merely read as empty.
    EXPECT_TRUE(Reg(QStringLiteral("index"), 1)->CanAcceptShift(day("2024-02-02"), Shift(dayID), false, true));
}

TEST_F(SmallTerm, AFailedLoadLeavesTheHeldRosterWhole)
{
    const auto other = doc.addRegistrar(QStringLiteral("Other"), QStringLiteral("O"), 3);
    recreate({smith, other});
    jo()->AllocateShift(day("2024-02-03"), Shift(nightID));
    // Saving once brings Participants into the form later saves produce, which can differ from
    // what creation wrote, as with the "Leave" key. Without this the comparison after the repair
    // could fail on form alone.
    SaveRegistrarTermLeaveChanges();
    const QString participants = stored(kP, term);
    const QString daily = stored(kD, term);
    // A complete free slot. The last slot of the DailyRoster case leaves out AllocatedReg, and its
    // day has one slot where the term has two shifts.
    const QString free = QStringLiteral("{\"Shift_ID\":%1,\"AllocatedReg\":null}");

    // Each text breaks only at its last element.
    struct Case {
        // The sound beginning is what makes these cases useful: a loader that filled the held
        // roster while reading would already have replaced part of it when it reached the bad
        // element.
        QString column, text;
    } cases[] = {
        {kP, QStringLiteral("[{\"LastName\":\"Smith\",\"Reg_ID\":%1,\"TermLeave\":{}},{\"Reg_ID\":%2,\"TermLeave\":[]}]")
                 .arg(smith)
                 .arg(other)},
        {QStringLiteral("Shifts"), QStringLiteral("[{\"Shift_ID\":%1},{\"Name\":\"Night\"}]").arg(dayID)},
        {kD, QStringLiteral("{\"2024-02-02\":[") + free.arg(dayID) + QStringLiteral(",") + free.arg(nightID)
                 + QStringLiteral("],\"2024-02-03\":[{\"Shift_ID\":%1}]}").arg(dayID)},
    };
    for (const Case& c : cases) {
        const QString good = stored(c.column, term);
        // Without a WHERE clause the text goes into both Terms rows, the one from SetUp() and the
        // one from recreate(); the checks read only the latter.
        Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET ") + c.column + QStringLiteral(" = ?"), {c.text});
        EXPECT_THROW(LoadCurrentTerm(), RuntimeException) << c.column.toStdString();
        // The text was written by someone else: no save goes over it.
        EXPECT_THROW(SaveRegistrarTermLeaveChanges(), StoredRosterChangedException) << c.column.toStdString();
        // Saves compare the row with the text last known to be stored. A failed load must not
        // adopt the broken text as that, or both saves would pass and overwrite it. Either save is
        // refused whichever of the three columns was changed.
        EXPECT_THROW(SaveDailyRosterChanges(), StoredRosterChangedException) << c.column.toStdString();
        EXPECT_EQ(stored(c.column, term), c.text) << c.column.toStdString();
        EXPECT_EQ(CurrentTermShifts().size(), 2u) << c.column.toStdString();
        // Put back, whatever is saved next must be the roster held before the load.
        Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET ") + c.column + QStringLiteral(" = ?"), {good});
        // With the good text back, the row matches what is known again, so saving is allowed
        // without another load. The result shows that no part of the broken text had entered the
        // held roster.
        SaveRegistrarTermLeaveChanges();
        SaveDailyRosterChanges();
        EXPECT_EQ(stored(kP, term), participants) << c.column.toStdString();
        EXPECT_EQ(stored(kD, term), daily) << c.column.toStdString();
        // Each case then begins from a freshly loaded roster.
        LoadCurrentTerm();
    }

    const QString before = CurrentTermDailyRoster()->ToJSON();
    // The first day is sound and differs from the held roster: Smith has the Day shift on 2
    // February, while the held one has him on Night on the 3rd. The second day is broken.
    const QString taken = QStringLiteral("{\"2024-02-02\":[{\"Shift_ID\":%1,\"AllocatedReg\":%2},")
                              .arg(dayID)
                              .arg(smith)
        + free.arg(nightID) + QStringLiteral("],\"2024-02-03\":[{\"Shift_ID\":%1}]}").arg(dayID);
    EXPECT_THROW(CurrentTermDailyRoster()->LoadDictionary(Platform::parseJson(taken)), RuntimeException);
    // Had LoadDictionary() filled the days as it read them, Smith's Day shift on 2 February would
    // show up here.
    EXPECT_EQ(CurrentTermDailyRoster()->ToJSON(), before);
}

// Two terms with rosters of their own; A (Monday and Tuesday 5-6 February)
// is held, with Ann's day shift on the Monday.
class TermSwitch : public RosterTest {
protected:
    // Term A is created and loaded last, which is what makes it the held term when a test starts.
    // Term B has Bob as its only participant, so Ann can serve as an unknown holder there.
    void SetUp() override
    {
        RosterTest::SetUp();
        ann = doc.addRegistrar(QStringLiteral("Ann"), QStringLiteral("A"), 3);
        bob = doc.addRegistrar(QStringLiteral("Bob"), QStringLiteral("B"), 2);
        TestSupport::ShiftSpec d;
        d.name = QStringLiteral("Day");
        dayID = doc.addShift(d);
        TestSupport::ShiftSpec n;
        n.name = QStringLiteral("Night");
        n.type = 510;
        nightID = doc.addShift(n);
        termB = doc.addTerm(2024, 2, QStringLiteral("2024-03-04"), QStringLiteral("2024-03-05"));
        createAndLoad(termB, {bob});
        termA = doc.addTerm(2024, 1, QStringLiteral("2024-02-05"), QStringLiteral("2024-02-06"));
        createAndLoad(termA, {ann, bob});
        Reg(QStringLiteral("id"), ann)->AllocateShift(day("2024-02-05"), Shift(dayID));
    }
    // A null text stores NULL.
    void setColumn(std::int64_t term, const QString& column, const QString& text)
    {
        // A column name cannot be a bound parameter, so it is joined into the statement, while the
        // value and the ID are bound. isNull() is used rather than isEmpty(), so an empty but
        // non-null text is stored as text.
        Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET ") + column + QStringLiteral(" = ? WHERE Term_ID = ?"),
                                         {text.isNull() ? SqlValue(nullptr) : SqlValue(text), static_cast<long long>(term)});
    }
    // Term A is held whole: its id, its lists, and its saves go into its own row.
    void expectTermAHeld(const std::string& what)
    {
        // Callers may have chosen another term by now. These checks follow the held term, and the
        // save below must reach A's row even while B is the chosen one.
        EXPECT_EQ(HeldTermID(), termA) << what;
        EXPECT_EQ(CurrentTermRegistrars().size(), 2u) << what;
        EXPECT_EQ(mRegistrars().size(), 2u) << what;
        EXPECT_EQ(CurrentTermShifts().size(), 2u) << what;
        // A failed ASSERT leaves only this helper, not the calling test, but it keeps the next
        // lines from using a null roster.
        ASSERT_TRUE(CurrentTermDailyRoster()) << what;
        EXPECT_TRUE(CurrentTermDailyRoster()->HasKey(QStringLiteral("2024-02-05"))) << what;
        EXPECT_EQ(Reg(QStringLiteral("id"), ann)->ColumnIndex, 0) << what;
        // The next click's save.
        Reg(QStringLiteral("id"), bob)->AllocateShift(day("2024-02-06"), Shift(nightID));
        EXPECT_EQ(stored(kD, termA), CurrentTermDailyRoster()->ToJSON()) << what;
        // Takes Bob off again so that the helper can run once per case and find A as it was, with
        // Ann's shift alone.
        Reg(QStringLiteral("id"), bob)->ClearAllocations(day("2024-02-06"));
    }

    std::int64_t ann = 0, bob = 0, dayID = 0, nightID = 0, termA = 0, termB = 0;
};

TEST_F(TermSwitch, AFailedLoadOfAnotherTermKeepsTheHeldTermAndWritesOnlyIntoItsRow)
{
    // The holder is inserted as raw JSON: null gives a free slot, while a text holder needs its
    // own quotes, as in the "abc" case.
    const QString slot = QStringLiteral("{\"Shift_ID\":%1,\"AllocatedReg\":%2}");
    auto dayOf = [&](const char* date, const QString& list) {
        return QStringLiteral("{\"%1\":[%2]}").arg(QLatin1String(date), list);
    };
    // A correct pair of slots, Day then Night, for the cases where the fault lies in the date keys
    // instead.
    const QString both = slot.arg(dayID).arg(QStringLiteral("null")) + QLatin1Char(',') + slot.arg(nightID).arg(QStringLiteral("null"));
    struct Case {
        // Together the cases spell out what a load demands: Participants and Shifts are lists
        // whose entries carry their IDs, and DailyRoster is an object keyed by consecutive dates.
        // Each day has one slot per shift in the term's shift order, with whole-number IDs, and a
        // holder must be a participant.
        const char* what;
        QString column;
        QString text;
    } cases[] = {
        {"participants not JSON", kP, QStringLiteral("[{")},
        {"participants not a list", kP, QStringLiteral("{}")},
        {"participant without Reg_ID", kP, QStringLiteral("[{\"LastName\":\"Bob\",\"TermLeave\":{}}]")},
        {"participants missing", kP, QString()},
        {"shift not an object", QStringLiteral("Shifts"), QStringLiteral("[1,2]")},
        {"shift without Shift_ID", QStringLiteral("Shifts"), QStringLiteral("[{\"Name\":\"Day\"}]")},
        {"daily roster not JSON", kD, QStringLiteral("{\"2024-03-04\":")},
        {"daily roster a list", kD, QStringLiteral("[]")},
        {"day with fewer slots than shifts", kD, dayOf("2024-03-04", slot.arg(dayID).arg(QStringLiteral("null")))},
        {"slots in another order", kD,
         dayOf("2024-03-04", slot.arg(nightID).arg(QStringLiteral("null")) + QLatin1Char(',') + slot.arg(dayID).arg(QStringLiteral("null")))},
        {"key that is not a date", kD, dayOf("4 March", both)},
        {"days out of order", kD,
         QStringLiteral("{\"2024-03-05\":[%1],\"2024-03-04\":[%1]}").arg(both)},
        {"a day missing", kD, QStringLiteral("{\"2024-03-04\":[%1],\"2024-03-06\":[%1]}").arg(both)},
        {"day without slots", kD, QStringLiteral("{\"2024-03-04\":null}")},
        {"holder that is text", kD,
         dayOf("2024-03-04", slot.arg(dayID).arg(QStringLiteral("\"abc\"")) + QLatin1Char(',') + slot.arg(nightID).arg(QStringLiteral("null")))},
        {"holder that is a fraction", kD,
         dayOf("2024-03-04", slot.arg(dayID).arg(QStringLiteral("1.5")) + QLatin1Char(',') + slot.arg(nightID).arg(QStringLiteral("null")))},
        {"shift id that is text", kD,
         dayOf("2024-03-04", slot.arg(QStringLiteral("\"%1\"").arg(dayID)).arg(QStringLiteral("null")) + QLatin1Char(',') + slot.arg(nightID).arg(QStringLiteral("null")))},
        {"holder who is not a participant", kD,
         dayOf("2024-03-04", slot.arg(dayID).arg(ann) + QLatin1Char(',') + slot.arg(nightID).arg(QStringLiteral("null")))},
    };
    for (const Case& c : cases) {
        const QString good = stored(c.column, termB);
        setColumn(termB, c.column, c.text);
        // The page's road: the term is chosen, then loaded.
        setCurrentTermID(termB);
        EXPECT_THROW(LoadCurrentTerm(), RuntimeException) << c.what;
        expectTermAHeld(c.what);
        // The failed load must leave the damaged text as it is, neither repairing nor clearing it.
        EXPECT_EQ(stored(c.column, termB), c.text) << c.what;
        // Loading by ID is a second way in and must fail on the same text.
        EXPECT_THROW(LoadTerm(termB), RuntimeException) << c.what;
        setColumn(termB, c.column, good);
        // Choosing A again makes the chosen and the held term agree before the next case.
        setCurrentTermID(termA);
    }

    // A damaged column says what is wrong, for the user.
    setColumn(termB, kD, dayOf("2024-03-04", slot.arg(dayID).arg(QStringLiteral("null"))));
    try {
        LoadTerm(termB);
        ADD_FAILURE() << "the damaged roster loaded";
    } catch (const DamagedRosterException& e) {
        // The message counts slots: 4 March was stored with the Day slot alone, and the term has
        // two shifts, hence 1 of 2.
        EXPECT_EQ(e.Message(), QStringLiteral("The stored daily roster of this term cannot be read: "
                                              "2024-03-04 holds 1 of the term's 2 shift slots."));
    }
}

TEST_F(TermSwitch, ALoadSwapsInTheTermWithItsId)
{
    LoadTerm(termB);
    EXPECT_EQ(HeldTermID(), termB);
    // LoadTerm() also makes its term the chosen one, so no setCurrentTermID() is needed before it.
    EXPECT_EQ(CurrentTermID(), termB);
    EXPECT_EQ(CurrentTermRegistrars().size(), 1u);
    // Ann takes part in A only; finding her here would mean that people of the previous term were
    // still held.
    EXPECT_THROW(Reg(QStringLiteral("id"), ann), KeyNotFoundException);
    const QString termAText = stored(kD, termA);
    Reg(QStringLiteral("id"), bob)->AllocateShift(day("2024-03-05"), Shift(nightID));
    EXPECT_EQ(stored(kD, termB), CurrentTermDailyRoster()->ToJSON());
    EXPECT_EQ(stored(kD, termA), termAText);
}

TEST_F(TermSwitch, CreationIsBuiltAsideAndNeverOverwritesAStoredRoster)
{
    const std::int64_t termC = doc.addTerm(2024, 3, QStringLiteral("2024-04-01"), QStringLiteral("2024-04-02"));
    // Keeping the shared pointer lets the later check compare identity: a refused creation must
    // leave this very object in place, not an equal copy.
    const auto held = CurrentTermDailyRoster();
    setCurrentTermID(termC);

    EXPECT_EQ(InitializeTerm({}), InitializeTermResult::NoRegistrarsSelected);
    setCurrentTermID(termA);
    expectTermAHeld("no registrars");

    setCurrentTermID(termC);
    // 3 April is one day past the term's end on 2 April.
    setColumn(termC, QStringLiteral("StartDate"), QStringLiteral("2024-04-03"));
    EXPECT_EQ(InitializeTerm({ann}), InitializeTermResult::StartAfterEnd);
    EXPECT_EQ(CurrentTermDailyRoster(), held);
    expectTermAHeld("start after end");
    setColumn(termC, QStringLiteral("StartDate"), QStringLiteral("2024-04-01"));

    // Another program stored a roster after the page found none.
    const QString theirs = QStringLiteral("{\"2024-04-01\":[]}");
    setColumn(termC, kD, theirs);
    EXPECT_EQ(InitializeTerm({ann}), InitializeTermResult::TermHasRoster);
    EXPECT_EQ(InitializeTermMessage(InitializeTermResult::TermHasRoster), QStringLiteral("This term already has a roster."));
    EXPECT_EQ(stored(kD, termC), theirs);
    // A stored DailyRoster alone is enough to refuse creation, and Participants must then stay
    // NULL instead of being filled beside it.
    EXPECT_TRUE(stored(kP, termC).isNull());
    setColumn(termC, kD, QStringLiteral("not JSON"));
    // Unreadable text still counts as stored, so creation raises and does not treat the term as
    // empty.
    EXPECT_THROW(InitializeTerm({ann}), DamagedRosterException);
    EXPECT_EQ(stored(kD, termC), QStringLiteral("not JSON"));
    // A null QString stores NULL, which leaves the term without a roster again.
    setColumn(termC, kD, QString());

    // A load that fails after the columns are written takes the creation back.
    const auto bad = doc.addLeave(ann, QStringLiteral("Annual"), QStringLiteral("2024-04-01x"), QStringLiteral("2024-04-02"));
    // The start date "2024-04-01x" is not a date, and it is met only when the new roster is
    // loaded. By then both columns have been written, so they have to be rolled back to NULL.
    EXPECT_THROW(InitializeTerm({ann}), DamagedRosterException);
    EXPECT_TRUE(stored(kP, termC).isNull());
    EXPECT_TRUE(stored(kD, termC).isNull());
    setCurrentTermID(termA);
    expectTermAHeld("failed load after creation");

    // With the bad leave row gone the same call succeeds, which shows that the failed attempt left
    // nothing behind to block it.
    Module_Database::db().ExecuteSQL(QStringLiteral("DELETE FROM Leave WHERE Leave_ID = ?"), {static_cast<long long>(bad)});
    setCurrentTermID(termC);
    EXPECT_EQ(InitializeTerm({ann}), InitializeTermResult::Created);
    EXPECT_EQ(HeldTermID(), termC);
    // One entry for each day of the term, 1 and 2 April.
    EXPECT_EQ(CurrentTermDailyRoster()->Count(), 2);
    EXPECT_EQ(CurrentTermDailyRoster()->ToJSON(), stored(kD, termC));
}

// Term 2024-02-01 to 2024-04-30.
class LeaveLoading : public RosterTest {
protected:
    void SetUp() override
    {
        RosterTest::SetUp();
        reg = doc.addRegistrar(QStringLiteral("Lee"), QStringLiteral("Ann"), 4);
        // 2024 is a leap year, so the term has 29 + 31 + 30 = 90 days. No roster is created here,
        // because each test adds its leave rows before the load that reads them.
        term = doc.addTerm(2024, 1, QStringLiteral("2024-02-01"), QStringLiteral("2024-04-30"));
    }
    std::shared_ptr<Registrar> lee() { return Reg(QStringLiteral("index"), 0); }
    std::int64_t reg = 0, term = 0;
};

TEST_F(LeaveLoading, LeaveIsClippedToTheTerm)
{
    doc.addLeave(reg, QStringLiteral("Annual"), QStringLiteral("2024-01-25"), QStringLiteral("2024-02-03"));
    doc.addLeave(reg, QStringLiteral("Study"), QStringLiteral("2024-04-28"), QStringLiteral("2024-05-05"));
    // This row ends the day before the term starts and the next one starts the day after it ends,
    // the closest that leave can come without touching the term.
    doc.addLeave(reg, QStringLiteral("Other"), QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31"));
    doc.addLeave(reg, QStringLiteral("Other"), QStringLiteral("2024-05-01"), QStringLiteral("2024-05-09"));
    doc.addLeave(reg, QStringLiteral("ADO"), QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    createAndLoad(term, {reg});
    const auto& leave = lee()->Data()->Leave();
    // Five rows were added; the two outside the term are dropped, and the others keep the order
    // they were added in.
    ASSERT_EQ(leave.size(), 3u);
    EXPECT_EQ(leave[0].StartSQLDate, QStringLiteral("2024-02-01"));
    EXPECT_EQ(leave[0].EndSQLDate, QStringLiteral("2024-02-03"));
    EXPECT_EQ(leave[1].StartSQLDate, QStringLiteral("2024-04-28"));
    EXPECT_EQ(leave[1].EndSQLDate, QStringLiteral("2024-04-30"));
    EXPECT_EQ(leave[2].StartSQLDate, QStringLiteral("2024-02-01"));
    EXPECT_EQ(leave[2].EndSQLDate, QStringLiteral("2024-04-30"));
    // The whole-term row came last, so it holds every day; nothing outside the term.
    EXPECT_EQ(lee()->Allocations().size(), 90);
    EXPECT_EQ(lee()->Allocation(day("2024-02-02"))->LeaveType, QStringLiteral("ADO"));
    // The two lookups settle an overlap in opposite ways: Allocation() gives the row applied last,
    // ADO, while LeaveType() gives the first row that covers the date, Annual.
    EXPECT_EQ(lee()->LeaveType(QStringLiteral("2024-02-02")), QStringLiteral("Annual"));
    EXPECT_FALSE(lee()->Allocations().contains(day("2024-01-31").toJulianDay()));
    EXPECT_FALSE(lee()->Allocations().contains(day("2024-05-01").toJulianDay()));
}

TEST_F(LeaveLoading, OverlappingRowsAndReappliedDaysOff)
{
    doc.addLeave(reg, QStringLiteral("Annual"), QStringLiteral("2024-02-10"), QStringLiteral("2024-02-12"));
    doc.addLeave(reg, QStringLiteral("Study"), QStringLiteral("2024-02-12"), QStringLiteral("2024-02-14"));
    createAndLoad(term, {reg});
    EXPECT_EQ(lee()->Allocation(day("2024-02-12"))->LeaveType, QStringLiteral("Study"));
    // 12 February is in both rows, so the first match is Annual although the allocation shows
    // Study.
    EXPECT_EQ(lee()->LeaveType(QStringLiteral("2024-02-12")), QStringLiteral("Annual"));
    EXPECT_EQ(lee()->LeaveType(QStringLiteral("2024-02-20")), QString());

    lee()->AllocateLeave(day("2024-02-20"), QStringLiteral("OFF"));
    lee()->AllocateLeave(day("2024-03-01"), QStringLiteral("OFF"));
    // Leave table days under an "OFF" mark: kept in the term leave, not marked "OFF".
    Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Leave SET EndSQLDate = '2024-02-20' WHERE Type = 'Study'"));
    countWrites();
    LoadRegistrars();
    // Reloading the registrars saves Participants by itself, and once for the whole load rather
    // than once per leave row.
    EXPECT_EQ(writes(kP), 1);
    // The lengthened Study row now covers 20 February and wins over the "OFF" mark, while 1 March
    // has no leave row and keeps its mark.
    EXPECT_EQ(lee()->Allocation(day("2024-02-20"))->LeaveType, QStringLiteral("Study"));
    EXPECT_EQ(lee()->Allocation(day("2024-03-01"))->LeaveType, QStringLiteral("OFF"));
    EXPECT_EQ(lee()->Data()->TermLeave().size(), 2u);
    const QString once = stored(kP, term);

    LoadCurrentTerm();
    EXPECT_EQ(writes(kP), 2);
    // The second load does write again, but the text must be identical: loading repeatedly may not
    // add entries or reorder them.
    EXPECT_EQ(stored(kP, term), once);
}

TEST_F(LeaveLoading, DaysOffKeepTheOrderTheyWereMarkedInThroughClearing)
{
    createAndLoad(term, {reg});
    for (int d = 1; d <= 10; ++d)
        lee()->AllocateLeave(QDate(2024, 2, d), QStringLiteral("OFF"));
    // Clearing six of the ten packs the list; the rest keep their order.
    for (int d : {2, 3, 5, 6, 8, 9})
        lee()->ClearAllocations(QDate(2024, 2, d));
    // Days 1, 4, 7 and 10 are left after the clearing. Day 3 was cleared, so marking it again puts
    // it at the end, after day 10.
    lee()->AllocateLeave(QDate(2024, 2, 3), QStringLiteral("OFF"));
    // Day 4 is still marked, so this keeps both its place and its stored "OFF" in capitals.
    // Clearing day 20, which has nothing, must change nothing.
    lee()->AllocateLeave(QDate(2024, 2, 4), QStringLiteral("off"));
    lee()->ClearAllocations(QDate(2024, 2, 20));
    // The local variable hides the fixture's stored(), even within its own initializer, so the
    // call needs the RosterTest:: qualifier.
    const Platform::Json stored = Platform::parseJson(RosterTest::stored(kP, term));
    QStringList days;
    for (auto it = stored[0]["TermLeave"].begin(); it != stored[0]["TermLeave"].end(); ++it)
        days << QString::fromStdString(it.key()) + QLatin1Char('=') + QString::fromStdString(it.value().get<std::string>());
    // The order is that of the stored text, not of the calendar: sorted keys would put 3 February
    // second.
    EXPECT_EQ(days, (QStringList{QStringLiteral("2024-02-01=OFF"), QStringLiteral("2024-02-04=OFF"),
                                 QStringLiteral("2024-02-07=OFF"), QStringLiteral("2024-02-10=OFF"),
                                 QStringLiteral("2024-02-03=OFF")}));
    EXPECT_EQ(lee()->Data()->TermLeave().size(), 5u);
    EXPECT_EQ(lee()->Allocation(QDate(2024, 2, 4))->LeaveType, QStringLiteral("OFF"));
}

TEST_F(LeaveLoading, ParticipantWithoutTermLeaveTakesLeaveOfKindOff)
{
    doc.addLeave(reg, QStringLiteral("off"), QStringLiteral("2024-02-05"), QStringLiteral("2024-02-06"));
    createAndLoad(term, {reg});
    // The text has no TermLeave key and carries an "Extra" key the roster does not use, to show
    // how a load completes such an entry.
    Module_Database::db().ExecuteSQL(
        QStringLiteral("UPDATE Terms SET Participants = ?"),
        {QStringLiteral("[{\"LastName\":\"Lee\",\"Level\":4,\"Reg_ID\":%1,\"Extra\":[1,2]}]").arg(reg)});
    LoadCurrentTerm();
    // The load keeps the existing keys, "Extra" included, in their places and appends the new
    // ones. The leave of 5 to 6 February becomes one TermLeave entry per day, in the spelling of
    // the leave row.
    EXPECT_EQ(stored(kP, term),
              QStringLiteral("[{\"LastName\":\"Lee\",\"Level\":4,\"Reg_ID\":%1,\"Extra\":[1,2],"
                             "\"Leave\":[{\"StartSQLDate\":\"2024-02-05\",\"EndSQLDate\":\"2024-02-06\",\"Type\":\"off\"}],"
                             "\"TermLeave\":{\"2024-02-05\":\"off\",\"2024-02-06\":\"off\"}}]")
                  .arg(reg));
}

TEST_F(LeaveLoading, TermRosterAndCreationRefusals)
{
    EXPECT_TRUE(TermRoster(term).isEmpty());
    // An ID with no row in Terms gives an empty result, just as a term without a roster does, and
    // raises nothing.
    EXPECT_TRUE(TermRoster(999).isEmpty());
    setCurrentTermID(term);
    EXPECT_EQ(InitializeTerm({}), InitializeTermResult::NoRegistrarsSelected);
    EXPECT_EQ(InitializeTermMessage(InitializeTermResult::NoRegistrarsSelected),
              QStringLiteral("There are no registrars selected!"));
    Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET StartDate = '2024-05-01'"));
    EXPECT_EQ(InitializeTerm({reg}), InitializeTermResult::StartAfterEnd);
    // A refusal must write nothing; the check accepts NULL as well as empty text.
    EXPECT_TRUE(stored(kD, term).isNull() || stored(kD, term).isEmpty());
    // Start and end are now the same day, 30 April. That is not "after", so creation succeeds and
    // the roster has exactly one day.
    Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET StartDate = '2024-04-30'"));
    EXPECT_EQ(InitializeTerm({reg}), InitializeTermResult::Created);
    EXPECT_EQ(TermRoster(term).Count(), 1);
}

} // namespace
