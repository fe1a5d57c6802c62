#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A strict RFC 4180 reader for checking exported files: UTF-8, records ended
// by CR LF, fields quoted or bare, a quote inside a quoted field doubled.
namespace CsvReader {

struct Table {
    std::vector<QStringList> records;
    // Empty when the whole text was read; else what broke the format first.
    QString error;
    // Whether each field was written in quotes, record by record.
    std::vector<std::vector<bool>> quoted;
};

Table read(const QByteArray& bytes);

} // namespace CsvReader
