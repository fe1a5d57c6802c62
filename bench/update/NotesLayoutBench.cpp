// The release notes as the update window shows them: reading the page,
// building the viewer's document, laying it out whole and painting what is
// in view. The shapes of page that held Qt's own HTML reader for seconds,
// pages at each of the viewer's bounds and at all of them at once, and
// ordinary pages from 4 KiB to 1 MiB. Counters: the page's length, the form
// shown (0 whole, 1 its text, 2 the fallback notes), whether the rest was cut
// and the characters and blocks built.
//
// Pages of many scripts in many fonts cost most the first time: the layout
// finds its fonts then, and later showings find them in Qt's caches. Those
// are measured at their first showing, each iteration in a process of its
// own that has shown an ordinary page before (the CPU time of that one
// showing), beside an ordinary page measured alike. Run them with the fonts
// a user has installed too (FONTCONFIG_FILE).
#include "bench/GuiBenchmarkMain.h"
#include "tests/update/notes/NotesPages.h"
#include "update/notes/NotesBrowser.h"
#include "update/notes/NotesLimits.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <functional>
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

// The CPU time of `show`, and the viewer's counters after it.
struct Showing {
    double seconds = 0;
    double counters[5] = {};
};

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const char* const kCounters[] = {"bytes", "form", "cut", "chars", "blocks"};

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

// Pages at their first showing: an ordinary page for the yardstick; one
// character from each stretch of 32 code points of planes 0 and 1 in eight
// fonts under each heading level and in a paragraph; the same in table
// cells, in preformatted text, in the text form and as the manifest's own
// notes; and every bound at once in every font, with as many scripts as
// may be shown.
struct FirstShowing {
    const char* name;
    std::function<QString()> page;
    std::function<QString()> fallback;
};

const std::vector<FirstShowing>& firstShowings()
{
    using NotesPages::EveryScriptIn;
    const auto manifestNotes = [] { return QStringLiteral("<p>The notes the manifest gave.</p>"); };
    static const std::vector<FirstShowing> kShowings = {
        {"OrdinaryPage64KiB", [] { return NotesPages::ordinaryPage(64 << 10); }, manifestNotes},
        {"EveryScript", [] { return NotesPages::everyScript(); }, manifestNotes},
        {"EveryScriptInCells", [] { return NotesPages::everyScript(EveryScriptIn::Cells); }, manifestNotes},
        {"EveryScriptInPre", [] { return NotesPages::everyScript(EveryScriptIn::Preformatted); }, manifestNotes},
        {"EveryScriptAsText", [] { return NotesPages::nestedTables(40) + NotesPages::everyScript(); }, manifestNotes},
        {"EveryScriptAsManifestNotes", [] { return NotesPages::nestedTables(40); },
         [] { return NotesPages::everyScript(); }},
        {"EveryBoundInEveryFont", [] { return NotesPages::everyBoundInEveryFont(Vane::NotesLimits::kMaxScripts); },
         manifestNotes},
    };
    return kShowings;
}

const QString kFirstShowing = QStringLiteral("--first-showing=");

// In a process of its own: shows an ordinary page, then the named one, and
// prints the CPU time of that showing and the viewer's counters.
int showOnce(const QString& name)
{
    for (const FirstShowing& showing : firstShowings()) {
        if (name != QLatin1String(showing.name))
            continue;
        const QString page = showing.page();
        const QString fallback = showing.fallback();
        Vane::NotesBrowser& v = viewer();
        QImage image(v.size(), QImage::Format_ARGB32_Premultiplied);
        v.ShowNotes(NotesPages::ordinaryNotes());
        {
            QPainter painter(&image);
            v.render(&painter);
        }
        const double start = processSeconds();
        v.ShowNotes(page, fallback);
        benchmark::DoNotOptimize(v.document()->size());
        {
            QPainter painter(&image);
            v.render(&painter);
        }
        const double seconds = processSeconds() - start;
        std::printf("%.6f %lld %d %d %d %d\n", seconds, static_cast<long long>(page.size()),
                    static_cast<int>(v.ShownForm()), v.RestNotShown() ? 1 : 0, v.document()->characterCount(),
                    v.document()->blockCount());
        gViewer.reset();
        return 0;
    }
    return 1;
}

void BM_FirstShowing(benchmark::State& state, const char* name)
{
    Showing last;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {kFirstShowing + QLatin1String(name)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            state.SkipWithError("the showing did not run");
            return;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
        if (fields.size() != 6) {
            state.SkipWithError("the showing said nothing");
            return;
        }
        last.seconds = fields[0].toDouble();
        for (int i = 0; i < 5; ++i)
            last.counters[i] = fields[i + 1].toDouble();
        state.SetIterationTime(last.seconds);
    }
    for (int i = 0; i < 5; ++i)
        state.counters[kCounters[i]] = last.counters[i];
}

const bool kFirstShowingsRegistered = [] {
    for (const FirstShowing& showing : firstShowings())
        benchmark::RegisterBenchmark((std::string("BM_FirstShowing/") + showing.name).c_str(), BM_FirstShowing,
                                     showing.name)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(kFirstShowing)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            return showOnce(arg.mid(kFirstShowing.size()));
        }
    }
    return runGuiBenchmarks(argc, argv, [] { gViewer.reset(); });
}
