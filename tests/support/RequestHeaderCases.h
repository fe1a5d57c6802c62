#pragma once

#include "tests/support/TlsTestServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

namespace TestSupport {

// A request header as a caller sets it, and what the server must then see:
// the line it adds to the request's head, or, when refused, no request at all
// and the failure's sentence.
struct RequestHeaderCase {
    const char* what;
    QByteArray name;
    QByteArray value;
    QByteArray line;  // empty: refused
    QString refusal;  // the sentence the request fails with
};

inline QList<RequestHeaderCase> requestHeaderCases()
{
    const auto badName = [](const char* shown) {
        return QStringLiteral("The request header \"%1\" cannot be sent: its name is not a valid header name.")
            .arg(QString::fromUtf8(shown));
    };
    const auto badValue = [](const char* shown) {
        return QStringLiteral("The request header \"%1\" cannot be sent: its value holds a line break or a zero byte.")
            .arg(QString::fromUtf8(shown));
    };
    return {
        {"a plain header", "X-Kv-Client", "roster 2", "X-Kv-Client: roster 2", {}},
        {"every mark a token may hold", "X!#$%&'*+-.^_`|~9", "v", "X!#$%&'*+-.^_`|~9: v", {}},
        {"a tab and UTF-8 in the value", "X-Kv-Place", "a\tZ\xC3\xBCrich", "X-Kv-Place: a\tZ\xC3\xBCrich", {}},
        {"an Authorization of the caller's", "Authorization", "Basic YW5uOnB3", "Authorization: Basic YW5uOnB3", {}},
        {"CR LF in the value", "X-Inj", "v\r\nInjected: yes", {}, badValue("X-Inj")},
        {"a bare CR in the value", "X-Inj", "v\rInjected: yes", {}, badValue("X-Inj")},
        {"a bare LF in the value", "X-Inj", "v\nInjected: yes", {}, badValue("X-Inj")},
        {"a NUL in the value", "X-Inj", QByteArray("v\0w", 3), {}, badValue("X-Inj")},
        {"CR LF in the name", "X-A\r\nEvil: 1", "v", {}, badName("X-A\\r\\nEvil: 1")},
        {"a bare LF in the name", "X-A\nEvil", "v", {}, badName("X-A\\nEvil")},
        {"a space in the name", "X Kv", "v", {}, badName("X Kv")},
        {"a colon in the name", "X-Kv:", "v", {}, badName("X-Kv:")},
        {"a NUL in the name", QByteArray("X\0Kv", 4), "v", {}, badName("X\\x00Kv")},
        {"a letter beyond ASCII in the name", "X-\xC3\x9C", "v", {}, badName("X-\\xc3\\x9c")},
        {"an empty name", "", "v", {}, badName("")},
    };
}

// The lines of a request's head, the request line included, in an order
// that does not depend on the one they were sent in.
inline QList<QByteArray> headLines(const HttpRequestRecord& request)
{
    QList<QByteArray> lines = request.head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What a request carrying `line` must arrive as, beside the lines of one
// that carries none.
inline QList<QByteArray> withLine(QList<QByteArray> lines, const QByteArray& line)
{
    lines.append(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace TestSupport
