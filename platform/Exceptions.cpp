#include "platform/Exceptions.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace {

QString demangleFrame(const char* raw)
{
    // backtrace_symbols gives "module(mangled+0xoff) [0xaddr]".
    QString text = QString::fromLocal8Bit(raw);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype plus = text.indexOf(QLatin1Char('+'), open + 1);
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return text;
    const qsizetype end = (plus > open && plus < close) ? plus : close;
    const QByteArray mangled = text.mid(open + 1, end - open - 1).toLocal8Bit();
    if (mangled.isEmpty())
        return text;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), std::free);
    if (status == 0 && name)
        return QString::fromLocal8Bit(name.get());
    return QString::fromLocal8Bit(mangled);
}

} // namespace

RuntimeException::RuntimeException(QString message, int errorNumber)
    : mMessage(std::move(message)), mErrorNumber(errorNumber), mWhat(mMessage.toStdString())
{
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

QStringList RuntimeException::Stack() const
{
    QStringList result;
    if (mFrames.empty())
        return result;
    std::unique_ptr<char*, void (*)(void*)> symbols(
        ::backtrace_symbols(mFrames.data(), static_cast<int>(mFrames.size())), std::free);
    if (!symbols)
        return result;
    for (size_t i = 0; i < mFrames.size(); ++i)
        result << demangleFrame(symbols.get()[i]);
    return result;
}

RuntimeException fromStdException(const std::exception& e)
{
    return RuntimeException(QString::fromLocal8Bit(e.what()));
}
