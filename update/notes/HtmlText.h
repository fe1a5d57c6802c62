#pragma once

#include <QString>
#include <QStringView>

namespace Vane {

bool isHtmlSpace(QChar c);
bool isAsciiLetter(QChar c);
bool isAsciiLetterOrDigit(QChar c);

// The page as its tokenizer reads it: every CR LF and every CR alone is a LF.
QString htmlLineEndsNormalized(const QString& page);

// A character reference as a browser reads it where `at` (an '&') stands:
// the characters it takes, '&' and ';' included, and what it stands for.
// None takes no characters: the '&' is text.
struct HtmlReference {
    qsizetype length = 0;
    QString text;
};

// The named references of HTML 4, of which the standard's legacy ones (the
// Latin-1 letters and signs, amp, lt, gt and quot) are read without their
// ';' too, except in an attribute value where a '=', letter or digit follows;
// and numbers however long, those from 0x80 to 0x9F read as windows-1252 and
// those that name no character as U+FFFD.
HtmlReference htmlReferenceAt(QStringView text, qsizetype at, bool inAttribute);

// An attribute value with its character references read.
QString htmlDecoded(QStringView raw);

} // namespace Vane
