#include "bench/GuiBenchmarkMain.h"
#include "controls/EditableListBox.h"
#include "core/Module_Database.h"
#include "editors/cc_Registrars.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using Page = cc_Registrars::cc_Registrars;

std::unique_ptr<Page> gPage;

// One registrar whose notes and surname are `bytes` long, without a space
// (the slowest text to lay out), and one with short texts.
void prepare(qsizetype bytes)
{
    gPage.reset();
    Module_Database::OpenMainDatabaseInMemory();
    const QString text(bytes, QLatin1Char('x'));
    Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName, FirstName, Notes) VALUES(?, 'Ada', ?)",
                                     {text, text});
    Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName, FirstName, Notes) VALUES('Bo', 'Cy', 'short')");
    gPage = std::make_unique<Page>();
    gPage->show();
    gPage->Opened();
    QCoreApplication::processEvents();
}

// Choosing the registrar with the long texts and painting the page, then
// the other one.
void BM_ChooseRegistrarWithLongTexts(benchmark::State& state)
{
    prepare(state.range(0));
    for (auto _ : state) {
        gPage->lb_Registrars()->setSelectedRow(0);
        gPage->grab();
        gPage->lb_Registrars()->setSelectedRow(1);
        gPage->grab();
    }
    state.counters["bytes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ChooseRegistrarWithLongTexts)->Arg(1000)->Arg(32767)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] {
        gPage.reset();
        Module_Database::setMainDatabase(nullptr);
    });
}
