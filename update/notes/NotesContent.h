#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace Vane {

// Release notes as the viewer builds them: a closed set of elements, each
// within fixed bounds (NotesPage holds the bounds). Nothing here is markup;
// the builder turns it into the viewer's document by hand.

// How a stretch of text is drawn.
struct NotesFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool code = false;
    std::optional<QRgb> colour;
    // The link it belongs to (NotesContent::links), or -1.
    int link = -1;

    bool operator==(const NotesFormat&) const = default;
};

// The format of a block's text up to `end` (from the end of the span before).
struct NotesSpan {
    qsizetype end = 0;
    NotesFormat format;
};

struct NotesBlock {
    enum class Kind { Paragraph, Heading, Preformatted, ListItem, Rule };
    Kind kind = Kind::Paragraph;
    int heading = 0; // 1 to 6 for a heading
    // For an item, the list it is an item of (NotesContent::lists).
    int list = -1;
    // Lists around the block, and quotations.
    int indent = 0;
    int quote = 0;
    Qt::Alignment alignment;
    // Line breaks are U+2028; the text holds no other line or block separator.
    QString text;
    std::vector<NotesSpan> spans;
};

struct NotesList {
    bool ordered = false;
    int depth = 1;
};

struct NotesCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    bool header = false;
    std::optional<QRgb> background;
    std::vector<NotesBlock> blocks;
};

// A table holds no table. Its cells lie in a grid of rows by columns, each
// cell of the grid covered by at most one of them.
struct NotesTable {
    int rows = 0;
    int columns = 0;
    bool border = false;
    std::vector<NotesCell> cells;
};

struct NotesLink {
    QString address;
    bool newWindow = false;
};

struct NotesContent {
    std::vector<std::variant<NotesBlock, NotesTable>> items;
    std::vector<NotesList> lists;
    std::vector<NotesLink> links;
    // A bound was reached: what follows it in the page is not here.
    bool cut = false;
    // Some text to read, not only rules, breaks and empty cells.
    bool hasText = false;
};

} // namespace Vane
