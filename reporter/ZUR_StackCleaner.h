#pragma once

#include "platform/Symbolizer.h"

#include <QString>
#include <QStringList>

#include <vector>

class RuntimeException;

// Turns an exception's call stack into signatures a developer can read.
// Frame names of the form "Owner.Member%result codes%parameter codes" become
// "Sub/Function/Event Owner.Member( parameters ) as result"; C++ frames are kept
// as their demangled names; start-up frames and unreadable ones are left out.
namespace ZUR_StackCleaner {

// The readable frames of a stack, and which of them is the first of the program's
// own code (-1 when none is): where the error happened, below the toolkit and
// library frames that called into it. Frames of the program's own file that
// nothing could name (a copy without symbols) are one line per run, which says
// so and keeps their offsets, so a developer can name them from the build.
struct CleanedStack {
    QStringList frames;
    qsizetype firstOwn = -1;
    qsizetype unnamedOwn = 0; // frames of the program's own left unnamed
};

// The line that stands for unnamed frames of the program's file `module`, at these offsets.
QString UnnamedOwnFrames(const QString& module, const std::vector<quintptr>& offsets);

// The readable frames of the exception's stack, innermost first.
QStringList CleanStack(const RuntimeException& exception);
CleanedStack CleanStackFrames(const RuntimeException& exception);
CleanedStack CleanStackFrames(const std::vector<Platform::StackFrame>& frames);

// The same for a list of raw frames, in their own order.
QStringList CleanFrames(const QStringList& frames);

// One frame name in the "%" grammar; empty for a start-up frame or one that
// does not follow the grammar.
QString CleanMangledFunction(const QString& frame);

// The type entries of a run of type codes, in order.
QStringList ParseParams(const QString& codes);

} // namespace ZUR_StackCleaner
