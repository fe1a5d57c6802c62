#include "platform/widgets/ShownText.h"

#include "platform/Conventions.h"

#include <QLabel>

namespace Platform {

namespace {
const QChar kToolTipJoiner(0x2060);
}

ShownText ShownText::name(const QString& stored)
{
    ShownText text;
    text.mDrawn = isolatedName(stored);
    text.mRead = shortenedName(stored);
    return text;
}

ShownText& ShownText::operator+=(const ShownText& other)
{
    mDrawn += other.mDrawn;
    mRead += other.mRead;
    return *this;
}

void showOn(QLabel* label, const ShownText& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text.drawn());
    // An empty accessible name lets the label's own text be read.
    label->setAccessibleName(text.readsDifferently() ? text.read() : QString());
}

QString toolTipText(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Qt takes a tip for markup by the first tag (or "&lt;") of its first
    // line. A word joiner, which draws as nothing, after each such '<' and
    // '&' makes that line no markup, so the tip is shown as plain text and
    // never goes through Qt's HTML reader.
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    const qsizetype lineEnd = newline < 0 ? text.size() : newline;
    QString tip;
    tip.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        tip += c;
        if (i < lineEnd
            && (c == QLatin1Char('<') || (c == QLatin1Char('&') && QStringView(text).mid(i + 1, 3) == QLatin1String("lt;"))))
            tip += kToolTipJoiner;
    }
    return tip;
}

QString toolTipRead(QString shown)
{
    return shown.remove(kToolTipJoiner);
}

} // namespace Platform
