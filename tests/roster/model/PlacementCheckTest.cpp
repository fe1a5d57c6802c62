/*
 * Puts questions to CanAcceptShift against a small February 2024 roster and compares both the
 * answer and the text left for the user. SetUp fills the document with registrars, shifts, rules,
 * a holiday and a leave day, then creates and loads the term's roster. Each row of kCases alters
 * that roster through its setup function before AnswersInStepOrder asks its question. Some rows
 * break more than one condition, and the message they expect fixes which check comes first. A last
 * test asks about a date the roster has no day for.
 */
#include "tests/roster/model/RosterFixture.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"

#include <functional>
#include <map>

using namespace Roster;

namespace {

// The term runs Thursday 2024-02-01 to Thursday 2024-02-29; Monday 2024-02-12
// is a public holiday. Alpha is level 3, Bravo 1, Charlie 2, Delta 0.
class PlacementCheck : public RosterTest {
protected:
    // Shifts and registrars go into the document before createAndLoad, because the roster's days
    // are laid out with the shifts that exist at that moment. PartnerShiftNewerThanTerm depends on
    // this when it adds a shift afterwards.
    void SetUp() override
    {
        RosterTest::SetUp();
        reg["Alpha"] = doc.addRegistrar(QStringLiteral("Alpha"), QStringLiteral("A"), 3);
        reg["Bravo"] = doc.addRegistrar(QStringLiteral("Bravo"), QStringLiteral("B"), 1);
        reg["Charlie"] = doc.addRegistrar(QStringLiteral("Charlie"), QStringLiteral("C"), 2);
        reg["Delta"] = doc.addRegistrar(QStringLiteral("Delta"), QStringLiteral("D"), 0);
        doc.addLeave(reg["Alpha"], QStringLiteral("Annual"), QStringLiteral("2024-02-14"), QStringLiteral("2024-02-14"));
        doc.addHoliday(QStringLiteral("2024-02-12"), QStringLiteral("Holiday"));
        // The start day counts from Sunday as 1, so 2 is Monday and 7 is Saturday. The
        // participants value is a set of bits: level 3 is the bit worth 4, which the default 31
        // contains.
        auto add = [&](const char* name, std::int64_t type, std::int64_t start, std::int64_t duration,
                       std::int64_t post = 0, std::int64_t participants = 31) {
            TestSupport::ShiftSpec s;
            s.name = QString::fromLatin1(name);
            // Two letters are not unique here, as Weekday and Weekend both give "We", so the cases
            // tell shifts apart by the id kept in the map.
            s.shortName = s.name.left(2);
            s.type = type;
            s.blockStartDay = start;
            s.duration = duration;
            s.blockDaysPost = post;
            s.participants = participants;
            shift[name] = doc.addShift(s);
        };
        add("Weekday", 496, 0, 1);
        // A weekend kind whose block starts on Saturday. Asked for as a block on a Monday it fits
        // neither the day type nor the block, and WeekendOnMonday expects the day-type message, so
        // applicability is tested before the block is worked out.
        add("Weekend", 12, 7, 2);
        // Kind 497 takes a different slot of the registrar's day from 496 and 510. Clinic
        // therefore shuts out Session silently, while Session and Weekday can share a day because
        // a rule allows it.
        add("Session", 497, 0, 1);
        add("Clinic", 497, 0, 1);
        // The set 1 lacks the bit worth 4, so Alpha at level 3 is left out. Delta's level 0 has no
        // bit at all, and such a level is not barred.
        add("Junior", 510, 0, 1, 0, 1);
        // A block of one day is the clicked date itself. Start day 4 is not consulted, so Monday
        // the 5th is accepted.
        add("Night1", 510, 4, 1);
        // Start day 0 works like 7, Saturday. From Monday the 5th the block is traced back to
        // Saturday the 3rd, where Bravo's allocation refuses it.
        add("Start0Len3", 510, 0, 3);
        // From Tuesday the 13th the block goes back to Monday the 12th and, held to seven days,
        // ends on Sunday the 18th. Bravo's shift on the 18th collides, while the 11th and the 19th
        // lie just outside.
        add("Start2Len10", 510, 2, 10);
        // Covers Saturday and Sunday. Monday the 5th comes after the block of the 3rd and 4th, so
        // a block asked for there is refused without a message.
        add("Start7Len2", 510, 7, 2);
        // With no days there is no block that could contain the clicked date, so the request is
        // refused silently.
        add("Len0", 510, 2, 0);
        // Clicked on Wednesday the 7th, this block still begins on Monday the 5th. Its two rest
        // days end on the 13th, one day before Alpha's leave.
        add("NightBlock", 510, 2, 7, 2);
        add("Senior", 510, 0, 1);
        add("Partner", 510, 0, 1);
        // The minimum is met by equality: Alpha and Bravo make 3 + 1 = 4 and pass, Charlie and
        // Bravo make 2 + 1 = 3 and do not.
        doc.addMinSumLevelRule(shift["Senior"], shift["Partner"], 4);
        doc.addMinSumLevelRule(shift["NightBlock"], shift["Partner"], 4);
        // Stored with Session first, but the cases place the pair in both orders, so the rule has
        // to be found either way round.
        doc.addAllowTogetherRule(shift["Session"], shift["Weekday"]);
        term = doc.addTerm(2024, 1, QStringLiteral("2024-02-01"), QStringLiteral("2024-02-29"));
        createAndLoad(term, {reg["Alpha"], reg["Bravo"], reg["Charlie"], reg["Delta"]});
    }

public:
    // Public because the setup functions in kCases are free lambdas that work on the fixture from
    // outside. A name missing from the map would be inserted with id 0, for which Reg returns
    // null.
    std::shared_ptr<Registrar> r(const char* name) { return Reg(QStringLiteral("id"), reg[name]); }
    Shift s(const char* name) { return Shift(shift[name]); }
    // Puts the shift on the given date alone. It works out no block and does not ask
    // CanAcceptShift first.
    void give(const char* who, const char* what, const char* date) { r(who)->AllocateShift(day(date), s(what)); }

