#pragma once

#include "platform/Json.h"

#include <QString>

namespace Platform {

// What JSON from outside may hold before it is refused.
struct JsonLimits {
    // Levels of nesting: no later walk (a dump) may recurse without bound.
    int depth = 32;
    // Keys in one object, or no bound when negative: each key is looked up
    // among the ones before it as the object is built.
    qsizetype keys = -1;
    // Two readers of the same signed text must never see two different values.
    bool keysOnce = true;
};

// Far more keys in one object than either preference file has.
inline constexpr qsizetype kMostPreferenceKeys = 256;

// Parses JSON from outside (the signed manifest payload, the preference
// files) more strictly than the document's columns: past a limit, or on a
// key given twice where keys are once, it raises JSONException with a
// sentence saying what is wrong.
Json parseStrictJson(const QString& text, const JsonLimits& limits = {});

} // namespace Platform
