#pragma once

#include <QStringList>
#include <QTextBrowser>
#include <QUrl>

namespace Vane {

// The release-notes viewer: rich text only. It fetches nothing, reads no
// local file (pictures and style sheets that a page names stay out) and
// follows no link itself. A clicked link is announced: one that asks for a
// new window (a target other than the notes' own) through newWindowRequested,
// any other through linkClicked.
class NotesBrowser final : public QTextBrowser {
    Q_OBJECT
public:
    explicit NotesBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

    // How the notes on show came: as sent, as the text of a page past the
    // limits (NotesPage), or as the fallback notes in place of a page past the
    // limits that has no text. The last two stand under a line that says the
    // notes could not be shown as sent.
    enum class Form { Whole, Reduced, Fallback };

    // Shows `html` as the notes page. `fallback`, the notes the manifest gave,
    // stands in for a page that cannot be shown and has no text; the
    // placeholder for fallback notes that cannot be shown either.
    void ShowNotes(const QString& html, const QString& fallback = QString());
    Form ShownForm() const { return mForm; }

    // Only web addresses leave the notes for the system's browser.
    static bool MayOpenLink(const QUrl& url);

    // `html` with the address of every link that asks for a new window
    // replaced by a mark that NewWindowLink reads back; the raw addresses
    // (as written, character references and all) go into `addresses`, one per
    // mark. A link asks for a new window when its target, or without one the
    // page's <base target>, names anything but the page's own window.
    static QString MarkNewWindowLinks(const QString& html, QStringList& addresses);
    // The index behind a mark, or -1 for an address that is no mark.
    static int NewWindowLink(const QUrl& url);

signals:
    void linkClicked(const QUrl& url);
    void newWindowRequested(const QUrl& url);

private:
    void anchorActivated(const QUrl& url);
    QUrl decodedAddress(int index) const;
    enum class Shown { Page, Text, Nothing };
    // Shows `html` when it is within the limits, with the notice first when
    // asked; else its text under the notice, when it has any.
    Shown showPage(const QString& html, bool notice);
    void showText(const QString& text);

    QStringList mNewWindowAddresses;
    Form mForm = Form::Whole;
};

} // namespace Vane
