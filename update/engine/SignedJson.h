#pragma once

#include "platform/Json.h"

#include <QString>

namespace Vane {

// Parses JSON from outside (the signed manifest payload, the updater's
// preference file) more strictly than the document's columns: a key that
// appears twice in one object, or nesting deeper than `maxDepth`, raises
// JSONException. Two readers of the same signed text must never see two
// different values, and no later walk may recurse without bound.
Platform::Json parseStrictJson(const QString& text, int maxDepth = 32);

} // namespace Vane
