#include "tests/roster/grid/GridFixture.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/Json.h"
#include "platform/SQLiteDatabase.h"
#include "platform/widgets/QtServices.h"
#include "tests/roster/model/StoredRosterMessages.h"
#include "tests/support/MessageBoxWait.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

const QString kLocked = QStringLiteral("An error occurred. database is locked");

// The grid on a document file that a second connection can lock, as another
// program writing to it would.
class GridSaveFailure : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        file = temp.filePath(QStringLiteral("roster.kvdblite"));
        ASSERT_TRUE(Module_Database::ExportDatabase(file));
        ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
        Roster::LoadTerm(term);
        grid->InitializeDailyRoster();
        show();
    }
    void TearDown() override
    {
        unlock();
        GridTest::TearDown();
    }

    void lock()
    {
        other = std::make_unique<SQLiteDatabase>(file);
        other->Connect();
        other->ExecuteSQL(QStringLiteral("BEGIN IMMEDIATE"));
    }
    // As "BEGIN EXCLUSIVE" in the sqlite3 shell: nobody else may even read.
    void lockExclusive()
    {
        other = std::make_unique<SQLiteDatabase>(file);
        other->Connect();
        other->ExecuteSQL(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    void unlock()
    {
        if (other)
            other->ExecuteSQL(QStringLiteral("ROLLBACK"));
        other.reset();
    }

    // Everything the user could see or the document could hold of the roster.
    struct State {
        std::vector<QString> texts;
        QString held, storedRoster, storedParticipants;
        size_t undoSteps = 0;
        bool operator==(const State&) const = default;
    };
    State state() const
    {
        State s;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                s.texts.push_back(grid->cellText(r, c));
        s.held = Roster::CurrentTermDailyRoster()->ToJSON();
        s.storedRoster = stored(QStringLiteral("DailyRoster"));
        s.storedParticipants = stored(QStringLiteral("Participants"));
        s.undoSteps = grid->RosterSnapshots().size();
        return s;
    }

    void select(int r0, int c0, int r1, int c1)
    {
        grid->setMode(RosterListBox::Modes::Select);
        grid->setCellSelectRowStart(r0);
        grid->setCellSelectColumnStart(c0);
        grid->setCellSelectRowEnd(r1);
        grid->setCellSelectColumnEnd(c1);
    }

    // Another program stores a shift for the column's registrar that day, as
    // its own click would: its daily roster, read and written whole.
    void theyAssign(int r, int c, const char* shiftName)
    {
        SQLiteDatabase theirs(file);
        theirs.Connect();
        const RowSet rows = theirs.SelectSQL(QStringLiteral("SELECT DailyRoster FROM Terms WHERE Term_ID = ?"),
                                             {static_cast<long long>(term)});
        Platform::Json roster = Platform::parseJson(rows[0].text(QStringLiteral("DailyRoster")));
        roster[Platform::toSQLDate(day(r)).toStdString()][shift(shiftName).CurrentTermIndex()]["AllocatedReg"] =
            regs[static_cast<size_t>(c)];
        theirs.ExecuteSQL(QStringLiteral("UPDATE Terms SET DailyRoster = ? WHERE Term_ID = ?"),
                          {Platform::dumpJson(roster), static_cast<long long>(term)});
    }

    QString file;
    std::unique_ptr<SQLiteDatabase> other;
};

using StoredRosterMessages::kChanged;

struct FailureCase {
    const char* name;
    std::function<void(TestGrid&)> action;
};

// Every grid action whose save fails puts the cells and the model back to what
// the document holds, tells the user once, files no undo step and raises no
// change; the next action writes only itself.
TEST_F(GridSaveFailure, EveryActionPutsTheCellsBackAndTellsOnce)
{
    // Before the lock: Bravo's night shift on Tuesday, Charlie's night block
    // from Monday 03-11 (with its two days off), one undo step each.
    choose("Night");
    click(1, 1);
    choose("NightBlock");
    click(row("2024-03-12"), 2);
    ASSERT_EQ(grid->RosterSnapshots().size(), 2u);

    const FailureCase cases[] = {
        {"assign a block",
         [this](TestGrid&) {
             choose("NightBlock");
             click(row("2024-03-20"), 3);
         }},
        {"clear a day",
         [this](TestGrid& g) {
             g.setMode(RosterListBox::Modes::Clear);
             click(row("2024-03-13"), 2);
         }},
        {"mark a day off",
         [this](TestGrid& g) {
             g.setMode(RosterListBox::Modes::Leave);
             click(1, 1);
         }},
        {"undo", [](TestGrid& g) { EXPECT_TRUE(g.EditUndo_Action()); }},
        {"reset", [](TestGrid& g) { g.ResetRoster(); }},
        {"cut",
         [this](TestGrid& g) {
             select(0, 0, 12, 3);
             EXPECT_TRUE(g.EditCut_Action());
         }},
        {"paste",
         [this](TestGrid& g) {
             select(1, 1, 1, 1);
             ASSERT_TRUE(g.EditCopyHandler());
             select(5, 0, 5, 0);
             EXPECT_TRUE(g.EditPaste_Action());
         }},
    };
    for (const FailureCase& c : cases) {
        grid->setMode(RosterListBox::Modes::Assign);
        assigned.clear();
        cleared.clear();
        services.dialogs->messages.clear();
        const State before = state();
        lock();
        c.action(*grid);
        EXPECT_EQ(services.dialogs->messages, QStringList{kLocked}) << c.name;
        unlock();
        EXPECT_TRUE(state() == before) << c.name;
        EXPECT_TRUE(assigned.empty()) << c.name;
        EXPECT_TRUE(cleared.empty()) << c.name;
    }
    EXPECT_TRUE(reports.empty());

    // The next action writes itself alone.
    grid->setMode(RosterListBox::Modes::Assign);
    choose("Night");
    click(4, 0);
    EXPECT_EQ(grid->cellText(4, 0), QStringLiteral("Ni"));
    EXPECT_EQ(grid->RosterSnapshots().size(), 3u);
    const State after = state();
    EXPECT_EQ(after.storedRoster, after.held);
    EXPECT_EQ(holderColumn(row("2024-03-20"), "NightBlock"), -1);
    EXPECT_EQ(holderColumn(1, "Night"), 1);
}

TEST_F(GridSaveFailure, TheUserGoesOnAfterAFailedSave)
{
    const std::int64_t second = doc.addTerm(2024, 2, QStringLiteral("2024-04-01"), QStringLiteral("2024-04-07"));
    Roster::setCurrentTermID(second);
    ASSERT_EQ(Roster::InitializeTerm({regs[0], regs[1]}), Roster::InitializeTermResult::Created);
    Roster::LoadTerm(term);
    grid->InitializeDailyRoster();
    // A day off, which every load of the term marks (and would write) again.
    grid->setMode(RosterListBox::Modes::Leave);
    click(5, 1);
    grid->setMode(RosterListBox::Modes::Assign);

    lock();
    choose("Night");
    click(2, 0);
    EXPECT_EQ(services.dialogs->messages.size(), 1);
    // Switching terms, and back, while the document is still locked.
    EXPECT_NO_THROW(Roster::LoadTerm(second));
    grid->InitializeDailyRoster();
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_NO_THROW(Roster::LoadTerm(term));
    grid->InitializeDailyRoster();
    EXPECT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_EQ(grid->cellText(2, 0), QString());
    EXPECT_EQ(grid->cellText(5, 1), QStringLiteral("OFF"));
    unlock();

    click(2, 0);
    EXPECT_EQ(grid->cellText(2, 0), QStringLiteral("Ni"));
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), Roster::CurrentTermDailyRoster()->ToJSON());
    EXPECT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_TRUE(reports.empty());
}

