#pragma once

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

#include <functional>

// Runs the registered benchmarks inside an offscreen application; `release`
// drops the widgets and documents they held before the application goes.
inline int runGuiBenchmarks(int argc, char** argv, const std::function<void()>& release)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    release();
    return 0;
}
