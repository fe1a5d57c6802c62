/*
 * Shows the shifts as an editable list beside a form, and stores a change to a field as soon as it
 * is made. The base page owns the list, the selected record and the writing; this class gives it
 * the columns, the row texts and the form. An edit runs from a control's signal through a handler
 * to UpdateRecordInfo, and a changed list cell follows once the update succeeds. Opened fills the
 * pop-ups before the base loads records, since selecting by tag needs the rows in place. Creating
 * or deleting a shift also removes the shift rules that name its key.
 */
#include "editors/cc_Shifts.h"

#include "core/Module_Database.h"
#include "core/Module_Global.h"
#include "core/modAlerts.h"
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "editors/ShiftRuleRecord.h"
#include "editors/ShownNames.h"
#include "platform/SQLiteDatabase.h"
#include "platform/Services.h"
#include "platform/widgets/ShownText.h"
#include "roster/model/Dictionaries.h"
#include "roster/model/Shift.h"
#include "roster/model/ShiftRules.h"

#include <QLabel>
#include <QPushButton>

namespace cc_Shifts {

namespace {

// List positions, counted from 0. They must agree with the headings passed to buildList and with
// the order of ListRowTexts, because ShowStored uses them to pick a cell out of that row. The
// trash column, position 8, holds no record value and so has no constant.
constexpr int kTypeColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kShortNameColumn = 2;
constexpr int kShiftTimeColumn = 3;
constexpr int kBlockDaysPreColumn = 4;
constexpr int kBlockDaysPostColumn = 5;
constexpr int kStartDayColumn = 6;
constexpr int kDurationColumn = 7;

// Database column names, which are also the keys into a Record. ShowStored compares its argument
// with them to find the control to restore, so a column needs the same spelling in the table, in
// RecordColumns and here.
const QString kName = QStringLiteral("Name");
const QString kShortName = QStringLiteral("ShortName");
const QString kType = QStringLiteral("Type");
const QString kShiftTime = QStringLiteral("ShiftTime");
const QString kBlockStartDay = QStringLiteral("BlockStartDay");
const QString kDuration = QStringLiteral("Duration");
const QString kBlockDaysPre = QStringLiteral("BlockDaysPre");
const QString kBlockDaysPost = QStringLiteral("BlockDaysPost");
const QString kParticipants = QStringLiteral("Participants");

// Left edge of the form, 25 pixels past the list, which ends at 20 + 781 = 801. kBoxLeft repeats
// 826 as a literal, so moving the form means changing both.
constexpr int kFormLeft = 826;

// Pins the tag to qint64. std::int64_t is a different built-in type on some platforms, and a
// QVariant remembers the exact type it holds; going through here gives the rows and the values
// looked up among them the same one.
QVariant tag(std::int64_t n)
{
    return QVariant::fromValue<qint64>(n);
}

// A null or non-numeric value reads as 0. For BlockStartDay that is the "N/A" row, while Duration
// has no row for 0.
std::int64_t integer(const RecordEditorPage::Record& record, const QString& column)
{
    return record.value(column).toLongLong();
}

} // namespace

// The promise made here is kept by DeleteRecord, so the text and that method have to change
// together.
const QString cc_Shifts::kDeleteExplanation
    = QStringLiteral("The shift rules that name this shift are deleted with it.");

// Builds the list, then the form, and connects the signals last. The pop-ups are still empty at
// the end of this; Opened gives them their rows. The form's controls start disabled because no
// shift is selected yet.
cc_Shifts::cc_Shifts(QWidget* parent) : RecordEditorPage(parent)
{
    setObjectName(QStringLiteral("cc_Shifts"));
    constexpr int kTopRight = PageAnchors::Top | PageAnchors::Right;

    // Headings, widths and the last argument each describe the same nine columns. A new column
    // needs an entry in all three at the same position, plus a matching shift of the column
    // constants and of ListRowTexts.
    buildList(QRect(20, 74, 781, 424),
              {QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Abbr."), QStringLiteral("Shift Times"),
               QStringLiteral("Blocked Pre"), QStringLiteral("Blocked Post"), QStringLiteral("Start Day"),
               QStringLiteral("Dur (days)"), QStringLiteral(" ")},
              QStringLiteral("90,*,60,140,80,80,80,70,20"), QStringLiteral(",,,,,,,,trash"));
    // The page asks itself, so the question can say what goes with the shift.
    lb_List()->ConfirmTrash = false;
    buildTitles(QRect(20, 20, 130, 20), QStringLiteral("Shift Type List"), QRect(kFormLeft, 20, 250, 20),
                QStringLiteral("Shift"));

    // The slot is the label's index in mLabels, not its place on the screen: "Type" stands first
    // but has slot 3. The buddy table further down looks labels up by this number.
    auto label = [&](int slot, const QString& name, const QString& text, const QRect& r) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        anchors().add(l, r, kTopRight);
        mLabels[static_cast<std::size_t>(slot)] = l;
    };
    auto textField = [&](const QString& name, const QRect& r) {
        auto* f = new ProgramTextField(this);
        f->setObjectName(name);
        f->setEnabled(false);
        anchors().add(f, r, kTopRight);
        return f;
    };
    auto popup = [&](const QString& name, const QRect& r) {
        auto* m = new ProgramPopupMenu(this);
        m->setObjectName(name);
        m->setEnabled(false);
        anchors().add(m, r, kTopRight);
        return m;
    };

