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
    void PostError(int errorNumber, const QString& message);
    void PostFileReceived(const QUrl& url, int httpStatus, const QString& filePath);
    void PostHeadersReceived(const QUrl& url, int httpStatus);
    void PostReceivingProgressed(qint64 bytesReceived, qint64 totalBytes);

private:
    void ContentReceived(const QUrl& url, int httpStatus, const QByteArray& content);
    void Error(int errorNumber, const QString& message);
    void FileReceived(const QUrl& url, int httpStatus, const QString& filePath);
    void HeadersReceived(const QUrl& url, int httpStatus);
    void ReceivingProgressed(qint64 bytesReceived, qint64 totalBytes);
};
