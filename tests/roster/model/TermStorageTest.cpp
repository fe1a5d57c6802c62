#include "tests/roster/model/RosterFixture.h"

#include "core/Module_Database.h"

using namespace Roster;

namespace {

const QString kP = QStringLiteral("Participants");
const QString kD = QStringLiteral("DailyRoster");

// Friday 2024-02-02 and Saturday 2024-02-03; a night shift made before a day shift.
class SmallTerm : public RosterTest {
protected:
    void build()
    {
        smith = doc.addRegistrar(QStringLiteral("Smith"), QStringLiteral("Jo"), 2);
        TestSupport::ShiftSpec night;
        night.name = QStringLiteral("Night");
        night.shortName = QStringLiteral("N");
        night.type = 510;
        nightID = doc.addShift(night);
        TestSupport::ShiftSpec dayShift;
        dayShift.name = QStringLiteral("Day");
        dayShift.shortName = QStringLiteral("D");
        dayShift.shiftTime = QStringLiteral("08-16");
        dayID = doc.addShift(dayShift);
        term = doc.addTerm(2024, 1, QStringLiteral("2024-02-02"), QStringLiteral("2024-02-03"));
        createAndLoad(term, {smith});
    }
    void SetUp() override
    {
        RosterTest::SetUp();
        build();
    }
    std::shared_ptr<Registrar> jo() { return Reg(QStringLiteral("index"), 0); }

    // A sequence of edits that touches both columns several times.
    void edit()
    {
        jo()->AllocateShift(day("2024-02-02"), Shift(dayID));
        jo()->AllocateShift(day("2024-02-03"), Shift(nightID));
        jo()->AllocateLeave(day("2024-02-03"), QStringLiteral("OFF"));
        jo()->ClearAllocations(day("2024-02-02"));
        jo()->AllocateLeave(day("2024-02-02"), QStringLiteral("OFF"));
    }

