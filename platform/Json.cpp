/*
 * Turns JSON values into the program's texts and back, and sorts values read from outside by type.
 * Text crosses to the JSON library as UTF-8 in both directions. Parsing throws on bad text, while
 * the validity check only answers yes or no.
 */
#include "platform/Json.h"

namespace Platform {

QString dumpJson(const Json& j)
{
    return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString dumpJsonIndented(const Json& j, int indent)
{
    return QString::fromStdString(j.dump(indent, ' ', false, Json::error_handler_t::replace));
}

Json parseJson(const QString& text)
{
    try {
        return Json::parse(text.toStdString());
    } catch (const nlohmann::json::exception& e) {
        throw JSONException(QString::fromUtf8(e.what()), e.id);
    }
}

bool isValidJson(const QString& text)
{
    return Json::accept(text.toStdString());
}

QStringList jsonStrings(const Json& array, qsizetype* leftOut)
{
    QStringList strings;
    qsizetype others = 0;
    // Anything but an array gives an empty list and a count of 0; ["a", 1, null] gives one text
    // and a count of 2.
    if (array.is_array()) {
        for (const Json& element : array) {
            if (element.is_string())
                strings.append(jsonString(element));
            else
                ++others;
        }
    }
    if (leftOut)
        *leftOut = others;
    return strings;
}

bool sameJsonType(const Json& value, const Json& expected)
{
    // The library parses 3, -3 and 3.5 into three different number types, so comparing type()
    // alone would refuse 3 where 3.5 is expected.
    return value.is_number() ? expected.is_number() : value.type() == expected.type();
}

QString describeJsonType(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return QStringLiteral("true or false");
    case Json::value_t::string:
        return QStringLiteral("a text");
    case Json::value_t::array:
        return QStringLiteral("a list");
    case Json::value_t::object:
        return QStringLiteral("an object");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return QStringLiteral("a number");
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return QStringLiteral("not a JSON value");
}

} // namespace Platform
