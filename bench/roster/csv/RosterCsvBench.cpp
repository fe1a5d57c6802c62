/*
 * Times the CSV export of one large filled term: building the text by registrar, building it by
 * shift, and the whole export to a file. The benchmarks share gGrid, which prepare fills on its
 * first call and main's callback drops while the application still exists. The file benchmark
 * swaps in its own dialog and opener services, so it needs no user and starts no other program.
 */
#include "bench/GuiBenchmarkMain.h"
#include "platform/Services.h"
#include "roster/grid/RosterListBox.h"
#include "roster/panel/RosterCsvExport.h"
#include "tools/support/SampleTerm.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The save dialog answers one path; the opener takes every file.
class AnsweringDialogs final : public Platform::DialogService {
public:
    Platform::DialogButton showMessageDialog(const Platform::MessageDialogSpec&) override
    {
        return Platform::DialogButton::Action;
    }
    // Messages are collected instead of shown, so the run can't stall on one; the benchmark checks
    // the list after its loop.
    void messageBox(const QString& text, QWidget*) override { failures << text; }
    QString chooseOpenFile(const Platform::FileDialogSpec&) override { return {}; }
    QString chooseSaveFile(const Platform::FileDialogSpec&) override { return path; }

    QString path;
    QStringList failures;
};

class AcceptingOpener final : public Platform::SystemOpener {
public:
    bool openUrl(const QUrl&) override { return true; }
};

std::unique_ptr<RosterListBox> gGrid;

// The generated 91 x 40 x 20 term in the grid, a third of its slots held and
// some days off, so cells hold leave, one shift or two.
void prepare()
{
    // The library may call a benchmark function several times to settle on an iteration count, so
    // the filled grid is kept rather than loaded again for each call.
    if (gGrid)
        return;
    SampleTerm::FillOptions options;
    options.withDaysOff = true;
    SampleTerm::loadFilledLargeTerm(options);
    gGrid = std::make_unique<RosterListBox>();
    gGrid->InitializeDailyRoster();
}

void BM_BuildCsvByRegistrar(benchmark::State& state)
{
    prepare();
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = RosterCsv::buildCsv(QStringLiteral("reg"), *gGrid).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildCsvByRegistrar)->Unit(benchmark::kMillisecond);

void BM_BuildCsvByShift(benchmark::State& state)
{
    prepare();
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = RosterCsv::buildCsv(QStringLiteral("shift"), *gGrid).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildCsvByShift)->Unit(benchmark::kMillisecond);

// The whole export as the page runs it: text, name, dialog, write, open.
void BM_ExportRosterToFile(benchmark::State& state)
{
    prepare();
    QTemporaryDir folder;
    auto dialogs = std::make_shared<AnsweringDialogs>();
    dialogs->path = folder.filePath(QStringLiteral("roster.csv"));
    // The services are shared by the whole process, so the old ones are kept here and put back at
    // the end.
    const auto oldDialogs = Platform::setDialogService(dialogs);
    const auto oldOpener = Platform::setSystemOpener(std::make_shared<AcceptingOpener>());
    const QString kind = state.range(0) == 0 ? QStringLiteral("reg") : QStringLiteral("shift");
    for (auto _ : state)
        RosterCsv::exportRoster(kind, *gGrid);
    // One message is enough to mark the run as failed, so a time measured over failed exports
    // isn't reported as a result.
    if (!dialogs->failures.isEmpty())
        state.SkipWithError(dialogs->failures.constFirst().toStdString().c_str());
    Platform::setDialogService(oldDialogs);
    Platform::setSystemOpener(oldOpener);
}
BENCHMARK(BM_ExportRosterToFile)->Arg(0)->Arg(1)->ArgName("byShift")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] {
        gGrid.reset();
    });
}
