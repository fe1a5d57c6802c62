/*
 * Turns the stored shift rule rows into typed lists and arranges the minimum-seniority ones for
 * lookup by shift. ShiftRuleDict() reads the rows in Rule_ID order, has ReadRuleParameters() parse
 * each text, and files the rule under its kind or, when a needed value is unreadable, under
 * Spoiled. SpoiledRuleNotice() words that last list for the user. MinSumLevelDict() builds its map
 * from the same read but keeps it in the shared model state, so it must be dropped when the rules
 * change, whereas ShiftRuleDict() queries the document each time.
 */
#include "roster/model/ModelState.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"

#include <algorithm>
#include <limits>

namespace Roster {

using Platform::Json;
using detail::state;

namespace {

// An empty result means unreadable, which is different from 0: a missing key, a text or 2.5 gives
// nothing, while null gives 0.
std::optional<std::int64_t> ruleValue(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_null())
        return 0;
    // Tested before is_number_integer(), which is true for unsigned numbers as well. A value such
    // as 9223372036854775808 would otherwise be converted to a signed number it does not fit.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    return std::nullopt;
}

// Gives "A", "A and B" or "A, B and C"; an empty list gives an empty text.
QString joinedNames(const QStringList& names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.constLast();
}

} // namespace

RuleKind RuleKindOf(const QString& type)
{
    if (type.compare(QLatin1String("MinSumLevel"), Qt::CaseInsensitive) == 0)
        return RuleKind::MinSumLevel;
    if (type.compare(QLatin1String("AllowTogether"), Qt::CaseInsensitive) == 0)
        return RuleKind::AllowTogether;
    if (type.compare(QLatin1String("EquivalentShifts"), Qt::CaseInsensitive) == 0)
        return RuleKind::EquivalentShifts;
    return RuleKind::Unknown;
}

QString RuleKindCaption(RuleKind kind)
{
    switch (kind) {
    case RuleKind::MinSumLevel:
        return QStringLiteral("Minimum Seniority");
    case RuleKind::AllowTogether:
        return QStringLiteral("Allow Together");
    case RuleKind::EquivalentShifts:
        return QStringLiteral("Equivalent Shifts");
    case RuleKind::Unknown:
        break;
    }
    return {};
}

// Tests whether the values were read, not what they are, so a Shift2 of null, read as 0, still
// counts. A text that was no object fails here because its values are all unset.
bool RuleParameters::holds(RuleKind kind) const
{
    switch (kind) {
    case RuleKind::MinSumLevel:
        return Shift1 && Shift2 && MinSumLevel;
    case RuleKind::AllowTogether:
        return Shift1 && Shift2;
    case RuleKind::EquivalentShifts:
        return Shift1 && Shift2 && Shift3;
    case RuleKind::Unknown:
        break;
    }
    return false;
}

std::vector<std::int64_t> RuleParameters::shifts(RuleKind kind) const
{
    std::vector<std::int64_t> ids;
    // Shift3 counts for equivalent shifts only, so a stray Shift3 in a rule of another kind is not
    // reported as one of its shifts.
    for (const std::optional<std::int64_t>& id : {Shift1, Shift2, kind == RuleKind::EquivalentShifts ? Shift3 : std::nullopt})
        if (id && *id != 0)
            ids.push_back(*id);
    return ids;
}

RuleParameters ReadRuleParameters(const QString& text)
{
    RuleParameters p;
    Json object;
    // A text that does not parse is an ordinary outcome: the empty parameters returned make
    // holds() false, and the caller files the rule as spoiled.
    try {
        object = Platform::parseJson(text);
    } catch (const JSONException&) {
        return p;
    }
    if (!object.is_object())
        return p;
    p.isObject = true;
    p.Shift1 = ruleValue(object, "Shift1");
    p.Shift2 = ruleValue(object, "Shift2");
    p.Shift3 = ruleValue(object, "Shift3");
    p.MinSumLevel = ruleValue(object, "MinSumLevel");
    return p;
}

