#pragma once

#include "platform/network/UrlConnection.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The program's URL connection for windows that hold one: each event of the
// connection is passed on as its Post event. A nil-object failure in a Post
// handler is dropped here; any other failure goes to the application's
// unhandled-exception event, never across the event loop.
class ProgramURLConnection : public Platform::UrlConnection {
    Q_OBJECT
public:
    explicit ProgramURLConnection(QObject* parent = nullptr);

signals:
    void PostContentReceived(const QUrl& url, int httpStatus, const QByteArray& content);
    // systemError: the failing system call's own error number, 0 when none failed.
    void PostError(int errorNumber, const QString& message, quint32 systemError);
    void PostFileReceived(const QUrl& url, int httpStatus, const QString& filePath);
    void PostHeadersReceived(const QUrl& url, int httpStatus);
    // After each piece of the body: bytes so far, the announced size (-1 when
    // unknown) and the piece itself.
    void PostReceivingProgressed(qint64 bytesReceived, qint64 totalBytes, const QByteArray& newData);
    void PostSendingProgressed(qint64 bytesSent, qint64 totalBytes);

private:
    void ContentReceived(const QUrl& url, int httpStatus, const QByteArray& content);
    void Error(int errorNumber, const QString& message, quint32 systemError);
    void FileReceived(const QUrl& url, int httpStatus, const QString& filePath);
    void HeadersReceived(const QUrl& url, int httpStatus);
    void ReceivingProgressed(qint64 bytesReceived, qint64 totalBytes, const QByteArray& newData);
    void SendingProgressed(qint64 bytesSent, qint64 totalBytes);
};
