#pragma once

#include "update/notes/NotesContent.h"
#include "update/notes/NotesLimits.h"

#include <QChar>
#include <QStringView>

#include <bitset>
#include <optional>

namespace Vane {

// Writes what the page reader finds into release-notes content, within the
// bounds of NotesLimits: text goes in with white space collapsed as a browser
// does, each block is cut to whole characters (grapheme clusters) with a few
// marks at most, a few scripts are shown, and the first bound reached ends
// the content. A plain writer keeps only the text, in lines:
// the form shown for a page whose structure cannot be shown.
class NotesWriter {
public:
    enum class Form { Rich, Plain };
    explicit NotesWriter(Form form) : mForm(form) {}

    // Where text stands in the page.
    struct Place {
        NotesFormat format;
        int heading = 0;
        bool preformatted = false;
        int quote = 0;
        int lists = 0;
        Qt::Alignment alignment;
    };

    void text(QStringView text, const Place& place);
    void lineBreak(const Place& place);
    void rule(const Place& place);
    // The next text starts a block of its own.
    void endBlock();

    // A list at `depth`; its index, or -1 in plain content.
    int addList(bool ordered, int depth);
    // The next block is an item of `list` (-1: a paragraph of its own).
    void startItem(int list);
    // A link; its index, or -1 in plain content and for an address past the bound.
    int addLink(const QString& address, const std::optional<QString>& target);

    void openTable(bool border);
    void openRow();
    // False when the cell would go past the columns a table may have. A row
    // span of 0 reaches to the end of the row group.
    bool openCell(int rowSpan, int columnSpan, bool header, std::optional<QRgb> background);
    void closeCell();
    // The rows so far are a group of their own (a head, a body, a foot).
    void endRowGroup();
    void closeTable();

    // A bound was reached; nothing more is taken.
    bool isCut() const { return mContent.cut; }

    // The content, with links that name no target of their own taking `baseTarget`.
    NotesContent finish(const std::optional<QString>& baseTarget);

private:
    bool plain() const { return mForm == Form::Plain; }
    void append(QChar c, const NotesFormat& format, const Place& place);
    void ensureBlock(const Place& place);
    void store(NotesBlock&& block);
    bool paragraphFull() const;
    void endFullParagraph();
    void cut();

    Form mForm;
    NotesContent mContent;
    std::optional<NotesBlock> mBlock;
    bool mPendingSpace = false;
    NotesFormat mSpaceFormat;
    bool mBlockStart = true;
    int mPendingItem = -1;
    std::vector<std::optional<QString>> mTargets;

    std::optional<NotesTable> mTable;
    std::vector<int> mOccupiedUntil; // by column: the first row a span from above leaves free
    std::size_t mGroupCells = 0;     // the cells before the row group the table is in
    int mRow = -1;
    int mColumn = 0;
    bool mInCell = false;

    // The scripts shown so far, Latin and the common one aside.
    std::bitset<QChar::ScriptCount> mScripts;
    qsizetype mCharactersLeft = NotesLimits::kMaxCharacters;
    int mBlocksLeft = NotesLimits::kMaxBlocks;
    int mCellsLeft = NotesLimits::kMaxCells;
};

} // namespace Vane
