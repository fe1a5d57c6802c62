/*
 * Times what a user does on the roster grid: hovering, clicking a block into place, refilling,
 * repainting, copying, cutting, undoing, resetting and validating. Each benchmark calls prepare
 * first, which reloads the term and builds a new gGrid, so edits don't carry over from one
 * benchmark to the next. Where a pass changes the cells, an undo or a paste of the same content
 * brings them back for the next pass. Steps that only restore or set up the state run with the
 * timer paused, except in the reset benchmark, which times both halves.
 */
#include "bench/GuiBenchmarkMain.h"
#include "core/Module_Database.h"
#include "roster/grid/RosterListBox.h"
#include "tools/support/SampleTerm.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Roster;

namespace {

// The using lines make these members public here, so the benchmarks can drive focus, clicks and
// selection directly instead of sending mouse events.
class BenchGrid : public RosterListBox {
public:
    using RosterListBox::Event_MouseUp;
    using RosterListBox::SetRowFocus;
    using RosterListBox::setCellSelectColumnEnd;
    using RosterListBox::setCellSelectColumnStart;
    using RosterListBox::setCellSelectRowEnd;
    using RosterListBox::setCellSelectRowStart;

    // Spans the selection from cell 0, 0 to the last row and column; the copy, paste and cut
    // benchmarks work on it.
    void selectAll()
    {
        setMode(Modes::Select);
        setCellSelectRowStart(0);
        setCellSelectColumnStart(0);
        setCellSelectRowEnd(lastRowIndex());
        setCellSelectColumnEnd(lastColumnIndex());
    }
};

TestSupport::GeneratedTerm gTerm;
std::unique_ptr<BenchGrid> gGrid;

// The generated term loaded into a shown grid, about a third of its slots held.
void prepare()
{
    // The old grid goes before the term is replaced, so it isn't left showing a roster that has
    // been swapped out beneath it.
    gGrid.reset();
    gTerm = SampleTerm::loadFilledLargeTerm({});
    gGrid = std::make_unique<BenchGrid>();
    // A fixed size keeps the number of visible cells, and so the painting work, the same from run
    // to run.
    gGrid->resize(1400, 900);
    gGrid->show();
    gGrid->InitializeDailyRoster();
    // The 7-day night block (starts Monday, 2 rest days).
    gGrid->SetActiveShift(Shift(gTerm.shiftIDs[2]));
    QCoreApplication::processEvents();
}

void BM_HoverFocusNewRow(benchmark::State& state)
{
    prepare();
    // The parity of i picks the row: 0 gives row 40, 1 gives row 10, 2 gives row 40 again, so no
    // call repeats the row before it.
    int i = 0;
    for (auto _ : state) {
        // Rows of different weeks, so every call is a new block.
        gGrid->SetRowFocus((i++ % 2) ? 10 : 40, 5);
        benchmark::DoNotOptimize(gGrid->CellMarkerHighlightDict().count());
    }
    state.counters["fills"] = gGrid->CellMarkerHighlightDict().count();
}
BENCHMARK(BM_HoverFocusNewRow)->Unit(benchmark::kMillisecond);

void BM_BlockClickWithSave(benchmark::State& state)
{
    prepare();
    // Column 4 is level 5; its days of the week of 2024-03-04 are cleared first.
    const int column = 4;
    // Rows count days from 1 January 2024: 31 for January, 29 for February and 5 more to 6 March
    // make row 65, the Wednesday of the block.
    const int row = static_cast<int>(QDate(2024, 1, 1).daysTo(QDate(2024, 3, 6)));
    {
        ActionScope scope;
        const Shift shift(gTerm.shiftIDs[2]);
        // Nine days are seven nights, 4 to 10 March, and two rest days, 11 and 12 March. On the
        // nights the shift is also taken from whoever else holds it, so the click finds both the
        // column and the shift free.
        for (int k = 0; k < 9; ++k) {
            const QDate d = QDate(2024, 3, 4).addDays(k);
            gGrid->registrarAt(column)->ClearAllocations(d);
            if (k < 7)
                if (const auto holder = CurrentTermDailyRoster()->ShiftAssignment(d, shift))
                    holder->ClearAllocations(d);
        }
        scope.commit();
    }
    // The clearing went straight to the model, so the grid is filled again before the click.
    gGrid->InitializeDailyRoster();
    const QPoint at = gGrid->cellRect(row, column).center();
    const Platform::ListBoxPoint p{at.x(), at.y(), row, column};
    for (auto _ : state) {
        gGrid->Event_MouseUp(p);
        // The undo frees the block again outside the timing; without it the second click would
        // meet days that are already taken.
        state.PauseTiming();
        if (gGrid->RosterSnapshots().empty())
            state.SkipWithError("the block click was refused");
        gGrid->EditUndoHandler();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BlockClickWithSave)->Unit(benchmark::kMillisecond);

void BM_InitializeFilledTerm(benchmark::State& state)
{
    prepare();
    for (auto _ : state)
        gGrid->InitializeDailyRoster();
    // Counted after the loop, so it costs no measured time and shows how full the grid was.
    int held = 0;
    for (int r = 0; r < gGrid->rowCount(); ++r)
        for (int c = 0; c < gGrid->columnCount(); ++c)
            held += gGrid->cellText(r, c).isEmpty() ? 0 : 1;
    state.counters["rows"] = gGrid->rowCount();
    state.counters["columns"] = gGrid->columnCount();
    state.counters["cellsWithText"] = held;
}
BENCHMARK(BM_InitializeFilledTerm)->Unit(benchmark::kMillisecond);

void BM_RepaintVisibleGrid(benchmark::State& state)
{
    prepare();
    gGrid->SetRowFocus(10, 5);
    // Allocated once before the loop, so that only the painting is measured.
    QImage image(gGrid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        gGrid->viewport()->render(&image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepaintVisibleGrid)->Unit(benchmark::kMillisecond);

// The whole grid copied and pasted back onto itself: every day cleared and
// filled again.
void BM_FullGridPaste(benchmark::State& state)
{
    prepare();
    gGrid->selectAll();
    gGrid->EditCopyHandler();
    for (auto _ : state)
        gGrid->EditPasteHandler();
    // The Ub values are last indexes, hence the + 1: 90 and 39 stand for 91 x 40 = 3640 cells.
    state.counters["cells"] = (gGrid->CopiedRowUb() + 1) * (gGrid->CopiedColumnUb() + 1);
}
BENCHMARK(BM_FullGridPaste)->Unit(benchmark::kMillisecond);

void BM_FullGridCut(benchmark::State& state)
{
    prepare();
    gGrid->selectAll();
    // A cut leaves the cells blank, so each one is undone with the timer paused; otherwise later
    // passes would cut an empty grid.
    for (auto _ : state) {
        gGrid->EditCutHandler();
        state.PauseTiming();
        gGrid->EditUndoHandler();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullGridCut)->Unit(benchmark::kMillisecond);

void BM_UndoFullGridPaste(benchmark::State& state)
{
    prepare();
    gGrid->selectAll();
    gGrid->EditCopyHandler();
    // The reverse of the cut benchmark: the paste only creates the step to undo, so it is the
    // untimed part.
    for (auto _ : state) {
        state.PauseTiming();
        gGrid->EditPasteHandler();
        state.ResumeTiming();
        gGrid->EditUndoHandler();
    }
}
BENCHMARK(BM_UndoFullGridPaste)->Unit(benchmark::kMillisecond);

// A term reset (one undo step of every cell that held something) and its undo.
void BM_ResetAndUndo(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        gGrid->ResetRoster();
        gGrid->EditUndoHandler();
    }
    state.counters["cells"] = static_cast<double>(gGrid->rowCount()) * gGrid->columnCount();
}
BENCHMARK(BM_ResetAndUndo)->Unit(benchmark::kMillisecond);

void BM_ValidateRoster(benchmark::State& state)
{
    prepare();
    // The mode is set once before the loop, so switching to it isn't part of the measured time.
    gGrid->setMode(RosterListBox::Modes::Validation);
    qsizetype lines = 0;
    for (auto _ : state)
        lines = gGrid->ValidateRoster().size();
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["redCells"] = gGrid->CellMarkerHighlightDict().count();
}
BENCHMARK(BM_ValidateRoster)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] {
        gGrid.reset();
    });
}
