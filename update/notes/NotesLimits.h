#pragma once

#include <QChar>

namespace Vane {

// Fixed bounds on what the release-notes viewer builds from a page, chosen so
// that a page at every bound at once is laid out in a small multiple of the
// time an ordinary page takes. Past a bound, what fits is shown and the rest
// of the page is not.
struct NotesLimits {
    // Characters shown, in UTF-16 units, breaks and spaces included.
    static constexpr int kMaxCharacters = 32 * 1024;
    // Combining marks on one character; more are dropped.
    static constexpr int kMaxMarks = 6;
    // UTF-16 units of one character with its marks and joined parts (an emoji
    // sequence); the rest of a longer one is dropped.
    static constexpr int kMaxCharacterUnits = 32;
    // Scripts shown besides Latin and the common one (digits, punctuation,
    // symbols, emoji): Qt's layout looks a font up for each script, and for
    // one no font draws well it tries every font installed.
    static constexpr int kMaxScripts = 4;
    // A character of such a script.
    static bool IsOfOwnScript(char32_t code) { return QChar::script(code) > QChar::Script_Latin; }
    // UTF-16 units of one paragraph as the page gives it, marks and all; the
    // rest of a longer one is not read.
    static constexpr int kMaxParagraphUnits = 4 * kMaxCharacters;
    // Blocks (paragraphs, headings, items, rules) and line breaks.
    static constexpr int kMaxBlocks = 2048;
    // Table cells as built: each table's rows times its columns.
    static constexpr int kMaxCells = 1024;

    // Past these the page's structure cannot be shown and its text is shown.
    static constexpr int kMaxColumns = 64;
    static constexpr int kMaxListDepth = 4;
    static constexpr int kMaxQuoteDepth = 2;
    // Elements open at once.
    static constexpr int kMaxDepth = 64;

    // A link's address; a longer one is no link.
    static constexpr int kMaxAddress = 2048;
};

} // namespace Vane
