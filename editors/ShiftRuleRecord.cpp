/*
 * Converts shift rules between JSON text and typed values. decode() and namesShift() both read
 * through Roster::ReadRuleParameters(), while each encoder writes just the keys of its own kind. A
 * key renamed in an encoder must be renamed in that reader too.
 */
#include "editors/ShiftRuleRecord.h"

#include "platform/Json.h"

namespace ShiftRuleRecord {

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

Values decode(Kind kind, const QString& ruleText)
{
    Values v;
    if (ruleText.isEmpty() || kind == Kind::Unknown)
        return v;
    v.stored = Roster::ReadRuleParameters(ruleText);
    // The parameters are kept even when they do not hold what the kind needs; this flag tells the
    // two cases apart.
    v.readable = v.stored.holds(kind);
    return v;
}

bool namesShift(const QString& ruleText, std::int64_t shiftID)
{
    // An ID of 0 names no shift, so it does not match a parameter that is 0.
    if (ruleText.isEmpty() || shiftID == 0)
        return false;
    const Roster::RuleParameters p = Roster::ReadRuleParameters(ruleText);
    return p.Shift1 == shiftID || p.Shift2 == shiftID || p.Shift3 == shiftID;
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
    // An unset shift is written as null, not left out: 4, none and 7 give Shift1 4, Shift2 null
    // and Shift3 7.
    auto value = [](std::optional<std::int64_t> id) { return id ? Platform::Json(*id) : Platform::Json(nullptr); };
    Platform::Json j = Platform::Json::object();
    j["Shift1"] = value(shift1);
    j["Shift2"] = value(shift2);
    j["Shift3"] = value(shift3);
    return Platform::dumpJson(j);
}

} // namespace ShiftRuleRecord
