/*
 * Checks how the list reads its column settings, when it reports a changed selection, how Tab
 * moves between editable cells, and what pressing and releasing on button columns leads to.
 * build() sets up a list with fixed cell sizes and shows it, which also opens it. Tests then act
 * through code, keys or the mouse and compare the signals, the changes counter and the recorded
 * dialogs. Tables of cases carry the rules for column texts, Tab moves and trash clicks.
 */
#include "controls/EditableListBox.h"
#include "tests/controls/ListBoxTestSupport.h"
#include "tests/support/FakeServices.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace ListBoxTesting;
using Kind = EditableListBox::ButtonKind;

namespace {

// Re-declaring Event_CellKeyDown in a public section lets the tests call it directly and check its
// return value.
class TestList : public EditableListBox {
public:
    using EditableListBox::EditableListBox;
    using EditableListBox::Event_CellKeyDown;
};

// A page's list: four columns of 40 pixels, rows of 20, the last column a button column.
class EditableListFixture : public ::testing::Test {
protected:
    void build(int rows, const QString& buttons, const QString& editable = {}, const QString& selecting = {})
    {
        list.setFrameShape(QFrame::NoFrame);
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setColumnCount(4);
        list.setColumnWidths("40,40,40,40");
        list.setDefaultRowHeight(20);
        list.resize(200, 200);
        // The column texts have to be set before show(), because the first show opens the list and
        // reads the buttons then.
        list.BuiltInButtonColumns = buttons;
        list.EditableColumns = editable;
        list.ButtonColumns = selecting;
        for (int r = 0; r < rows; ++r)
            list.addRow({QStringLiteral("r%1").arg(r), "a", "b"});
        list.show();
        // Connected last, so that filling and opening the list do not count as changes.
        QObject::connect(&list, &EditableListBox::ChangeTriggered, [this] { ++changes; });
    }
    QPoint centre(int row, int column) const { return list.cellRect(row, column).center(); }

    TestSupport::ScopedFakeServices services;
    TestList list;
    int changes = 0;
};

// ------------------------------------------------------------ column lists

struct ListCase {
    const char* text;
    // One text is given to all three settings, and each reads it differently. Buttons keep each
    // entry as written. Editable columns take an entry's number, so "2.9" gives 2 and "POPUP"
    // gives 0. Selecting columns need the exact column number, so " 2" matches nothing.
    QStringList buttons;
    std::set<int> editable;
    std::set<int> selecting;
    // Known words match in any case, as "POPUP" does, but a leading blank turns " trash" into a
    // plain caption. An empty entry makes no button.
    std::vector<Kind> kinds;  // columns 0 to 3
};

class ColumnLists : public EditableListFixture, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ColumnLists, AreReadByTheirOwnRules)
{
    const ListCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    build(2, text, text, text);
    list.Open();

    EXPECT_EQ(list.BuiltInButtonArray(), c.buttons);
    // The upper bound is the last index, so it is -1 when there are no entries.
    EXPECT_EQ(list.BuiltInButtonUbound(), c.buttons.size() - 1);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list.isEditableColumn(column), c.editable.count(column) == 1) << "column " << column;
        EXPECT_EQ(EditableListBox::IsButtonColumn(list.ButtonColumns, column), c.selecting.count(column) == 1)
            << "column " << column;
        EXPECT_EQ(list.ButtonKindAt(0, column), c.kinds[static_cast<std::size_t>(column)]) << "column " << column;
    }
    EXPECT_EQ(list.ButtonKindAt(2, 3), Kind::None) << "positions below the last row have no buttons";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColumnLists,
    ::testing::Values(
        ListCase{",,,trash", {"", "", "", "trash"}, {0}, {}, {Kind::None, Kind::None, Kind::None, Kind::Trash}},
        ListCase{" trash", {" trash"}, {0}, {}, {Kind::Caption, Kind::None, Kind::None, Kind::None}},
        ListCase{"", {}, {}, {}, {Kind::None, Kind::None, Kind::None, Kind::None}},
        ListCase{",,", {"", "", ""}, {0}, {}, {Kind::None, Kind::None, Kind::None, Kind::None}},
        ListCase{"1, 2", {"1", " 2"}, {1, 2}, {1}, {Kind::Caption, Kind::Caption, Kind::None, Kind::None}},
        ListCase{"POPUP,2.9,Add", {"POPUP", "2.9", "Add"}, {0, 2}, {}, {Kind::Popup, Kind::Caption, Kind::Add, Kind::None}}));

