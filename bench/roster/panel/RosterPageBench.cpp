#include "bench/GuiBenchmarkMain.h"
#include "controls/ProgramPopupMenu.h"
#include "core/Module_Database.h"
#include "roster/panel/cc_Rosters.h"
#include "tools/support/SampleTerm.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using Page = cc_Rosters::cc_Rosters;

std::unique_ptr<Page> gPage;

// The generated term (91 days x 40 registrars x 20 shifts, a third of its
// slots held) twice over, so the page can switch between two filled terms.
void prepare()
{
    gPage.reset();
    const TestSupport::GeneratedTerm term = SampleTerm::loadFilledLargeTerm({});
    Module_Database::db().ExecuteSQL(
        "INSERT INTO Terms(Year, TermNo, StartDate, EndDate, Participants, Shifts, ShiftRules, DailyRoster) "
        "SELECT Year, TermNo + 1, StartDate, EndDate, Participants, Shifts, ShiftRules, DailyRoster FROM Terms WHERE Term_ID = ?",
        {static_cast<long long>(term.termID)});
    gPage = std::make_unique<Page>();
    gPage->resize(1400, 900);
    gPage->show();
    gPage->Opened();
    QCoreApplication::processEvents();
}

// Choosing the other term: read and checked aside, swapped in, every grid,
// the palette and the counters filled, and the page painted.
void BM_SwitchToFilledTerm(benchmark::State& state)
{
    prepare();
    int row = 0;
    for (auto _ : state) {
        gPage->pum_Term()->setCurrentIndex(row);
        row = 1 - row;
        QCoreApplication::processEvents();
    }
    state.counters["days"] = gPage->lb_Roster()->rowCount();
    state.counters["registrars"] = gPage->lb_Roster()->columnCount();
}
BENCHMARK(BM_SwitchToFilledTerm)->Unit(benchmark::kMillisecond);

// One assignment click and the repaint it causes: the statistics, the dates
// column and the changed counters, not every grid of the page.
void BM_ClickAndRepaint(benchmark::State& state)
{
    prepare();
    RosterListBox* grid = gPage->lb_Roster();
    // A weekday shift, single days, no rules: every click assigns or clears.
    gPage->sb_AllocationType_Pressed(1);
    gPage->sb_RuleValidation_Pressed(1);
    const QPoint cell = grid->cellRect(2, 3).center();
    for (auto _ : state) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ClickAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] {
        gPage.reset();
        Module_Database::setMainDatabase(nullptr);
    });
}
