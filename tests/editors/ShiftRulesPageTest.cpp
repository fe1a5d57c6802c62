/*
 * Drives the shift rules page through real widget clicks and picks, then checks the outcome in
 * three places: the page itself, the ShiftRules table and what the roster model reads back. The
 * fixture stores six shifts and shows a page, but leaves it unopened, so a test can store rules
 * first and then call open() to have them listed. Picks and selections go through the helpers,
 * which use 0 for no choice and -1 for no selected rule. Answers to the delete question are queued
 * in services.dialogs before the click that asks it.
 */
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/CaptionHeaderView.h"
#include "editors/cc_ShiftRules.h"
#include "roster/model/Roster.h"
#include "tests/editors/EditorTestSupport.h"
#include "tests/support/SampleDocument.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

using EditorTesting::count;
using EditorTesting::shown;
using EditorTesting::shownFullName;
using Page = cc_ShiftRules::cc_ShiftRules;

// Rows of pum_Type, as passed to showKind. Equivalent shifts have no name here because their row,
// index 2, exists only when the document already holds such a group.
enum KindIndex { MinSeniority = 0, Together = 1 };

// One ShiftRules row as the database holds it. isNull comes from the query's own IS NULL test, so
// a rule that was created but never saved can be told from one with text without relying on how a
// NULL reads as a string.
struct Stored {
    QString type;
    QString rule;
    bool isNull;
};

// Common ground for the tests below. The shifts are in the document before the page is
// constructed; rules are left to each test, which must store them before open() if they are to be
// listed on opening.
class ShiftRulesPage : public TestSupport::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // One shift of every kind; the names sort against their kinds to show the order.
        holiday = addShift("Zed Holiday", 2);
        // The two weekday shifts go in as Beta, then Alpha, so neither insertion order nor id
        // order can pass for the order by name that the Kinds cases expect.
        weekend = addShift("Weekend", 12);
        weekdayB = addShift("Beta Weekday", 496);
        weekdayA = addShift("Alpha Weekday", 496);
        session = addShift("Clinic", 497);
        night = addShift("Night", 510);
        // Has to stay after the last addShift and before the page is built, so that shifts the
        // roster model may have read earlier are dropped before the page asks for them.
        Roster::DropShiftDictAll();
        page = std::make_unique<Page>();
        page->show();
    }
    void TearDown() override
    {
        // The page goes first, while the document set up by DocumentTest is still in place; the
        // base TearDown runs only after the page's destructor has finished.
        page.reset();
        DocumentTest::TearDown();
    }

    // Stores a shift and returns its id, which doubles as the row tag in the shift pickers. The
    // short name is the first two characters, so "Zed Holiday" becomes "Ze".
    std::int64_t addShift(const QString& name, std::int64_t type)
    {
        TestSupport::ShiftSpec shift;
        shift.name = name;
        shift.shortName = name.left(2);
        shift.type = type;
        return doc.addShift(shift);
    }
    // Kept apart from SetUp so that a test can write rules into the document while the page is
    // already shown but has not loaded anything for them yet.
    void open() { page->Opened(); }
    void showKind(int index) { page->pum_Type()->setCurrentIndex(index); }
    static void clickButton(QWidget* button) { EditorTesting::click(button, button->rect().center()); }
    // Presses the middle of the row's last column, where the trash button sits. The click goes to
    // the viewport because cellRect is used in viewport coordinates. Queue the answer to the
    // question in services.dialogs->buttons beforehand.
    void clickTrash(int row)
    {
        EditableListBox* list = page->lb_List();
        EditorTesting::click(list->viewport(), list->cellRect(row, list->lastColumnIndex()).center());
    }
    // The user's choice in a picker; 0 leaves it without a choice.
    static void pick(ProgramPopupMenu* menu, std::int64_t tag)
    {
        // The tag is wrapped as qint64 to match the type of the row tags. A tag that is not
        // offered makes findData return -1, which the assertion reports; for tag 0 the same -1 is
        // the wanted result. A failed ASSERT leaves only this helper, so the calling test carries
        // on.
        menu->setCurrentIndex(tag == 0 ? -1 : menu->findData(QVariant::fromValue<qint64>(tag)));
        ASSERT_TRUE(tag == 0 || menu->currentIndex() >= 0) << "no row tagged " << tag;
    }
    // The reverse of pick: the tag of the current row, or 0 when no row is current. Tests compare
    // it directly with shift ids and levels, none of which may therefore be 0.
    static std::int64_t chosen(const ProgramPopupMenu* menu)
    {
        return menu->currentIndex() < 0 ? 0 : menu->currentData().toLongLong();
    }
    static QStringList captions(const ProgramPopupMenu* menu)
    {
        QStringList out;
        for (int i = 0; i < menu->count(); ++i)
            out << menu->itemText(i);
        return out;
    }
    // Reads the rule straight from the table, past the page and the roster model, so a test sees
    // what was really written. The key must exist, as the first row is used without a check.
    static Stored stored(std::int64_t key)
    {
        const RowSet rows =
            Module_Database::db().SelectSQL("SELECT Type, Rule, Rule IS NULL AS n FROM ShiftRules WHERE Rule_ID = ?",
                                            {static_cast<long long>(key)});
        return {rows[0].text("Type"), rows[0].text("Rule"), rows[0].integer("n") == 1};
    }
    QString cell(int row, int column) const { return page->lb_List()->cellText(row, column); }
    // The rule id carried by the highlighted row, with -1 for no row so that it can be compared
    // with the page's SelectedID.
    std::int64_t selectedTag() const
    {
        const int row = page->lb_List()->selectedRow();
        return row < 0 ? -1 : page->lb_List()->rowTag(row).toLongLong();
    }
    // Works out both "all enabled" and "any enabled" and expects them to agree. With four controls
    // on and Save off, all is false and any is true, so the mixed state fails the test even where
    // the caller only expected false. The failure is not fatal and all is still returned.
    bool formEnabled() const
    {
        const bool all = page->pum_Shift1()->isEnabled() && page->pum_Shift2()->isEnabled()
            && page->pum_Shift3()->isEnabled() && page->pum_MinSumLevel()->isEnabled() && page->btn_Save()->isEnabled();
        const bool any = page->pum_Shift1()->isEnabled() || page->pum_Shift2()->isEnabled()
            || page->pum_Shift3()->isEnabled() || page->pum_MinSumLevel()->isEnabled() || page->btn_Save()->isEnabled();
        EXPECT_EQ(all, any) << "the pickers and Save are switched together";
        return all;
    }

    TestSupport::SampleDocument doc;
    std::int64_t holiday = 0, weekend = 0, weekdayA = 0, weekdayB = 0, session = 0, night = 0;
    // Gathers messages over the whole test. Checking at the end that it is empty shows that no
    // step on the way, such as a refused save, left an error for the application to deal with.
    EditorTesting::UnhandledRecorder unhandled;
    std::unique_ptr<Page> page;
};

