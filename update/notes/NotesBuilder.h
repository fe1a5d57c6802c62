#pragma once

#include "update/notes/NotesContent.h"
#include "update/notes/NotesFonts.h"

#include <QColor>
#include <QTextCursor>
#include <QUrl>

#include <unordered_map>

class QTextDocument;
class QTextList;
class QTextTable;

namespace Vane {

// Builds the viewer's document from release-notes content, block by block
// and cell by cell, with a text cursor: the structure that was bounded is
// exactly the structure that is laid out, and no text of the page is ever
// read as markup. A link's address stays here; the document holds only a
// mark for it, read back by Link().
class NotesBuilder {
public:
    // Builds into `document`, which must be empty, in one edit that ends with
    // the builder; links are drawn in `linkColour`.
    NotesBuilder(QTextDocument& document, QColor linkColour);
    ~NotesBuilder();
    NotesBuilder(const NotesBuilder&) = delete;
    NotesBuilder& operator=(const NotesBuilder&) = delete;

    // A line of the viewer's own, set apart from what follows or precedes it.
    void addNote(const QString& text);
    void add(const NotesContent& content);

    const std::vector<NotesLink>& links() const { return mLinks; }
    // The index of the link behind a mark in the document, or -1.
    static int Link(const QUrl& mark);

private:
    void addBlock(QTextCursor& cursor, bool& first, const NotesBlock& block, const NotesContent& content);
    void addTable(const NotesTable& table, const NotesContent& content);
    QTextCharFormat charFormat(const NotesFormat& format, const NotesBlock& block) const;

    QColor mLinkColour;
    QTextCursor mCursor;
    NotesFonts mFonts;
    // The block under the cursor is still empty, and the next block goes there.
    bool mFirst = true;
    std::vector<NotesLink> mLinks;
    int mLinkBase = 0;
    std::unordered_map<int, QTextList*> mLists;
};

} // namespace Vane