    // From the top: type, name, abbreviation, times, blocked days, start day
    // beside duration, then the participant boxes.
    label(3, QStringLiteral("lbl_Field5"), QStringLiteral("Type"), QRect(kFormLeft, 46, 200, 20));
    mType = popup(QStringLiteral("pum_Type"), QRect(kFormLeft, 66, 200, 22));
    label(0, QStringLiteral("lbl_Field1"), QStringLiteral("Shift Name"), QRect(kFormLeft, 94, 200, 20));
    mName = textField(QStringLiteral("tf_Name"), QRect(kFormLeft, 114, 200, 22));
    label(1, QStringLiteral("lbl_Field2"), QStringLiteral("Abbr. Name"), QRect(kFormLeft, 142, 200, 20));
    mShortName = textField(QStringLiteral("tf_ShortName"), QRect(kFormLeft, 162, 72, 22));
    label(2, QStringLiteral("lbl_Field3"), QStringLiteral("Shift Times"), QRect(kFormLeft, 190, 200, 20));
    mShiftTime = textField(QStringLiteral("tf_ShiftTime"), QRect(kFormLeft, 210, 199, 22));
    label(6, QStringLiteral("lbl_Field6"), QStringLiteral("Days Blocked Pre-Shift"), QRect(kFormLeft, 238, 200, 20));
    mBlockDaysPre = popup(QStringLiteral("pum_BlockDaysPre"), QRect(kFormLeft, 258, 60, 22));
    label(7, QStringLiteral("lbl_Field7"), QStringLiteral("Days Blocked Post-Shift"), QRect(kFormLeft, 286, 200, 20));
    mBlockDaysPost = popup(QStringLiteral("pum_BlockDaysPost"), QRect(kFormLeft, 306, 60, 22));
    label(4, QStringLiteral("lbl_StartDay"), QStringLiteral("Start Day"), QRect(kFormLeft, 334, 128, 20));
    mBlockStartDay = popup(QStringLiteral("pum_BlockStartDay"), QRect(kFormLeft, 354, 128, 22));
    label(5, QStringLiteral("lbl_Duration"), QStringLiteral("Duration"), QRect(966, 334, 60, 20));
    mDuration = popup(QStringLiteral("pum_Duration"), QRect(966, 354, 60, 22));

    // A screen reader names each field by its label.
    {
        // Each pair repeats a slot given to label() above, for example 3 for "Type" and so mType.
        // A wrong number would attach a field to another field's label.
        const std::pair<int, QWidget*> buddies[] = {{3, mType},         {0, mName},          {1, mShortName},
                                                    {2, mShiftTime},    {6, mBlockDaysPre},  {7, mBlockDaysPost},
                                                    {4, mBlockStartDay}, {5, mDuration}};
        for (const auto& [slot, field] : buddies)
            mLabels[static_cast<std::size_t>(slot)]->setBuddy(field);
    }