// ---------------------------------------------------------------- opening and kinds

TEST_F(ShiftRulesPage, OpensOnMinimumSeniorityWithTheFormShutWhenThereAreNoRules)
{
    open();
    EXPECT_EQ(page->pum_Type()->currentText(), "Minimum Seniority");
    EXPECT_EQ(page->lbl_RuleExplanation()->text(),
              "Set the minimum sum of years of training for registrars doing simultaneous shifts");
    EXPECT_EQ(page->lb_List()->rowCount(), 0);
    EXPECT_EQ(page->lb_List()->columnCount(), 5);
    // -1 stands for no selected rule here and again after a deletion; the form is shut in both
    // situations.
    EXPECT_EQ(page->SelectedID(), -1);
    EXPECT_TRUE(page->SourceDict().empty());
    // Save stays usable only while a rule is selected.
    EXPECT_FALSE(formEnabled());
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "No Selection");
    // isVisibleTo asks whether the control would show if the page did, so the answer depends on
    // the kind's layout and not on the state of the window.
    EXPECT_TRUE(page->pum_MinSumLevel()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->pum_Shift3()->isVisibleTo(page.get()));

    QStringList levels;
    // Row and tag differ by one: the sum 7 sits in row 6 with tag 7. The pick and chosen helpers
    // work with the tag, so level numbers can be used in the tests as they are.
    for (int n = 1; n <= 10; ++n) {
        levels << QString::number(n);
        EXPECT_EQ(page->pum_MinSumLevel()->RowTag(n - 1).toLongLong(), n);
    }
    EXPECT_EQ(captions(page->pum_MinSumLevel()), levels);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// What the page should offer for one kind: the column captions, the names in each shift picker in
// their expected order, and which of the two optional controls appear. shift3 is compared only
// when shift3Shown is set.
struct KindCase {
    int index;
    QStringList headers;
    QStringList shift1, shift2, shift3;
    bool levelShown, shift3Shown;
};

class Kinds : public ShiftRulesPage, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, OffersTheShiftsAndColumnsOfTheKind)
{
    const KindCase& c = GetParam();
    open();
    showKind(c.index);
    // Minimum seniority is already showing after opening. Another kind is shown, left and shown
    // again, so rows or columns piling up from an earlier visit would make the comparisons below
    // fail.
    if (c.index != MinSeniority) {
        showKind(MinSeniority);
        showKind(c.index);
    }
    QStringList headers;
    for (int i = 0; i < page->lb_List()->columnCount(); ++i)
        headers << page->listHeader()->caption(i);
    EXPECT_EQ(headers, c.headers);
    // The rows show the shifts' names, each isolated.
    auto shownAll = [](QStringList names) {
        // The list is taken by value, so the isolation marks go into a copy and the parameter's
        // own names stay plain.
        for (QString& name : names)
            name = shown(name);
        return names;
    };
    EXPECT_EQ(captions(page->pum_Shift1()), shownAll(c.shift1));
    EXPECT_EQ(captions(page->pum_Shift2()), shownAll(c.shift2));
    if (c.shift3Shown) {
        EXPECT_EQ(captions(page->pum_Shift3()), shownAll(c.shift3));
    }

