#include "update/NotesBrowser.h"

#include "update/NotesDocument.h"

namespace Vane {

NotesBrowser::NotesBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setDocument(new NotesDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setSearchPaths({});
    setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, &NotesBrowser::linkClicked);
}

QVariant NotesBrowser::loadResource(int, const QUrl&)
{
    return QVariant();
}

bool NotesBrowser::MayOpenLink(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

} // namespace Vane