    mTitleParticipants = new QLabel(QStringLiteral("Participants"), this);
    mTitleParticipants->setObjectName(QStringLiteral("lbl_TitleParticipants"));
    // Starting from the label's own font keeps its family and size and changes just the weight.
    QFont bold = mTitleParticipants->font();
    bold.setBold(true);
    mTitleParticipants->setFont(bold);
    anchors().add(mTitleParticipants, QRect(kFormLeft, 396, 200, 20), kTopRight);

    // Two columns of three boxes, filled downwards: indexes 0 to 2 at x = 826 and 3 to 5 at x =
    // 928, so box 4 sits at (928, 441). The loop indexes both arrays by box number, so a larger
    // ParticipantBox::kCount needs more entries in each.
    static constexpr int kBoxLeft[] = {826, 826, 826, 928, 928, 928};
    static constexpr int kBoxTop[] = {420, 441, 461, 420, 441, 461};
    for (int i = 0; i < ParticipantBox::kCount; ++i) {
        auto* box = new ParticipantBox(i, this);
        box->setEnabled(false);
        anchors().add(box, QRect(kBoxLeft[i], kBoxTop[i], 66, 20), kTopRight);
        mBoxes[static_cast<std::size_t>(i)] = box;
        // The pointer is captured by value because the local variable ends with the loop pass,
        // while the connection lives on. Passing it along lets one handler serve all the boxes.
        connect(box, &ProgramCheckBox::Action, this, [this, box] { Platform::guard([&] { chk_Participants_Action(box); }); });
    }

    buildNewButton(QRect(721, 510, 80, 20));

    connect(mName, &ProgramTextField::TextChange, this, [this] { Platform::guard([&] { tf_Name_TextChange(); }); });
    connect(mShortName, &ProgramTextField::TextChange, this,
            [this] { Platform::guard([&] { tf_ShortName_TextChange(); }); });
    connect(mShiftTime, &ProgramTextField::TextChange, this,
            [this] { Platform::guard([&] { tf_ShiftTime_TextChange(); }); });
    connect(mType, &ProgramPopupMenu::ChangeTriggered, this, [this] { Platform::guard([&] { pum_Type_ChangeTriggered(); }); });
    connect(mBlockStartDay, &ProgramPopupMenu::ChangeTriggered, this,
            [this] { Platform::guard([&] { pum_BlockStartDay_ChangeTriggered(); }); });
    connect(mDuration, &ProgramPopupMenu::ChangeTriggered, this,
            [this] { Platform::guard([&] { pum_Duration_ChangeTriggered(); }); });
    connect(mBlockDaysPre, &ProgramPopupMenu::ChangeTriggered, this,
            [this] { Platform::guard([&] { pum_BlockDaysPre_ChangeTriggered(); }); });
    connect(mBlockDaysPost, &ProgramPopupMenu::ChangeTriggered, this,
            [this] { Platform::guard([&] { pum_BlockDaysPost_ChangeTriggered(); }); });
}

cc_Shifts::~cc_Shifts() = default;

// Tells the base page which columns make up a record and how to treat their values. ListRowTexts,
// ShowRecord and ShowStored read these same columns, so one added here usually needs a line in
// each of them.
std::vector<RecordEditorPage::Column> cc_Shifts::RecordColumns() const
{
    return {{kName, ColumnKind::Text},           {kShortName, ColumnKind::Text},
            {kType, ColumnKind::Integer},        {kShiftTime, ColumnKind::Text},
            {kBlockStartDay, ColumnKind::Integer}, {kDuration, ColumnKind::Integer},
            {kBlockDaysPre, ColumnKind::Integer}, {kBlockDaysPost, ColumnKind::Integer},
            {kParticipants, ColumnKind::Integer}};
}