    EXPECT_EQ(page->lb_List()->ButtonKindAt(-1, 0), EditableListBox::ButtonKind::None);
    // With no rules the form is shut, so a new rule is needed before the trash button, the
    // optional controls and the enabled state can be checked for this kind.
    clickButton(page->btn_New());
    ASSERT_EQ(page->lb_List()->rowCount(), 1);
    EXPECT_EQ(page->lb_List()->ButtonKindAt(0, page->lb_List()->lastColumnIndex()), EditableListBox::ButtonKind::Trash);
    EXPECT_EQ(page->pum_MinSumLevel()->isVisibleTo(page.get()), c.levelShown);
    EXPECT_EQ(page->lbl_MinSumLevel()->isVisibleTo(page.get()), c.levelShown);
    EXPECT_EQ(page->pum_Shift3()->isVisibleTo(page.get()), c.shift3Shown);
    EXPECT_TRUE(formEnabled());
}

// The expected order follows the shift type first and the name second: types 2, 12, 496, 496, 497,
// 510 give holiday, weekend, Alpha, Beta, clinic, night. Allow Together narrows the pickers, with
// only the type 497 shift as the first and only the type 496 shifts as the second.
INSTANTIATE_TEST_SUITE_P(
    ShiftRules, Kinds,
    ::testing::Values(
        KindCase{MinSeniority,
                 {"Rule No", "Shift 1", "Shift 2", "Min Combined Years", " "},
                 {"Zed Holiday", "Weekend", "Alpha Weekday", "Beta Weekday", "Clinic", "Night"},
                 {"Zed Holiday", "Weekend", "Alpha Weekday", "Beta Weekday", "Clinic", "Night"},
                 {},
                 true,
                 false},
        KindCase{Together,
                 {"Rule No", "Shift 1", "Shift 2", " "},
                 {"Clinic"},
                 {"Alpha Weekday", "Beta Weekday"},
                 {},
                 false,
                 false}));

