// Reading the two preference files at the most that is read of one (1 MiB),
// filled with what costs the most per byte: distinct skipped versions, and
// objects of the most keys one may hold, which the program keeps but does
// not know. And a 1 GiB sparse file
// in a preference file's place, which is measured and refused, not read.
#include "core/Module_Preferences.h"
#include "platform/Json.h"
#include "platform/StrictJson.h"
#include "platform/WholeFile.h"
#include "update/engine/IgnoredVersions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// As many distinct items as fit in the most, each built by `item` from its number.
template <typename Item>
QByteArray filled(const QByteArray& head, const QByteArray& tail, Item item)
{
    QByteArray text = head;
    for (int i = 0;; ++i) {
        const QByteArray next = (i ? "," : "") + item(i);
        if (text.size() + next.size() + tail.size() > Platform::kMostPreferenceBytes)
            break;
        text += next;
    }
    return text + tail;
}

void BM_SkippedVersionsAtTheMost(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("Vane_Preferences"));
    write(path, filled("{\"IgnoreVersionsPref\": [", "]}",
                       [](int i) { return "\"1." + QByteArray::number(i) + "b\""; }));
    qsizetype loaded = 0;
    for (auto _ : state) {
        Vane::IgnoredVersions ignored;
        benchmark::DoNotOptimize(ignored.LoadPrefs(path));
        loaded = ignored.versions().size();
    }
    state.counters["versions"] = static_cast<double>(loaded);
}
BENCHMARK(BM_SkippedVersionsAtTheMost)->Unit(benchmark::kMillisecond);

void BM_PreferencesAtTheMost(benchmark::State& state)
{
    Module_Preferences::setApplicationDataFolder(folder().path());
    const QString product = Module_Preferences::ProductFolder(QStringLiteral("Kestrovane"));
    // Objects of as many keys as one may hold, each key looked up among those before it as it is read.
    QByteArray keys;
    for (qsizetype k = 0; k < Platform::kMostPreferenceKeys; ++k)
        keys += (k ? ",\"" : "\"") + QByteArray::number(k) + "\":0";
    write(QDir(product).filePath(QStringLiteral("Kestrovane.pref")),
          filled("{\"RecentFiles\": \"[]\", \"Theme\": [", "]}", [&](int) { return "{" + keys + "}"; }));
    for (auto _ : state) {
        Module_Preferences::InitializePreferences(QStringLiteral("Kestrovane"));
        benchmark::DoNotOptimize(Module_Preferences::Preferences()->GetString(QStringLiteral("LastUpdateCheck")));
    }
    // 1 when the file was taken, 0 when it was refused.
    state.counters["taken"] = Module_Preferences::Preferences()->content().contains("Theme") ? 1 : 0;
}
BENCHMARK(BM_PreferencesAtTheMost)->Unit(benchmark::kMillisecond);

void BM_SparseFileOf1GiB(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("sparse"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(1) << 30))
        qFatal("cannot make %s", qPrintable(path));
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::readWholeFile(path, Platform::kMostPreferenceBytes));
}
BENCHMARK(BM_SparseFileOf1GiB)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The warnings each load gives would be timed too.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.*.warning=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