TEST_F(EditableListFixture, ButtonListChangesOnlyThroughSetBuiltInButtons)
{
    build(1, ",trash");
    list.Open();
    // After opening, assigning the property does nothing by itself; the old two entries still
    // count.
    list.BuiltInButtonColumns = ",,remove";
    EXPECT_EQ(list.BuiltInButtonUbound(), 1);
    // Called without a text, SetBuiltInButtons reads the property again. If that is empty too, as
    // a few lines further on, the previous entries stay.
    list.SetBuiltInButtons(QString());
    EXPECT_EQ(list.BuiltInButtonArray(), QStringList({"", "", "remove"}));
    list.BuiltInButtonColumns.clear();
    list.SetBuiltInButtons();
    EXPECT_EQ(list.BuiltInButtonUbound(), 2) << "no text empties the button list";
    list.SetBuiltInButtons(",,,,trash");
    // The lookup goes by the entry's position, so index 4 answers although the list has columns 0
    // to 3.
    EXPECT_EQ(list.ButtonKindAt(0, 4), Kind::Trash);
}

TEST_F(EditableListFixture, PostOpenComesAfterTheOpeningSteps)
{
    int opened = 0;
    bool sawOpening = false;
    // This must be connected before build(), since the show in there raises PostOpen. The later
    // Open() call must not raise it again.
    QObject::connect(&list, &EditableListBox::PostOpen, [&] {
        ++opened;
        // Reads the list from inside the handler, which proves that the column settings are
        // already in force by then. The column type set there must outlast the opening.
        sawOpening = list.isEditableColumn(0) && list.BuiltInButtonUbound() == 1;
        list.setColumnType(0, Platform::ListBoxColumnType::CheckBox);
    });
    build(1, ",trash", "0");  // the first show opens the list
    list.Open();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(sawOpening);
    EXPECT_EQ(list.columnType(0), Platform::ListBoxColumnType::CheckBox);
}

// ------------------------------------------------------------ the gate

TEST_F(EditableListFixture, QuietOperationsRaiseNothingAndCodeAndRemovalRaiseOnce)
{
    build(5, ",,,trash");
    // Selecting, clearing and selecting again all move the selection without a report.
    list.SetListIndexOnly(2);
    list.SetListIndexOnly(-1);
    list.SetListIndexOnly(3);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list.selectedRow(), 3);

    list.setSelectedRow(1);
    EXPECT_EQ(changes, 1);
    // Row 1 is the selected row, so removing it changes what is selected and is reported once.
    list.removeRow(1);
    EXPECT_EQ(changes, 2);

    list.setSelectedRow(0);
    // The two calls together add a single change: selecting by code is reported, while emptying
    // the rows is quiet although the selection drops to -1.
    list.EmptyAllRows();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(list.selectedRow(), -1);
}

TEST_F(EditableListFixture, QuietOperationsReopenAClosedGate)
{
    build(5, ",,,trash");
    list.ChangeEventEnabled(false);
    click(list.viewport(), centre(1, 0));
    EXPECT_EQ(changes, 0);
    // A quiet set leaves the gate open whatever it was before; it does not restore the closed
    // state. The next click is therefore counted although nobody called ChangeEventEnabled(true).
    list.SetListIndexOnly(2);
    click(list.viewport(), centre(4, 0));
    EXPECT_EQ(changes, 1);
}

TEST_F(EditableListFixture, GateReopensAfterAFailedQuietSet)
{
    build(5, ",,,trash");
    // Row 9 does not exist in a list of five. The exception leaves in the middle of the quiet set,
    // and the gate must open again on that way out as well.
    EXPECT_THROW(list.SetListIndexOnly(9), OutOfBoundsException);
    click(list.viewport(), centre(4, 0));
    EXPECT_EQ(changes, 1) << "the user's next selection must still be reported";
}

// ------------------------------------------------------------ Tab and Shift-Tab

struct TabCase {
    const char* editable;
    int row;
    int column;
    bool shift;
    // What Event_CellKeyDown returns: true when the list moved the editor itself, false when the
    // key is left to Qt and the editor stays where it is.
    bool consumed;
    int nextRow;
    int nextColumn;
};

