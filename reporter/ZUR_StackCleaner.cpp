/*
 * Turns raw stack frames into lines a developer can read, in one pass from the first frame to the
 * last. The list and exception forms lead to the walk over a vector of frames, which tries each
 * name first in the "%" grammar and then as a C++ name. The grammar path splits the name into
 * three fields and has the type codes read by a small state machine. Unnamed frames of the program
 * gather on the side and are written as one line before the next readable frame, so the order of
 * the stack is kept.
 */
#include "reporter/ZUR_StackCleaner.h"

#include "platform/Exceptions.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace ZUR_StackCleaner {
namespace {

// The whole name must match, case included, so "domain" or "main(int, char**)" counts as an
// ordinary frame.
bool isStartupFrame(const QString& frame)
{
    // The first three are the framework runtime's own; the rest are what the C
    // and Qt run-times put below the event loop.
    static const QStringList names{
        QStringLiteral("_NewAppInstance"),
        QStringLiteral("_Main"),
        QStringLiteral("% main"),
        QStringLiteral("main"),
        QStringLiteral("_start"),
        QStringLiteral("__libc_start_main"),
        QStringLiteral("__libc_start_call_main"),
        QStringLiteral("__libc_start_main_impl"),
        QStringLiteral("QCoreApplication::exec()"),
        QStringLiteral("QGuiApplication::exec()"),
        QStringLiteral("QApplication::exec()"),
    };
    return names.contains(frame);
}

// A digit read as a number; anything else counts as 0.
int digitValue(QChar c)
{
    return c.isDigit() ? c.digitValue() : 0;
}

// A C++ frame that the symbols could name ("(anonymous namespace)::f()" among them).
// Frames nothing named read "module(+0x1f2e) [0x55d1...]" or "[0x55d1...]" and tell
// the reader nothing; a "%" never appears in a C++ name, so such a frame is a broken
// grammar frame.
bool isReadableNativeFrame(const QString& frame)
{
    // The start-up test is needed here as well: CleanMangledFunction answers empty for such a
    // frame, and its caller then tries it as a C++ name, which "main" would otherwise pass.
    if (frame.isEmpty() || isStartupFrame(frame) || frame.contains(QLatin1Char('%')))
        return false;
    return !frame.contains(QLatin1String("(+0x")) && !frame.contains(QLatin1String("[0x"));
}

// Where the exception object itself was made: "IOException::RuntimeException(QString, int)".
bool isExceptionConstructor(const QString& frame)
{
    // The two class names need not be equal, so a base constructor shown under a derived class is
    // caught as well as "IOException::IOException(". The pattern is static, so it is built once
    // and not for every frame.
    static const QRegularExpression ctor(
        QStringLiteral(R"(^(?:[\w:]+::)?(\w*Exception)::(\w*Exception)\()"));
    return ctor.match(frame).hasMatch();
}

} // namespace

