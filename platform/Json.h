#pragma once

#include "platform/Exceptions.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// The document's JSON columns and the dictionaries walk keys in insertion order.
namespace Platform {

using Json = nlohmann::ordered_json;

// Compact text; a bad byte in a foreign string is replaced, never thrown on.
QString dumpJson(const Json& j);
// Indented by `indent` spaces a level.
QString dumpJsonIndented(const Json& j, int indent = 2);
// Raises JSONException with the parser's message for text that is not JSON.
Json parseJson(const QString& text);
bool isValidJson(const QString& text);

inline QString jsonString(const Json& j) { return QString::fromStdString(j.get<std::string>()); }
inline Json toJson(const QString& s) { return Json(s.toStdString()); }

// The texts of a JSON array, in order. Its other items are left out, not
// turned into text, and counted in `leftOut`.
QStringList jsonStrings(const Json& array, qsizetype* leftOut = nullptr);
// Whether a value read from outside has the JSON type of the one the program
// expects there; all numbers are of one type.
bool sameJsonType(const Json& value, const Json& expected);
// The type of a value, for a sentence: "a number", "a text", "a list", ...
QString describeJsonType(const Json& value);

} // namespace Platform