ShiftRules ShiftRuleDict()
{
    // The order matters to the readers: the first match in a list is the lowest Rule_ID, and in
    // MinSumLevelMap the last one added wins.
    const RowSet rows = Module_Database::db().SelectSQL(
        QStringLiteral("SELECT Rule_ID, Type, Rule FROM ShiftRules WHERE TRUE ORDER BY Rule_ID"), {});
    ShiftRules rules;
    int numbers[3] = {0, 0, 0};
    for (const RowSet::Row& row : rows) {
        const RuleKind kind = RuleKindOf(row.text(QStringLiteral("Type")));
        // Must come before the counting, since Unknown has the value 3 and numbers has only the
        // places 0 to 2. A new kind needs a place there too.
        if (kind == RuleKind::Unknown)
            continue;
        const std::int64_t id = row.integer(QStringLiteral("Rule_ID"));
        // Every row of the kind is numbered, one never saved too, as the page lists them.
        const int number = ++numbers[static_cast<int>(kind)];
        const QString text = row.text(QStringLiteral("Rule"));
        // Skipped after counting: if the second of three rows of a kind has no text and the third
        // is spoiled, the third is still No 3.
        if (text.isEmpty())
            continue;
        const RuleParameters p = ReadRuleParameters(text);
        // A spoiled rule is left out and named, never guessed at: one
        // unreadable row must not stop every placement.
        if (!p.holds(kind)) {
            rules.Spoiled.push_back({id, kind, number, p.shifts(kind)});
            continue;
        }
        // The values can be dereferenced here because holds() has confirmed those this kind needs.
        switch (kind) {
        case RuleKind::MinSumLevel:
            rules.MinSumLevel.push_back({id, *p.Shift1, *p.Shift2, *p.MinSumLevel});
            break;
        case RuleKind::AllowTogether:
            rules.AllowTogether.push_back({id, *p.Shift1, *p.Shift2});
            break;
        case RuleKind::EquivalentShifts:
            rules.EquivalentShifts.push_back({id, *p.Shift1, *p.Shift2, *p.Shift3});
            break;
        case RuleKind::Unknown:
            break;
        }
    }
    return rules;
}

QStringList SpoiledRuleNotice(int most)
{
    QStringList sentences;
    const std::vector<SpoiledRule> spoiled = ShiftRuleDict().Spoiled;
    // A negative limit names all of them. With five spoiled rules, a limit of 2 names two and
    // counts "3 more", and a limit of 4 ends with the singular sentence.
    const qsizetype named = most >= 0 ? std::min<qsizetype>(most, qsizetype(spoiled.size())) : qsizetype(spoiled.size());
    for (qsizetype i = 0; i < named; ++i) {
        const SpoiledRule& rule = spoiled[static_cast<size_t>(i)];
        QStringList names;
        for (const std::int64_t id : rule.Shifts) {
            const Shift shift(id);
            // A rule may name a shift that neither the document nor the term has; Name() would
            // throw for it, so it is left out of the names.
            if (shift.hasData())
                names << Platform::isolatedName(shift.Name());
        }
        const QString shifts = names.isEmpty() ? QString() : QStringLiteral(" (") + joinedNames(names) + QLatin1Char(')');
        // The three texts go into one arg() call, which replaces them in a single pass, so a
        // percent sign and digit inside a shift's name is not taken for a placeholder.
        sentences << QStringLiteral("The %1 rule No %2%3 cannot be read, so the roster works without it until it is "
                                    "corrected or deleted on the Shift Rules page.")
                         .arg(RuleKindCaption(rule.Kind), QString::number(rule.Number), shifts);
    }
    if (const qsizetype rest = qsizetype(spoiled.size()) - named; rest == 1)
        sentences << QStringLiteral("1 more shift rule cannot be read either; the roster works without it, and the "
                                    "Shift Rules page lists it.");
    else if (rest > 1)
        sentences << QStringLiteral("%1 more shift rules cannot be read either; the roster works without them, and the "
                                    "Shift Rules page lists them.")
                         .arg(rest);
    return sentences;
}

const std::vector<std::int64_t>& MinSumLevelMap::Partners(std::int64_t shiftID) const
{
    // Static because the method returns a reference, which must outlive the call when the shift
    // has no entry.
    static const std::vector<std::int64_t> none;
    const auto it = mPartners.constFind(shiftID);
    return it == mPartners.constEnd() ? none : *it;
}

// Throws rather than returning 0, so a missing pair cannot pass for a minimum of 0; HasPair() asks
// beforehand.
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

// Stores both directions, so lookups need not order the pair. Adding (3, 5, 4) and then (5, 3, 6)
// leaves 5 twice among the partners of 3, while the minimum becomes 6 both ways, as insert()
// replaces the earlier value.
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

// Passing null drops the cached map, and the next MinSumLevelDict() reads the rules again. A
// caller still holding the former map keeps it unchanged.
void setMinSumLevelDict(std::shared_ptr<const MinSumLevelMap> map)
{
    state().minSumLevel = std::move(map);
}

} // namespace Roster
