#pragma once

#include <QHash>
#include <QPair>
#include <QString>

#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Roster {

// The kind a rule row's Type names, letter case ignored.
enum class RuleKind { MinSumLevel, AllowTogether, EquivalentShifts, Unknown };
RuleKind RuleKindOf(const QString& type);
// The kind as the Shift Rules page names it ("Minimum Seniority", ...).
QString RuleKindCaption(RuleKind kind);

// What a stored Rule text holds. A value is read when it is a JSON integer
// that fits 64 bits, or null (read as 0, no shift); a text, a fraction, a
// truth value or a larger number is not.
struct RuleParameters {
    bool isObject = false;
    std::optional<std::int64_t> Shift1, Shift2, Shift3, MinSumLevel;
    // Every value the kind needs was read.
    bool holds(RuleKind kind) const;
    // The shift ids of the kind that were read and name a shift (not 0), in key order.
    std::vector<std::int64_t> shifts(RuleKind kind) const;
};
// Anything at all: a text that is not a JSON object reads as no object.
RuleParameters ReadRuleParameters(const QString& text);

struct MinSumLevelRule {
    std::int64_t Rule_ID = 0, Shift1 = 0, Shift2 = 0, MinSumLevel = 0;
};
struct AllowTogetherRule {
    std::int64_t Rule_ID = 0, Shift1 = 0, Shift2 = 0;
};
struct EquivalentShiftsRule {
    std::int64_t Rule_ID = 0, Shift1 = 0, Shift2 = 0, Shift3 = 0;
};

// A saved rule of a known kind whose text does not hold its kind's values.
struct SpoiledRule {
    std::int64_t Rule_ID = 0;
    RuleKind Kind = RuleKind::Unknown;
    // Its position among the rows of its kind, counted from 1, as the Shift
    // Rules page numbers its list.
    int Number = 0;
    // The shifts it names where those could be read.
    std::vector<std::int64_t> Shifts;
};

// The saved rules of the three kinds, each list in ascending Rule_ID, and
// the spoiled ones, which no list holds.
struct ShiftRules {
    std::vector<MinSumLevelRule> MinSumLevel;
    std::vector<AllowTogetherRule> AllowTogether;
    std::vector<EquivalentShiftsRule> EquivalentShifts;
    std::vector<SpoiledRule> Spoiled;
};

// Read from the document on every call; only a database error fails it. A
// rule without a text yet, or of no known kind, is in no list.
ShiftRules ShiftRuleDict();
// One sentence for each spoiled rule, naming it; empty when every rule is sound.
// With `most` (0 or more), only the first that many are named, and one more
// sentence counts the rest, so a message stays readable however many a
// document holds.
QStringList SpoiledRuleNotice(int most = -1);

// The minimum-seniority rules arranged by shift: each shift's partners (one
// entry per rule naming the pair) and the minimum of each ordered pair, the
// rule with the higher Rule_ID winning.
class MinSumLevelMap {
public:
    bool HasShift(std::int64_t shiftID) const { return mPartners.contains(shiftID); }
    // Empty for a shift without rules.
    const std::vector<std::int64_t>& Partners(std::int64_t shiftID) const;
    bool HasPair(std::int64_t a, std::int64_t b) const { return mPairs.contains({a, b}); }
    // KeyNotFoundException for a pair no rule names.
    std::int64_t PairMinimum(std::int64_t a, std::int64_t b) const;
    bool isEmpty() const { return mPartners.isEmpty(); }
    // "a:b", the pair's key in the text form.
    static QString PairKey(std::int64_t a, std::int64_t b);

    void addRule(std::int64_t a, std::int64_t b, std::int64_t minimum);

private:
    QHash<std::int64_t, std::vector<std::int64_t>> mPartners;
    QHash<QPair<std::int64_t, std::int64_t>, std::int64_t> mPairs;
};

// Built on first read (spoiled rules left out) and kept until dropped or the
// document is replaced. The map is stored only when the rules were read: a
// failed read leaves nothing cached, so the next read tries again.
std::shared_ptr<const MinSumLevelMap> MinSumLevelDict();
void setMinSumLevelDict(std::shared_ptr<const MinSumLevelMap> map);

} // namespace Roster
