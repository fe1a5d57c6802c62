#pragma once

#include "platform/Conventions.h"
#include "platform/widgets/ShownText.h"

#include <QString>

// Names and other texts of the document as the editor pages show them: each
// one isolated, so direction controls in it (an override, a stray isolate)
// reorder nothing around it on a list row, a title or a message. Display
// only: what a field edits and what is written back is the stored text.
namespace EditorNames {

// An empty text stays empty, so an unnamed row shows nothing at all.
inline QString shown(const QString& text)
{
    return text.isEmpty() ? QString() : Platform::isolatedName(text);
}

// The same text with the form a screen reader reads: the name as stored.
inline Platform::ShownText name(const QString& text)
{
    return text.isEmpty() ? Platform::ShownText() : Platform::ShownText::name(text);
}

// "Last, First", each part isolated on its own.
inline Platform::ShownText fullName(const QString& last, const QString& first)
{
    return name(last) + QStringLiteral(", ") + name(first);
}

} // namespace EditorNames
