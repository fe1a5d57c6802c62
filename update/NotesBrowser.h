#pragma once

#include <QTextBrowser>
#include <QUrl>

namespace Vane {

// The release-notes viewer: rich text only. It fetches nothing, reads no
// local file (pictures and style sheets that a page names stay out) and
// follows no link itself; a clicked link is announced through linkClicked.
class NotesBrowser final : public QTextBrowser {
    Q_OBJECT
public:
    explicit NotesBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

    // Only web addresses leave the notes for the system's browser.
    static bool MayOpenLink(const QUrl& url);

signals:
    void linkClicked(const QUrl& url);
};

} // namespace Vane