// Reads the codes one character at a time. For example "&i4A2s" gives "byref int32" and
// "string(,)": the digit after "i" is a size in bytes, the one after "A" a number of dimensions.
QStringList ParseParams(const QString& codes)
{
    // Ready waits for a code letter. Signed, Unsigned, Float and ArrayDims take exactly one more
    // character; the two name states run until ">".
    enum class State { Ready, Signed, Unsigned, ObjectName, Float, ArrayDims, SkipName };
    QStringList entries;
    // Prefixes come before the type they belong to, so the entry does not exist yet. Each mark
    // keeps the index the next entry will get, and is applied once all the codes are read.
    std::vector<std::pair<qsizetype, int>> arrayMarks;
    std::vector<qsizetype> byRefMarks;
    QString name;
    State state = State::Ready;

    for (const QChar c : codes) {
        switch (state) {
        case State::Ready:
            switch (c.unicode()) {
            case 'i': state = State::Signed; break;
            case 'u': state = State::Unsigned; break;
            case 'o': state = State::ObjectName; break;
            case 'f': state = State::Float; break;
            case 'A': state = State::ArrayDims; break;
            case 'b': entries << QStringLiteral("boolean"); break;
            case 's': entries << QStringLiteral("string"); break;
            case 'c': entries << QStringLiteral("color"); break;
            case '&': byRefMarks.push_back(entries.size()); break;
            case '<': state = State::SkipName; break;
            default: break;
            }
            break;
        case State::ObjectName:
            // The entry is added at the closing ">", so a name the codes break off in the middle
            // of gives none.
            if (c == QLatin1Char('>')) {
                entries << name;
                name.clear();
                state = State::Ready;
            } else if (c != QLatin1Char('<')) {
                name += c;
            }
            break;
        case State::SkipName:
            if (c == QLatin1Char('>'))
                state = State::Ready;
            break;
        case State::Signed:
            entries << QStringLiteral("int") + QString::number(8 * digitValue(c));
            state = State::Ready;
            break;
        case State::Unsigned:
            entries << QStringLiteral("uint") + QString::number(8 * digitValue(c));
            state = State::Ready;
            break;
        case State::Float:
            if (c == QLatin1Char('4'))
                entries << QStringLiteral("single");
            else if (c == QLatin1Char('8'))
                entries << QStringLiteral("double");
            state = State::Ready;
            break;
        case State::ArrayDims:
            arrayMarks.emplace_back(entries.size(), digitValue(c));
            state = State::Ready;
            break;
        }
    }

    // A prefix at the very end of the codes has no entry to mark.
    for (const auto& [position, dims] : arrayMarks) {
        if (position < entries.size())
            entries[position] += QLatin1Char('(') + QString(std::max(dims - 1, 0), QLatin1Char(',')) + QLatin1Char(')');
    }
    for (const qsizetype position : byRefMarks) {
        if (position < entries.size())
            entries[position].prepend(QStringLiteral("byref "));
    }
    return entries;
}

// For example "Window.Open%b%o<Window>i4" becomes "Function Window.Open( int32 ) as boolean": the
// first parameter equals the owner's name and is dropped as the object itself.
QString CleanMangledFunction(const QString& frame)
{
    if (isStartupFrame(frame))
        return {};
    const QStringList fields = frame.split(QLatin1Char('%'));
    // The split keeps empty fields, so "Owner.Member%%" has its three and becomes "Sub
    // Owner.Member()". Fields after the third are ignored.
    if (fields.size() < 3)
        return {};

    QString name = fields[0];
    QString resultType;
    if (!fields[1].isEmpty()) {
        const QStringList result = ParseParams(fields[1]);
        if (!result.isEmpty())
            resultType = result.constLast();
    }
    QStringList params = ParseParams(fields[2]);

    // With "$" in the name the first parameter is marked and kept, even when it equals the owner's
    // name. The owner must be dropped before the marks below are set, or a lone owner parameter
    // would be marked as the last one.
    if (name.contains(QLatin1Char('$'))) {
        if (!params.isEmpty())
            params.first().prepend(QStringLiteral("extends "));
        name.remove(QLatin1Char('$'));
    } else if (!params.isEmpty() && name.section(QLatin1Char('.'), 0, 0) == params.constFirst()) {
        params.removeFirst();
    }
    if (name.contains(QLatin1Char('='))) {
        if (!params.isEmpty())
            params.last().prepend(QStringLiteral("assigns "));
        name.remove(QLatin1Char('='));
    }
    if (name.contains(QLatin1Char('*'))) {
        if (!params.isEmpty())
            params.last().prepend(QStringLiteral("paramarray "));
        name.remove(QLatin1Char('*'));
    }
    QString kind;
    if (name.contains(QLatin1Char('#'))) {
        kind = QStringLiteral("Event");
        name.remove(QLatin1Char('#'));
    } else {
        // A result field that yields no type entry counts as no result, so the frame is told as a
        // Sub.
        kind = resultType.isEmpty() ? QStringLiteral("Sub") : QStringLiteral("Function");
    }

    QString text = kind + QLatin1Char(' ') + name;
    text += params.isEmpty() ? QStringLiteral("()")
                             : QStringLiteral("( ") + params.join(QStringLiteral(", ")) + QStringLiteral(" )");
    if (!resultType.isEmpty())
        text += QStringLiteral(" as ") + resultType;
    return text;
}

