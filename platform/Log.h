#pragma once

#include <QLoggingCategory>

// Categories of the system debug log, all off below warnings unless enabled
// with QT_LOGGING_RULES="kestrovane.*.debug=true". URLs' credentials and API
// keys are never written to them.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcRoster)
Q_DECLARE_LOGGING_CATEGORY(lcGrid)
Q_DECLARE_LOGGING_CATEGORY(lcControls)
Q_DECLARE_LOGGING_CATEGORY(lcEditors)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcReporter)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