// Groups of equivalent shifts are not offered for new rules; a document that
// holds some gets their kind as well, so a group that cannot be read can be
// seen and deleted. The other kinds never touch a group.
TEST_F(ShiftRulesPage, OffersEquivalentShiftsOnlyWhereTheDocumentHoldsThem)
{
    open();
    EXPECT_EQ(captions(page->pum_Type()), QStringList({"Minimum Seniority", "Allow Together"}));

    // Groups the roster model reads, stored by other means; one never saved, one spoiled.
    const QString group = QString(R"({"Shift1":%1,"Shift2":%2,"Shift3":%3})").arg(weekdayA).arg(weekend).arg(holiday);
    // Three states of a group: readable, created but never saved (a null string, stored as NULL),
    // and spoiled. The spoiled one also has its type in lower case, which matters to the counts
    // further down.
    const std::int64_t stored1 = doc.addRule("EquivalentShifts", group);
    const std::int64_t stored2 = doc.addRule("EquivalentShifts", QString());
    const QString broken = QString(R"({"Shift1":%1,"Shift2":null})").arg(weekdayB);
    const std::int64_t stored3 = doc.addRule("equivalentshifts", broken);
    const std::int64_t together = doc.addAllowTogetherRule(session, weekdayA);
    const std::int64_t minimum = doc.addMinSumLevelRule(holiday, night, 3);
    // The earlier page was opened when the document held no groups, so a new one is built to see
    // them. The assignment destroys the old page only after the new one has been constructed.
    page = std::make_unique<Page>();
    page->show();
    open();

    EXPECT_EQ(captions(page->pum_Type()), QStringList({"Minimum Seniority", "Allow Together", "Equivalent Shifts"}));
    EXPECT_EQ(page->pum_Type()->RowTag(0).toString(), "MinSumLevel");
    EXPECT_EQ(page->pum_Type()->RowTag(1).toString(), "AllowTogether");
    EXPECT_EQ(page->pum_Type()->RowTag(2).toString(), "EquivalentShifts");

    // Each kind lists its own rules only; New, Save and trash touch no group.
    for (const int kind : {Together, MinSeniority}) {
        // Each pass saves the kind's one rule unchanged, adds a second and deletes that again. The
        // new rule has the highest key and is therefore the last row, so the trash click removes
        // it and the original stays.
        showKind(kind);
        ASSERT_EQ(page->lb_List()->rowCount(), 1);
        EXPECT_EQ(page->SelectedID(), kind == Together ? together : minimum);
        EXPECT_EQ(page->SourceDict().count(stored1) + page->SourceDict().count(stored2), 0u);
        EXPECT_FALSE(page->pum_Shift3()->isVisibleTo(page.get()));
        clickButton(page->btn_Save());
        clickButton(page->btn_New());
        EXPECT_EQ(stored(page->SelectedID()).type, kind == Together ? "AllowTogether" : "MinSumLevel");
        services.dialogs->buttons = {Platform::DialogButton::Action};
        clickTrash(page->lb_List()->lastRowIndex());
    }
    // This comparison is case-sensitive and finds the two groups with the exact spelling; the
    // lower-case one is checked through its own key below.
    EXPECT_EQ(count("SELECT count(*) FROM ShiftRules WHERE Type = 'EquivalentShifts'"), 2);
    EXPECT_EQ(stored(stored1).rule, group);
    EXPECT_TRUE(stored(stored2).isNull);

    showKind(2);
    EXPECT_EQ(page->lbl_RuleExplanation()->text(), "Group equivalent weekday, weekend and pub hol shifts together");
    ASSERT_EQ(page->lb_List()->rowCount(), 3);
    EXPECT_EQ(page->listHeader()->caption(1), "W/day");
    EXPECT_EQ((QStringList{cell(0, 1), cell(0, 2), cell(0, 3)}),
              (QStringList{shown("Alpha Weekday"), shown("Weekend"), shown("Zed Holiday")}));
    // The spoiled group shows the difference between two gaps: Shift2 is present but null and
    // gives an empty cell, while Shift3 is absent altogether and gives the unreadable mark. Shift1
    // is still read and named.
    EXPECT_EQ((QStringList{cell(2, 1), cell(2, 2), cell(2, 3)}),
              (QStringList{shown("Beta Weekday"), "", Page::kUnreadableValue}));
    EXPECT_EQ(page->SelectedID(), stored3);
    EXPECT_TRUE(page->pum_Shift3()->isVisibleTo(page.get()));
    EXPECT_EQ(chosen(page->pum_Shift1()), weekdayB);
    EXPECT_EQ(stored(stored3).rule, broken);
    // Only the broken group is reported. The never saved one, whose rule is NULL, is not counted
    // as spoiled.
    ASSERT_EQ(Roster::SpoiledRuleNotice().size(), 1);

    services.dialogs->buttons = {Platform::DialogButton::Action};
    clickTrash(2);
    // LIKE ignores the case of ASCII letters in SQLite, so this counts all spellings: three groups
    // before the click, two after it.
    EXPECT_EQ(count("SELECT count(*) FROM ShiftRules WHERE Type LIKE 'EquivalentShifts'"), 2);
    EXPECT_TRUE(Roster::SpoiledRuleNotice().isEmpty());
    ASSERT_EQ(Roster::ShiftRuleDict().EquivalentShifts.size(), 1u);
    EXPECT_EQ(Roster::ShiftRuleDict().EquivalentShifts[0].Shift3, holiday);
    EXPECT_TRUE(unhandled.messages().isEmpty()) << unhandled.messages().join("\n").toStdString();
}

// ---------------------------------------------------------------- new and save

struct SaveCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    int index;
    QString type;
    // Picks as shift ids by role: 'a' weekday A, 'h' holiday, ...; 0 none.
    char shift1, shift2, shift3;
    // Tag to pick as the minimum sum, from 1 to 10, or 0 to leave the field without a choice. Used
    // for minimum seniority only.
    std::int64_t level;
    // Decides the branch of the test: empty means that the save should succeed, any other text is
    // the one message expected with nothing written.
    QString message;
    // %1, %2, %3 stand for the picked shift ids.
    QString json;
};

class Saves : public ShiftRulesPage, public ::testing::WithParamInterface<SaveCase> {
protected:
    // Turns a role letter into the id that SetUp stored, which is not known when the parameters
    // are built. Anything else, including the plain 0 in the cases, gives 0, which pick takes as
    // no choice.
    std::int64_t idOf(char role) const
    {
        switch (role) {
        case 'a': return weekdayA;
        case 'b': return weekdayB;
        case 'h': return holiday;
        case 'w': return weekend;
        case 's': return session;
        case 'n': return night;
        default: return 0;
        }
    }
};

