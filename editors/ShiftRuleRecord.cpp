#include "editors/ShiftRuleRecord.h"

#include "platform/Exceptions.h"
#include "platform/Json.h"

#include <limits>

namespace ShiftRuleRecord {

Kind kindFromText(const QString& type)
{
    if (type == QLatin1String("MinSumLevel"))
        return Kind::MinSumLevel;
    if (type == QLatin1String("AllowTogether"))
        return Kind::AllowTogether;
    if (type == QLatin1String("EquivalentShifts"))
        return Kind::EquivalentShifts;
    return Kind::Unknown;
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::MinSumLevel:
        return QStringLiteral("MinSumLevel");
    case Kind::AllowTogether:
        return QStringLiteral("AllowTogether");
    case Kind::EquivalentShifts:
        return QStringLiteral("EquivalentShifts");
    case Kind::Unknown:
        break;
    }
    return QString();
}

namespace {

// False for a value the roster model could not turn into a shift id or level.
bool readInteger(const Platform::Json& object, const char* key, std::int64_t& out)
{
    const auto it = object.find(key);
    if (it == object.end())
        return false;
    if (it->is_null()) {
        out = 0;
        return true;
    }
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = static_cast<std::int64_t>(it->get<std::uint64_t>());
        return true;
    }
    if (it->is_number_integer()) {
        out = it->get<std::int64_t>();
        return true;
    }
    return false;
}

} // namespace

Values decode(Kind kind, const QString& ruleText)
{
    Values v;
    if (ruleText.isEmpty() || kind == Kind::Unknown)
        return v;
    Platform::Json object;
    try {
        object = Platform::parseJson(ruleText);
    } catch (const JSONException&) {
        v.readable = false;
        return v;
    }
    if (!object.is_object()) {
        v.readable = false;
        return v;
    }
    Values read;
    bool ok = readInteger(object, "Shift1", read.Shift1) && readInteger(object, "Shift2", read.Shift2);
    if (kind == Kind::MinSumLevel)
        ok = ok && readInteger(object, "MinSumLevel", read.MinSumLevel);
    if (kind == Kind::EquivalentShifts)
        ok = ok && readInteger(object, "Shift3", read.Shift3);
    if (!ok) {
        v.readable = false;
        return v;
    }
    return read;
}

bool namesShift(const QString& ruleText, std::int64_t shiftID)
{
    if (ruleText.isEmpty())
        return false;
    Platform::Json object;
    try {
        object = Platform::parseJson(ruleText);
    } catch (const JSONException&) {
        return false;
    }
    if (!object.is_object())
        return false;
    for (const char* key : {"Shift1", "Shift2", "Shift3"}) {
        std::int64_t id = 0;
        if (readInteger(object, key, id) && id != 0 && id == shiftID)
            return true;
    }
    return false;
}

QString encodeMinSumLevel(std::int64_t shift1, std::int64_t shift2, std::int64_t minSumLevel)
{
    Platform::Json j = Platform::Json::object();
    j["Shift1"] = shift1;
    j["Shift2"] = shift2;
    j["MinSumLevel"] = minSumLevel;
    return Platform::dumpJson(j);
}

QString encodeAllowTogether(std::int64_t shift1, std::int64_t shift2)
{
    Platform::Json j = Platform::Json::object();
    j["Shift1"] = shift1;
    j["Shift2"] = shift2;
    return Platform::dumpJson(j);
}

QString encodeEquivalentShifts(std::optional<std::int64_t> shift1, std::optional<std::int64_t> shift2,
                               std::optional<std::int64_t> shift3)
{
    auto value = [](std::optional<std::int64_t> id) { return id ? Platform::Json(*id) : Platform::Json(nullptr); };
    Platform::Json j = Platform::Json::object();
    j["Shift1"] = value(shift1);
    j["Shift2"] = value(shift2);
    j["Shift3"] = value(shift3);
    return Platform::dumpJson(j);
}

} // namespace ShiftRuleRecord