void cc_Shifts::Opened()
{
    Platform::guard([&] {
        // The pop-ups hold their rows before any shift can be loaded into them.
        if (!mPopupsFilled) {
            // AddRow appends, so without this flag a second opening of the page would list the
            // choices twice.
            mPopupsFilled = true;
            pum_Type_Open();
            pum_BlockStartDay_Open();
            pum_Duration_Open();
            pum_BlockDays_Open(mBlockDaysPre);
            pum_BlockDays_Open(mBlockDaysPost);
        }
        RecordEditorPage::Opened();
    });
}

void cc_Shifts::Closing()
{
    Roster::DropShiftDictAll();
}

// Gives nullptr for an index outside 0 to kCount - 1, so a caller with an unchecked index must
// test the result.
ParticipantBox* cc_Shifts::chk_Participants(int index) const
{
    if (index < 0 || index >= ParticipantBox::kCount)
        return nullptr;
    return mBoxes[static_cast<std::size_t>(index)];
}

// The list's short form of a type, used both when a row is built and when the user picks another
// type, so the two agree. A night shift reads "NS" here but "Night Shift" in the pop-up. An
// unknown type gives an empty text and so a blank cell.
QString cc_Shifts::ShiftTypeToShortName(std::int64_t type)
{
    switch (type) {
    case Roster::Shift::Types::Weekday:
        return QStringLiteral("WD");
    case Roster::Shift::Types::Weekend:
        return QStringLiteral("WE");
    case Roster::Shift::Types::PublicHoliday:
        return QStringLiteral("PH");
    case Roster::Shift::Types::NightShift:
        return QStringLiteral("NS");
    case Roster::Shift::Types::NonOT:
        return QStringLiteral("Non-OT");
    default:
        return QString();
    }
}

void cc_Shifts::ToggleControls(bool enable)
{
    ToggleControls(enable, false);
}

// Enabling and clearing are separate: with clear false the controls keep what they show. The list
// of controls names its element type because pointers to different widget classes would not let
// the compiler deduce one.
void cc_Shifts::ToggleControls(bool enable, bool clear)
{
    // The days-blocked-before pop-up goes with its twin: left disabled, its
    // stored value could be seen but never changed.
    for (QWidget* w : std::initializer_list<QWidget*>{mBlockDaysPost, mBlockDaysPre, mBlockStartDay, mDuration, mType,
                                                      mName, mShortName, mShiftTime})
        w->setEnabled(enable);
    for (ParticipantBox* box : mBoxes)
        box->setEnabled(enable);
    if (!clear)
        return;
    // Index -1 means no row chosen. popupChosen returns early on a negative index, so an emptied
    // pop-up cannot store a value.
    for (ProgramPopupMenu* m : {mBlockDaysPost, mBlockDaysPre, mBlockStartDay, mDuration, mType})
        m->SetListIndexOnly(-1);
    for (ProgramTextField* f : {mName, mShortName, mShiftTime})
        f->SetValueOnly(QString());
    for (ParticipantBox* box : mBoxes)
        box->SetValueOnly(false);
}

void cc_Shifts::ToggleParticipantCheckboxes(bool value)
{
    for (ParticipantBox* box : mBoxes)
        box->SetValueOnly(value);
}

// One text per data column, in the order of the column constants. Text the user typed goes through
// EditorNames::name, as it does in textChanged, so a rebuilt row and an edited cell look alike.
QList<Platform::ShownText> cc_Shifts::ListRowTexts(const Record& record) const
{
    return {ShiftTypeToShortName(integer(record, kType)),
            EditorNames::name(record.value(kName).toString()),
            EditorNames::name(record.value(kShortName).toString()),
            EditorNames::name(record.value(kShiftTime).toString()),
            QString::number(integer(record, kBlockDaysPre)),
            QString::number(integer(record, kBlockDaysPost)),
            Module_Global::DayFromDayOfWeek(integer(record, kBlockStartDay)),
            QString::number(integer(record, kDuration))};
}