struct ConflictCase {
    const char* name;
    // What this program does first, while the document is still its own.
    std::function<void(TestGrid&)> before;
    std::function<void(TestGrid&)> action;
};

// Another program saves into the term after this grid read it: each action
// of the grid is refused whole, the other program's roster stays as it left
// it, the grid shows that roster, and no undo step stays of the old one.
TEST_F(GridSaveFailure, EveryActionOnARosterAnotherProgramChangedIsRefusedAndShowsTheStoredRoster)
{
    auto night = [this](int r, int c) {
        return [this, r, c](TestGrid& g) {
            g.setMode(RosterListBox::Modes::Assign);
            choose("Night");
            click(r, c);
        };
    };
    const ConflictCase cases[] = {
        {"assign a block", nullptr,
         [this](TestGrid&) {
             choose("NightBlock");
             click(row("2024-03-20"), 3);
         }},
        {"clear a day", night(1, 1),
         [this](TestGrid& g) {
             g.setMode(RosterListBox::Modes::Clear);
             click(1, 1);
         }},
        {"mark a day off", nullptr,
         [this](TestGrid& g) {
             g.setMode(RosterListBox::Modes::Leave);
             click(2, 1);
         }},
        {"undo", night(4, 0), [](TestGrid& g) { EXPECT_TRUE(g.EditUndo_Action()); }},
        {"reset", night(4, 0), [](TestGrid& g) { g.ResetRoster(); }},
        {"cut", night(1, 1),
         [this](TestGrid& g) {
             select(0, 0, 5, 3);
             EXPECT_TRUE(g.EditCut_Action());
         }},
        {"paste", night(1, 1),
         [this](TestGrid& g) {
             select(1, 1, 1, 1);
             ASSERT_TRUE(g.EditCopyHandler());
             select(5, 2, 5, 2);
             EXPECT_TRUE(g.EditPaste_Action());
         }},
    };
    int theirRow = row("2024-03-14");
    for (const ConflictCase& c : cases) {
        grid->setMode(RosterListBox::Modes::Assign);
        if (c.before)
            c.before(*grid);
        ASSERT_TRUE(services.dialogs->messages.isEmpty()) << c.name;
        assigned.clear();
        cleared.clear();
        // Alpha's night on a day of its own per case, stored by the other program.
        theyAssign(theirRow, 0, "Night");
        const QString theirRoster = stored(QStringLiteral("DailyRoster"));
        const QString theirParticipants = stored(QStringLiteral("Participants"));

        c.action(*grid);
        EXPECT_EQ(services.dialogs->messages, QStringList{kChanged}) << c.name;
        EXPECT_EQ(stored(QStringLiteral("DailyRoster")), theirRoster) << c.name;
        EXPECT_EQ(stored(QStringLiteral("Participants")), theirParticipants) << c.name;
        // Shown as stored: their night is in the grid and the model.
        EXPECT_EQ(Roster::CurrentTermDailyRoster()->ToJSON(), theirRoster) << c.name;
        EXPECT_EQ(grid->cellText(theirRow, 0), QStringLiteral("Ni")) << c.name;
        EXPECT_EQ(holderColumn(theirRow, "Night"), 0) << c.name;
        EXPECT_TRUE(grid->RosterSnapshots().empty()) << c.name;
        EXPECT_FALSE(grid->editMenuState().undo) << c.name;
        EXPECT_TRUE(assigned.empty()) << c.name;
        EXPECT_TRUE(cleared.empty()) << c.name;
        services.dialogs->messages.clear();
        ++theirRow;
    }
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();

    // The next action works on the roster as stored and keeps what they stored.
    const QString theirs = stored(QStringLiteral("DailyRoster"));
    grid->setMode(RosterListBox::Modes::Assign);
    choose("Night");
    click(row("2024-03-27"), 3);
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    EXPECT_EQ(grid->cellText(row("2024-03-27"), 3), QStringLiteral("Ni"));
    EXPECT_EQ(grid->RosterSnapshots().size(), 1u);
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), Roster::CurrentTermDailyRoster()->ToJSON());
    EXPECT_NE(stored(QStringLiteral("DailyRoster")), theirs);
    for (int r = row("2024-03-14"); r < theirRow; ++r)
        EXPECT_EQ(holderColumn(r, "Night"), 0) << r;
    EXPECT_EQ(holderColumn(row("2024-03-27"), "Night"), 3);
}

