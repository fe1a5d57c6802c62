#include "update/notes/NotesBrowser.h"

#include "update/notes/HtmlTag.h"
#include "update/notes/NotesDocument.h"
#include "update/notes/NotesPage.h"
#include "update/engine/ReleaseNotesAndPicture.h"
#include "update/engine/VaneLocale.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <optional>
#include <vector>

namespace Vane {

namespace {

const QString kMarkScheme = QStringLiteral("kv-notes-new-window");

// The page's own window is "_self", "_parent" and "_top" (the notes have no
// frames) and no target at all; any other name opens a window of its own.
bool asksForNewWindow(const QString& target)
{
    const QString t = target.trimmed();
    return !t.isEmpty() && t.compare(QLatin1String("_self"), Qt::CaseInsensitive) != 0
        && t.compare(QLatin1String("_parent"), Qt::CaseInsensitive) != 0
        && t.compare(QLatin1String("_top"), Qt::CaseInsensitive) != 0;
}

} // namespace

NotesBrowser::NotesBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setDocument(new NotesDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setSearchPaths({});
    setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, &NotesBrowser::anchorActivated);
}

QVariant NotesBrowser::loadResource(int, const QUrl&)
{
    return QVariant();
}

void NotesBrowser::ShowNotes(const QString& html, const QString& fallback)
{
    switch (showPage(html, false)) {
    case Shown::Page:
        mForm = Form::Whole;
        return;
    case Shown::Text:
        mForm = Form::Reduced;
        return;
    case Shown::Nothing:
        break;
    }
    mForm = Form::Fallback;
    if (!fallback.trimmed().isEmpty() && fallback != html && showPage(fallback, true) != Shown::Nothing)
        return;
    showPage(ReleaseNotesAndPicture::Placeholder(), true);
}

NotesBrowser::Shown NotesBrowser::showPage(const QString& html, bool notice)
{
    QStringList addresses;
    const NotesPage page = NotesPage::Read(MarkNewWindowLinks(html, addresses));
    if (page.fits()) {
        mNewWindowAddresses = addresses;
        const QString first = notice
            ? QStringLiteral("<p><i>") + VaneLocale::kNotesNotShownAsSentMessage().toHtmlEscaped() + QStringLiteral("</i></p>")
            : QString();
        setHtml(first + page.html());
        return Shown::Page;
    }
    if (page.text().trimmed().isEmpty())
        return Shown::Nothing;
    mNewWindowAddresses.clear();
    showText(page.text());
    return Shown::Text;
}

void NotesBrowser::showText(const QString& text)
{
    // Laid out from plain text: no markup of the page reaches the viewer.
    document()->clear();
    QTextCursor cursor(document());
    // Set apart from the text as the paragraph of the notice is from a page.
    QTextBlockFormat noticeBlock;
    noticeBlock.setBottomMargin(12);
    cursor.setBlockFormat(noticeBlock);
    QTextCharFormat notice;
    notice.setFontItalic(true);
    cursor.insertText(VaneLocale::kNotesNotShownAsSentMessage(), notice);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(text, QTextCharFormat());
    verticalScrollBar()->setValue(0);
}

bool NotesBrowser::MayOpenLink(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

QString NotesBrowser::MarkNewWindowLinks(const QString& html, QStringList& addresses)
{
    addresses.clear();
    // One pass over the page collects the links and the first <base target>.
    std::vector<HtmlTag> anchors;
    std::optional<QString> baseTarget;
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0)
            break;
        if (QStringView(html).mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), lt + 4);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        if (lt + 1 >= n || !html.at(lt + 1).isLetter()) {
            i = lt + 1;
            continue;
        }
        HtmlTag tag;
        const std::optional<qsizetype> end = readHtmlTag(html, lt, tag);
        if (!end)
            break;
        if (tag.name == QLatin1String("base") && !baseTarget) {
            if (const HtmlAttribute* t = tag.last(QLatin1String("target")))
                baseTarget = htmlAttributeValue(html, *t);
        } else if (tag.name == QLatin1String("a") && tag.last(QLatin1String("href"))) {
            anchors.push_back(std::move(tag));
        }
        i = *end;
    }

    QString out;
    out.reserve(html.size());
    qsizetype copied = 0;
    for (const HtmlTag& anchor : anchors) {
        const HtmlAttribute* target = anchor.last(QLatin1String("target"));
        const QString wanted = target ? htmlAttributeValue(html, *target) : baseTarget.value_or(QString());
        if (!asksForNewWindow(wanted))
            continue;
        const HtmlAttribute* href = anchor.last(QLatin1String("href"));
        if (href->valueEnd < 0)
            continue;
        const QString mark = kMarkScheme + QLatin1Char(':') + QString::number(addresses.size());
        addresses.append(htmlAttributeValue(html, *href));
        // Every href of the tag carries the mark, whichever one the page reader takes.
        for (const HtmlAttribute& a : anchor.attributes) {
            if (a.name != QLatin1String("href") || a.valueEnd < 0)
                continue;
            out += QStringView(html).mid(copied, a.valueStart - copied);
            out += mark;
            copied = a.valueEnd;
        }
    }
    out += QStringView(html).mid(copied);
    return out;
}

int NotesBrowser::NewWindowLink(const QUrl& url)
{
    if (url.scheme().compare(kMarkScheme, Qt::CaseInsensitive) != 0)
        return -1;
    bool ok = false;
    const int index = url.path().toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

QUrl NotesBrowser::decodedAddress(int index) const
{
    // The address is read the way the page reader reads an href, character
    // references and all, and only when its link is clicked.
    QString raw = mNewWindowAddresses.value(index);
    raw.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    NotesDocument scratch;
    scratch.setHtml(QStringLiteral("<a href=\"") + raw + QStringLiteral("\">x</a>"));
    for (QTextBlock::iterator it = scratch.begin().begin(); !it.atEnd(); ++it) {
        const QString href = it.fragment().charFormat().anchorHref();
        if (!href.isEmpty())
            return QUrl(href);
    }
    return QUrl();
}

void NotesBrowser::anchorActivated(const QUrl& url)
{
    const int index = NewWindowLink(url);
    if (index >= 0 && index < mNewWindowAddresses.size()) {
        emit newWindowRequested(decodedAddress(index));
        return;
    }
    emit linkClicked(url);
}

} // namespace Vane
