#include "platform/Exceptions.h"

#include <QRegularExpression>

#include <execinfo.h>

namespace {

// Where the exception object was made rather than where the error happened: the
// constructors of the exception classes ("IOException::RuntimeException(QString, int)",
// "Vane::VaneException::VaneException(...)") and the wrapper of foreign exceptions.
bool isRaisingMachinery(const QString& function)
{
    static const QRegularExpression constructor(
        QStringLiteral(R"(^(?:\(anonymous namespace\)::|[\w:]+::)*\w*Exception::\w*Exception\()"));
    return function.startsWith(QLatin1String("fromStdException(")) || constructor.match(function).hasMatch();
}

} // namespace

RuntimeException::RuntimeException(QString message, int errorNumber)
    : mMessage(std::move(message)), mErrorNumber(errorNumber), mWhat(mMessage.toStdString())
{
    // Addresses only: naming them reads the program's debug information, which is
    // worth it only when a report is made.
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    // Skip this constructor's own frame.
    if (count > 1)
        mFrames.assign(frames + 1, frames + count);
}

const char* RuntimeException::what() const noexcept
{
    return mWhat.c_str();
}

void RuntimeException::setMessage(const QString& message)
{
    mMessage = message;
    mWhat = message.toStdString();
}

std::vector<Platform::StackFrame> RuntimeException::StackFrames() const
{
    std::vector<Platform::StackFrame> frames = Platform::symbolizeStack(mFrames);
    size_t first = 0;
    while (first < frames.size() && isRaisingMachinery(frames[first].function))
        ++first;
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(first));
    return frames;
}

QStringList RuntimeException::Stack() const
{
    QStringList result;
    for (const Platform::StackFrame& frame : StackFrames()) {
        if (!frame.function.isEmpty())
            result << frame.function;
        else
            result << QStringLiteral("%1(+0x%2) [0x%3]")
                          .arg(frame.module)
                          .arg(frame.offset, 0, 16)
                          .arg(frame.address, 0, 16);
    }
    return result;
}

RuntimeException fromStdException(const std::exception& e)
{
    return RuntimeException(QString::fromLocal8Bit(e.what()));
}
