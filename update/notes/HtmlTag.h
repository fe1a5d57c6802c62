#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace Vane {

// One attribute of a tag as written: its name, and where its value stands.
struct HtmlAttribute {
    QString name; // lower case
    qsizetype valueStart = -1;
    qsizetype valueEnd = -1; // without the quotes; -1 for an attribute without a value
};

// A start tag as written in a page.
struct HtmlTag {
    QString name; // lower case
    std::vector<HtmlAttribute> attributes;
    // Written as <name ... />.
    bool selfClosing = false;

    // The first attribute of that name: the one a browser reads.
    const HtmlAttribute* first(QLatin1String name) const;
};

// Reads the tag that opens at `at` (a '<'), attributes and all, in one pass
// over the text: quoted values may hold '>'. Answers where the tag ends (one
// past its '>'), or nullopt when the text ends inside it.
std::optional<qsizetype> readHtmlTag(const QString& html, qsizetype at, HtmlTag& tag);

// The value of `a` as written, character references and all.
QString htmlAttributeValue(const QString& html, const HtmlAttribute& a);

} // namespace Vane
