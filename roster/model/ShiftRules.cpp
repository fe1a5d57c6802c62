#include "roster/model/ModelState.h"

#include "core/Module_Database.h"

namespace Roster {

using Platform::Json;
using detail::state;

namespace {

std::int64_t field(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw KeyNotFoundException(QStringLiteral("Key not found: ") + QString::fromLatin1(key));
    return jsonInteger(*it);
}

} // namespace

ShiftRules ShiftRuleDict()
{
    const RowSet rows = Module_Database::db().SelectSQL(
        QStringLiteral("SELECT Rule_ID, Type, Rule FROM ShiftRules WHERE TRUE ORDER BY Rule_ID"), {});
    ShiftRules rules;
    for (const RowSet::Row& row : rows) {
        const std::int64_t id = row.integer(QStringLiteral("Rule_ID"));
        const QString type = row.text(QStringLiteral("Type"));
        const QString text = row.text(QStringLiteral("Rule"));
        const bool minSum = type.compare(QLatin1String("MinSumLevel"), Qt::CaseInsensitive) == 0;
        const bool together = type.compare(QLatin1String("AllowTogether"), Qt::CaseInsensitive) == 0;
        const bool equivalent = type.compare(QLatin1String("EquivalentShifts"), Qt::CaseInsensitive) == 0;
        if ((!minSum && !together && !equivalent) || text.isEmpty())
            continue;
        const Json rule = Platform::parseJson(text);
        if (!rule.is_object())
            throw IllegalCastException(QStringLiteral("Shift rule ") + QString::number(id) + QStringLiteral(" is not an object"));
        if (minSum)
            rules.MinSumLevel.push_back({id, field(rule, "Shift1"), field(rule, "Shift2"), field(rule, "MinSumLevel")});
        else if (together)
            rules.AllowTogether.push_back({id, field(rule, "Shift1"), field(rule, "Shift2")});
        else
            rules.EquivalentShifts.push_back({id, field(rule, "Shift1"), field(rule, "Shift2"), field(rule, "Shift3")});
    }
    return rules;
}

const std::vector<std::int64_t>& MinSumLevelMap::Partners(std::int64_t shiftID) const
{
    static const std::vector<std::int64_t> none;
    const auto it = mPartners.constFind(shiftID);
    return it == mPartners.constEnd() ? none : *it;
}

std::int64_t MinSumLevelMap::PairMinimum(std::int64_t a, std::int64_t b) const
{
    const auto it = mPairs.constFind({a, b});
    if (it == mPairs.constEnd())
        throw KeyNotFoundException(QStringLiteral("Key not found: ") + PairKey(a, b));
    return *it;
}

QString MinSumLevelMap::PairKey(std::int64_t a, std::int64_t b)
{
    return QString::number(a) + QLatin1Char(':') + QString::number(b);
}

void MinSumLevelMap::addRule(std::int64_t a, std::int64_t b, std::int64_t minimum)
{
    mPartners[a].push_back(b);
    mPartners[b].push_back(a);
    mPairs.insert({a, b}, minimum);
    mPairs.insert({b, a}, minimum);
}

std::shared_ptr<const MinSumLevelMap> MinSumLevelDict()
{
    auto& s = state();
    if (!s.minSumLevel) {
        // Built aside: a failed read must not leave an empty map that silently
        // switches every minimum-seniority rule off.
        auto map = std::make_shared<MinSumLevelMap>();
        for (const MinSumLevelRule& r : ShiftRuleDict().MinSumLevel)
            map->addRule(r.Shift1, r.Shift2, r.MinSumLevel);
        s.minSumLevel = std::move(map);
    }
    return s.minSumLevel;
}

void setMinSumLevelDict(std::shared_ptr<const MinSumLevelMap> map)
{
    state().minSumLevel = std::move(map);
}

} // namespace Roster