QString UnnamedOwnFrames(const QString& module, const std::vector<quintptr>& offsets)
{
    QStringList at;
    for (const quintptr offset : offsets)
        at << QStringLiteral("+0x") + QString::number(offset, 16);
    const QString count = offsets.size() == 1 ? QStringLiteral("1 frame")
                                              : QStringLiteral("%1 frames").arg(offsets.size());
    // One arg() call fills all three places in a single pass, so a "%1" inside the module's name
    // is not taken for a place to fill.
    return QStringLiteral("%1 of %2 left unnamed, as the program's symbols are missing (%3)")
        .arg(count, module.isEmpty() ? QStringLiteral("the program") : module, at.join(QStringLiteral(", ")));
}

CleanedStack CleanStackFrames(const std::vector<Platform::StackFrame>& frames)
{
    CleanedStack result;
    // Becomes true at the first readable frame that is kept. Exception constructors are skipped
    // only before that; a later one is part of the story and stays.
    bool atThrowSite = false;
    // Consecutive unnamed frames of the program's own file, told as one line.
    QString unnamedModule;
    std::vector<quintptr> unnamed;
    // Writes the gathered run as one line and empties it; with nothing gathered it does nothing.
    // The count grows by frames, not by lines.
    const auto tellUnnamed = [&] {
        if (unnamed.empty())
            return;
        result.frames << UnnamedOwnFrames(unnamedModule, unnamed);
        result.unnamedOwn += static_cast<qsizetype>(unnamed.size());
        unnamed.clear();
    };
    for (const Platform::StackFrame& frame : frames) {
        const QString& name = frame.function;
        // Left out silently, a stripped program's frames would leave the
        // toolkit's frames that called it looking like where the error was.
        if (frame.own && name.isEmpty()) {
            // A change of module ends the run, as one line names one module and its offsets mean
            // nothing in another.
            if (frame.module != unnamedModule)
                tellUnnamed();
            unnamedModule = frame.module;
            unnamed.push_back(frame.offset);
            continue;
        }
        QString text = CleanMangledFunction(name);
        if (text.isEmpty() && isReadableNativeFrame(name)) {
            // The exception's own constructors are where the stack was taken,
            // not where the error happened.
            if (!atThrowSite && isExceptionConstructor(name))
                continue;
            text = name.trimmed();
        }
        // A frame dropped here does not end a run of unnamed frames: two of them with an
        // unreadable library frame between still share one line.
        if (text.isEmpty())
            continue;
        // Must come before firstOwn is taken, since the line it may add moves this frame's index
        // up by one.
        tellUnnamed();
        atThrowSite = true;
        if (frame.own && result.firstOwn < 0)
            result.firstOwn = result.frames.size();
        result.frames << text;
    }
    // A stack that ends in unnamed frames has no later frame to write them out.
    tellUnnamed();
    return result;
}

QStringList CleanFrames(const QStringList& frames)
{
    std::vector<Platform::StackFrame> named;
    named.reserve(static_cast<size_t>(frames.size()));
    // Bare names go through the same walk as full frames, so both kinds of list follow the same
    // rules.
    for (const QString& frame : frames)
        named.push_back(Platform::StackFrame{frame, {}, 0, 0, false});
    return CleanStackFrames(named).frames;
}

CleanedStack CleanStackFrames(const RuntimeException& exception)
{
    return CleanStackFrames(exception.StackFrames());
}

QStringList CleanStack(const RuntimeException& exception)
{
    return CleanStackFrames(exception).frames;
}

} // namespace ZUR_StackCleaner
