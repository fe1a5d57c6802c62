/*
 * Times the roster model without a grid: checking and assigning a seven-day night block, marking
 * and clearing a year of days off, and loading a term. The block benchmarks go through prepare,
 * which loads the term in gTerm, and then nightBlock, which makes room for the block and returns
 * who takes it and when. assignBlock and clearBlock then undo each other, so every pass starts
 * from the same free days. The year benchmark builds its own, longer term instead.
 */
#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "roster/model/Roster.h"
#include "tools/support/SampleTerm.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Roster;

namespace {

TestSupport::GeneratedTerm gTerm;

// dir is read only when onFile is true, so it may be null otherwise. With a file, the folder must
// outlive the use of the database, which lies inside it.
void prepare(bool onFile, QTemporaryDir* dir)
{
    SampleTerm::FillOptions options;
    options.withDaysOff = true;
    if (onFile)
        options.file = dir->filePath(QStringLiteral("bench.kvdblite"));
    gTerm = SampleTerm::loadFilledLargeTerm(options);
}

// A registrar of level 5 and the 7-day night block (starts Monday, 2 rest days).
struct Block {
    std::shared_ptr<Registrar> registrar;
    Shift shift;
    QDate day;
};

// Frees the block's nine days for one registrar and its seven nights from other holders, since a
// shift still held by someone else would be in the way.
Block nightBlock()
{
    const Shift shift(gTerm.shiftIDs[2]);
    // Column 4 is level 5: no seniority rule can refuse it. Clear its days first.
    const auto r = Reg(QStringLiteral("index"), 4);
    const QDate monday(2024, 3, 4);
    ActionScope scope;
    for (int k = 0; k < 9; ++k)
        r->ClearAllocations(monday.addDays(k));
    for (int k = 0; k < 7; ++k) {
        if (const auto holder = CurrentTermDailyRoster()->ShiftAssignment(monday.addDays(k), shift))
            holder->ClearAllocations(monday.addDays(k));
    }
    scope.commit();
    // The day handed back is Wednesday 6 March, inside the block and not its start; assignBlock
    // and clearBlock subtract two days to reach Monday 4 March.
    return {r, shift, monday.addDays(2)};
}

void BM_CanAcceptShiftSevenDayBlock(benchmark::State& state)
{
    prepare(false, nullptr);
    const Block b = nightBlock();
    // Nothing is assigned here, so every pass asks the same question of the same roster.
    for (auto _ : state) {
        QString message;
        benchmark::DoNotOptimize(b.registrar->CanAcceptShift(b.day, b.shift, true, true, message));
    }
}
BENCHMARK(BM_CanAcceptShiftSevenDayBlock)->Unit(benchmark::kMicrosecond);

// One click: check the block, then each day, assign it, mark the rest days, save once.
void assignBlock(const Block& b)
{
    // A refused block throws before anything is allocated, so the benchmark can't go on to time an
    // assignment that did nothing.
    ActionScope scope;
    QString message;
    if (!b.registrar->CanAcceptShift(b.day, b.shift, true, true, message))
        throw RuntimeException(QStringLiteral("refused: ") + message);
    const QDate start = b.day.addDays(-2);
    // Days are checked again one by one, and a day that is refused is passed over without an
    // error.
    for (int k = 0; k < 7; ++k) {
        if (b.registrar->CanAcceptShift(start.addDays(k), b.shift, false, true))
            b.registrar->AllocateShift(start.addDays(k), b.shift);
    }
    // Offsets 7 and 8 are the rest days after the last night: 11 and 12 March for a block that
    // starts on 4 March.
    for (int k = 7; k < 9; ++k)
        b.registrar->AllocateLeave(start.addDays(k), QStringLiteral("OFF"));
    scope.commit();
}

void clearBlock(const Block& b)
{
    ActionScope scope;
    const QDate start = b.day.addDays(-2);
    // Covers all nine days, so the OFF marks go as well as the nights.
    for (int k = 0; k < 9; ++k)
        b.registrar->ClearAllocations(start.addDays(k));
    scope.commit();
}

void runAssignment(benchmark::State& state, bool onFile)
{
    QTemporaryDir dir;
    prepare(onFile, &dir);
    const Block b = nightBlock();
    for (auto _ : state) {
        assignBlock(b);
        state.PauseTiming();
        clearBlock(b);
        state.ResumeTiming();
    }
    // Lets go of the main database while dir still exists, as dir removes its folder when the
    // function returns.
    Module_Database::setMainDatabase(nullptr);
}

void BM_BlockAssignmentInMemory(benchmark::State& state) { runAssignment(state, false); }
void BM_BlockAssignmentOnFile(benchmark::State& state) { runAssignment(state, true); }
BENCHMARK(BM_BlockAssignmentInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockAssignmentOnFile)->Unit(benchmark::kMillisecond);

// A year-long term whose every day is marked "OFF" for every registrar, then
// cleared again: each mark and each clear looks the day up in the days off.
void BM_MarkAndClearAYearOfDaysOff(benchmark::State& state)
{
    Module_Database::OpenMainDatabaseInMemory();
    TestSupport::SampleDocument doc;
    std::vector<std::int64_t> regs;
    // 1 + i % 5 spreads the 40 registrars evenly over levels 1 to 5, eight to a level.
    for (int i = 0; i < 40; ++i)
        regs.push_back(doc.addRegistrar(QStringLiteral("Reg%1").arg(i), QStringLiteral("R"), 1 + i % 5));
    TestSupport::ShiftSpec night;
    night.name = QStringLiteral("Night");
    night.type = Shift::NightShift;
    doc.addShift(night);
    const QDate first(2024, 1, 1);
    // 364 days are exactly 52 weeks. The last day is first + 363, 29 December 2024, because both
    // ends count.
    const int days = 364;
    setCurrentTermID(doc.addTerm(2024, 1, Platform::toSQLDate(first), Platform::toSQLDate(first.addDays(days - 1))));
    if (InitializeTerm(regs) != InitializeTermResult::Created)
        throw RuntimeException(QStringLiteral("the long term was not created"));
    for (auto _ : state) {
        // One scope spans the marks and the clears, so a pass commits once and ends with the days
        // as free as it found them.
        ActionScope scope;
        for (const auto& registrar : mRegistrars())
            for (int d = 0; d < days; ++d)
                registrar->AllocateLeave(first.addDays(d), QStringLiteral("OFF"));
        for (const auto& registrar : mRegistrars())
            for (int d = 0; d < days; ++d)
                registrar->ClearAllocations(first.addDays(d));
        scope.commit();
    }
    // 364 days times 40 registrars are 14560 marks in a pass, followed by as many clears.
    state.counters["marks"] = static_cast<double>(days) * static_cast<double>(regs.size());
}
BENCHMARK(BM_MarkAndClearAYearOfDaysOff)->Unit(benchmark::kMillisecond);

void BM_LoadTerm(benchmark::State& state)
{
    prepare(false, nullptr);
    for (auto _ : state)
        LoadCurrentTerm();
    state.counters["registrars"] = static_cast<double>(mRegistrars().size());
    state.counters["days"] = CurrentTermDailyRoster()->Count();
}
BENCHMARK(BM_LoadTerm)->Unit(benchmark::kMillisecond);

} // namespace

// No widgets are created here, so the library's own main will do and no QApplication is set up.
BENCHMARK_MAIN();
