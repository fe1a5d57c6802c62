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

} // namespace Platform
