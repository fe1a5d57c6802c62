#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// How the connection reads the words of a request or an answer head that
// come from its callers or from a server, and shows them in a message.
class HttpText {
public:
    // An HTTP token (RFC 9110), as a header name and a method are: anything
    // else, a space, a colon or a line break above all, would end it early or
    // start a line of its own.
    static bool isToken(const QByteArray& word);
    // The word as a message may show it: what is no printable ASCII is spelt
    // out (\r, \n, \xNN), and past 64 bytes it is cut.
    static QString shown(const QByteArray& word);
    // An address written as text that did not read as one, as a message may
    // show it: without its user information, spelt out and cut as shown().
    static QString shownAddress(const QString& text);
    // Where the user information of `address` ends, its authority starting
    // at `start`: the last "@" before the path, query or fragment; -1 without one.
    static qsizetype userInfoEnd(const QString& address, qsizetype start);
    static bool holdsLineBreak(const QString& text);
    // What is wrong with an answer's Content-Length (Qt joins repeated lines
    // with ", "), as a sentence; empty when it is one plain number of bytes,
    // said once or the same each time (RFC 9112, section 6.3).
    static QString lengthFault(const QByteArray& contentLength);
};

} // namespace Platform
