#include "tests/roster/model/RosterFixture.h"
#include "tests/roster/model/StoredRosterMessages.h"

#include "core/Module_Database.h"
#include "platform/Json.h"
#include "platform/SQLiteDatabase.h"

#include <functional>
#include <memory>

using namespace Roster;

namespace {

using StoredRosterMessages::kChanged;
using StoredRosterMessages::kDeleted;

// Two connections to one document file: this program's, and another
// program's that writes the term's row as its own saves would.
class TwoWriters : public RosterTest {
protected:
    void SetUp() override
    {
        RosterTest::SetUp();
        ann = doc.addRegistrar(QStringLiteral("Ann"), QStringLiteral("A"), 3);
        bob = doc.addRegistrar(QStringLiteral("Bob"), QStringLiteral("B"), 2);
        TestSupport::ShiftSpec night;
        night.name = QStringLiteral("Night");
        night.shortName = QStringLiteral("N");
        night.type = 510;
        nightID = doc.addShift(night);
        term = doc.addTerm(2024, 1, QStringLiteral("2024-02-01"), QStringLiteral("2024-02-10"));
        file = temp.filePath(QStringLiteral("shared.kvdblite"));
        ASSERT_TRUE(Module_Database::ExportDatabase(file));
        ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
        createAndLoad(term, {ann, bob});
        other = std::make_unique<SQLiteDatabase>(file);
        other->Connect();
    }
    void TearDown() override
    {
        other.reset();
        ResetModel();
        RosterTest::TearDown();
    }

    QString theirs(const QString& column) const
    {
        const RowSet rows = other->SelectSQL(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Terms WHERE Term_ID = ?"),
                                             {static_cast<long long>(term)});
        return rows.rowCount() ? rows[0].text(column) : QString();
    }
    // The other program edits the stored JSON of one column and saves it.
    void theyEdit(const QString& column, const std::function<void(Platform::Json&)>& edit)
    {
        Platform::Json json = Platform::parseJson(theirs(column));
        edit(json);
        other->ExecuteSQL(QStringLiteral("UPDATE Terms SET ") + column + QStringLiteral(" = ? WHERE Term_ID = ?"),
                          {Platform::dumpJson(json), static_cast<long long>(term)});
    }
    struct Row {
        QString participants, shifts, dailyRoster;
        bool operator==(const Row&) const = default;
    };
    Row theirRow() const
    {
        return {theirs(QStringLiteral("Participants")), theirs(QStringLiteral("Shifts")), theirs(QStringLiteral("DailyRoster"))};
    }
    std::shared_ptr<Registrar> reg(std::int64_t id) { return Reg(QStringLiteral("id"), id); }
    std::int64_t slotHolder(const char* sqlDate)
    {
        const auto holder = CurrentTermDailyRoster()->ShiftAssignment(day(sqlDate), Shift(nightID));
        return holder ? holder->Reg_ID() : 0;
    }

