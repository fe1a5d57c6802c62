#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Vane {

// How the bytes of a fetched notes page become text, decided as a browser
// decides it: a byte-order mark, else the charset of the answer's
// Content-Type, else a meta declaration among the page's first
// kPrescanBytes, else UTF-8. Labels name encodings as the Encoding standard
// names them, from its closed table; an encoding the platform cannot decode,
// and bytes that are no UTF-8, are read as UTF-8 with U+FFFD.
class NotesPageEncoding {
public:
    static constexpr qsizetype kPrescanBytes = 1024;

    static QString Decode(const QByteArray& page, QByteArrayView contentType);
    // The name of the encoding Decode reads the page in ("UTF-8", "windows-1252", "UTF-16LE" …).
    static QByteArray Of(const QByteArray& page, QByteArrayView contentType);

    // The encoding a label names; empty for one the table does not hold.
    static QByteArray ForLabel(QByteArrayView label);
    // The encoding the charset parameter of a Content-Type names; empty for none.
    static QByteArray OfContentType(QByteArrayView contentType);
    // The encoding a meta element among the first kPrescanBytes declares; empty for none.
    static QByteArray Declared(QByteArrayView page);

    // The character a byte from 0x80 to 0x9F stands for in windows-1252, and
    // in a numeric character reference; the byte's own code where
    // windows-1252 leaves it unassigned.
    static char16_t Windows1252(uchar byte);
};

} // namespace Vane