// The insert and the removal of leftover rules share one transaction, so the new shift is not
// committed with old rules still naming its key. Columns other than Name take the table's
// defaults.
void cc_Shifts::InsertNewRecord()
{
    SQLiteDatabase& db = Module_Database::db();
    SQLiteTransaction transaction(db);
    db.ExecuteSQL(QStringLiteral("INSERT INTO ") + TableName() + QStringLiteral("(Name) ")
                  + QStringLiteral("VALUES('New Shift')"));
    // A document whose keys may be handed out again can still hold rules of a
    // shift deleted before they went with it; they are not the new shift's.
    const bool rulesGone = deleteRulesNaming(db.LastRowID()) > 0;
    transaction.commit();
    // The rule dictionary is reset after the commit, and just when a rule was really deleted;
    // otherwise it still matches the table and can stay.
    if (rulesGone)
        Roster::setMinSumLevelDict(nullptr);
}

// Rules and shift go in one transaction, with the base class deleting the shift's own row in
// between. If the two were committed separately, a failure between them could leave a shift
// without its rules or rules without their shift.
void cc_Shifts::DeleteRecord(std::int64_t key)
{
    SQLiteDatabase& db = Module_Database::db();
    // A rule left naming the key would name whatever shift is given it next.
    SQLiteTransaction transaction(db);
    const bool rulesGone = deleteRulesNaming(key) > 0;
    RecordEditorPage::DeleteRecord(key);
    transaction.commit();
    if (rulesGone)
        Roster::setMinSumLevelDict(nullptr);
}

// The shift keys sit inside the text of the Rule column, so SQL alone does not select the rows:
// every rule is read and ShiftRuleRecord::namesShift decides. Returns how many were deleted; if
// two of five rules name the shift, the result is 2. It opens no transaction itself, so the caller
// must hold one for its own change and these deletions to stand together.
int cc_Shifts::deleteRulesNaming(std::int64_t shiftID)
{
    SQLiteDatabase& db = Module_Database::db();
    int deleted = 0;
    for (const auto& row : db.SelectSQL(QStringLiteral("SELECT Rule_ID, Rule FROM ShiftRules"))) {
        if (!ShiftRuleRecord::namesShift(row.text(QStringLiteral("Rule")), shiftID))
            continue;
        db.ExecuteSQL(QStringLiteral("DELETE FROM ShiftRules WHERE Rule_ID = ?"),
                      {SqlValue(static_cast<long long>(row.integer(QStringLiteral("Rule_ID"))))});
        ++deleted;
    }
    return deleted;
}

// A result of 1 lets the deletion go on; whatever else the alert returns keeps the shift.
bool cc_Shifts::ConfirmDelete()
{
    return modAlerts::Alert(modAlerts::AlertTypes::Caution, EditableListBox::kTrashConfirmation, kDeleteExplanation,
                            QStringLiteral("Proceed"), QStringLiteral("Cancel"), QString(), nullptr)
        == 1;
}

Platform::ShownText cc_Shifts::RecordTitle(const Record& record) const
{
    return EditorNames::name(record.value(kName).toString());
}

// Loads the whole form from one record. The pop-ups are set by stored value, not by position,
// which is why they must have their rows by now.
void cc_Shifts::ShowRecord(const Record& record)
{
    mType->SelectRowTagValue(tag(integer(record, kType)));
    mName->SetValueOnly(record.value(kName).toString());
    mShortName->SetValueOnly(record.value(kShortName).toString());
    mShiftTime->SetValueOnly(record.value(kShiftTime).toString());
    mBlockDaysPre->SelectRowTagValue(tag(integer(record, kBlockDaysPre)));
    mBlockDaysPost->SelectRowTagValue(tag(integer(record, kBlockDaysPost)));
    mDuration->SelectRowTagValue(tag(integer(record, kDuration)));
    mBlockStartDay->SelectRowTagValue(tag(integer(record, kBlockStartDay)));
    showParticipants(integer(record, kParticipants));
}

// The set is a bit mask and each box tests its own mask against it, so the ticks are derived from
// the stored number alone and not from what the boxes showed before.
void cc_Shifts::showParticipants(std::int64_t set)
{
    for (ParticipantBox* box : mBoxes)
        box->SetValueOnly(Roster::IsParticipant(box->mask(), set));
}

void cc_Shifts::ShowNoSelection()
{
    ToggleControls(false, true);
}

