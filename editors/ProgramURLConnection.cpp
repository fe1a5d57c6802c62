/*
 * Re-emits each event of the base connection as a Post signal with the same arguments. The
 * constructor wires the base signals to private methods, and these emit through relay(), which
 * contains whatever a directly connected handler throws. Windows should therefore listen to the
 * Post signals and not to the base ones.
 */
#include "editors/ProgramURLConnection.h"

#include "platform/Exceptions.h"
#include "platform/Services.h"

namespace {

// The inner catch must sit inside the guard: it drops a NilObjectException before the guard could
// see it, and leaves other failures to the guard. As the function is noexcept, an exception that
// got past both would end the program.
template <typename Fn>
void relay(Fn&& raise) noexcept
{
    Platform::guard([&] {
        try {
            raise();
        } catch (const NilObjectException&) {
            // A handler that lost its window after the outcome was read.
        }
    });
}

} // namespace

ProgramURLConnection::ProgramURLConnection(QObject* parent) : Platform::UrlConnection(parent)
{
    connect(this, &UrlConnection::contentReceived, this, &ProgramURLConnection::ContentReceived);
    connect(this, &UrlConnection::errorOccurred, this, &ProgramURLConnection::Error);
    connect(this, &UrlConnection::fileReceived, this, &ProgramURLConnection::FileReceived);
    connect(this, &UrlConnection::headersReceived, this, &ProgramURLConnection::HeadersReceived);
    connect(this, &UrlConnection::receivingProgressed, this, &ProgramURLConnection::ReceivingProgressed);
    connect(this, &UrlConnection::sendingProgressed, this, &ProgramURLConnection::SendingProgressed);
}

void ProgramURLConnection::ContentReceived(const QUrl& url, int httpStatus, const QByteArray& content)
{
    relay([&] { emit PostContentReceived(url, httpStatus, content); });
}

void ProgramURLConnection::Error(int errorNumber, const QString& message, quint32 systemError)
{
    relay([&] { emit PostError(errorNumber, message, systemError); });
}

void ProgramURLConnection::FileReceived(const QUrl& url, int httpStatus, const QString& filePath)
{
    relay([&] { emit PostFileReceived(url, httpStatus, filePath); });
}

void ProgramURLConnection::HeadersReceived(const QUrl& url, int httpStatus)
{
    relay([&] { emit PostHeadersReceived(url, httpStatus); });
}

void ProgramURLConnection::ReceivingProgressed(qint64 bytesReceived, qint64 totalBytes, const QByteArray& newData)
{
    relay([&] { emit PostReceivingProgressed(bytesReceived, totalBytes, newData); });
}

void ProgramURLConnection::SendingProgressed(qint64 bytesSent, qint64 totalBytes)
{
    relay([&] { emit PostSendingProgressed(bytesSent, totalBytes); });
}
