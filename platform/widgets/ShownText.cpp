#include "platform/widgets/ShownText.h"

#include "platform/Conventions.h"

#include <QLabel>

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
    label->setText(text.drawn());
    // An empty accessible name lets the label's own text be read.
    label->setAccessibleName(text.readsDifferently() ? text.read() : QString());
}

} // namespace Platform
