#pragma once

#include "reporter/ZUR_winBugReporter.h"

#include <functional>

namespace ReporterTest {

using WindowAction = std::function<void(ZUR_winBugReporter::ZUR_winBugReporter&)>;

// Acts on the report window as the user would once its modal loop is running.
// Each call handles the next window that shows.
void whenReportWindowShows(WindowAction action);

// Drops actions still waiting for a window, so none reaches a later test.
void cancelPendingActions();

// The report window currently shown, or null.
ZUR_winBugReporter::ZUR_winBugReporter* shownReportWindow();

// Percent-decodes one part of a mail link back to text.
QString decodePart(const QString& encoded);

} // namespace ReporterTest
