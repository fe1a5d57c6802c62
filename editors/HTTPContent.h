#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// What one request made through the modal web request window ended with.
// Each outcome sets Status and its own fields; the rest keep their first values.
class HTTPContent {
public:
    enum class Statuses : std::int64_t { Pending = 0, ContentReceived = 1, Error = 2, Cancelled = 3 };

    // The body byte for byte, to be read as UTF-8.
    QByteArray Content;
    std::int64_t ErrorCode = 0;
    QString ErrorMessage;
    std::int64_t HTTPStatus = 0;
    QString SourceURL;
    Statuses Status = Statuses::Pending;
};
