#include "update/NotesBrowser.h"

#include "update/NotesDocument.h"

#include <QTextBlock>

#include <optional>
#include <vector>

namespace Vane {

namespace {

const QString kMarkScheme = QStringLiteral("kv-notes-new-window");

// One attribute of a tag as written: its name, and where its value stands.
struct Attribute {
    QString name; // lower case
    qsizetype valueStart = -1;
    qsizetype valueEnd = -1; // without the quotes; -1 for an attribute without a value
};

struct Tag {
    QString name; // lower case
    std::vector<Attribute> attributes;

    const Attribute* last(QLatin1String name) const
    {
        const Attribute* found = nullptr;
        for (const Attribute& a : attributes)
            if (a.name == name)
                found = &a;
        return found;
    }
};

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

// Reads the tag that opens at `at` (a '<'), attributes and all, in one pass
// over the text: quoted values may hold '>'. Answers where the tag ends (one
// past its '>'), or nullopt when the text ends inside it.
std::optional<qsizetype> readTag(const QString& html, qsizetype at, Tag& tag)
{
    const qsizetype n = html.size();
    qsizetype i = at + 1;
    const qsizetype nameStart = i;
    while (i < n && (html.at(i).isLetterOrNumber()))
        ++i;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    for (;;) {
        while (i < n && (isSpace(html.at(i)) || html.at(i) == QLatin1Char('/')))
            ++i;
        if (i >= n)
            return std::nullopt;
        if (html.at(i) == QLatin1Char('>'))
            return i + 1;
        const qsizetype attrStart = i;
        while (i < n && !isSpace(html.at(i)) && html.at(i) != QLatin1Char('=') && html.at(i) != QLatin1Char('>')
               && html.at(i) != QLatin1Char('/'))
            ++i;
        Attribute attribute;
        attribute.name = html.mid(attrStart, i - attrStart).toLower();
        qsizetype j = i;
        while (j < n && isSpace(html.at(j)))
            ++j;
        if (j < n && html.at(j) == QLatin1Char('=')) {
            ++j;
            while (j < n && isSpace(html.at(j)))
                ++j;
            if (j >= n)
                return std::nullopt;
            const QChar quote = html.at(j);
            if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
                const qsizetype close = html.indexOf(quote, j + 1);
                if (close < 0)
                    return std::nullopt;
                attribute.valueStart = j + 1;
                attribute.valueEnd = close;
                i = close + 1;
            } else {
                attribute.valueStart = j;
                while (j < n && !isSpace(html.at(j)) && html.at(j) != QLatin1Char('>'))
                    ++j;
                attribute.valueEnd = j;
                i = j;
            }
        }
        if (!attribute.name.isEmpty())
            tag.attributes.push_back(attribute);
        else if (i == attrStart)
            ++i; // a stray character that starts no name
    }
}

QString valueOf(const QString& html, const Attribute& a)
{
    return a.valueEnd < 0 ? QString() : html.mid(a.valueStart, a.valueEnd - a.valueStart);
}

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

void NotesBrowser::ShowNotes(const QString& html)
{
    QStringList addresses;
    const QString marked = MarkNewWindowLinks(html, addresses);
    mNewWindowAddresses = addresses;
    setHtml(marked);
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
    std::vector<Tag> anchors;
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
        Tag tag;
        const std::optional<qsizetype> end = readTag(html, lt, tag);
        if (!end)
            break;
        if (tag.name == QLatin1String("base") && !baseTarget) {
            if (const Attribute* t = tag.last(QLatin1String("target")))
                baseTarget = valueOf(html, *t);
        } else if (tag.name == QLatin1String("a") && tag.last(QLatin1String("href"))) {
            anchors.push_back(std::move(tag));
        }
        i = *end;
    }

    QString out;
    out.reserve(html.size());
    qsizetype copied = 0;
    for (const Tag& anchor : anchors) {
        const Attribute* target = anchor.last(QLatin1String("target"));
        const QString wanted = target ? valueOf(html, *target) : baseTarget.value_or(QString());
        if (!asksForNewWindow(wanted))
            continue;
        const Attribute* href = anchor.last(QLatin1String("href"));
        if (href->valueEnd < 0)
            continue;
        const QString mark = kMarkScheme + QLatin1Char(':') + QString::number(addresses.size());
        addresses.append(valueOf(html, *href));
        // Every href of the tag carries the mark, whichever one the page reader takes.
        for (const Attribute& a : anchor.attributes) {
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
