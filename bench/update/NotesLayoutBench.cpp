// The release notes as the update window shows them: reading the page,
// laying it out whole and painting what is in view, for pages whose structure
// goes past the viewer's limits and for ordinary ones. Counters: the page's
// length, the form shown (0 whole, 1 its text, 2 the fallback notes) and the
// work the page was estimated to ask for.
#include "bench/GuiBenchmarkMain.h"
#include "tests/update/notes/NotesPages.h"
#include "update/notes/NotesBrowser.h"
#include "update/notes/NotesPage.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using NotesPages::repeated;

std::unique_ptr<Vane::NotesBrowser> gViewer;

Vane::NotesBrowser& viewer()
{
    if (!gViewer) {
        gViewer = std::make_unique<Vane::NotesBrowser>();
        // The size of the update window's notes.
        gViewer->resize(571, 445);
        gViewer->show();
        QCoreApplication::processEvents();
    }
    return *gViewer;
}

void showNotes(benchmark::State& state, const QString& page)
{
    Vane::NotesBrowser& v = viewer();
    QImage image(v.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        v.ShowNotes(page, QStringLiteral("<p>The notes the manifest gave.</p>"));
        // The whole document is laid out, as the scroll bar needs its height.
        benchmark::DoNotOptimize(v.document()->size());
        QPainter painter(&image);
        v.render(&painter);
    }
    state.counters["chars"] = static_cast<double>(page.size());
    state.counters["form"] = static_cast<double>(v.ShownForm());
    state.counters["work"] = static_cast<double>(Vane::NotesPage::Read(page).estimatedWork());
    v.ShowNotes(QString());
}

void BM_NestedTables(benchmark::State& state)
{
    showNotes(state, NotesPages::nestedTables(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_NestedTables)->Arg(5)->Arg(20)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_NestedInline(benchmark::State& state)
{
    showNotes(state, NotesPages::nestedInline(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_NestedInline)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_OrdinaryPage(benchmark::State& state)
{
    showNotes(state, NotesPages::ordinaryPage(state.range(0)));
}
BENCHMARK(BM_OrdinaryPage)->Arg(2 << 10)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// A page of 1 MiB past the limits: shown as its text.
void BM_PageShownAsText(benchmark::State& state)
{
    showNotes(state, NotesPages::nestedTables(40) + NotesPages::ordinaryPage(state.range(0)));
}
BENCHMARK(BM_PageShownAsText)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Pages of one kind, the first just within the limits (as heavy a page as
// is shown whole), the second past them.

// Words without a break, in a paragraph and as text.
void BM_OneWord(benchmark::State& state)
{
    const QString word(static_cast<qsizetype>(state.range(0)), QLatin1Char('w'));
    showNotes(state, state.range(1) ? NotesPages::nestedTables(40) + word : QStringLiteral("<p>") + word);
}
BENCHMARK(BM_OneWord)->ArgNames({"chars", "text"})->Args({1 << 18, 0})->Args({1 << 20, 0})->Args({1 << 20, 1})->Unit(benchmark::kMillisecond);

// Paragraphs inside the deepest tables.
void BM_TextInDeepestTables(benchmark::State& state)
{
    showNotes(state, NotesPages::nestedTables(Vane::NotesPage::kMaxTableDepth)
                         + repeated(QStringLiteral("<p>Some <b>bold</b> words here.</p>"), static_cast<int>(state.range(0))));
}
BENCHMARK(BM_TextInDeepestTables)->Arg(140)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TableCells(benchmark::State& state)
{
    showNotes(state, QStringLiteral("<table>")
                         + repeated(QStringLiteral("<tr><td>a</td><td>b</td></tr>"), static_cast<int>(state.range(0)))
                         + QStringLiteral("</table>"));
}
BENCHMARK(BM_TableCells)->Arg(2400)->Arg(12000)->Unit(benchmark::kMillisecond);

void BM_ListItems(benchmark::State& state)
{
    showNotes(state, QStringLiteral("<ul>") + repeated(QStringLiteral("<li>a"), static_cast<int>(state.range(0)))
                         + QStringLiteral("</ul>"));
}
BENCHMARK(BM_ListItems)->Arg(4800)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Pictures(benchmark::State& state)
{
    showNotes(state, repeated(QStringLiteral("<img src=\"https://example.org/a.png\">"), static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Pictures)->Arg(1200)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_StyleRules(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    showNotes(state, QStringLiteral("<style>") + repeated(QStringLiteral("p.c1 b { color: red } "), n)
                         + QStringLiteral("</style>") + repeated(QStringLiteral("<p>a <b>b</b></p>"), n));
}
BENCHMARK(BM_StyleRules)->Arg(1400)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_LineBreaks(benchmark::State& state)
{
    showNotes(state, repeated(QStringLiteral("a<br>"), static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LineBreaks)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] { gViewer.reset(); });
}