    std::int64_t ann = 0, bob = 0, nightID = 0, term = 0;
    QString file;
    std::unique_ptr<SQLiteDatabase> other;
};

// The reported case: the other program stores Bob on 3 February; this one,
// still holding the older roster, puts Ann on 9 February. Its save would
// have replaced the whole roster and lost Bob's night.
TEST_F(TwoWriters, ASaveOverAnotherProgramsRosterIsRefusedAndTheReloadedRosterTakesTheNextAction)
{
    theyEdit(QStringLiteral("DailyRoster"), [&](Platform::Json& j) { j["2024-02-03"][0]["AllocatedReg"] = bob; });
    const Row left = theirRow();

    try {
        reg(ann)->AllocateShift(day("2024-02-09"), Shift(nightID));
        ADD_FAILURE() << "the save went through";
    } catch (const StoredRosterChangedException& e) {
        EXPECT_EQ(e.Message(), kChanged);
    }
    EXPECT_TRUE(theirRow() == left);
    EXPECT_FALSE(Module_Database::db().inTransaction());

    // Shown again as stored, the next action keeps their night and adds this one.
    LoadTerm(term);
    EXPECT_EQ(slotHolder("2024-02-03"), bob);
    EXPECT_EQ(slotHolder("2024-02-09"), 0);
    reg(ann)->AllocateShift(day("2024-02-09"), Shift(nightID));
    LoadTerm(term);
    EXPECT_EQ(slotHolder("2024-02-03"), bob);
    EXPECT_EQ(slotHolder("2024-02-09"), ann);
    EXPECT_EQ(theirs(QStringLiteral("DailyRoster")), CurrentTermDailyRoster()->ToJSON());
}

// Whatever column they changed, neither kind of save goes over it; in an
// action the first refused save drops the whole action.
TEST_F(TwoWriters, EveryRosterColumnChangedMeanwhileStopsEveryKindOfSave)
{
    struct Change {
        const char* what;
        QString column;
        std::function<void(Platform::Json&)> edit;
    };
    const Change changes[] = {
        {"an assignment", QStringLiteral("DailyRoster"), [&](Platform::Json& j) { j["2024-02-05"][0]["AllocatedReg"] = bob; }},
        {"a day off", QStringLiteral("Participants"), [](Platform::Json& j) { j[1]["TermLeave"]["2024-02-06"] = "OFF"; }},
        {"a shift's copy", QStringLiteral("Shifts"), [](Platform::Json& j) { j[0]["ShiftTime"] = "20-08"; }},
    };
    struct Save {
        const char* what;
        std::function<void()> run;
    };
    const Save saves[] = {
        {"an assignment", [&] { reg(ann)->AllocateShift(day("2024-02-08"), Shift(nightID)); }},
        {"a day off", [&] { reg(ann)->AllocateLeave(day("2024-02-07"), QStringLiteral("OFF")); }},
        {"an action of both", [&] {
             ActionScope scope;
             reg(ann)->AllocateShift(day("2024-02-08"), Shift(nightID));
             reg(ann)->AllocateLeave(day("2024-02-07"), QStringLiteral("OFF"));
             scope.commit();
         }},
    };
    const Row original = theirRow();
    for (const Change& change : changes) {
        for (const Save& save : saves) {
            const std::string name = std::string(change.what) + " / " + save.what;
            other->ExecuteSQL(QStringLiteral("UPDATE Terms SET Participants = ?, Shifts = ?, DailyRoster = ? WHERE Term_ID = ?"),
                              {original.participants, original.shifts, original.dailyRoster, static_cast<long long>(term)});
            LoadTerm(term);
            theyEdit(change.column, change.edit);
            const Row left = theirRow();
            ASSERT_FALSE(left == original) << name;
            EXPECT_THROW(save.run(), StoredRosterChangedException) << name;
            EXPECT_TRUE(theirRow() == left) << name;
            EXPECT_FALSE(Module_Database::db().inTransaction()) << name;
        }
    }
}

TEST_F(TwoWriters, ATermDeletedMeanwhileIsNeitherWrittenNorMadeAgain)
{
    const QString held = CurrentTermDailyRoster()->ToJSON();
    other->ExecuteSQL(QStringLiteral("DELETE FROM Terms WHERE Term_ID = ?"), {static_cast<long long>(term)});
    for (const auto& save : std::initializer_list<std::function<void()>>{
             [&] { reg(ann)->AllocateShift(day("2024-02-09"), Shift(nightID)); },
             [&] { reg(ann)->AllocateLeave(day("2024-02-07"), QStringLiteral("OFF")); }}) {
        try {
            save();
            ADD_FAILURE() << "the save went through";
        } catch (const TermRowMissingException& e) {
            EXPECT_EQ(e.Message(), kDeleted);
        }
    }
    EXPECT_EQ(other->SelectSQL(QStringLiteral("SELECT count(*) AS n FROM Terms"))[0].integer(QStringLiteral("n")), 0);
    EXPECT_FALSE(Module_Database::db().inTransaction());
    EXPECT_THROW(LoadTerm(term), KeyNotFoundException);
    EXPECT_EQ(HeldTermID(), term);
}

// Creating a roster is checked in its own transaction too: one the other
// program created first is loaded, never replaced.
TEST_F(TwoWriters, ARosterCreatedMeanwhileIsNotCreatedAgain)
{
    const std::int64_t second = doc.addTerm(2024, 2, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01"));
    setCurrentTermID(second);
    const QString theirShifts = theirs(QStringLiteral("Shifts"));
    const QString theirParticipants = QStringLiteral("[{\"Reg_ID\":%1,\"LastName\":\"Bob\",\"TermLeave\":{}}]").arg(bob);
    const QString theirRoster = QStringLiteral("{\"2024-03-01\":[{\"Shift_ID\":%1,\"AllocatedReg\":%2}]}").arg(nightID).arg(bob);
    other->ExecuteSQL(QStringLiteral("UPDATE Terms SET Participants = ?, Shifts = ?, DailyRoster = ? WHERE Term_ID = ?"),
                      {theirParticipants, theirShifts, theirRoster, static_cast<long long>(second)});

    EXPECT_EQ(InitializeTerm({ann, bob}), InitializeTermResult::TermHasRoster);
    EXPECT_EQ(stored(QStringLiteral("Participants"), second), theirParticipants);
    EXPECT_EQ(stored(QStringLiteral("DailyRoster"), second), theirRoster);
    EXPECT_EQ(HeldTermID(), term);
}

// An action whose commit fails (the other program is reading the file) is
// rolled back: what it wrote is not what the row holds, so the next action,
// once the file is free, is not taken for someone else's change.
TEST_F(TwoWriters, AnActionWhoseCommitFailedIsNotMistakenForAnotherWriter)
{
    const Row before = theirRow();
    other->ExecuteSQL(QStringLiteral("BEGIN"));
    other->SelectSQL(QStringLiteral("SELECT count(*) FROM Terms"));
    {
        const QDate day9 = day("2024-02-09");
        EXPECT_THROW(
            {
                ActionScope scope;
                reg(ann)->AllocateShift(day9, Shift(nightID));
                scope.commit();
            },
            DatabaseException);
        // The caller puts the held roster back, as the grid does.
        ActionScope putBack;
        reg(ann)->ClearAllocations(day9);
        putBack.rollback();
    }
    other->ExecuteSQL(QStringLiteral("COMMIT"));
    EXPECT_TRUE(theirRow() == before);

    EXPECT_NO_THROW(reg(bob)->AllocateShift(day("2024-02-04"), Shift(nightID)));
    EXPECT_NO_THROW(reg(ann)->AllocateLeave(day("2024-02-05"), QStringLiteral("OFF")));
    EXPECT_EQ(theirs(QStringLiteral("DailyRoster")), CurrentTermDailyRoster()->ToJSON());
    EXPECT_EQ(slotHolder("2024-02-09"), 0);
}

} // namespace
