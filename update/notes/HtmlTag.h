#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace Vane {

// One attribute of a tag as written: its name, and where its value stands.
struct HtmlAttribute {
    QString name; // its ASCII capitals in lower case
    qsizetype valueStart = -1;
    qsizetype valueEnd = -1; // without the quotes; -1 for an attribute without a value
};

// A tag as written in a page.
struct HtmlTag {
    QString name; // its ASCII capitals in lower case
    std::vector<HtmlAttribute> attributes; // none kept for an end tag
    // Written as <name ... />.
    bool selfClosing = false;
    bool endTag = false;

    // The first attribute of that name: the one a browser reads.
    const HtmlAttribute* first(QLatin1String name) const;
};

// Reads the tag that opens at `at` ("<" or "</", then an ASCII letter),
// attributes and all, as the HTML tokenizer reads it, in one pass over the
// text: the name runs to white space, '/' or '>', and quoted values may hold
// '>'. Answers where the tag ends (one past its '>'), or nullopt when the
// text ends inside it.
std::optional<qsizetype> readHtmlTag(const QString& html, qsizetype at, HtmlTag& tag);

// Whether an end tag of `name` (ASCII letters in lower case) opens at `at`:
// "</", the name in any case, and white space, '/' or '>'.
bool isHtmlEndTag(QStringView html, qsizetype at, QStringView name);

// The value of `a` as written, character references and all.
QString htmlAttributeValue(const QString& html, const HtmlAttribute& a);

} // namespace Vane