TEST_P(Saves, WritesTheWholeRuleOrRefusesWithNothingWritten)
{
    const SaveCase& c = GetParam();
    open();
    showKind(c.index);
    clickButton(page->btn_New());
    ASSERT_EQ(page->lb_List()->rowCount(), 1);
    // New writes its row at once, with the type set and the rule NULL. The key is kept from here
    // so that the same row can be looked up after the save, whether it was accepted or refused.
    const std::int64_t key = page->SelectedID();
    ASSERT_EQ(selectedTag(), key);
    EXPECT_EQ(stored(key).type, c.type);
    EXPECT_TRUE(stored(key).isNull);
    EXPECT_EQ(chosen(page->pum_Shift1()), 0);
    EXPECT_EQ(chosen(page->pum_Shift2()), 0);

    pick(page->pum_Shift1(), idOf(c.shift1));
    pick(page->pum_Shift2(), idOf(c.shift2));
    if (c.index == MinSeniority)
        pick(page->pum_MinSumLevel(), c.level);
    clickButton(page->btn_Save());

    if (!c.message.isEmpty()) {
        EXPECT_EQ(services.dialogs->messages, QStringList{c.message});
        EXPECT_TRUE(stored(key).isNull);
        EXPECT_EQ(chosen(page->pum_Shift1()), idOf(c.shift1)) << "the choices are kept";
        return;
    }
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    // The placeholders are filled one after the other, which works because an id is only digits
    // and cannot bring in a new placeholder. With ids 4 and 9 the first case becomes
    // {"Shift1":4,"Shift2":9,"MinSumLevel":7}. The comparison is on the exact text, so member
    // order and the lack of spaces count too.
    QString expected = c.json;
    expected.replace("%1", QString::number(idOf(c.shift1)))
        .replace("%2", QString::number(idOf(c.shift2)))
        .replace("%3", QString::number(idOf(c.shift3)));
    EXPECT_EQ(stored(key).rule, expected);
    EXPECT_EQ(stored(key).type, c.type);
    // The saved rule comes back into the list and the form.
    EXPECT_EQ(page->SelectedID(), key);
    EXPECT_EQ(chosen(page->pum_Shift1()), idOf(c.shift1));
    EXPECT_EQ(chosen(page->pum_Shift2()), idOf(c.shift2));

    // What the roster model reads back.
    const Roster::ShiftRules rules = Roster::ShiftRuleDict();
    // The size is asserted before the first element is read. It also shows that the saved rule
    // landed in the list of its own kind, exactly once.
    if (c.index == MinSeniority) {
        ASSERT_EQ(rules.MinSumLevel.size(), 1u);
        EXPECT_EQ(rules.MinSumLevel[0].MinSumLevel, c.level);
        EXPECT_EQ(cell(0, 3), QString::number(c.level));
    } else {
        ASSERT_EQ(rules.AllowTogether.size(), 1u);
        EXPECT_EQ(rules.AllowTogether[0].Shift2, idOf(c.shift2));
    }
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// Covers the same shift picked twice, which is accepted, and the highest level, 10. Each of the
// three refused cases leaves just one needed field empty: the sum, the first shift or the second
// shift.
INSTANTIATE_TEST_SUITE_P(
    ShiftRules, Saves,
    ::testing::Values(
        SaveCase{"MinSumLevel", MinSeniority, "MinSumLevel", 'h', 'n', 0, 7, "",
                 R"({"Shift1":%1,"Shift2":%2,"MinSumLevel":7})"},
        SaveCase{"MinSumLevelSameShiftTwice", MinSeniority, "MinSumLevel", 'n', 'n', 0, 10, "",
                 R"({"Shift1":%1,"Shift2":%2,"MinSumLevel":10})"},
        SaveCase{"MinSumLevelWithoutSum", MinSeniority, "MinSumLevel", 'h', 'n', 0, 0, "Please fill in all fields", ""},
        SaveCase{"MinSumLevelWithoutShift", MinSeniority, "MinSumLevel", 0, 'n', 0, 3, "Please fill in all fields", ""},
        SaveCase{"AllowTogether", Together, "AllowTogether", 's', 'b', 0, 0, "", R"({"Shift1":%1,"Shift2":%2})"},
        SaveCase{"AllowTogetherOneShift", Together, "AllowTogether", 's', 0, 0, 0, "Please fill in all fields", ""}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(ShiftRulesPage, SavingAnEarlierRuleLeavesTheLastOneSelected)
{
    const std::int64_t first = doc.addMinSumLevelRule(holiday, night, 3);
    doc.addAllowTogetherRule(session, weekdayA);
    const std::int64_t last = doc.addMinSumLevelRule(weekend, weekend, 5);
    open();
    ASSERT_EQ(page->lb_List()->rowCount(), 2) << "rules of the other kind are not listed";
    page->lb_List()->setSelectedRow(0);
    ASSERT_EQ(page->SelectedID(), first);
    pick(page->pum_MinSumLevel(), 9);
    clickButton(page->btn_Save());

    EXPECT_EQ(stored(first).rule, QString(R"({"Shift1":%1,"Shift2":%2,"MinSumLevel":9})").arg(holiday).arg(night));
    // A successful save rebuilds the list, and filling the list selects its last rule. The form
    // therefore shows 5 from the last rule, while the 9 just saved is seen in row 0. A lone rule
    // hides this, because it is also the last one.
    EXPECT_EQ(page->SelectedID(), last);
    EXPECT_EQ(chosen(page->pum_MinSumLevel()), 5);
    EXPECT_EQ(cell(0, 3), "9");
}

TEST_F(ShiftRulesPage, ARefusedSaveIsToldAndKeepsTheStoredRule)
{
    const std::int64_t key = doc.addMinSumLevelRule(holiday, night, 3);
    const QString before = stored(key).rule;
    open();
    // Makes the next UPDATE on the table fail with a known text, while inserts and deletes still
    // work. Being a temporary trigger it belongs to the connection and is not stored in the
    // document.
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER Refuse BEFORE UPDATE ON ShiftRules BEGIN SELECT RAISE(ABORT, 'refused'); END");
    pick(page->pum_MinSumLevel(), 8);
    clickButton(page->btn_Save());

    EXPECT_EQ(services.dialogs->messages, QStringList({"An error occurred. refused"}));
    EXPECT_TRUE(unhandled.messages().isEmpty());
    EXPECT_EQ(stored(key).rule, before);
    EXPECT_EQ(page->SelectedID(), key);
    EXPECT_EQ(chosen(page->pum_MinSumLevel()), 8) << "the list is not rebuilt over the user's choice";
    // Form and list disagree on purpose here: the form holds the 8 that was refused, the list
    // still shows the stored 3.
    EXPECT_EQ(cell(0, 3), "3");
}

// ---------------------------------------------------------------- list and form

TEST_F(ShiftRulesPage, ListsTheKindInKeyOrderAndLoadsTheSelectedRule)
{
    const std::int64_t r1 = doc.addAllowTogetherRule(session, weekdayA);
    doc.addMinSumLevelRule(holiday, night, 4);
    const std::int64_t r2 = doc.addAllowTogetherRule(session, weekdayB);
    // An allow-together rule whose first shift has since become a weekday shift.
    const std::int64_t r3 = doc.addAllowTogetherRule(weekdayA, weekdayB);
    open();
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "Minimum Seniority Rule");
    EXPECT_EQ(chosen(page->pum_Shift1()), holiday);
    EXPECT_EQ(chosen(page->pum_Shift2()), night);
    EXPECT_EQ(chosen(page->pum_MinSumLevel()), 4);

    showKind(Together);
    EXPECT_EQ(page->lbl_RuleExplanation()->text(), "Set shifts that a single registrar can be allocated to on the same day");
    ASSERT_EQ(page->lb_List()->rowCount(), 3);
    const std::int64_t keys[] = {r1, r2, r3};
    // The first column counts rows within the kind and is not the rule's key. The minimum rule
    // stored between r1 and r2 takes up a key but no number, so the rows still read 1, 2, 3.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(row, 0), QString::number(row + 1));
        EXPECT_EQ(page->lb_List()->rowTag(row).toLongLong(), keys[row]);
    }
    EXPECT_EQ(cell(1, 1), shown("Clinic"));
    EXPECT_EQ(cell(1, 2), shown("Beta Weekday"));
    EXPECT_EQ(page->SourceDict().size(), 3u);
    EXPECT_EQ(page->SelectedID(), r3);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "Allow Together");
    EXPECT_EQ(chosen(page->pum_Shift1()), 0) << "a weekday shift is not offered as the first shift";
    EXPECT_EQ(chosen(page->pum_Shift2()), weekdayB);

    page->lb_List()->setSelectedRow(0);
    EXPECT_EQ(page->SelectedID(), r1);
    EXPECT_EQ(chosen(page->pum_Shift1()), session);
    EXPECT_EQ(chosen(page->pum_Shift2()), weekdayA);
}

