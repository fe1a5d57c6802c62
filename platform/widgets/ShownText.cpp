#include "platform/widgets/ShownText.h"

#include "platform/Conventions.h"

#include <QLabel>
#include <QTextDocument>

namespace Platform {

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
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace Platform