// The document's file deleted while it is open: SQLite calls the refusal a
// read-only database; the user is told the file is no longer there.
TEST_F(GridSaveFailure, AClickIntoADeletedDocumentSaysTheFileIsGone)
{
    choose("Night");
    const State before = state();
    ASSERT_TRUE(QFile::remove(file));
    click(1, 1);
    ASSERT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_EQ(services.dialogs->messages[0].toStdString(),
              ("An error occurred. The document's file is no longer there: "
               + Platform::isolatedName(QDir::toNativeSeparators(file))
               + " was moved or deleted, so nothing more can be saved into it.")
                  .toStdString());
    EXPECT_EQ(grid->cellText(1, 1), QString());
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_EQ(Roster::CurrentTermDailyRoster()->ToJSON(), before.held);
    EXPECT_TRUE(reports.empty());
}

// A hover reads nothing from the document: with another program holding it
// exclusively, the block and who could take it still show, and nobody is told.
TEST_F(GridSaveFailure, AHoverReadsNothingFromALockedDocument)
{
    auto filled = [&](int r) {
        std::vector<int> columns;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->CellMarkerHighlightDict().contains(r, c))
                columns.push_back(c);
        return columns;
    };
    // Bravo's session on Tuesday: judging him for the night takes the
    // allow-together rules, the senior shift the seniority rules.
    choose("Session");
    click(1, 1);
    choose("Night");
    hover(8, 0);
    hover(1, 0);
    const std::vector<int> night = filled(1);
    EXPECT_EQ(night, (std::vector<int>{0, 2, 3}));
    hover(8, 0);
    // The model's own cache goes (as when the rules page closes); the grid
    // judges by what it read with the term.
    Roster::setMinSumLevelDict(nullptr);

    lockExclusive();
    hover(1, 2);
    EXPECT_EQ(filled(1), night);
    EXPECT_EQ(grid->FocusRows(), std::vector<int>{1});
    choose("Senior");
    grid->RecalculateHighlights();
    EXPECT_EQ(filled(1), (std::vector<int>{0, 2, 3}));
    unlock();
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
}

// The real message box runs its own event loop inside the click: the grid is
// already back in order while it shows, and pointer moves meanwhile are safe.
TEST_F(GridSaveFailure, TheMessageRunsANestedLoopOverAGridInOrder)
{
    const auto previous = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    choose("NightBlock");
    lock();
    QString shown;
    std::vector<QString> textsWhileShown;
    bool stepWhileShown = true;
    const auto answering = TestSupport::whenMessageBoxShows([&](QMessageBox* box) {
        shown = box->text();
        for (int r = 0; r < 7; ++r)
            textsWhileShown.push_back(grid->cellText(r, 3));
        stepWhileShown = !grid->RosterSnapshots().empty();
        hover(10, 1);
        grid->grab();
        box->accept();
    });
    click(row("2024-03-07"), 3);
    Platform::setDialogService(previous);
    unlock();

    EXPECT_EQ(shown, kLocked);
    EXPECT_EQ(textsWhileShown, std::vector<QString>(7, QString()));
    EXPECT_FALSE(stepWhileShown);
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_EQ(holderColumn(row("2024-03-07"), "NightBlock"), -1);
    EXPECT_TRUE(reports.empty());
}

} // namespace
