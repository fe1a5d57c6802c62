// The release notes as the update window shows them: reading the page,
// building the viewer's document, laying it out whole and painting what is
// in view. The shapes of page that held Qt's own HTML reader for seconds,
// pages at each of the viewer's bounds and at all of them at once, and
// ordinary pages from 4 KiB to 1 MiB. Counters: the page's length, the form
// shown (0 whole, 1 its text, 2 the fallback notes), whether the rest was cut
// and the characters and blocks built.
#include "bench/GuiBenchmarkMain.h"
#include "tests/update/notes/NotesPages.h"
#include "update/notes/NotesBrowser.h"
#include "update/notes/NotesLimits.h"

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
    state.counters["bytes"] = static_cast<double>(page.size());
    state.counters["form"] = static_cast<double>(v.ShownForm());
    state.counters["cut"] = v.RestNotShown() ? 1 : 0;
    state.counters["chars"] = static_cast<double>(v.document()->characterCount());
    state.counters["blocks"] = static_cast<double>(v.document()->blockCount());
    v.ShowNotes(QString());
}

#define NOTES_BENCHMARK(name, page)                                                                                    \
    void BM_##name(benchmark::State& state) { showNotes(state, page); }                                                \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

// Ordinary pages: the yardstick.
void BM_OrdinaryPage(benchmark::State& state)
{
    showNotes(state, NotesPages::ordinaryPage(state.range(0)));
}
BENCHMARK(BM_OrdinaryPage)->Arg(4 << 10)->Arg(16 << 10)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// The shapes that held Qt's own reader.
NOTES_BENCHMARK(TablesSideBySide18, NotesPages::tablesSideBySide(18));
NOTES_BENCHMARK(TablesSideBySide20AfterARow, NotesPages::tablesSideBySide(20, true));
NOTES_BENCHMARK(RowsSpanning64, NotesPages::spanningRows(64));
NOTES_BENCHMARK(WideRowOver2000Rows, NotesPages::wideFirstRow(64, 2000));
NOTES_BENCHMARK(SiblingRuleOver8000, NotesPages::siblingRule(8000));
NOTES_BENCHMARK(Rules1800, NotesPages::manyRules(1800, 60, 2000));
NOTES_BENCHMARK(FontFaces27000, NotesPages::fontFaces(27000, false));
NOTES_BENCHMARK(FontFamilies27000, NotesPages::fontFaces(27000, true));
NOTES_BENCHMARK(NoBreak512KiB, NotesPages::noBreak(512 << 10));
NOTES_BENCHMARK(Marks520000, NotesPages::markedLetter(520000));
NOTES_BENCHMARK(Marks520000AsText, NotesPages::nestedTables(40) + NotesPages::markedLetter(520000));
NOTES_BENCHMARK(TitleOver40000Breaks, NotesPages::titleOverBreaks(400000, 40000));
NOTES_BENCHMARK(MixedDirections1MiB, NotesPages::mixedDirections(1 << 20));
NOTES_BENCHMARK(NestedTables100, NotesPages::nestedTables(100, QStringLiteral("Fixes")));
NOTES_BENCHMARK(NestedInline50000, NotesPages::nestedInline(50000, QStringLiteral("Inside")));

// Each bound at its maximum, and all of them at once.
NOTES_BENCHMARK(Characters, repeated(QStringLiteral("word "), Vane::NotesLimits::kMaxCharacters / 5 + 1000));
NOTES_BENCHMARK(CharactersInTwoDirections, NotesPages::mixedDirections(Vane::NotesLimits::kMaxCharacters + 3000));
NOTES_BENCHMARK(CharactersWithMarks,
                repeated(QStringLiteral("e") + QString(Vane::NotesLimits::kMaxMarks, QChar(0x0301)) + QStringLiteral(" "),
                         Vane::NotesLimits::kMaxCharacters / (Vane::NotesLimits::kMaxMarks + 2) + 100));
NOTES_BENCHMARK(OneWord, QString(Vane::NotesLimits::kMaxCharacters + 1000, QLatin1Char('w')));
// Words wider than the notes, which run past their edge: one in a cell, and
// a row of 64 cells of them.
NOTES_BENCHMARK(OneWordInACell, QStringLiteral("<table border=1><tr><td>a</td><td>")
                                    + QString(Vane::NotesLimits::kMaxCharacters + 1000, QLatin1Char('w'))
                                    + QStringLiteral("</td></tr></table>"));
NOTES_BENCHMARK(WideWordsInARow, QStringLiteral("<table border=1><tr>")
                                     + repeated(QStringLiteral("<td>") + QString(500, QLatin1Char('x')) + QStringLiteral("</td>"), 64)
                                     + QStringLiteral("</tr></table>"));
NOTES_BENCHMARK(Paragraphs, repeated(QStringLiteral("<p>Para</p>"), Vane::NotesLimits::kMaxBlocks + 100));
NOTES_BENCHMARK(LineBreaks, repeated(QStringLiteral("a<br>"), Vane::NotesLimits::kMaxBlocks + 100));
NOTES_BENCHMARK(ListItems, QStringLiteral("<ul>") + repeated(QStringLiteral("<li>Item"), Vane::NotesLimits::kMaxBlocks + 100));
NOTES_BENCHMARK(NestedLists, NotesPages::deepLists(Vane::NotesLimits::kMaxListDepth)
                                 + repeated(QStringLiteral("<li>Item"), Vane::NotesLimits::kMaxBlocks));
NOTES_BENCHMARK(Cells, NotesPages::grid(32, 40));
NOTES_BENCHMARK(CellsOfText, QStringLiteral("<table>")
                                 + repeated(QStringLiteral("<tr>") + repeated(QStringLiteral("<td>a few words here</td>"), 32)
                                                + QStringLiteral("</tr>"),
                                            40)
                                 + QStringLiteral("</table>"));
// As many cells as a page may have, each spanning two columns and two rows.
NOTES_BENCHMARK(SpanningCells, QStringLiteral("<table border=1>")
                                   + repeated(QStringLiteral("<tr>")
                                                  + repeated(QStringLiteral("<td colspan=2 rowspan=2 bgcolor=#ddeeff>s</td>"), 32)
                                                  + QStringLiteral("</tr><tr></tr>"),
                                              8)
                                   + QStringLiteral("</table>"));
NOTES_BENCHMARK(EveryBound, NotesPages::everyBound());

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] { gViewer.reset(); });
}