class TabKeys : public EditableListFixture, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabKeys, MoveBetweenEditableCells)
{
    const TabCase& c = GetParam();
    build(4, QString(), QString::fromUtf8(c.editable));
    list.Open();
    // Shift is set in the fake modifier service and in the key event alike, so the two agree
    // whichever the list consults.
    services.modifiers->state = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
    list.editCell(c.row, c.column);
    ASSERT_EQ(list.editingRow(), c.row);

    const QKeyEvent key(QEvent::KeyPress, c.shift ? Qt::Key_Backtab : Qt::Key_Tab,
                        c.shift ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(list.Event_CellKeyDown(c.row, c.column, key), c.consumed);
    EXPECT_EQ(list.editingRow(), c.nextRow);
    EXPECT_EQ(list.editingColumn(), c.nextColumn);
}

// With "1,3", Tab goes from column 1 to 3 and then to column 1 of the next row; Shift-Tab goes the
// opposite way, so row 3 column 1 leads to row 2 column 3. Past the last row Tab stays in that
// row, while Shift-Tab in the very first editable cell is not consumed.
INSTANTIATE_TEST_SUITE_P(Table, TabKeys,
                         ::testing::Values(TabCase{"1,3", 0, 1, false, true, 0, 3},
                                           TabCase{"1,3", 0, 3, false, true, 1, 1},
                                           TabCase{"1,3", 3, 3, false, true, 3, 1},  // last row wraps to itself
                                           TabCase{"2", 1, 2, false, true, 2, 2},
                                           TabCase{"2", 3, 2, false, true, 3, 2},
                                           TabCase{"1,3", 2, 3, true, true, 2, 1},
                                           TabCase{"1,3", 3, 1, true, true, 2, 3},
                                           TabCase{"1,3", 0, 1, true, false, 0, 1}));  // left to Qt

TEST_F(EditableListFixture, TabInTheEditorMovesAndOtherKeysType)
{
    build(3, QString(), "0,2");
    list.Open();
    QSignalSpy actions(&list, &Platform::ListBox::cellAction);
    list.editCell(0, 0);
    auto* field = qobject_cast<QLineEdit*>(list.editorWidget());
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "Ada");
    // This Tab goes through the real editor field. It has to store the typed text before moving on
    // from column 0 to 2, and the store raises cellAction once.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(list.editingColumn(), 2);
    EXPECT_EQ(list.cellText(0, 0), "Ada");
    EXPECT_EQ(actions.count(), 1);
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(list.Event_CellKeyDown(0, 2, letter));
}

// ------------------------------------------------------------ buttons

struct TrashCase {
    const char* name;
    const char* entry;
    bool confirm;
    Platform::DialogButton answer;
    // The press is on row 3 in all cases, so any other value means that the user dragged away
    // before letting go.
    int releaseRow;  // -1: below the last row
    int dialogs;
    bool reported;
};

class TrashClicks : public EditableListFixture, public ::testing::WithParamInterface<TrashCase> {};

TEST_P(TrashClicks, ReportOnlyWhatTheUserMeant)
{
    const TrashCase& c = GetParam();
    build(6, QStringLiteral(",,,%1").arg(QString::fromUtf8(c.entry)));
    list.ConfirmTrash = c.confirm;
    list.Open();
    // Queued for the dialog in advance. Where no dialog is expected, the answer Cancel shows that
    // the report did not depend on it.
    services.dialogs->buttons.push_back(c.answer);
    QSignalSpy pressed(&list, &EditableListBox::ButtonPressed);

    press(list.viewport(), centre(3, 3));
    EXPECT_EQ(list.selectedRow(), 3);
    EXPECT_EQ(changes, 1) << "the page sees the record before the button";
    // Six rows of 20 end at 120, so y = 190 is below the last row but still inside the list's 200
    // pixels.
    release(list.viewport(), c.releaseRow < 0 ? QPoint(centre(0, 3).x(), 190) : centre(c.releaseRow, 3));

    ASSERT_EQ(services.dialogs->dialogs.size(), c.dialogs);
    if (c.dialogs > 0) {
        const Platform::MessageDialogSpec& d = services.dialogs->dialogs.front();
        EXPECT_EQ(d.message, "Are you sure you want to delete this record?");
        EXPECT_EQ(d.actionCaption, "Proceed");
        EXPECT_TRUE(d.cancelVisible);
        EXPECT_FALSE(d.alternateVisible);
        EXPECT_EQ(d.icon, Platform::DialogIcon::Caution);
        EXPECT_TRUE(d.title.isEmpty());
        EXPECT_TRUE(d.explanation.isEmpty());
        EXPECT_EQ(d.parent, nullptr) << "modal to the whole application";
    }
    ASSERT_EQ(pressed.count(), c.reported ? 1 : 0);
    if (c.reported) {
        // The signal carries the entry as it was written, so "Trash" keeps its capital although it
        // was recognised as a trash button.
        EXPECT_EQ(pressed.at(0).at(0).toString(), QString::fromUtf8(c.entry));
        EXPECT_EQ(pressed.at(0).at(1).toInt(), 3);
        EXPECT_EQ(pressed.at(0).at(2).toInt(), 3);
    }
    EXPECT_EQ(list.selectedRow(), 3);
}

