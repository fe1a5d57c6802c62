/*
 * Reads CSV text in one pass from left to right. The bytes are decoded first, and a decoding error
 * ends the work before a record is made. The loop then takes a whole quoted field, a comma, a line
 * end or one bare character at a time, while two small lambdas move finished fields and records
 * into the table. The first breach of the format stops the pass and leaves the records completed
 * before it in the result.
 */
#include "tests/roster/panel/CsvReader.h"

#include <QStringDecoder>

namespace CsvReader {

Table read(const QByteArray& bytes)
{
    Table table;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        table.error = QStringLiteral("not UTF-8");
        return table;
    }
    if (text.isEmpty())
        return table;

    QStringList record;
    std::vector<bool> quotedFields;
    QString field;
    bool quoted = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // The position counts UTF-16 units of the decoded text, so it can differ from the byte offset
    // once a non-ASCII character has gone by.
    auto fail = [&](const QString& what) {
        table.error = what + QStringLiteral(" at ") + QString::number(i);
        return table;
    };
    auto endField = [&] {
        record << field;
        quotedFields.push_back(quoted);
        field.clear();
        quoted = false;
    };
    auto endRecord = [&] {
        endField();
        table.records.push_back(record);
        table.quoted.push_back(quotedFields);
        record.clear();
        quotedFields.clear();
    };

    bool fieldStart = true;
    while (i < n) {
        const QChar c = text[i];
        if (fieldStart && c == QLatin1Char('"')) {
            quoted = true;
            ++i;
            for (;;) {
                if (i >= n)
                    return fail(QStringLiteral("unclosed quote"));
                if (text[i] == QLatin1Char('"')) {
                    // Two quotes together stand for one and keep the field open: "a""b" reads as
                    // a"b.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            fieldStart = false;
            if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r'))
                return fail(QStringLiteral("text after a closing quote"));
            continue;
        }
        if (c == QLatin1Char(',')) {
            endField();
            fieldStart = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\r')) {
            if (i + 1 >= n || text[i + 1] != QLatin1Char('\n'))
                return fail(QStringLiteral("CR without LF"));
            endRecord();
            fieldStart = true;
            i += 2;
            // A line end after the last record ends it; it starts no new one.
            if (i == n)
                return table;
            continue;
        }
        if (c == QLatin1Char('\n'))
            return fail(QStringLiteral("LF without CR"));
        if (c == QLatin1Char('"'))
            return fail(QStringLiteral("quote inside a bare field"));
        field += c;
        fieldStart = false;
        ++i;
    }
    // Closes a last record that has no line end. After "a," the field is still empty here, so the
    // record becomes a and an empty field.
    endRecord();
    return table;
}

} // namespace CsvReader