// Rules stored in shapes the page never writes, of either letter case: each
// is listed with what can be read of it, numbered as the Rosters page names
// it, chosen without a fault, written over with a sound rule or deleted.
TEST_F(ShiftRulesPage, ShowsARuleItCannotReadWithoutLosingIt)
{
    // A stored rule next to what the list should show in columns 1 to 3 and what the form should
    // pick. The two can differ, as a value may be marked in the list yet leave its picker without
    // a choice.
    struct Broken {
        QString type;
        QString rule;
        QString cell1, cell2, cell3;
        // What the form shows of it; 0 for no choice.
        std::int64_t shift1, shift2, level;
    };
    const QString unreadable = Page::kUnreadableValue;
    // Text that is no JSON object marks the whole rule in the first cell. Otherwise each value is
    // judged alone: a string, a fraction, a boolean, a number beyond 64 bits or an absent member
    // is unreadable. The whole number 99999 is readable but names no shift, so it gets the missing
    // mark, and a sum of 0 shows as empty.
    const Broken cases[] = {
        {"MinSumLevel", "not json", Page::kUnreadableRule, "", "", 0, 0, 0},
        {"MinSumLevel", "[1, 2, 3]", Page::kUnreadableRule, "", "", 0, 0, 0},
        {"MinSumLevel", QString(R"({"Shift1": %1, "Shift2": %2})").arg(night).arg(weekend), shown("Night"),
         shown("Weekend"), unreadable, night, weekend, 0},
        {"MinSumLevel", QString(R"({"Shift1": "one", "Shift2": %1, "MinSumLevel": 3})").arg(weekend), unreadable,
         shown("Weekend"), "3", 0, weekend, 3},
        {"MinSumLevel", QString(R"({"Shift1": 1.5, "Shift2": %1, "MinSumLevel": 3})").arg(weekend), unreadable,
         shown("Weekend"), "3", 0, weekend, 3},
        {"minsumlevel", R"({"Shift1": true, "Shift2": 99999999999999999999, "MinSumLevel": 3})", unreadable, unreadable,
         "3", 0, 0, 3},
        {"MINSUMLEVEL", QString(R"({"Shift1": %1, "Shift2": %2, "MinSumLevel": 4})").arg(holiday).arg(night),
         shown("Zed Holiday"), shown("Night"), "4", holiday, night, 4},
        {"MinSumLevel", QString(R"({"Shift1": 99999, "Shift2": %1, "MinSumLevel": 0, "Extra": true})").arg(night),
         Page::kMissingShift, shown("Night"), "", 0, night, 0},
        {"MinSumLevel", "", "", "", "", 0, 0, 0},
    };
    std::vector<std::int64_t> keys;
    for (const Broken& b : cases)
        keys.push_back(doc.addRule(b.type, b.rule));
    // A spoiled rule of the other kind. It must not add a row to this list, yet it does count
    // among the spoiled rules read from the roster model below.
    doc.addRule("AllowTogether", "not json");
    open();
    EXPECT_TRUE(unhandled.messages().isEmpty()) << unhandled.messages().join("\n").toStdString();
    ASSERT_EQ(page->lb_List()->rowCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].rule.toStdString());
        const int row = static_cast<int>(i);
        EXPECT_EQ(cell(row, 1), cases[i].cell1);
        EXPECT_EQ(cell(row, 2), cases[i].cell2);
        EXPECT_EQ(cell(row, 3), cases[i].cell3);
        EXPECT_EQ(page->SourceDict().count(keys[i]), 1u);
        page->lb_List()->setSelectedRow(row);
        EXPECT_TRUE(formEnabled());
        EXPECT_EQ(chosen(page->pum_Shift1()), cases[i].shift1);
        EXPECT_EQ(chosen(page->pum_Shift2()), cases[i].shift2);
        EXPECT_EQ(chosen(page->pum_MinSumLevel()), cases[i].level);
        EXPECT_EQ(stored(keys[i]).rule, cases[i].rule) << "showing a rule never rewrites it";
    }
    EXPECT_TRUE(unhandled.messages().isEmpty()) << unhandled.messages().join("\n").toStdString();

    // The number the Rosters page names a spoiled rule by is its row here.
    const auto spoiled = Roster::ShiftRuleDict().Spoiled;
    // Six of the minimum rules hold something unreadable, and the allow-together one makes seven.
    // The upper-case rule is sound, and the rule with the unknown shift and the empty rule are not
    // counted.
    ASSERT_EQ(spoiled.size(), 7u);
    for (const Roster::SpoiledRule& r : spoiled) {
        // Numbers run separately for each kind, so only those of the listed kind can be matched
        // here. Number 3 is row 2, hence the subtraction.
        if (r.Kind == Roster::RuleKind::MinSumLevel) {
            EXPECT_EQ(page->lb_List()->rowTag(r.Number - 1).toLongLong(), r.Rule_ID);
            EXPECT_EQ(cell(r.Number - 1, 0), QString::number(r.Number));
        }
    }

    // A broken rule can be written over.
    page->lb_List()->setSelectedRow(0);
    pick(page->pum_Shift1(), weekend);
    pick(page->pum_Shift2(), weekend);
    pick(page->pum_MinSumLevel(), 2);
    clickButton(page->btn_Save());
    // Both markers are %1, and a single arg call fills every occurrence of the lowest-numbered
    // marker, so one id serves for both shifts.
    EXPECT_EQ(stored(keys[0]).rule, QString(R"({"Shift1":%1,"Shift2":%1,"MinSumLevel":2})").arg(weekend));
    EXPECT_EQ(cell(0, 1), shown("Weekend"));
    // Or deleted, and then named no more.
    services.dialogs->buttons = {Platform::DialogButton::Action};
    clickTrash(1);
    EXPECT_EQ(count(QString("SELECT count(*) FROM ShiftRules WHERE Rule_ID = %1").arg(keys[1])), 0);
    // Seven spoiled rules less the one written over and the one deleted leaves five.
    EXPECT_EQ(Roster::SpoiledRuleNotice().size(), 5);
    EXPECT_TRUE(unhandled.messages().isEmpty()) << unhandled.messages().join("\n").toStdString();
}