// A dialog needs three things: a trash button, ConfirmTrash set, and a release on the pressed row.
// "remove" and the caption " trash" therefore report without asking, even with Cancel waiting as
// the answer.
INSTANTIATE_TEST_SUITE_P(
    Table, TrashClicks,
    ::testing::Values(TrashCase{"Confirmed", "trash", true, Platform::DialogButton::Action, 3, 1, true},
                      TrashCase{"Declined", "trash", true, Platform::DialogButton::Cancel, 3, 1, false},
                      TrashCase{"ReleasedOnAnotherRow", "trash", true, Platform::DialogButton::Action, 5, 0, false},
                      TrashCase{"ReleasedBelowTheRows", "trash", true, Platform::DialogButton::Action, -1, 0, false},
                      TrashCase{"NoConfirmation", "Trash", false, Platform::DialogButton::Cancel, 3, 0, true},
                      TrashCase{"RemoveIsNeverConfirmed", "remove", true, Platform::DialogButton::Cancel, 3, 0, true},
                      TrashCase{"CaptionWithABlank", " trash", true, Platform::DialogButton::Cancel, 3, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditableListFixture, ReleaseOverAnEmptyEntryRaisesMouseUpOnly)
{
    build(4, "add,,");  // column 1 and 2 have empty entries, column 3 none at all
    list.Open();
    QSignalSpy ups(&list, &EditableListBox::MouseUp);
    QSignalSpy pressed(&list, &EditableListBox::ButtonPressed);
    press(list.viewport(), centre(1, 0));
    // The press on the add button makes the following release the list's concern. An empty entry
    // under the pointer gives MouseUp without ButtonPressed; column 3, which has no entry, gives
    // neither.
    release(list.viewport(), centre(1, 1));
    EXPECT_EQ(ups.count(), 1);
    press(list.viewport(), centre(1, 0));
    release(list.viewport(), centre(1, 3));
    EXPECT_EQ(ups.count(), 1);
    EXPECT_EQ(pressed.count(), 0);

    // A press beside the buttons is the list's own: it selects, and no release is ours.
    press(list.viewport(), centre(2, 2));
    release(list.viewport(), centre(2, 1));
    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(ups.count(), 1);
}

TEST_F(EditableListFixture, SelectingColumnsOnlySelect)
{
    build(4, QString(), QString(), "1, 2");
    list.Open();
    QSignalSpy pressed(&list, &EditableListBox::ButtonPressed);
    QSignalSpy ownClicks(&list, &Platform::ListBox::cellClicked);
    // The selection is made on the press, before any release. Column 1 is a selecting column, so
    // the list keeps the click to itself and cellClicked stays silent.
    press(list.viewport(), centre(2, 1));
    EXPECT_EQ(list.selectedRow(), 2);
    release(list.viewport(), centre(2, 1));
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ownClicks.count(), 0) << "the press was taken";
    // Column 2 goes the ordinary way: the row is selected as well, but this time through the base
    // list's click, which also raises cellClicked.
    click(list.viewport(), centre(1, 2));  // " 2" names no column
    EXPECT_EQ(ownClicks.count(), 1);
    EXPECT_EQ(changes, 2);
}

} // namespace
