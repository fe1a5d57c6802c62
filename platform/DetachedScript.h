#pragma once

#include <QString>

// Starting the replacement script of an update: the command interpreter the
// system has, and a start that outlives the program.
namespace Platform {

// Batch files on Windows; sh elsewhere, and on macOS an sh script that
// replaces an application bundle whole.
enum class ScriptKind { WindowsBatch, PosixShell, MacShell };

// The kind of script this system runs.
ScriptKind nativeScriptKind();

// Starts the script as a process of its own that goes on after this one ends,
// with no console input or output of ours. The interpreter gets the script as
// one separate argument, never inside a command line built from values; on
// Windows it runs with the script's folder as working folder and only the bare
// file name; on macOS it runs under nohup, so the end of this program's
// session does not end it. False when the process could not be started.
bool startDetachedScript(ScriptKind kind, const QString& scriptPath);

} // namespace Platform