// InsertNewRecord stores the placeholder "New Shift", so the name is the field to edit first.
QWidget* cc_Shifts::NewRecordFocus() const
{
    return mName;
}

// The tag is what gets stored; the row text is for display. A further type needs a row here and a
// case in ShiftTypeToShortName, or its list cell stays blank.
void cc_Shifts::pum_Type_Open()
{
    mType->AddRow(QStringLiteral("Weekday"), tag(Roster::Shift::Types::Weekday));
    mType->AddRow(QStringLiteral("Weekend"), tag(Roster::Shift::Types::Weekend));
    mType->AddRow(QStringLiteral("Public Holiday"), tag(Roster::Shift::Types::PublicHoliday));
    mType->AddRow(QStringLiteral("Night Shift"), tag(Roster::Shift::Types::NightShift));
    mType->AddRow(QStringLiteral("Day Session (non-OT)"), tag(Roster::Shift::Types::NonOT));
}

void cc_Shifts::pum_BlockStartDay_Open()
{
    // Monday first, Sunday last; the tags keep 1 = Sunday.
    mBlockStartDay->AddRow(QStringLiteral("N/A"), tag(0));
    // Position and tag differ: "N/A" is row 0 with tag 0, Monday is row 1 with tag 2, Saturday is
    // row 6 with tag 7, and Sunday is row 7 with tag 1. Code must therefore go through the tag,
    // not the index.
    for (int n = 2; n <= 7; ++n)
        mBlockStartDay->AddRow(Module_Global::DayFromDayOfWeek(n), tag(n));
    mBlockStartDay->AddRow(Module_Global::DayFromDayOfWeek(1), tag(1));
}

// Durations run from 1 to 7 days, so unlike the blocked days there is no row for 0.
void cc_Shifts::pum_Duration_Open()
{
    for (int n = 1; n <= 7; ++n)
        mDuration->AddRow(QString::number(n), tag(n));
}

// Serves both blocked-days pop-ups, so the ranges before and after a shift stay the same. Here 0
// is a real choice.
void cc_Shifts::pum_BlockDays_Open(ProgramPopupMenu* menu)
{
    for (int n = 0; n <= 6; ++n)
        menu->AddRow(QString::number(n), tag(n));
}

// Shared by the three text fields. The record is updated first and the list cell follows only on
// success, so the list does not show a text that was not accepted. The raw text is stored;
// EditorNames::name shapes just what the list shows.
void cc_Shifts::textChanged(ProgramTextField* field, const QString& column, int listColumn)
{
    const int row = lb_List()->selectedRow();
    if (row < 0)
        return;
    const QString text = field->text();
    if (UpdateRecordInfo(column, text))
        lb_List()->setCellText(row, listColumn, EditorNames::name(text));
}

void cc_Shifts::tf_Name_TextChange()
{
    textChanged(mName, kName, kNameColumn);
}

void cc_Shifts::tf_ShortName_TextChange()
{
    textChanged(mShortName, kShortName, kShortNameColumn);
}

void cc_Shifts::tf_ShiftTime_TextChange()
{
    textChanged(mShiftTime, kShiftTime, kShiftTimeColumn);
}

// Shared by the five pop-ups. It stores the row's tag: choosing Sunday, row 7, stores 1 and puts
// the row's text in the list. The type column is the exception and gets the short form, matching
// ListRowTexts.
void cc_Shifts::popupChosen(ProgramPopupMenu* menu, const QString& column, int listColumn)
{
    const int index = menu->currentIndex();
    const int row = lb_List()->selectedRow();
    // No row chosen is never the user's doing: there is nothing to store.
    if (index < 0 || row < 0)
        return;
    const std::int64_t value = menu->RowTag(index).toLongLong();
    if (!UpdateRecordInfo(column, value))
        return;
    lb_List()->setCellText(row, listColumn,
                           listColumn == kTypeColumn ? ShiftTypeToShortName(value) : menu->itemText(index));
}

void cc_Shifts::pum_Type_ChangeTriggered()
{
    popupChosen(mType, kType, kTypeColumn);
}

