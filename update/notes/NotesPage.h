#pragma once

#include "update/notes/NotesContent.h"
#include "update/notes/NotesLimits.h"

#include <QString>

namespace Vane {

// A release-notes page, read into the closed set of elements the viewer
// builds by hand (NotesContent): headings, paragraphs, line breaks, lists,
// emphasis, code and preformatted text, links, quotations, rules and tables
// that hold no table, with plain colours and alignment. Everything else of
// the page is left out and its text kept: style sheets, fonts, sizes,
// pictures (their alt text stands in), scripts and unknown tags. One pass,
// its work bounded by the page's length; what it keeps is bounded by
// NotesLimits whatever the page's length.
class NotesPage {
public:
    static NotesPage Read(const QString& html);

    // True when the page's structure is within the viewer's: then content()
    // is the page; else it is the page's text, in lines (a table inside a
    // table, lists or quotations nested too deep, a row past the columns a
    // table may have, too many elements open at once).
    bool fits() const { return mFits; }
    const NotesContent& content() const { return mContent; }

private:
    bool mFits = true;
    NotesContent mContent;

    friend class NotesPageReader;
};

} // namespace Vane
