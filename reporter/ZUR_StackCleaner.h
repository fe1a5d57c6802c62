#pragma once

#include <QString>
#include <QStringList>

class RuntimeException;

// Turns an exception's call stack into signatures a developer can read.
// Frame names of the form "Owner.Member%result codes%parameter codes" become
// "Sub/Function/Event Owner.Member( parameters ) as result"; C++ frames are kept
// as their demangled names; start-up frames and unreadable ones are left out.
namespace ZUR_StackCleaner {

// The readable frames of the exception's stack, innermost first.
QStringList CleanStack(const RuntimeException& exception);

// The same for a list of raw frames, in their own order.
QStringList CleanFrames(const QStringList& frames);

// One frame name in the "%" grammar; empty for a start-up frame or one that
// does not follow the grammar.
QString CleanMangledFunction(const QString& frame);

// The type entries of a run of type codes, in order.
QStringList ParseParams(const QString& codes);

} // namespace ZUR_StackCleaner