// ---------------------------------------------------------------- trash

TEST_F(ShiftRulesPage, TrashDeletesThePressedRowAfterTheQuestion)
{
    const std::int64_t gone = doc.addMinSumLevelRule(holiday, night, 3);
    const std::int64_t keep = doc.addMinSumLevelRule(weekend, night, 4);
    const std::int64_t other = doc.addAllowTogetherRule(session, weekdayA);
    open();
    ASSERT_EQ(page->SelectedID(), keep);

    // A cancelled question must still have been asked once, and must leave all three rules in the
    // table.
    services.dialogs->buttons = {Platform::DialogButton::Cancel};
    clickTrash(0);
    EXPECT_EQ(services.dialogs->dialogs.size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM ShiftRules"), 3);
    EXPECT_EQ(page->lb_List()->rowCount(), 2);

    // Only "trash" deletes, and it deletes the pressed row, not the selected one.
    page->lb_List()->setSelectedRow(1);
    // The signal is emitted by hand because a click on the trash cell cannot produce another
    // action name. Column 4 is the last of the five. Row 0 is pressed while row 1 is selected, so
    // acting on the selection would delete the wrong rule.
    emit page->lb_List()->ButtonPressed("add", 0, 4);
    EXPECT_EQ(count("SELECT count(*) FROM ShiftRules"), 3);
    EXPECT_EQ(page->SelectedID(), keep);
    emit page->lb_List()->ButtonPressed("trash", 0, 4);
    EXPECT_EQ(count("SELECT count(*) FROM ShiftRules WHERE Rule_ID = " + QString::number(gone)), 0);
    EXPECT_EQ(count("SELECT count(*) FROM ShiftRules WHERE Rule_ID IN (" + QString::number(keep) + ", "
                    + QString::number(other) + ")"),
              2);
    ASSERT_EQ(page->lb_List()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "1");
    // After a deletion nothing is selected, although a rule is left in the list. This differs from
    // a save, which ends with the last rule selected.
    EXPECT_EQ(page->SelectedID(), -1);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "No Selection");
    EXPECT_FALSE(formEnabled());
    EXPECT_EQ(chosen(page->pum_Shift1()), 0);
    EXPECT_EQ(chosen(page->pum_MinSumLevel()), 0);

    // Save with nothing selected writes nothing and asks nothing.
    page->SaveRecord();
    // SaveRecord is called directly since the Save button is disabled in this state. It has to
    // return before the check for empty fields, which would otherwise show its message.
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    EXPECT_EQ(stored(keep).rule, QString(R"({"Shift1":%1,"Shift2":%2,"MinSumLevel":4})").arg(weekend).arg(night));
}

