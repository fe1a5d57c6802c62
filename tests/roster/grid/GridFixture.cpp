/*
 * Builds the sample term the grid tests run on and a TestGrid filled from it. SetUp needs its
 * order: registrars, leave, holidays, shifts and the rule go into the document, the term is
 * created and loaded as the current one, and only then does the grid read it. The grid's signals
 * and the exception handler append to assigned, cleared and reports, which the tests inspect. The
 * helpers below turn dates, cells and shift names into rows, stored text, holders and mouse
 * events.
 */
#include "tests/roster/grid/GridFixture.h"

#include "core/Module_Database.h"
#include "platform/Services.h"

#include <QTest>

void GridTest::SetUp()
{
    DocumentTest::SetUp();
    // Collects exceptions that would otherwise go unnoticed, so an empty reports means none got
    // this far. The lambda holds this, so TearDown has to remove it.
    Platform::setUnhandledExceptionHandler([this](const RuntimeException& e) {
        reports.push_back(e.Message());
        return true;
    });
    regs.push_back(doc.addRegistrar(QStringLiteral("Alpha"), QStringLiteral("A"), 3));
    regs.push_back(doc.addRegistrar(QStringLiteral("Bravo"), QStringLiteral("B"), 1));
    regs.push_back(doc.addRegistrar(QStringLiteral("Charlie"), QStringLiteral("C"), 2));
    regs.push_back(doc.addRegistrar(QStringLiteral("Delta"), QStringLiteral("D"), 5));
    doc.addLeave(regs[2], QStringLiteral("Annual"), QStringLiteral("2024-03-20"), QStringLiteral("2024-03-20"));
    doc.addHoliday(QStringLiteral("2024-03-13"), QStringLiteral("Holiday"));
    doc.addHoliday(QStringLiteral("2024-03-17"), QStringLiteral("Sunday holiday"));
    auto add = [&](const char* name, const char* shortName, std::int64_t type, std::int64_t start,
                   std::int64_t duration, std::int64_t post = 0) {
        TestSupport::ShiftSpec s;
        s.name = QString::fromLatin1(name);
        s.shortName = QString::fromLatin1(shortName);
        s.type = type;
        s.blockStartDay = start;
        s.duration = duration;
        s.blockDaysPost = post;
        shifts[name] = doc.addShift(s);
    };
    add("Night", "Ni", 510, 0, 1);
    add("NightBlock", "NB", 510, 2, 7, 2);
    add("Weekday", "WD", 496, 2, 5);
    add("Senior", "Se", 510, 0, 1);
    add("Partner", "Pa", 510, 0, 1);
    add("Session", "SS", 497, 0, 1);
    add("Weekend", "WE", 12, 7, 2);
    // The two holders' levels must add up to at least 4: Alpha 3 with Bravo 1 passes, Charlie 2
    // with Bravo 1 does not.
    doc.addMinSumLevelRule(shifts["Senior"], shifts["Partner"], 4);
    term = doc.addTerm(2024, 1, QStringLiteral("2024-03-04"), QStringLiteral("2024-03-29"));
    Roster::setCurrentTermID(term);
    // A failure here skips the test body, but TearDown still runs, with grid still null.
    ASSERT_EQ(Roster::InitializeTerm(regs), Roster::InitializeTermResult::Created);
    Roster::LoadCurrentTerm();

    grid = std::make_unique<TestGrid>();
    grid->resize(260, 26 * 22 + 10);
    QObject::connect(grid.get(), &RosterListBox::ShiftsAssigned, [this](const std::vector<std::int64_t>& ids) {
        assigned.push_back(ids);
    });
    QObject::connect(grid.get(), &RosterListBox::ShiftsCleared, [this](const std::vector<std::int64_t>& ids) {
        cleared.push_back(ids);
    });
    grid->InitializeDailyRoster();
}

void GridTest::TearDown()
{
    // The grid goes before the model it shows is reset.
    grid.reset();
    Platform::setUnhandledExceptionHandler(nullptr);
    Roster::ResetModel();
    DocumentTest::TearDown();
}

int GridTest::row(const char* sqlDate)
{
    // Days since the first day of the term: 2024-03-20 is row 16. A text that is no valid date
    // gives 0, the same as the first day.
    return static_cast<int>(QDate(2024, 3, 4).daysTo(QDate::fromString(QString::fromLatin1(sqlDate), Qt::ISODate)));
}

QString GridTest::stored(const QString& column) const
{
    // A placeholder can stand for a value but not for a column name, so the name is joined into
    // the statement.
    const RowSet rows = Module_Database::db().SelectSQL(
        QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Terms WHERE Term_ID = ?"),
        {static_cast<long long>(term)});
    return rows.rowCount() ? rows[0].text(column) : QString();
}

int GridTest::holderColumn(int r, const char* shiftName)
{
    const auto holder = Roster::CurrentTermDailyRoster()->ShiftAssignment(day(r), shift(shiftName));
    return holder ? static_cast<int>(holder->ColumnIndex) : -1;
}

void GridTest::show()
{
    grid->show();
    // Mouse events need a window on screen. A failure ends only this helper, not the test.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
}

void GridTest::hover(int r, int c)
{
    QTest::mouseMove(grid->viewport(), centre(r, c));
}

void GridTest::click(int r, int c)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(r, c));
}
