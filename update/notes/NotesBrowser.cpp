#include "update/notes/NotesBrowser.h"

#include "update/engine/ReleaseNotesAndPicture.h"
#include "update/engine/VaneLocale.h"
#include "update/notes/NotesBuilder.h"
#include "update/notes/NotesDocument.h"
#include "update/notes/NotesPage.h"

#include <QScrollBar>
#include <QTextCursor>

namespace Vane {

NotesBrowser::NotesBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setDocument(new NotesDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setSearchPaths({});
    setUndoRedoEnabled(false);
    // A scroll bar that comes and goes changes the width of the notes, and
    // every change lays the whole document out again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines break between words only, as in a browser: a word wider than the
    // notes runs past their edge. Broken anywhere, a long word costs the
    // layout several times as much, and a break put into it would be copied
    // and read with the word.
    setWordWrapMode(QTextOption::WordWrap);
    connect(this, &QTextBrowser::anchorClicked, this, &NotesBrowser::anchorActivated);
}

QVariant NotesBrowser::loadResource(int, const QUrl&)
{
    return QVariant();
}

void NotesBrowser::ShowNotes(const QString& html, const QString& fallback)
{
    const NotesPage page = NotesPage::Read(html);
    // A page whose text lies past a bound is shown as far as it fits, and
    // says that the rest is not shown.
    if (page.content().hasText || page.content().cut) {
        mForm = page.fits() ? Form::Whole : Form::Reduced;
        display(page.content(), !page.fits());
        return;
    }
    mForm = Form::Fallback;
    if (!fallback.trimmed().isEmpty() && fallback != html) {
        const NotesPage notes = NotesPage::Read(fallback);
        if (notes.content().hasText) {
            display(notes.content(), true);
            return;
        }
    }
    // Nothing to show is said alone: no notes were left unshown.
    display(NotesPage::Read(ReleaseNotesAndPicture::Placeholder()).content(), false);
}

void NotesBrowser::display(const NotesContent& content, bool notice)
{
    // The viewer's own document is emptied and built anew in one edit: its
    // layout then runs once, where a document swapped in is laid out again
    // for each setting the viewer gives it.
    QTextDocument* shown = document();
    shown->clear();
    {
        NotesBuilder builder(*shown, palette().color(QPalette::Link));
        if (notice)
            builder.addNote(VaneLocale::kNotesNotShownAsSentMessage());
        builder.add(content);
        if (content.cut)
            builder.addNote(VaneLocale::kNotesRestNotShownMessage());
        mLinks = builder.links();
    }
    mRestNotShown = content.cut;
    // The viewer's own cursor went along with the text built in front of it;
    // at the end it would scroll the notes to their last line.
    setTextCursor(QTextCursor(shown));
    verticalScrollBar()->setValue(0);
}

bool NotesBrowser::MayOpenLink(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

void NotesBrowser::anchorActivated(const QUrl& url)
{
    const int index = NotesBuilder::Link(url);
    if (index < 0 || index >= static_cast<int>(mLinks.size()))
        return;
    const NotesLink& link = mLinks[static_cast<std::size_t>(index)];
    if (link.newWindow)
        emit newWindowRequested(QUrl(link.address));
    else
        emit linkClicked(QUrl(link.address));
}

} // namespace Vane
