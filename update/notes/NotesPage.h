#pragma once

#include <QString>

namespace Vane {

// A release-notes page, read before the viewer lays it out. Qt's rich-text
// layout grows steeply with the nesting of tables and blocks, with the length
// of lists and with pictures and style rules; a page from outside could keep
// the program busy for good. Reading rewrites the page as well-formed HTML of
// the elements the viewer knows, every element closed and every table cell
// inside a row inside a table, so that the structure measured here is the
// structure the viewer gets, and measures it against fixed limits. One pass,
// its work bounded by the page's length.
class NotesPage {
public:
    // Elements open at once.
    static constexpr int kMaxDepth = 64;
    // Tables inside one another.
    static constexpr int kMaxTableDepth = 3;
    // A cell's colspan or rowspan, and the columns of one table row.
    static constexpr int kMaxSpan = 64;
    static constexpr int kMaxColumns = 64;
    // Characters in a row without a break opportunity: breaking a longer word
    // over lines costs the layout the square of its length, so a zero-width
    // space is put in after this many.
    static constexpr int kMaxWord = 64;
    // The layout work a page may ask for, in the units of estimatedWork(): a
    // character costs one, everything inside a table six times as much per
    // table around it. An ordinary page of 1 MiB stays below it.
    static constexpr qint64 kMaxWork = 2500000;

    static NotesPage Read(const QString& html);

    // True when the page is within every limit; html() then shows it as sent.
    bool fits() const { return mFits; }
    // The page rewritten for the viewer; empty when it does not fit.
    const QString& html() const { return mHtml; }
    // The page's text without its markup, in lines; a text whose lines would
    // cost more than kMaxWork ends in "…" where that is reached.
    const QString& text() const { return mText; }
    // The layout work the page asks for, as far as it was read.
    qint64 estimatedWork() const { return mWork; }

private:
    bool mFits = false;
    QString mHtml;
    QString mText;
    qint64 mWork = 0;

    friend class NotesPageReader;
};

} // namespace Vane
