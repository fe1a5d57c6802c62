/*
 * Answers each resource request with an invalid QVariant, whatever its type or address.
 */
#include "update/notes/NotesDocument.h"

namespace Vane {

QVariant NotesDocument::loadResource(int, const QUrl&)
{
    return QVariant();
}

} // namespace Vane
