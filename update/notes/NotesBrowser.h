#pragma once

#include "update/notes/NotesContent.h"

#include <QTextBrowser>
#include <QUrl>

namespace Vane {

// The release-notes viewer. A page is read into a closed set of elements
// within fixed bounds (NotesPage) and its document built by hand
// (NotesBuilder): no text of the page reaches Qt's HTML reader or its style
// engine. The viewer fetches nothing, reads no local file and follows no
// link itself: a clicked link that asks for a new window (a target other
// than the notes' own) is announced through newWindowRequested, any other
// through linkClicked.
class NotesBrowser final : public QTextBrowser {
    Q_OBJECT
public:
    explicit NotesBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

    // How the notes on show came: as sent, as the text of a page whose
    // structure cannot be shown (NotesPage::fits), or as the fallback notes
    // in place of a page that has no text. The text of a page and the
    // manifest's notes stand under a line that says the notes could not be
    // shown as sent; the placeholder stands alone.
    enum class Form { Whole, Reduced, Fallback };

    // Shows `html` as the notes page. `fallback`, the notes the manifest gave,
    // stands in for a page that has no text, unless its text lies past a
    // bound; the placeholder for fallback notes without text either.
    void ShowNotes(const QString& html, const QString& fallback = QString());
    Form ShownForm() const { return mForm; }
    // The notes reached one of the viewer's bounds: what fits is shown, and a
    // last line says the rest is not.
    bool RestNotShown() const { return mRestNotShown; }

    // Only web addresses leave the notes for the system's browser.
    static bool MayOpenLink(const QUrl& url);

signals:
    void linkClicked(const QUrl& url);
    void newWindowRequested(const QUrl& url);

private:
    void anchorActivated(const QUrl& url);
    // Shows `content` in a document of its own, under the notice when asked.
    void display(const NotesContent& content, bool notice);

    std::vector<NotesLink> mLinks;
    Form mForm = Form::Whole;
    bool mRestNotShown = false;
};

} // namespace Vane
