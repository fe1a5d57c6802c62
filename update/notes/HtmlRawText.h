#pragma once

#include <QString>
#include <QStringView>

namespace Vane {

// Where the parts of a page end that the HTML tokenizer reads as no markup,
// each in one pass from where it starts; the page's length when it never
// ends.

// A comment whose "<!--" stands at `at`: "<!-->" and "<!--->" are empty,
// and "-->" or "--!>" ends one.
qsizetype htmlCommentEnd(QStringView html, qsizetype at);

// The text of an element read as raw text or RCDATA (a style sheet, a
// title), from `from` to one past its end tag: the first "</" with its name
// and white space, '/' or '>'.
qsizetype htmlRawTextEnd(const QString& html, qsizetype from, QStringView name);

// A script, from `from`: as raw text, except that a "</script" inside a
// "<!--" that holds a "<script" does not end it.
qsizetype htmlScriptEnd(const QString& html, qsizetype from);

} // namespace Vane
