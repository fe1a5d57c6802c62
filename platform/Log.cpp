/*
 * Defines the program's logging categories, each with warnings as its threshold, so a qCDebug line
 * is skipped, its arguments not even evaluated, until a logging rule enables it.
 */
#include "platform/Log.h"

Q_LOGGING_CATEGORY(lcApp, "kestrovane.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDatabase, "kestrovane.database", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRoster, "kestrovane.roster", QtWarningMsg)
Q_LOGGING_CATEGORY(lcGrid, "kestrovane.grid", QtWarningMsg)
Q_LOGGING_CATEGORY(lcControls, "kestrovane.controls", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEditors, "kestrovane.editors", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUpdate, "kestrovane.update", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReporter, "kestrovane.reporter", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetwork, "kestrovane.network", QtWarningMsg)