// ---------------------------------------------------------------- closing

TEST_F(ShiftRulesPage, ClosingLetsTheRosterModelSeeTheSavedRules)
{
    open();
    // Asking for the map before the save matters: it makes the model build one without the pair,
    // so the later checks can tell a map that was kept from one built anew.
    ASSERT_FALSE(Roster::MinSumLevelDict()->HasPair(holiday, night));
    clickButton(page->btn_New());
    pick(page->pum_Shift1(), holiday);
    pick(page->pum_Shift2(), night);
    pick(page->pum_MinSumLevel(), 6);
    clickButton(page->btn_Save());
    EXPECT_FALSE(Roster::MinSumLevelDict()->HasPair(holiday, night)) << "the map is rebuilt only once the page closes";

    page->Closing();
    const auto map = Roster::MinSumLevelDict();
    ASSERT_TRUE(map->HasPair(holiday, night));
    // The pair was saved as holiday, night and is asked for as night, holiday: the order of the
    // two shifts makes no difference to the map.
    EXPECT_EQ(map->PairMinimum(night, holiday), 6);
}

// ---------------------------------------------------------------- painting

TEST_F(ShiftRulesPage, RendersTheListAndForm)
{
    doc.addMinSumLevelRule(holiday, night, 3);
    doc.addMinSumLevelRule(weekend, weekdayA, 5);
    doc.addRule("MinSumLevel", "broken");
    open();
    // Opening selects the last rule, so the middle one is chosen to have an unselected row on
    // either side of the highlight.
    page->lb_List()->setSelectedRow(1);
    const QImage image = page->grab().toImage();
    image.save("/tmp/shiftrules_page.png");
    // The image is measured in device pixels, so this equality holds for a display scale of 1.
    ASSERT_EQ(image.size(), QSize(Page::kPageWidth, Page::kPageHeight));
    // The selected row is drawn highlighted, unlike the rows around it.
    const QPoint selected = page->lb_List()->viewport()->mapTo(
        page.get(), page->lb_List()->cellRect(1, 0).center() + QPoint(15, 0));
    const QPoint plain = page->lb_List()->viewport()->mapTo(
        page.get(), page->lb_List()->cellRect(0, 0).center() + QPoint(15, 0));
    EXPECT_NE(image.pixel(selected), image.pixel(plain));
}

} // namespace