    std::int64_t smith = 0, nightID = 0, dayID = 0, term = 0;
};

TEST_F(SmallTerm, StoredJsonFollowsEveryEdit)
{
    const QString slotText = QStringLiteral("[{\"Shift_ID\":%1,\"AllocatedReg\":%3},{\"Shift_ID\":%2,\"AllocatedReg\":%4}]");
    auto roster = [&](const char* d1, const char* n1, const char* d2, const char* n2) {
        return QStringLiteral("{\"2024-02-02\":") + slotText.arg(dayID).arg(nightID).arg(QLatin1String(d1), QLatin1String(n1))
            + QStringLiteral(",\"2024-02-03\":") + slotText.arg(dayID).arg(nightID).arg(QLatin1String(d2), QLatin1String(n2))
            + QStringLiteral("}");
    };
    const QString person = QStringLiteral("{\"LastName\":\"Smith\",\"FirstName\":\"Jo\",\"Level\":2,\"Transition\":\"start\","
                                          "\"Notes\":\"\",\"Reg_ID\":%1,\"TermLeave\":{%2}%3}")
                               .arg(smith);

    EXPECT_EQ(stored(kP, term), QStringLiteral("[") + person.arg(QString(), QString()) + QStringLiteral("]"));
    EXPECT_EQ(stored(QStringLiteral("Shifts"), term),
              QStringLiteral("[{\"Shift_ID\":%1,\"Name\":\"Day\",\"ShortName\":\"D\",\"Type\":496,\"ShiftTime\":\"08-16\","
                             "\"BlockStartDay\":0,\"Duration\":1,\"BlockDaysPre\":0,\"BlockDaysPost\":0,\"Participants\":31},"
                             "{\"Shift_ID\":%2,\"Name\":\"Night\",\"ShortName\":\"N\",\"Type\":510,\"ShiftTime\":\"\","
                             "\"BlockStartDay\":0,\"Duration\":1,\"BlockDaysPre\":0,\"BlockDaysPost\":0,\"Participants\":31}]")
                  .arg(dayID)
                  .arg(nightID));
    EXPECT_EQ(stored(kD, term), roster("null", "null", "null", "null"));

    const QString regID = QString::number(smith);
    jo()->AllocateShift(day("2024-02-02"), Shift(dayID));
    EXPECT_EQ(stored(kD, term), roster(qPrintable(regID), "null", "null", "null"));
    EXPECT_EQ(jo()->ClearAllocations(day("2024-02-02")), std::vector<std::int64_t>{dayID});
    EXPECT_EQ(stored(kD, term), roster("null", "null", "null", "null"));

    jo()->AllocateLeave(day("2024-02-03"), QStringLiteral("OFF"));
    EXPECT_EQ(stored(kP, term),
              QStringLiteral("[") + person.arg(QStringLiteral("\"2024-02-03\":\"OFF\""), QStringLiteral(",\"Leave\":[]"))
                  + QStringLiteral("]"));
    jo()->ClearAllocations(day("2024-02-03"));
    EXPECT_EQ(stored(kP, term), QStringLiteral("[") + person.arg(QString(), QStringLiteral(",\"Leave\":[]")) + QStringLiteral("]"));
    EXPECT_EQ(CurrentTermDailyRoster()->ToJSON(), stored(kD, term));
}

TEST_F(SmallTerm, ActionScopeWritesEachColumnOnceWithTheSameResult)
{
    edit();
    const QString participants = stored(kP, term);
    const QString daily = stored(kD, term);

    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    build();
    countWrites();
    {
        ActionScope scope;
        edit();
        EXPECT_EQ(writes(kP), 0);
        EXPECT_EQ(writes(kD), 0);
    }
    EXPECT_EQ(writes(kP), 1);
    EXPECT_EQ(writes(kD), 1);
    EXPECT_EQ(stored(kP, term), participants);
    EXPECT_EQ(stored(kD, term), daily);
    EXPECT_FALSE(Module_Database::db().inTransaction());
}

TEST_F(SmallTerm, ExceptionInsideAnActionRollsEverythingBack)
{
    const QString participants = stored(kP, term);
    const QString daily = stored(kD, term);
    try {
        ActionScope scope;
        edit();
        doc.addRegistrar(QStringLiteral("Late"), QStringLiteral("Comer"), 1);
        throw RuntimeException(QStringLiteral("stop"));
    } catch (const RuntimeException&) {
    }
    EXPECT_EQ(stored(kP, term), participants);
    EXPECT_EQ(stored(kD, term), daily);
    EXPECT_EQ(RegistrarDict().Count(), 1);
    EXPECT_FALSE(Module_Database::db().inTransaction());
}

TEST_F(SmallTerm, AFailedSaveIsWrittenByTheNextAction)
{
    edit();
    const QString participants = stored(kP, term);
    const QString daily = stored(kD, term);

    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    build();
    SQLiteDatabase& db = Module_Database::db();
    db.ExecuteSQL(QStringLiteral("CREATE TEMP TRIGGER FullDisk BEFORE UPDATE ON main.Terms "
                                 "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    EXPECT_THROW(
        {
            ActionScope scope;
            edit();
        },
        DatabaseException);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_NE(stored(kD, term), daily);

    db.ExecuteSQL(QStringLiteral("DROP TRIGGER temp.FullDisk"));
    {
        ActionScope nextAction;
    }
    EXPECT_EQ(stored(kP, term), participants);
    EXPECT_EQ(stored(kD, term), daily);
}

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
    EXPECT_FALSE(Module_Database::db().inTransaction());
}

TEST_F(SmallTerm, ReplacingAFilledSlotWithdrawsTheOldEntry)
{
    auto other = doc.addRegistrar(QStringLiteral("Other"), QStringLiteral("O"), 3);
    createAndLoad(term, {smith, other});
    jo()->AllocateShift(day("2024-02-02"), Shift(dayID));
    jo()->AllocateShift(day("2024-02-02"), Shift(nightID));
    EXPECT_EQ(CurrentTermDailyRoster()->ShiftAssignment(day("2024-02-02"), Shift(dayID)), nullptr);
    EXPECT_EQ(CurrentTermDailyRoster()->ShiftAssignment(day("2024-02-02"), Shift(nightID)), jo());
    EXPECT_TRUE(Reg(QStringLiteral("index"), 1)->CanAcceptShift(day("2024-02-02"), Shift(dayID), false, true));
}

TEST_F(SmallTerm, AFailedLoadLeavesTheHeldRosterWhole)
{
    const auto other = doc.addRegistrar(QStringLiteral("Other"), QStringLiteral("O"), 3);
    createAndLoad(term, {smith, other});
    jo()->AllocateShift(day("2024-02-03"), Shift(nightID));
    SaveRegistrarTermLeaveChanges();
    const QString participants = stored(kP, term);
    const QString daily = stored(kD, term);
    const QString free = QStringLiteral("{\"Shift_ID\":%1,\"AllocatedReg\":null}");

    // Each text breaks only at its last element.
    struct Case {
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
        Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET ") + c.column + QStringLiteral(" = ?"), {c.text});
        EXPECT_THROW(LoadCurrentTerm(), RuntimeException) << c.column.toStdString();
        // Whatever is saved next must be the roster held before the load.
        SaveRegistrarTermLeaveChanges();
        SaveDailyRosterChanges();
        EXPECT_EQ(stored(kP, term), participants) << c.column.toStdString();
        EXPECT_EQ(stored(kD, term), daily) << c.column.toStdString();
        EXPECT_EQ(CurrentTermShifts().size(), 2u) << c.column.toStdString();
        Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET ") + c.column + QStringLiteral(" = ?"), {good});
        LoadCurrentTerm();
    }

    const QString before = CurrentTermDailyRoster()->ToJSON();
    const QString taken = QStringLiteral("{\"2024-02-02\":[{\"Shift_ID\":%1,\"AllocatedReg\":%2},")
                              .arg(dayID)
                              .arg(smith)
        + free.arg(nightID) + QStringLiteral("],\"2024-02-03\":[{\"Shift_ID\":%1}]}").arg(dayID);
    EXPECT_THROW(CurrentTermDailyRoster()->LoadDictionary(Platform::parseJson(taken)), RuntimeException);
    EXPECT_EQ(CurrentTermDailyRoster()->ToJSON(), before);
}

// Term 2024-02-01 to 2024-04-30.
class LeaveLoading : public RosterTest {
protected:
    void SetUp() override
    {
        RosterTest::SetUp();
        reg = doc.addRegistrar(QStringLiteral("Lee"), QStringLiteral("Ann"), 4);
        term = doc.addTerm(2024, 1, QStringLiteral("2024-02-01"), QStringLiteral("2024-04-30"));
    }
    std::shared_ptr<Registrar> lee() { return Reg(QStringLiteral("index"), 0); }
    std::int64_t reg = 0, term = 0;
};

TEST_F(LeaveLoading, LeaveIsClippedToTheTerm)
{
    doc.addLeave(reg, QStringLiteral("Annual"), QStringLiteral("2024-01-25"), QStringLiteral("2024-02-03"));
    doc.addLeave(reg, QStringLiteral("Study"), QStringLiteral("2024-04-28"), QStringLiteral("2024-05-05"));
    doc.addLeave(reg, QStringLiteral("Other"), QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31"));
    doc.addLeave(reg, QStringLiteral("Other"), QStringLiteral("2024-05-01"), QStringLiteral("2024-05-09"));
    doc.addLeave(reg, QStringLiteral("ADO"), QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    createAndLoad(term, {reg});
    const auto& leave = lee()->Data()->Leave();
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
    EXPECT_EQ(lee()->LeaveType(QStringLiteral("2024-02-12")), QStringLiteral("Annual"));
    EXPECT_EQ(lee()->LeaveType(QStringLiteral("2024-02-20")), QString());

    lee()->AllocateLeave(day("2024-02-20"), QStringLiteral("OFF"));
    lee()->AllocateLeave(day("2024-03-01"), QStringLiteral("OFF"));
    // Leave table days under an "OFF" mark: kept in the term leave, not marked "OFF".
    Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Leave SET EndSQLDate = '2024-02-20' WHERE Type = 'Study'"));
    countWrites();
    LoadRegistrars();
    EXPECT_EQ(writes(kP), 1);
    EXPECT_EQ(lee()->Allocation(day("2024-02-20"))->LeaveType, QStringLiteral("Study"));
    EXPECT_EQ(lee()->Allocation(day("2024-03-01"))->LeaveType, QStringLiteral("OFF"));
    EXPECT_EQ(lee()->Data()->TermLeave().size(), 2u);
    const QString once = stored(kP, term);

    LoadCurrentTerm();
    EXPECT_EQ(writes(kP), 2);
    EXPECT_EQ(stored(kP, term), once);
}

TEST_F(LeaveLoading, ParticipantWithoutTermLeaveTakesLeaveOfKindOff)
{
    doc.addLeave(reg, QStringLiteral("off"), QStringLiteral("2024-02-05"), QStringLiteral("2024-02-06"));
    createAndLoad(term, {reg});
    Module_Database::db().ExecuteSQL(
        QStringLiteral("UPDATE Terms SET Participants = ?"),
        {QStringLiteral("[{\"LastName\":\"Lee\",\"Level\":4,\"Reg_ID\":%1,\"Extra\":[1,2]}]").arg(reg)});
    LoadCurrentTerm();
    EXPECT_EQ(stored(kP, term),
              QStringLiteral("[{\"LastName\":\"Lee\",\"Level\":4,\"Reg_ID\":%1,\"Extra\":[1,2],"
                             "\"Leave\":[{\"StartSQLDate\":\"2024-02-05\",\"EndSQLDate\":\"2024-02-06\",\"Type\":\"off\"}],"
                             "\"TermLeave\":{\"2024-02-05\":\"off\",\"2024-02-06\":\"off\"}}]")
                  .arg(reg));
}

TEST_F(LeaveLoading, TermRosterAndCreationRefusals)
{
    EXPECT_TRUE(TermRoster(term).isEmpty());
    EXPECT_TRUE(TermRoster(999).isEmpty());
    setCurrentTermID(term);
    EXPECT_EQ(InitializeTerm({}), InitializeTermResult::NoRegistrarsSelected);
    EXPECT_EQ(InitializeTermMessage(InitializeTermResult::NoRegistrarsSelected),
              QStringLiteral("There are no registrars selected!"));
    Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET StartDate = '2024-05-01'"));
    EXPECT_EQ(InitializeTerm({reg}), InitializeTermResult::StartAfterEnd);
    EXPECT_TRUE(stored(kD, term).isNull() || stored(kD, term).isEmpty());
    Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET StartDate = '2024-04-30'"));
    EXPECT_EQ(InitializeTerm({reg}), InitializeTermResult::Created);
    EXPECT_EQ(TermRoster(term).Count(), 1);
}

} // namespace
