/*
 * Tests how stored shifts and shift rules are read and what the roster makes of them, including
 * values that are out of range or cannot be parsed. The fixture's helpers write rows into the
 * document, and the tests read them back through Shift, the rule readers and the term's own lists.
 * Several of those readers keep caches shared by the whole program, so a test that changes rows by
 * direct SQL may have to drop them before reading again. The last test opens a second document to
 * show that the caches follow it.
 */
#include "tests/roster/model/RosterFixture.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"

#include <limits>
#include <optional>

using namespace Roster;

namespace {

class Shifts : public RosterTest {
protected:
    std::int64_t add(const char* name, std::int64_t type)
    {
        TestSupport::ShiftSpec s;
        s.name = QString::fromLatin1(name);
        s.type = type;
        return doc.addShift(s);
    }
    // Stores the text unparsed, so a test can plant broken JSON. A null pointer becomes SQL NULL,
    // which differs from an empty string.
    void rule(std::int64_t id, const char* type, const char* text)
    {
        Module_Database::db().ExecuteSQL(QStringLiteral("INSERT INTO ShiftRules(Rule_ID, Type, Rule) VALUES(?, ?, ?)"),
                                         {static_cast<long long>(id), type, text ? SqlValue(text) : SqlValue()});
    }
};

TEST_F(Shifts, DayTypesAndWhichKindsApply)
{
    doc.addHoliday(QStringLiteral("2024-02-12"), QStringLiteral("Monday holiday"));
    doc.addHoliday(QStringLiteral("2024-02-17"), QStringLiteral("Saturday holiday"));
    // The order matters: the applies columns and the indexes 4 and 5 used further down refer to
    // these positions.
    const std::int64_t kinds[] = {496, 497, 12, 2, 510, 7};
    std::vector<std::int64_t> ids;
    for (std::int64_t k : kinds)
        ids.push_back(add("S", k));
    std::vector<Shift> shifts;
    for (std::int64_t id : ids)
        shifts.emplace_back(id);

    struct Row {
        const char* date;
        Shift::Types dayType;
        bool applies[6]; // 496, 497, 12, 2, 510, 7
    };
    // A holiday outranks the weekday it falls on: Saturday the 17th counts as a public holiday, so
    // kind 12 does not apply there although it does on Saturday the 10th. Kind 510 applies on all
    // three day types, and so does 7.
    const Row rows[] = {
        {"2024-02-12", Shift::PublicHoliday, {false, false, false, true, true, true}},
        {"2024-02-17", Shift::PublicHoliday, {false, false, false, true, true, true}},
        {"2024-02-10", Shift::Weekend, {false, false, true, false, true, true}},
        {"2024-02-13", Shift::Weekday, {true, true, false, false, true, true}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ShiftDayType(day(r.date)), r.dayType) << r.date;
        for (size_t i = 0; i < shifts.size(); ++i)
            EXPECT_EQ(shifts[i].IsActiveOnDate(day(r.date)), r.applies[i]) << r.date << " kind " << kinds[i];
    }
    // An invalid date has no day type to match, so even the kinds that apply on every listed date
    // answer false.
    for (const Shift& s : shifts)
        EXPECT_FALSE(s.IsActiveOnDate(QDate()));
    // Kind 7 is not one of the known types: it reads as None and gets plain black, yet it stays
    // active on the dates above.
    EXPECT_EQ(shifts[5].Type(), Shift::None);
    EXPECT_EQ(shifts[5].ShiftColor(), Platform::rgb(0, 0, 0, 180));
    // The top byte 0xB4 is 180, the same figure as the fourth argument in the line before.
    EXPECT_EQ(shifts[4].ShiftColor(), 0xB4F032E6u);
}

TEST_F(Shifts, BlockSettingsAreHeldToWhatTheShiftsPageOffers)
{
    // The first three numbers are what is stored, the next three what Shift returns, and told
    // lists the notices in order: length, days before, days after.
    struct Case {
        std::int64_t duration, pre, post;
        std::int64_t readDuration, readPre, readPost;
        QStringList told;
    };
    const QString n = Platform::isolatedName(QStringLiteral("Odd"));
    auto line = [&](const char* text) { return QStringLiteral("The shift ") + n + QString::fromUtf8(text); };
    // Values are pulled to the nearest offered one, so 2000000000 days become 7 and -3 becomes 0.
    // A length of 0 is the exception: it is not raised to 1 but stays 0, and its notice says that
    // no block can be placed. The first row sits on the upper limits and must give no notice.
    const Case cases[] = {
        {7, 0, 6, 7, 0, 6, {}},
        {2000000000, 0, 200000, 7, 0, 6,
         {line(" holds 2000000000 days as its block length, where the Shifts page offers 1 to 7; the roster works "
               "with 7 until the shift is corrected there."),
          line(" holds 200000 days blocked after a block, where the Shifts page offers 0 to 6; the roster works with 6 "
               "until the shift is corrected there.")}},
        {0, -3, 0, 0, 0, 0,
         {line(" holds 0 days as its block length, where the Shifts page offers 1 to 7; no block of it can be placed "
               "until the shift is corrected there."),
          line(" holds -3 days blocked before a block, where the Shifts page offers 0 to 6; the roster works with 0 "
               "until the shift is corrected there.")}},
    };
    for (const Case& c : cases) {
        // The record is built in memory and handed to Shift directly, so no row in the document is
        // involved.
        auto record = std::make_shared<ShiftRecord>();
        record->Name = QStringLiteral("Odd");
        record->Duration = c.duration;
        record->BlockDaysPre = c.pre;
        record->BlockDaysPost = c.post;
        const Shift shift(record);
        EXPECT_EQ(shift.Duration(), c.readDuration) << c.duration;
        EXPECT_EQ(shift.BlockDaysPre(), c.readPre) << c.pre;
        EXPECT_EQ(shift.BlockDaysPost(), c.readPost) << c.post;
        EXPECT_EQ(shift.OutOfRangeSettings(), c.told) << c.duration;
        // Limiting happens on reading; the stored figure must survive, since the notice quotes it.
        EXPECT_EQ(record->Duration, c.duration) << "the record keeps what is stored";
    }
}

TEST_F(Shifts, LevelSetsAndParticipation)
{
    // True when each bit of a is also in b: 4 lies within 31 but not within 3, and 0 lies within
    // any set.
    struct { std::int64_t a, b; bool subset; } sets[] = {{0, 0, true}, {4, 3, false}, {4, 31, true}, {0, 7, true}};
    for (const auto& s : sets)
        EXPECT_EQ(IsParticipant(s.a, s.b), s.subset) << s.a << " in " << s.b;

    const auto reg = doc.addRegistrar(QStringLiteral("R"), QStringLiteral("R"), 3);
    const auto term = doc.addTerm(2024, 1, QStringLiteral("2024-02-01"), QStringLiteral("2024-02-01"));
    createAndLoad(term, {reg});
    const auto r = Reg(QStringLiteral("Index"), 0);
    // Level 3 is the bit worth 4. It is in 6 (4 + 2) but not in 27 (16 + 8 + 2 + 1). Levels 0 and
    // 6 lie outside the range the bits cover and take part even when the set is empty.
    struct { std::int64_t level, participants; bool takesPart; } cases[] = {
        {3, 4, true}, {3, 6, true}, {3, 31, true}, {3, 27, false}, {3, 0, false}, {0, 0, true}, {6, 0, true}, {6, 1, true},
    };
    for (const auto& c : cases) {
        r->setLevel(c.level);
        auto record = std::make_shared<ShiftRecord>();
        record->Participants = c.participants;
        EXPECT_EQ(r->IsParticipantIn(Shift(record)), c.takesPart) << c.level << " / " << c.participants;
    }
    // Reg has two ways to fail. An unknown key name or the id 0 gives null, while an index past
    // the end or an id not in the term throws. Key names are matched without regard to case, and
    // indexes start at 0.
    EXPECT_EQ(Reg(QStringLiteral("NAME"), 0), nullptr);
    EXPECT_EQ(Reg(QStringLiteral("id"), 0), nullptr);
    EXPECT_THROW(Reg(QStringLiteral("INDEX"), 1), OutOfBoundsException);
    EXPECT_THROW(Reg(QStringLiteral("id"), reg + 1), KeyNotFoundException);
    // Compares pointers: Reg wraps the term's own registrar record, not a copy.
    EXPECT_EQ(Reg(QStringLiteral("ID"), reg)->Data(), CurrentTermRegistrars()[0]);
}

TEST_F(Shifts, TermShiftsGoByKindThenIdentifier)
{
    const auto nine = add("nine", 12);
    const auto four = add("four", 496);
    const auto two = add("two", 496);
    add("odd", 7);
    const auto night = add("night", 510);
    const auto holiday = add("holiday", 2);
    const auto session = add("session", 497);
    // Gives the weekend shift the highest id. It must still come before night, holiday and
    // session, which proves that the kind is compared before the id.
    Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Shifts SET Shift_ID = Shift_ID + 100 WHERE Name = 'nine'"));
    const auto reg = doc.addRegistrar(QStringLiteral("R"), QStringLiteral("R"), 1);
    const auto term = doc.addTerm(2024, 1, QStringLiteral("2024-02-01"), QStringLiteral("2024-02-02"));
    createAndLoad(term, {reg});
    std::vector<std::int64_t> ids;
    for (const auto& s : CurrentTermShifts())
        ids.push_back(s->Shift_ID);
    // The kinds run 496, 12, 510, 2, 497, with ids rising inside a kind, so the two 496 shifts
    // come first. The shift of kind 7 is left out altogether.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{four, two, nine + 100, night, holiday, session}));
    EXPECT_EQ(Shift(two).CurrentTermIndex(), 1);
    const auto& firstDay = *CurrentTermDailyRoster()->dayAt(0);
    // Each slot position on a day matches the position in the term's shift list, so the first day
    // has six slots and the third belongs to the weekend shift.
    ASSERT_EQ(firstDay.Slots.size(), 6u);
    EXPECT_EQ(firstDay.Slots[2].Shift_ID, nine + 100);

    // A shift deleted since the term began answers from the term's copy.
    Module_Database::db().ExecuteSQL(QStringLiteral("DELETE FROM Shifts WHERE Shift_ID = ?"), {static_cast<long long>(two)});
    // Direct SQL goes past the cache. Without this the deleted shift could still be answered from
    // there and the fallback to the term's copy would not be tested.
    DropShiftDictAll();
    EXPECT_EQ(Shift(two).Name(), QStringLiteral("two"));
    // An id found nowhere still makes a Shift object; asking it for a name is what throws, so
    // hasData has to be checked first.
    EXPECT_FALSE(Shift(9999).hasData());
    EXPECT_THROW(Shift(9999).Name(), NilObjectException);
}

TEST_F(Shifts, RuleReadersAndTheSeniorityMap)
{
    // Written in lower case and inserted before rule 2. It must still count as a MinSumLevel rule
    // and come after rule 2 when read.
    rule(5, "minsumlevel", "{\"Shift1\":8,\"Shift2\":3,\"MinSumLevel\":6}");
    rule(2, "MinSumLevel", "{\"Shift1\":3,\"Shift2\":8,\"MinSumLevel\":4}");
    rule(3, "MinSumLevel", "{\"Shift1\":4,\"Shift2\":4,\"MinSumLevel\":5}");
    rule(4, "AllowTogether", "{\"Shift1\":8,\"Shift2\":3}");
    rule(6, "EquivalentShifts", "{\"Shift1\":5,\"Shift2\":6,\"Shift3\":null}");
    rule(7, "EquivalentShifts", "{\"Shift1\":9,\"Shift2\":5,\"Shift3\":null}");
    // NULL here and the empty text of rule 10 are skipped as blank rules, and rule 9 is of no
    // known type. That leaves rules 2, 3 and 5 as the three seniority rules.
    rule(8, "AllowTogether", nullptr);
    rule(9, "Unknown", "not json");
    rule(10, "MinSumLevel", "");

    const ShiftRules rules = ShiftRuleDict();
    ASSERT_EQ(rules.MinSumLevel.size(), 3u);
    EXPECT_EQ(rules.MinSumLevel[0].Rule_ID, 2);
    EXPECT_EQ(rules.AllowTogether.size(), 1u);
    ASSERT_EQ(rules.EquivalentShifts.size(), 2u);
    // A JSON null for the third shift is read as 0, meaning that there is none.
    EXPECT_EQ(rules.EquivalentShifts[0].Shift3, 0);

    const auto map = MinSumLevelDict();
    // Rules 2 and 5 cover the same pair with minimums 4 and 6. The map answers 6 in either order,
    // whereas Shift::MinSumLevel below answers 4, from rule 2.
    EXPECT_EQ(map->PairMinimum(3, 8), 6);
    EXPECT_EQ(map->PairMinimum(8, 3), 6);
    // Partners are not reduced to distinct ids: two rules give 8 twice. A rule pairing shift 4
    // with itself adds both ends, hence 4 twice.
    EXPECT_EQ(map->Partners(3), (std::vector<std::int64_t>{8, 8}));
    EXPECT_EQ(map->Partners(4), (std::vector<std::int64_t>{4, 4}));
    EXPECT_EQ(map->PairMinimum(4, 4), 5);
    // Shift 5 appears only in equivalence rules, which do not feed this map.
    EXPECT_FALSE(map->HasShift(5));
    // The same pointer comes back, so the map is built once and then kept.
    EXPECT_EQ(MinSumLevelDict(), map);

    // A record with nothing but an id is enough, because the rule lookups go by id alone.
    auto shift = [](std::int64_t id) {
        auto r = std::make_shared<ShiftRecord>();
        r->Shift_ID = id;
        return Shift(r);
    };
    EXPECT_TRUE(shift(3).AllowTogether(shift(8)));
    EXPECT_TRUE(shift(8).AllowTogether(shift(3)));
    // A shift is not allowed together with itself unless a rule says so.
    EXPECT_FALSE(shift(3).AllowTogether(shift(3)));
    EXPECT_EQ(shift(8).MinSumLevel(shift(3)), 4);
    // Shift 5 is in rules 6 and 7 and takes its group from the first, so it shares Group6 with
    // shift 6. Shift 11 is in no rule and gets a group of its own.
    EXPECT_EQ(shift(5).EquivalentShiftGroup(), QStringLiteral("Group6"));
    EXPECT_EQ(shift(6).EquivalentShiftGroup(), QStringLiteral("Group6"));
    EXPECT_EQ(shift(11).EquivalentShiftGroup(), QStringLiteral("Single11"));
}

// Every way a stored rule can be spoiled. None fails the read: each is left
// out, numbered among the rows of its kind as the Shift Rules page numbers
// them, and named with the shifts that can be read; the sound rules hold.
TEST_F(Shifts, SpoiledRulesAreLeftOutAndNamedWhileTheSoundOnesHold)
{
    const std::int64_t day = add("Ward Day", 496);
    const std::int64_t night = add("Night", 510);
    struct Row {
        const char* type;
        QString text;
        // Left empty for rows that must not be reported: the sound ones, the blank one and the
        // unknown type.
        std::optional<SpoiledRule> spoiled;
    };
    // Rule_ID stays 0 here and is filled in when the row is inserted, since it follows from the
    // position in the table.
    const auto spoiled = [](RuleKind kind, int number, std::vector<std::int64_t> shifts) {
        return std::optional<SpoiledRule>(SpoiledRule{0, kind, number, std::move(shifts)});
    };
    const auto ids = [](const char* pattern, auto... values) {
        QString text = QString::fromLatin1(pattern);
        ((text = text.arg(values)), ...);
        return text;
    };
    // Numbers run separately for each kind and count every row of it, blank or sound. The blank
    // fourth MinSumLevel row is not reported, yet the one after it is No 5. Text, a fraction, a
    // number beyond 64 bits, a boolean minimum or a missing key spoils a rule; for Shift3, null is
    // fine but leaving the key out is not.
    const Row rows[] = {
        {"MinSumLevel", ids(R"({"Shift1":%1,"Shift2":%2,"MinSumLevel":5})", day, night), {}},
        {"MinSumLevel", "not json", spoiled(RuleKind::MinSumLevel, 2, {})},
        {"AllowTogether", "[1, 2]", spoiled(RuleKind::AllowTogether, 1, {})},
        {"minsumlevel", ids(R"({"Shift1":%1,"Shift2":%2})", day, night), spoiled(RuleKind::MinSumLevel, 3, {day, night})},
        {"MinSumLevel", QString(), {}},
        {"MinSumLevel", ids(R"({"Shift1":"x","Shift2":%1,"MinSumLevel":4})", night), spoiled(RuleKind::MinSumLevel, 5, {night})},
        {"MinSumLevel", ids(R"({"Shift1":1.5,"Shift2":%1,"MinSumLevel":4})", night), spoiled(RuleKind::MinSumLevel, 6, {night})},
        {"MinSumLevel", ids(R"({"Shift1":%1,"Shift2":99999999999999999999,"MinSumLevel":4})", day),
         spoiled(RuleKind::MinSumLevel, 7, {day})},
        {"MinSumLevel", ids(R"({"Shift1":%1,"Shift2":%2,"MinSumLevel":true})", day, night),
         spoiled(RuleKind::MinSumLevel, 8, {day, night})},
        {"EquivalentShifts", ids(R"({"Shift1":%1,"Shift2":null})", day), spoiled(RuleKind::EquivalentShifts, 1, {day})},
        {"AllowTogether", ids(R"({"Shift1":%1,"Shift2":%2})", day, night), {}},
        // The largest 64-bit id and a null minimum are read as stored.
        {"MinSumLevel", ids(R"({"Shift1":9223372036854775807,"Shift2":%1,"MinSumLevel":null})", night), {}},
        {"Unknown", "not json", {}},
        // A shift id the document does not hold is not named.
        {"EquivalentShifts", R"({"Shift1":77,"Shift2":"y","Shift3":null})", spoiled(RuleKind::EquivalentShifts, 2, {77})},
    };
    std::vector<SpoiledRule> expected;
    std::int64_t id = 0;
    for (const Row& r : rows) {
        // isNull, not isEmpty, picks the row stored as SQL NULL. The temporary byte array lives
        // until rule returns, so the pointer into it stays valid for the call.
        rule(++id, r.type, r.text.isNull() ? nullptr : r.text.toUtf8().constData());
        if (r.spoiled) {
            expected.push_back(*r.spoiled);
            expected.back().Rule_ID = id;
        }
    }

    const ShiftRules read = ShiftRuleDict();
    ASSERT_EQ(read.Spoiled.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].Rule_ID);
        EXPECT_EQ(read.Spoiled[i].Rule_ID, expected[i].Rule_ID);
        EXPECT_EQ(read.Spoiled[i].Kind, expected[i].Kind);
        EXPECT_EQ(read.Spoiled[i].Number, expected[i].Number);
        EXPECT_EQ(read.Spoiled[i].Shifts, expected[i].Shifts);
    }
    // Sound MinSumLevel rules are the first row and the twelfth, the one with the largest 64-bit
    // id. Its null minimum is read as 0.
    ASSERT_EQ(read.MinSumLevel.size(), 2u);
    EXPECT_EQ(read.MinSumLevel[0].Rule_ID, 1);
    EXPECT_EQ(read.MinSumLevel[1].Shift1, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(read.MinSumLevel[1].MinSumLevel, 0);
    ASSERT_EQ(read.AllowTogether.size(), 1u);
    EXPECT_EQ(read.AllowTogether[0].Rule_ID, 11);
    EXPECT_TRUE(read.EquivalentShifts.empty());

    const auto map = MinSumLevelDict();
    EXPECT_EQ(map->PairMinimum(day, night), 5);
    // One partner only: the spoiled rules that also name both shifts must add nothing to the map.
    EXPECT_EQ(map->Partners(day), std::vector<std::int64_t>{night});
    EXPECT_TRUE(Shift(day).AllowTogether(Shift(night)));

    const QString wardDay = Platform::isolatedName("Ward Day");
    const QString nightName = Platform::isolatedName("Night");
    const QString tail = " cannot be read, so the roster works without it until it is corrected or deleted on the "
                         "Shift Rules page.";
    // The names in brackets are the shifts that could be read and exist in the document. The last
    // rule yields the id 77, but no shift has it, so its line has no brackets.
    const QStringList told = {
        "The Minimum Seniority rule No 2" + tail,
        "The Allow Together rule No 1" + tail,
        "The Minimum Seniority rule No 3 (" + wardDay + " and " + nightName + ")" + tail,
        "The Minimum Seniority rule No 5 (" + nightName + ")" + tail,
        "The Minimum Seniority rule No 6 (" + nightName + ")" + tail,
        "The Minimum Seniority rule No 7 (" + wardDay + ")" + tail,
        "The Minimum Seniority rule No 8 (" + wardDay + " and " + nightName + ")" + tail,
        "The Equivalent Shifts rule No 1 (" + wardDay + ")" + tail,
        "The Equivalent Shifts rule No 2" + tail,
    };
    EXPECT_EQ(SpoiledRuleNotice(), told);
    // A message names only so many, and counts the rest.
    const QStringList firstThree = {told[0], told[1], told[2],
                                    "6 more shift rules cannot be read either; the roster works without them, and "
                                    "the Shift Rules page lists them."};
    // The limit counts the named rules, and the summary comes as one extra line: 9 spoiled less 3
    // named leaves 6.
    EXPECT_EQ(SpoiledRuleNotice(3), firstThree);
    // A single rule left over switches the whole sentence to the singular.
    EXPECT_EQ(SpoiledRuleNotice(8), QStringList(told.mid(0, 8))
                                        << "1 more shift rule cannot be read either; the roster works without it, and "
                                           "the Shift Rules page lists it.");
    // With the limit equal to the number of spoiled rules, nothing remains to count and no summary
    // is added.
    EXPECT_EQ(SpoiledRuleNotice(9), told);

    // Mended, it is read like any other and named no more.
    Module_Database::db().ExecuteSQL(QStringLiteral("DELETE FROM ShiftRules WHERE Rule_ID <> 1 AND Rule_ID <> 11"));
    // No cache is dropped after the deletion, so the notice has to follow the rows as they now
    // stand in the document.
    EXPECT_TRUE(SpoiledRuleNotice().isEmpty());
}

