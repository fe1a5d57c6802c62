#pragma once

#include <QString>
#include <QStringView>

namespace Vane {

// The part of a release-notes page's style that the viewer takes: colours,
// fonts, emphasis, alignment and font sizes up to a bound. Sizes of boxes,
// spacing, margins, indents and white-space rules are left out: a page some
// millions of pixels high makes Qt's layout run past its coordinates and
// never end, an indent wider than the notes puts every letter on a line of
// its own, and kept line breaks would make lines the page does not pay for.
class NotesStyle {
public:
    static constexpr int kMaxFontPixels = 48;
    static constexpr int kMaxFontPoints = 36;

    // The declarations of a style attribute (character references already
    // read) that the viewer may take, as one declaration list.
    static QString Declarations(QStringView declarations);

    struct Sheet {
        QString text;
        // Selector parts, each matched against every element of the page.
        qint64 selectorParts = 0;
    };
    // The rules of a style sheet that keep a declaration, with those
    // declarations only; at-rules are left out.
    static Sheet StyleSheet(QStringView sheet);
};

} // namespace Vane