void cc_Shifts::pum_BlockStartDay_ChangeTriggered()
{
    popupChosen(mBlockStartDay, kBlockStartDay, kStartDayColumn);
}

void cc_Shifts::pum_Duration_ChangeTriggered()
{
    popupChosen(mDuration, kDuration, kDurationColumn);
}

void cc_Shifts::pum_BlockDaysPre_ChangeTriggered()
{
    popupChosen(mBlockDaysPre, kBlockDaysPre, kBlockDaysPreColumn);
}

void cc_Shifts::pum_BlockDaysPost_ChangeTriggered()
{
    popupChosen(mBlockDaysPost, kBlockDaysPost, kBlockDaysPostColumn);
}

// Works out the new participant set from the cached record rather than from the ticks, so when a
// single level changes, bits that no box stands for are kept. With no record selected there is
// nothing to change.
void cc_Shifts::chk_Participants_Action(ParticipantBox* sender)
{
    const std::optional<Record> record = SelectedRecord();
    if (!record)
        return;
    const std::int64_t current = integer(*record, kParticipants);
    const bool checked = sender->isChecked();
    std::int64_t set = 0;
    // Box 0 stands for all levels. Ticking it adds every bit of kAllLevels to the current set;
    // unticking it stores 0. The other boxes are brought to the same state first.
    if (sender->index() == 0) {
        ToggleParticipantCheckboxes(checked);
        set = checked ? (current | ParticipantBox::kAllLevels) : 0;
    } else {
        // A masked clear: an exclusive or would set the bit again whenever the
        // box and the cached set disagree.
        set = checked ? (current | sender->mask()) : (current & ~sender->mask());
    }
    // Box 0 follows the result: it loses its tick when one level is taken out and gains it when
    // the last missing level is added.
    mBoxes[0]->SetValueOnly(set == ParticipantBox::kAllLevels);
    UpdateRecordInfo(kParticipants, set);
}

// Puts one column back to what the cached record holds, in the form and in the list, and leaves
// the other fields as they are. An unknown column name changes nothing.
void cc_Shifts::ShowStored(const QString& column)
{
    const std::optional<Record> record = SelectedRecord();
    const int row = lb_List()->selectedRow();
    if (!record || row < 0)
        return;
    // The whole row is built although one cell is used, so the restored cell is formatted just as
    // when the list was filled.
    const QList<Platform::ShownText> cells = ListRowTexts(*record);
    auto restoreCell = [&](int listColumn) { lb_List()->setCellText(row, listColumn, cells.value(listColumn)); };
    if (column == kName) {
        mName->SetValueOnly(record->value(kName).toString());
        restoreCell(kNameColumn);
    } else if (column == kShortName) {
        mShortName->SetValueOnly(record->value(kShortName).toString());
        restoreCell(kShortNameColumn);
    } else if (column == kShiftTime) {
        mShiftTime->SetValueOnly(record->value(kShiftTime).toString());
        restoreCell(kShiftTimeColumn);
    } else if (column == kType) {
        mType->SelectRowTagValue(tag(integer(*record, kType)));
        restoreCell(kTypeColumn);
    } else if (column == kBlockStartDay) {
        mBlockStartDay->SelectRowTagValue(tag(integer(*record, kBlockStartDay)));
        restoreCell(kStartDayColumn);
    } else if (column == kDuration) {
        mDuration->SelectRowTagValue(tag(integer(*record, kDuration)));
        restoreCell(kDurationColumn);
    } else if (column == kBlockDaysPre) {
        mBlockDaysPre->SelectRowTagValue(tag(integer(*record, kBlockDaysPre)));
        restoreCell(kBlockDaysPreColumn);
    } else if (column == kBlockDaysPost) {
        mBlockDaysPost->SelectRowTagValue(tag(integer(*record, kBlockDaysPost)));
        restoreCell(kBlockDaysPostColumn);
    } else if (column == kParticipants) {
        // Participants have no list column, so there is no cell to restore.
        showParticipants(integer(*record, kParticipants));
    }
}

} // namespace cc_Shifts
