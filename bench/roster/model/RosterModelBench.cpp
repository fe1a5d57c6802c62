#include "app/core/Module_Database.h"
#include "roster/model/Roster.h"
#include "tests/support/SampleDocument.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Roster;

namespace {

TestSupport::GeneratedTerm gTerm;

// The generated term, created and loaded, with about a third of its slots held
// and a few days off, so a load has work to put back.
void prepare(bool onFile, QTemporaryDir* dir)
{
    Module_Database::OpenMainDatabaseInMemory();
    TestSupport::SampleDocument doc;
    gTerm = TestSupport::generateLargeTerm(doc);
    if (onFile) {
        const QString file = dir->filePath(QStringLiteral("bench.kvdblite"));
        QFile::remove(file);
        Module_Database::ExportDatabase(file);
        Module_Database::OpenMainDatabase(file);
    }
    setCurrentTermID(gTerm.termID);
    InitializeTerm(gTerm.regIDs);
    LoadCurrentTerm();
    ActionScope scope;
    const auto roster = CurrentTermDailyRoster();
    for (int d = 0; d < roster->Count(); ++d) {
        const QDate date = roster->entry(d).DateTimeValue();
        for (size_t s = 0; s < CurrentTermShifts().size(); s += 3) {
            const auto r = Reg(QStringLiteral("index"), static_cast<std::int64_t>((d * 7 + s) % 40));
            const Shift shift(CurrentTermShifts()[s]);
            if (r->CanAcceptShift(date, shift, false, false))
                r->AllocateShift(date, shift);
        }
        if (d % 9 == 0)
            Reg(QStringLiteral("index"), d % 40)->AllocateLeave(date, QStringLiteral("OFF"));
    }
    scope.commit();
}

// A registrar of level 5 and the 7-day night block (starts Monday, 2 rest days).
struct Block {
    std::shared_ptr<Registrar> registrar;
    Shift shift;
    QDate day;
};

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
    return {r, shift, monday.addDays(2)};
}

void BM_CanAcceptShiftSevenDayBlock(benchmark::State& state)
{
    prepare(false, nullptr);
    const Block b = nightBlock();
    for (auto _ : state) {
        QString message;
        benchmark::DoNotOptimize(b.registrar->CanAcceptShift(b.day, b.shift, true, true, message));
    }
}
BENCHMARK(BM_CanAcceptShiftSevenDayBlock)->Unit(benchmark::kMicrosecond);

// One click: check the block, then each day, assign it, mark the rest days, save once.
void assignBlock(const Block& b)
{
    ActionScope scope;
    QString message;
    if (!b.registrar->CanAcceptShift(b.day, b.shift, true, true, message))
        throw RuntimeException(QStringLiteral("refused: ") + message);
    const QDate start = b.day.addDays(-2);
    for (int k = 0; k < 7; ++k) {
        if (b.registrar->CanAcceptShift(start.addDays(k), b.shift, false, true))
            b.registrar->AllocateShift(start.addDays(k), b.shift);
    }
    for (int k = 7; k < 9; ++k)
        b.registrar->AllocateLeave(start.addDays(k), QStringLiteral("OFF"));
    scope.commit();
}

void clearBlock(const Block& b)
{
    ActionScope scope;
    const QDate start = b.day.addDays(-2);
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
    Module_Database::setMainDatabase(nullptr);
}

void BM_BlockAssignmentInMemory(benchmark::State& state) { runAssignment(state, false); }
void BM_BlockAssignmentOnFile(benchmark::State& state) { runAssignment(state, true); }
BENCHMARK(BM_BlockAssignmentInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockAssignmentOnFile)->Unit(benchmark::kMillisecond);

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

BENCHMARK_MAIN();