TEST_F(Shifts, ASecondDocumentRebuildsEveryCache)
{
    add("first", 496);
    doc.addHoliday(QStringLiteral("2024-02-12"), QStringLiteral("First"));
    rule(1, "MinSumLevel", "{\"Shift1\":1,\"Shift2\":2,\"MinSumLevel\":4}");
    const auto reg = doc.addRegistrar(QStringLiteral("R"), QStringLiteral("R"), 1);
    const auto term = doc.addTerm(2024, 1, QStringLiteral("2024-02-01"), QStringLiteral("2024-02-02"));
    createAndLoad(term, {reg});
    // From here to the CurrentTerm check every cache is filled from the first document. Without
    // that, the checks after the switch could pass simply because nothing had been kept.
    const auto all = ShiftDict(Shift::All);
    EXPECT_EQ(ShiftDict(Shift::All), all);
    // Only the full dictionary is kept; one limited to a kind is built anew at each call, so two
    // calls give different objects.
    EXPECT_NE(ShiftDict(496), ShiftDict(496));
    ASSERT_TRUE(PublicHolidayDict()->HasKey(QStringLiteral("2024-02-12")));
    ASSERT_TRUE(MinSumLevelDict()->HasShift(1));
    ASSERT_TRUE(CurrentTerm());

    // Opening another document is the only signal given. No cache is dropped by hand, so each must
    // notice the change itself.
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    add("second", 12);
    add("second too", 12);
    doc.addHoliday(QStringLiteral("2024-03-01"), QStringLiteral("Second"));
    // Uses the same Rule_ID as the first document's rule but other shifts, so an old map would
    // show itself by still holding shift 1.
    rule(1, "MinSumLevel", "{\"Shift1\":7,\"Shift2\":9,\"MinSumLevel\":2}");

    EXPECT_EQ(ShiftDict(Shift::All)->Count(), 2);
    // Ids start again at 1 in the new document, so a leftover cache entry would answer "first"
    // here.
    EXPECT_EQ(Shift(1).Name(), QStringLiteral("second"));
    EXPECT_FALSE(PublicHolidayDict()->HasKey(QStringLiteral("2024-02-12")));
    EXPECT_TRUE(PublicHolidayDict()->HasKey(QStringLiteral("2024-03-01")));
    EXPECT_FALSE(MinSumLevelDict()->HasShift(1));
    EXPECT_TRUE(MinSumLevelDict()->HasShift(9));
    // No term has been chosen in the second document: the id falls back to -1, the roster to null
    // and both registrar lists to empty.
    EXPECT_EQ(CurrentTermID(), -1);
    EXPECT_EQ(CurrentTermDailyRoster(), nullptr);
    EXPECT_TRUE(CurrentTermRegistrars().empty());
    EXPECT_TRUE(mRegistrars().empty());
}

} // namespace
