#pragma once

#include <QString>

// Starting the replacement script of an update: the command interpreter the
// system has, and a start that outlives the program.
namespace Platform {

enum class ScriptKind { WindowsBatch, PosixShell };

// The kind of script this system runs: batch files on Windows, sh elsewhere.
ScriptKind nativeScriptKind();

// Starts the script as a process of its own that goes on after this one ends,
// with no console input or output of ours. The interpreter gets the script as
// one separate argument, never inside a command line built from values; on
// Windows it runs with the script's folder as working folder and only the bare
// file name. False when the process could not be started.
bool startDetachedScript(ScriptKind kind, const QString& scriptPath);

} // namespace Platform