    std::map<std::string, std::int64_t> reg;
    std::map<std::string, std::int64_t> shift;
    std::int64_t term = 0;
};

// One question and its expected answer. With asBlock the whole block around the date is tested,
// otherwise that day alone. With checkRules off, participation, seniority and rest days are
// ignored, but day type, existing allocations, leave and occupied slots still refuse.
struct Case {
    const char* name;
    std::function<void(PlacementCheck&)> setup;
    const char* who;
    const char* date;
    const char* what;
    bool asBlock;
    bool checkRules;
    bool accepted;
    // The refusal text; null for an answer that leaves the message alone.
    std::function<QString()> message;
};

// Stands in where a case needs no preparation; calling an empty std::function would throw.
void none(PlacementCheck&) {}
QString nl() { return Platform::kLineEnd; }
// A name as the refusals quote it: isolated.
QString I(const char* name) { return Platform::isolatedName(QString::fromLatin1(name)); }
QString L(const char* d) { return Platform::displayDate(QDate::fromString(QString::fromLatin1(d), Qt::ISODate)); }

class PlacementCases : public PlacementCheck, public ::testing::WithParamInterface<Case> {};

// Messages are functions so that names and dates are formatted while the test runs, not while this
// array is built before main. The rows also show precedence: in AssignedToSelf Alpha's own slot is
// taken as well, which alone would be silent, yet the "Already assigned" text is expected.
const Case kCases[] = {
    // Applicability
    {"WeekendOnMonday", none, "Alpha", "2024-02-05", "Weekend", true, true, false,
     [] { return I("Weekend") + QStringLiteral(" is not applicable on this date"); }},
    {"WeekdayOnHoliday", none, "Alpha", "2024-02-12", "Weekday", false, false, false,
     [] { return I("Weekday") + QStringLiteral(" is not applicable on this date"); }},
    // Participation
    {"NotParticipantRulesOn", none, "Alpha", "2024-02-06", "Junior", false, true, false,
     [] { return QStringLiteral("Year 3 Registrars do not participate in ") + I("Junior") + QStringLiteral(" shifts"); }},
    {"NotParticipantRulesOff", none, "Alpha", "2024-02-06", "Junior", false, false, true, nullptr},
    {"LevelOutsideRangeTakesPart", none, "Delta", "2024-02-06", "Junior", false, true, true, nullptr},
    // Block geometry
    {"Start7Len2OnSundayStartsSaturday", [](PlacementCheck& t) { t.give("Bravo", "Start7Len2", "2024-02-03"); },
     "Alpha", "2024-02-04", "Start7Len2", true, true, false,
     [] { return L("2024-02-03") + QStringLiteral(" ") + I("Start7Len2") + nl() + QStringLiteral("Already assigned to ") + I("Bravo"); }},
    {"Start7Len2OnMondaySilent", none, "Alpha", "2024-02-05", "Start7Len2", true, true, false, nullptr},
    {"Start0Len3OnMondayStartsSaturday", [](PlacementCheck& t) { t.give("Bravo", "Start0Len3", "2024-02-03"); },
     "Alpha", "2024-02-05", "Start0Len3", true, true, false,
     [] { return L("2024-02-03") + QStringLiteral(" ") + I("Start0Len3") + nl() + QStringLiteral("Already assigned to ") + I("Bravo"); }},
    // A stored length past the Shifts page's seven days is worked as a week.
    {"Start2Len10WorksAsAWeek", [](PlacementCheck& t) { t.give("Bravo", "Start2Len10", "2024-02-18"); },
     "Charlie", "2024-02-13", "Start2Len10", true, true, false,
     [] { return L("2024-02-18") + QStringLiteral(" ") + I("Start2Len10") + nl() + QStringLiteral("Already assigned to ") + I("Bravo"); }},
    {"Start2Len10EndsAfterSevenDays", [](PlacementCheck& t) { t.give("Bravo", "Start2Len10", "2024-02-19"); },
     "Charlie", "2024-02-13", "Start2Len10", true, true, true, nullptr},
    {"Start2Len10DayBeforeStartFree", [](PlacementCheck& t) { t.give("Bravo", "Start2Len10", "2024-02-11"); },
     "Charlie", "2024-02-13", "Start2Len10", true, true, true, nullptr},
    {"Len0AlwaysSilent", none, "Alpha", "2024-02-06", "Len0", true, true, false, nullptr},
    {"Len1IsTheDateItself", none, "Alpha", "2024-02-05", "Night1", true, true, true, nullptr},
    {"SingleDayIgnoresBlock", [](PlacementCheck& t) { t.give("Bravo", "Start7Len2", "2024-02-03"); },
     "Alpha", "2024-02-04", "Start7Len2", false, true, true, nullptr},
    // Already assigned
    {"AssignedToAnother", [](PlacementCheck& t) { t.give("Bravo", "Weekday", "2024-02-06"); },
     "Alpha", "2024-02-06", "Weekday", false, false, false,
     [] { return L("2024-02-06") + QStringLiteral(" ") + I("Weekday") + nl() + QStringLiteral("Already assigned to ") + I("Bravo"); }},
    {"AssignedToSelf", [](PlacementCheck& t) { t.give("Alpha", "Weekday", "2024-02-06"); },
     "Alpha", "2024-02-06", "Weekday", false, true, false,
     [] { return L("2024-02-06") + QStringLiteral(" ") + I("Weekday") + nl() + QStringLiteral("Already assigned to ") + I("Alpha"); }},
    // Leave
    {"OnLeave", none, "Alpha", "2024-02-14", "Weekday", false, false, false,
     [] { return I("Alpha") + QStringLiteral(" is on leave"); }},
    // Slots
    {"OwnSlotTakenSilent", [](PlacementCheck& t) { t.give("Alpha", "Weekday", "2024-02-06"); },
     "Alpha", "2024-02-06", "Night1", false, false, false, nullptr},
    {"OwnNonOTSlotTakenSilent", [](PlacementCheck& t) { t.give("Alpha", "Clinic", "2024-02-06"); },
     "Alpha", "2024-02-06", "Session", false, true, false, nullptr},
    {"AllowedTogetherSessionFirst", [](PlacementCheck& t) { t.give("Alpha", "Session", "2024-02-06"); },
     "Alpha", "2024-02-06", "Weekday", false, true, true, nullptr},
    {"AllowedTogetherWeekdayFirst", [](PlacementCheck& t) { t.give("Alpha", "Weekday", "2024-02-06"); },
     "Alpha", "2024-02-06", "Session", false, true, true, nullptr},
    {"NotAllowedTogether", [](PlacementCheck& t) { t.give("Alpha", "Session", "2024-02-06"); },
     "Alpha", "2024-02-06", "Night1", false, false, false,
     [] {
         // Session leaves the slot for Night1 free, so this refusal comes from the absence of a
         // rule joining the two. It holds even with checkRules off, and the shift asked for is
         // named first.
         return L("2024-02-06") + QStringLiteral(" Allocation conflict") + nl()
             + I("Night1") + QStringLiteral(" and ") + I("Session") + QStringLiteral(" not allowed together");
     }},
    // Minimum seniority
    {"SenioritySumEqualPasses", [](PlacementCheck& t) { t.give("Bravo", "Partner", "2024-02-06"); },
     "Alpha", "2024-02-06", "Senior", false, true, true, nullptr},
    {"SenioritySumOneBelow", [](PlacementCheck& t) { t.give("Bravo", "Partner", "2024-02-06"); },
     "Charlie", "2024-02-06", "Senior", false, true, false,
     [] {
         return L("2024-02-06") + QStringLiteral(" Minimum seniority conflict") + nl()
             + I("Senior") + QStringLiteral(" and ") + I("Partner") + QStringLiteral(", minimum is 4");
     }},
    {"SeniorityRulesOff", [](PlacementCheck& t) { t.give("Bravo", "Partner", "2024-02-06"); },
     "Charlie", "2024-02-06", "Senior", false, false, true, nullptr},
    {"SeniorityOnLaterBlockDay", [](PlacementCheck& t) { t.give("Bravo", "Partner", "2024-02-07"); },
     "Charlie", "2024-02-05", "NightBlock", true, true, false,
     [] {
         // The message carries the 7th, where Bravo holds Partner, not the clicked 5th: seniority
         // is also tested on later days of the block.
         return L("2024-02-07") + QStringLiteral(" Minimum seniority conflict") + nl()
             + I("NightBlock") + QStringLiteral(" and ") + I("Partner") + QStringLiteral(", minimum is 4");
     }},
    // Rest days after the block (Monday 5th to Sunday 11th, rest 12th and 13th)
    {"ShiftOnSecondRestDay", [](PlacementCheck& t) { t.give("Alpha", "Night1", "2024-02-13"); },
     "Alpha", "2024-02-07", "NightBlock", true, true, false,
     [] { return I("NightBlock") + QStringLiteral(" cannot have shifts for 2 days after block"); }},
    {"RestDaysIgnoredWithoutRules", [](PlacementCheck& t) { t.give("Alpha", "Night1", "2024-02-13"); },
     "Alpha", "2024-02-07", "NightBlock", true, false, true, nullptr},
    {"RestDaysIgnoredForSingleDay", [](PlacementCheck& t) { t.give("Alpha", "Night1", "2024-02-13"); },
     "Alpha", "2024-02-07", "NightBlock", false, true, true, nullptr},
    {"LeaveOnRestDayPasses", [](PlacementCheck& t) { t.r("Alpha")->AllocateLeave(t.day("2024-02-13"), "OFF"); },
     "Alpha", "2024-02-07", "NightBlock", true, true, true, nullptr},
    // The roster's days are the term: a block past its last day skips those days
    {"BlockPastTermEnd", none, "Alpha", "2024-02-27", "NightBlock", true, true, true, nullptr},
    {"BlockPastLengthenedTermEnd",
     [](PlacementCheck&) {
         // Moves only the stored end date; the loaded roster still stops at 29 February. The block
         // from Monday the 26th to 3 March must skip its March days although the term now includes
         // them.
         Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET EndDate = '2024-03-10'"));
         // Drops the held term so that the changed end date is read at the next use.
         setCurrentTerm(nullptr);
     },
     "Alpha", "2024-02-27", "NightBlock", true, true, true, nullptr},
    {"ShortenedTermStillGuardsSlots",
     [](PlacementCheck& t) {
         // Allocated before the end date moves. Afterwards the 27th lies past the term's end but
         // still has a day in the roster, so Bravo's allocation there must count.
         t.give("Bravo", "Weekday", "2024-02-27");
         Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Terms SET EndDate = '2024-02-20'"));
         setCurrentTerm(nullptr);
     },
     "Alpha", "2024-02-27", "Weekday", false, true, false,
     [] { return L("2024-02-27") + QStringLiteral(" ") + I("Weekday") + nl() + QStringLiteral("Already assigned to ") + I("Bravo"); }},
    {"PartnerShiftNewerThanTerm",
     [](PlacementCheck& t) {
         TestSupport::ShiftSpec late;
         late.name = QStringLiteral("Late");
         late.type = 510;
         // The roster was created before this shift existed, so its days have no slot for it. The
         // rule naming it must not make the check fail or refuse Bravo.
         const auto id = t.doc.addShift(late);
         t.doc.addMinSumLevelRule(t.shift["Night1"], id, 9);
         // The shift and its rule arrived after SetUp, so both caches are dropped to let
         // CanAcceptShift see them.
         DropShiftDictAll();
         setMinSumLevelDict(nullptr);
     },
     "Bravo", "2024-02-06", "Night1", false, true, true, nullptr},
};

TEST_P(PlacementCases, AnswersInStepOrder)
{
    const Case& c = GetParam();
    c.setup(*this);
    // A marker text, unlike an empty string, shows that acceptances and silent refusals do not
    // even clear the caller's message.
    const QString untouched = QStringLiteral("untouched");
    QString message = untouched;
    const bool answer = r(c.who)->CanAcceptShift(day(c.date), s(c.what), c.asBlock, c.checkRules, message);
    EXPECT_EQ(answer, c.accepted);
    EXPECT_EQ(message, c.message ? c.message() : untouched);
    // The overload without a message has to agree, and a first call that altered the roster could
    // show up here as a different answer.
    EXPECT_EQ(r(c.who)->CanAcceptShift(day(c.date), s(c.what), c.asBlock, c.checkRules), answer);
}

// The case name becomes part of the test's name, so gtest needs it to be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Steps, PlacementCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(PlacementCheck, ClickedDayOutsideTheRosterIsAnError)
{
    // Days of a block beyond the roster are skipped, but the clicked day itself must exist: 4
    // March throws instead of answering false.
    EXPECT_THROW(r("Alpha")->CanAcceptShift(day("2024-03-04"), s("Weekday"), false, true), KeyNotFoundException);
}

} // namespace
