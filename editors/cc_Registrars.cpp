/*
 * Edits the rows of the Registrars table as a list with a detail form, together with the leave
 * periods of the selected registrar. RecordEditorPage carries the list and the selection; the
 * overrides here supply columns, row texts, titles and form filling. A field change runs its
 * handler, which writes one column through UpdateRecordInfo and patches the list cell only when
 * that succeeds. ShowRecord and ShowNoSelection set mSelectedID, the key the leave list and the
 * new leave form work from, with -1 for no registrar. The pop-ups must be filled before a record
 * is shown, and the leave form is built on first use.
 */
#include "editors/cc_Registrars.h"
#include "editors/ShownNames.h"
#include "editors/StoredDates.h"

#include "core/Module_Database.h"
#include "core/Module_Global.h"
#include "controls/CalendarChooserButton.h"
#include "controls/EditableListBox.h"
#include "controls/ProgramComboBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextArea.h"
#include "controls/ProgramTextField.h"
#include "controls/CaptionHeaderView.h"
#include "platform/Conventions.h"
#include "platform/SQLiteDatabase.h"
#include "platform/Services.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ShownText.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>

namespace cc_Registrars {

namespace {

// The column numbers follow the captions given to buildList and the order of the texts in
// ListRowTexts; moving a column means changing all three.
constexpr int kNameColumn = 0;
constexpr int kLevelColumn = 1;
constexpr int kTransitionColumn = 2;
constexpr int kNotesColumn = 3;
// The highest level a registrar can hold and stay. The five captions in pum_level_Open and the
// literal 5 in the SQL of LevelUp state the same limit and must change with it.
constexpr int kLastLevel = 5;

// These are both column names of the Registrars table and the keys under which a Record holds its
// values.
const QString kLastName = QStringLiteral("LastName");
const QString kFirstName = QStringLiteral("FirstName");
const QString kLevel = QStringLiteral("Level");
const QString kTransition = QStringLiteral("Transition");
const QString kNotes = QStringLiteral("Notes");
// The stored texts of the Transition column. LevelUp spells both out in its SQL, so a new spelling
// here would leave its conditions matching nothing that the pop-up writes.
const QString kStart = QStringLiteral("start");
const QString kMid = QStringLiteral("mid");

// The list cell and the title share this form, "Last, First", so an edit can update both from the
// same two values.
Platform::ShownText nameCell(const QString& last, const QString& first)
{
    return EditorNames::fullName(last, first);
}

// The list only marks that notes exist, with a star; the text itself is read in the form.
QString notesCell(const QString& notes)
{
    return notes.isEmpty() ? QString() : QStringLiteral("*");
}

} // namespace

const QString cc_Registrars::kLevelUpTip = QStringLiteral("Move all registrars up one level");

// Builds the whole page except the new leave form, which waits for buildLeaveForm. The record
// fields start disabled and stay so until ToggleControls is told that a registrar is selected.
cc_Registrars::cc_Registrars(QWidget* parent) : RecordEditorPage(parent)
{
    setObjectName(QStringLiteral("cc_Registrars"));
    setToolTip(kLevelUpTip);
    setFocusPolicy(Qt::NoFocus);
    constexpr int kTopRight = PageAnchors::Top | PageAnchors::Right;
    constexpr int kRightBottom = PageAnchors::Right | PageAnchors::Bottom;

    auto label = [&](const QString& name, const QString& text, const QRect& r, int edges, bool bold = false) {
        return anchors().addLabel(this, name, text, r, edges, bold);
    };
    auto textField = [&](const QString& name, const QRect& r, int edges) {
        auto* f = new ProgramTextField(this);
        f->setObjectName(name);
        anchors().add(f, r, edges);
        return f;
    };
    auto popup = [&](const QString& name, const QRect& r) {
        auto* m = new ProgramPopupMenu(this);
        m->setObjectName(name);
        m->setEnabled(false);
        anchors().add(m, r, kTopRight);
        return m;
    };
    auto button = [&](const QString& name, const QString& text, const QRect& r, int edges) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        anchors().add(b, r, edges);
        return b;
    };
    // Captions, widths and button columns each have five entries, one for each column. The fifth
    // holds only the trash button, which is why ListRowTexts returns four texts.
    buildList(QRect(20, 74, 400, 424),
              {QStringLiteral("Name"), QStringLiteral("Level"), QStringLiteral("Transition"), QStringLiteral("Notes"),
               QStringLiteral(" ")},
              QStringLiteral("*, 50, 70, 50, 20"), QStringLiteral(",,,,trash"));
    lb_List()->setObjectName(QStringLiteral("lb_Registrars"));
    buildTitles(QRect(20, 20, 288, 20), QStringLiteral("Registrar List"), QRect(440, 20, 250, 20),
                QStringLiteral("No Selection"));
    lbl_TitleList()->setObjectName(QStringLiteral("lbl_TitleRegistrarList"));
    lbl_TitleSingle()->setObjectName(QStringLiteral("lbl_TitleRegistrar"));

    mLabelLastName = label(QStringLiteral("lbl_LastName"), QStringLiteral("Last Name"), QRect(440, 52, 71, 20), kTopRight);
    mLastName = textField(QStringLiteral("tf_LastName"), QRect(440, 74, 250, 22), kTopRight);
    mLastName->setEnabled(false);
    mLabelTransition
        = label(QStringLiteral("lbl_Transition"), QStringLiteral("Transitions"), QRect(535, 164, 83, 20), kTopRight);
    mLabelNotes = label(QStringLiteral("lbl_Notes"), QStringLiteral("Notes"), QRect(440, 219, 83, 20), kTopRight);
    mFirstName = textField(QStringLiteral("tf_FirstName"), QRect(440, 130, 250, 22), kTopRight);
    mFirstName->setEnabled(false);
    mLevel = popup(QStringLiteral("pum_level"), QRect(440, 187, 80, 20));
    mTransition = popup(QStringLiteral("pum_Transition"), QRect(535, 187, 155, 20));
    mNotes = new ProgramTextArea(this);
    mNotes->setObjectName(QStringLiteral("ta_Notes"));
    // Tab leaves the notes for the next field instead of putting a tab character into the stored
    // text.
    mNotes->setTabChangesFocus(true);
    mNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mNotes->setEnabled(false);
    anchors().add(mNotes, QRect(440, 241, 250, 257), PageAnchors::Top | PageAnchors::Right | PageAnchors::Bottom);
    buildNewButton(QRect(340, 510, 80, 20));
    btn_New()->setObjectName(QStringLiteral("btn_NewRegistrar"));
    mLabelLevel = label(QStringLiteral("lbl_Level"), QStringLiteral("Year"), QRect(440, 164, 54, 20), kTopRight);
    mLabelFirstName
        = label(QStringLiteral("lbl_FirstName"), QStringLiteral("First Name"), QRect(440, 108, 71, 20), kTopRight);
    mLevelUp = button(QStringLiteral("btn_LevelUp"), QStringLiteral("Level Up"), QRect(20, 510, 80, 20),
                      PageAnchors::Left | PageAnchors::Bottom);
    mTitleLeave = label(QStringLiteral("lbl_TitleLeave"), QStringLiteral("Leave"), QRect(711, 20, 331, 20), kTopRight, true);

    mLeave = new EditableListBox(this);
    mLeave->setObjectName(QStringLiteral("lb_Leave"));
    mLeave->setColumnCount(5);
    // The header is replaced before the captions and the column widths are set, because both
    // belong to the header in place at that moment.
    mLeaveHeader = new CaptionHeaderView(mLeave);
    mLeave->setHorizontalHeader(mLeaveHeader);
    mLeaveHeader->setCaptions({QStringLiteral("Start Date"), QStringLiteral("End Date"), QStringLiteral("Dur"),
                               QStringLiteral("Type"), QStringLiteral(" ")});
    mLeaveHeader->show();
    mLeave->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mLeave->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mLeave->BuiltInButtonColumns = QStringLiteral(",,,,trash");
    mLeave->ConfirmTrash = true;
    // Names a leave period by its type and dates, such as "Annual, " followed by the first day, "
    // to " and the last day. The type was added as a ShownText, so its accessible form is read;
    // the dates are plain cell text.
    mLeave->RowName = [this](int row) {
        return mLeave->cellAccessibleText(row, 3) + QStringLiteral(", ") + mLeave->cellText(row, 0)
            + QStringLiteral(" to ") + mLeave->cellText(row, 1);
    };
    // Held at top and bottom, the list takes up the change in page height, while the New button
    // and the leave form below it keep their distance from the bottom. At design size the list
    // ends at 74 + 234 = 308, just above the button at 320 and the form at 332.
    anchors().add(mLeave, QRect(711, 74, 369, 234), PageAnchors::Top | PageAnchors::Right | PageAnchors::Bottom);
    mLeave->setColumnWidths(QStringLiteral("*,*,40,*, 20"));
    mLeave->Open();

    mNewLeave = button(QStringLiteral("btn_NewLeave"), QStringLiteral("New"), QRect(1000, 320, 80, 20), kRightBottom);
    mNewLeave->setEnabled(false);
    mRegCount = label(QStringLiteral("lbl_RegCount"), QStringLiteral("Total: 0"), QRect(320, 52, 100, 20), kTopRight);
    {
        // The size is scaled from the label's own font, so 10 points become 8.5.
        QFont f = mRegCount->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        mRegCount->setFont(f);
        mRegCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Each call puts its second widget right after its first, so the calls must run as a chain
    // from front to back. buildLeaveForm later inserts its fields between the last two widgets.
    setTabOrder(btn_New(), mLastName);
    setTabOrder(mLastName, mFirstName);
    setTabOrder(mFirstName, mLevel);
    setTabOrder(mLevel, mNotes);
    setTabOrder(mNotes, mTransition);
    setTabOrder(mTransition, mLevelUp);
    setTabOrder(mLevelUp, mNewLeave);

    // A screen reader names each field by its label, and the leave list by its title.
    mLabelLastName->setBuddy(mLastName);
    mLabelFirstName->setBuddy(mFirstName);
    mLabelLevel->setBuddy(mLevel);
    mLabelTransition->setBuddy(mTransition);
    mLabelNotes->setBuddy(mNotes);
    mLeave->setAccessibleName(mTitleLeave->text());

    // The list is only ever filled by a refresh, so its row count is the
    // number of registrars the last refresh read.
    auto recount = [this] { mRegCount->setText(QStringLiteral("Total: ") + QString::number(lb_List()->rowCount())); };
    QAbstractItemModel* model = static_cast<QAbstractItemView*>(lb_List())->model();
    // A model reports added rows, removed rows and a reset by separate signals. All three are
    // needed, or the total would go stale after one kind of change.
    connect(model, &QAbstractItemModel::rowsInserted, this, recount);
    connect(model, &QAbstractItemModel::rowsRemoved, this, recount);
    connect(model, &QAbstractItemModel::modelReset, this, recount);

    // From here on a change in a field can write to the database. Platform::guard wraps each
    // handler, so that an exception is dealt with there and does not travel through Qt's signal
    // delivery.
    connect(mLastName, &ProgramTextField::TextChange, this, [this] { Platform::guard([&] { tf_LastName_TextChange(); }); });
    connect(mFirstName, &ProgramTextField::TextChange, this, [this] { Platform::guard([&] { tf_FirstName_TextChange(); }); });
    connect(mLevel, &ProgramPopupMenu::ChangeTriggered, this, [this] { Platform::guard([&] { pum_level_ChangeTriggered(); }); });
    connect(mTransition, &ProgramPopupMenu::ChangeTriggered, this,
            [this] { Platform::guard([&] { pum_Transition_ChangeTriggered(); }); });
    connect(mNotes, &ProgramTextArea::TextChange, this, [this] { Platform::guard([&] { ta_Notes_TextChange(); }); });
    connect(mLevelUp, &QPushButton::clicked, this, [this] { Platform::guard([&] { btn_LevelUp_Action(); }); });
    connect(mLeave, &EditableListBox::ButtonPressed, this, [this](const QString& name, int row, int column) {
        Platform::guard([&] { lb_Leave_ButtonPressed(name, row, column); });
    });
    connect(mNewLeave, &QPushButton::clicked, this, [this] { Platform::guard([&] { AddNewLeave(); }); });
}

// mSaveLeave doubles as the sign that the form exists. The method is const so that const callers
// can ask for the form, and the cast is needed because building creates widgets and sets members.
void cc_Registrars::ensureLeaveForm() const
{
    if (!mSaveLeave)
        const_cast<cc_Registrars*>(this)->buildLeaveForm();
}

// Must run only once for a page, since a second run would create every widget and connection
// again; ensureLeaveForm sees to that. Each widget is hidden explicitly, so showing the page does
// not bring the form up with it, and ToggleNewLeaveControls decides when it appears.
void cc_Registrars::buildLeaveForm()
{
    constexpr int kRightBottom = PageAnchors::Right | PageAnchors::Bottom;
    auto label = [&](const QString& name, const QString& text, const QRect& r, bool bold = false) {
        QLabel* l = anchors().addLabel(this, name, text, r, kRightBottom, bold);
        l->hide();
        return l;
    };
    auto dateField = [&](const QString& name, const QRect& r) {
        auto* f = new ProgramTextField(this);
        f->setObjectName(name);
        // The date can only be set through the picker, so the field's text and the day it keeps
        // stay together.
        f->setReadOnly(true);
        f->hide();
        anchors().add(f, r, kRightBottom);
        return f;
    };
    auto chooser = [&](const QString& name, const QRect& r) {
        auto* b = new CalendarChooserButton(this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
        anchors().add(b, r, kRightBottom);
        return b;
    };
    mLabelStartDate = label(QStringLiteral("lbl_StartDate"), QStringLiteral("Start Date"), QRect(711, 364, 135, 20));
    mLabelEndDate = label(QStringLiteral("lbl_EndDate"), QStringLiteral("End Date"), QRect(907, 364, 135, 20));
    mStartDate = dateField(QStringLiteral("tf_StartDate"), QRect(711, 396, 150, 22));
    mStartButton = chooser(QStringLiteral("ccb_StartDate"), QRect(861, 396, 25, 22));
    mEndButton = chooser(QStringLiteral("ccb_EndDate"), QRect(1055, 396, 25, 22));
    mEndDate = dateField(QStringLiteral("tf_EndDate"), QRect(905, 396, 150, 22));
    mType = new ProgramComboBox(this);
    mType->setObjectName(QStringLiteral("cb_Type"));
    // Without Qt's completer a typed leave type is not completed to a listed one. This matters
    // because InsertNewLeave stores the box's current text as it stands.
    mType->setCompleter(nullptr);
    mType->hide();
    anchors().add(mType, QRect(706, 454, 155, 20), kRightBottom);
    mLabelType = label(QStringLiteral("lbl_Type"), QStringLiteral("Leave Type"), QRect(711, 430, 135, 20));
    mSaveLeave = new QPushButton(QStringLiteral("Save"), this);
    mSaveLeave->setObjectName(QStringLiteral("btn_SaveLeave"));
    mSaveLeave->hide();
    anchors().add(mSaveLeave, QRect(1000, 510, 80, 20), kRightBottom);
    mTitleNewLeave = label(QStringLiteral("lbl_TitleNewLeave"), QStringLiteral("New Leave"), QRect(711, 332, 94, 20), true);
    // Placed for the page's present size, which may no longer be its design size.
    anchors().apply(size());

    mLabelStartDate->setBuddy(mStartDate);
    mLabelEndDate->setBuddy(mEndDate);
    // The box's text part is named by the label too.
    Platform::labelField(mLabelType, mType);
    mStartButton->NameAfterField(mLabelStartDate->text());
    mEndButton->NameAfterField(mLabelEndDate->text());

    // Threads the form into the existing chain after Level Up and ends at the New button again, so
    // tabbing meets the fields in the order they are filled in. The two picker buttons take no
    // focus and are left out.
    setTabOrder(mLevelUp, mStartDate);
    setTabOrder(mStartDate, mEndDate);
    setTabOrder(mEndDate, mType);
    setTabOrder(mType, mSaveLeave);
    setTabOrder(mSaveLeave, mNewLeave);

    // Both buttons share one click handler and pass the field whose day the picker should start
    // from.
    connect(mStartButton, &CanvasButton::PostClick, this,
            [this] { Platform::guard([&] { ccb_PostClick(mStartButton, mStartDate); }); });
    connect(mEndButton, &CanvasButton::PostClick, this,
            [this] { Platform::guard([&] { ccb_PostClick(mEndButton, mEndDate); }); });
    connect(mStartButton, &CalendarChooserButton::ReceivedDate, this,
            [this](const QDate& d) { Platform::guard([&] { ccb_StartDate_ReceivedDate(d); }); });
    connect(mEndButton, &CalendarChooserButton::ReceivedDate, this,
            [this](const QDate& d) { Platform::guard([&] { ccb_EndDate_ReceivedDate(d); }); });
    connect(mStartButton, &CalendarChooserButton::ReceivedClear, this,
            [this] { Platform::guard([&] { mStartDate->SetDateValue(QDate()); }); });
    connect(mEndButton, &CalendarChooserButton::ReceivedClear, this,
            [this] { Platform::guard([&] { mEndDate->SetDateValue(QDate()); }); });
    connect(mSaveLeave, &QPushButton::clicked, this, [this] { Platform::guard([&] { InsertNewLeave(); }); });
    cb_Type_Open();
}

cc_Registrars::~cc_Registrars() = default;

// Level is the one integer column; the readers in this class take it with toLongLong and the
// others as text. The names listed must match the keys used by ShowRecord, ListRowTexts and
// ShowStored.
std::vector<RecordEditorPage::Column> cc_Registrars::RecordColumns() const
{
    return {{kLastName, ColumnKind::Text},
            {kFirstName, ColumnKind::Text},
            {kLevel, ColumnKind::Integer},
            {kTransition, ColumnKind::Text},
            {kNotes, ColumnKind::Text}};
}

// The pop-ups are filled before the base class opens the page, because showLevel and
// showTransition select rows by index and need those rows to exist. mOpened keeps a second opening
// from adding the rows again.
void cc_Registrars::Opened()
{
    Platform::guard([&] {
        if (!mOpened) {
            mOpened = true;
            pum_level_Open();
            pum_Transition_Open();
        }
        RecordEditorPage::Opened();
    });
}

// The New button for leave follows the selection too, since a period needs a registrar to belong
// to. The fields of the leave form are not switched here; RefreshLeaveListbox hides them whenever
// another record is shown.
void cc_Registrars::ToggleControls(bool enable)
{
    mLastName->setEnabled(enable);
    mFirstName->setEnabled(enable);
    mLevel->setEnabled(enable);
    mTransition->setEnabled(enable);
    mNotes->setEnabled(enable);
    mNewLeave->setEnabled(enable);
}

// The texts stand in the order of the column constants. An empty Level reads as 0 and is listed as
// 0.
QList<Platform::ShownText> cc_Registrars::ListRowTexts(const Record& record) const
{
    return {nameCell(record.value(kLastName).toString(), record.value(kFirstName).toString()),
            QString::number(record.value(kLevel).toLongLong()), record.value(kTransition).toString(),
            notesCell(record.value(kNotes).toString())};
}

// Adds a row with the table's default values and clears leave already filed under its key, as one
// transaction. LastRowID is read directly after the insert, while it still names the new
// registrar.
void cc_Registrars::InsertNewRecord()
{
    SQLiteDatabase& db = Module_Database::db();
    SQLiteTransaction transaction(db);
    db.ExecuteSQL(QStringLiteral("INSERT INTO Registrars DEFAULT VALUES"));
    // A document whose keys may be handed out again can still hold leave of a
    // registrar deleted before it went with them; it is not the new one's.
    db.ExecuteSQL(QStringLiteral("DELETE FROM Leave WHERE Reg_fID = ?"),
                  {SqlValue(static_cast<long long>(db.LastRowID()))});
    transaction.commit();
}

// Wraps the base class's delete in a transaction with the registrar's leave, so neither is removed
// without the other. The commit must stay last.
void cc_Registrars::DeleteRecord(std::int64_t key)
{
    SQLiteDatabase& db = Module_Database::db();
    // Leave left naming the key would pass to whoever is given it next.
    SQLiteTransaction transaction(db);
    db.ExecuteSQL(QStringLiteral("DELETE FROM Leave WHERE Reg_fID = ?"), {SqlValue(static_cast<long long>(key))});
    RecordEditorPage::DeleteRecord(key);
    transaction.commit();
}

// Without a first name the last name stands alone, with no comma trailing after it. With both
// empty the title is empty.
Platform::ShownText cc_Registrars::RecordTitle(const Record& record) const
{
    const QString last = record.value(kLastName).toString();
    const QString first = record.value(kFirstName).toString();
    return first.isEmpty() ? EditorNames::name(last) : nameCell(last, first);
}

// Row numbers start at 0 and levels at 1, so level 3 selects row 2, while 0 or 6 selects none.
// This relies on pum_level_Open adding the levels in ascending order without gaps.
void cc_Registrars::showLevel(std::int64_t level)
{
    // A stored level the pop-up does not offer shows no row.
    mLevel->SetListIndexOnly(level >= 1 && level <= kLastLevel ? static_cast<int>(level - 1) : -1);
}

// The row numbers follow the order in pum_Transition_Open: 0 is the start of the year, 1 the
// middle.
void cc_Registrars::showTransition(const QString& transition)
{
    mTransition->SetListIndexOnly(transition == kStart ? 0 : 1);
}

// mSelectedID is set first because RefreshLeaveListbox at the end queries by it; the other way
// round, the previous registrar's leave would be listed. The fields are filled with the Only
// setters, as an ordinary change would reach the handlers that write to the database.
void cc_Registrars::ShowRecord(const Record& record)
{
    mSelectedID = SelectedKey().value_or(-1);
    mLastName->SetValueOnly(record.value(kLastName).toString());
    mFirstName->SetValueOnly(record.value(kFirstName).toString());
    showLevel(record.value(kLevel).toLongLong());
    showTransition(record.value(kTransition).toString());
    mNotes->SetValueOnly(record.value(kNotes).toString());
    RefreshLeaveListbox();
}

// With mSelectedID at -1 the closing refresh hides the leave form and empties the leave list
// without running a query.
void cc_Registrars::ShowNoSelection()
{
    mSelectedID = -1;
    mLastName->SetValueOnly(QString());
    mFirstName->SetValueOnly(QString());
    mNotes->SetValueOnly(QString());
    mLevel->SetListIndexOnly(-1);
    mTransition->SetListIndexOnly(-1);
    RefreshLeaveListbox();
}

QWidget* cc_Registrars::NewRecordFocus() const
{
    return mLastName;
}

// Each row carries its level as a tag, one more than its index: "3 (AT1)" is row 2 with tag 3. The
// handler stores the tag, so a caption can be reworded without touching stored data.
void cc_Registrars::pum_level_Open()
{
    const QStringList captions{QStringLiteral("1 (BTY1)"), QStringLiteral("2 (BTY2)"), QStringLiteral("3 (AT1)"),
                               QStringLiteral("4 (AT2)"), QStringLiteral("5 (PF)")};
    for (int i = 0; i < captions.size(); ++i)
        mLevel->AddRow(captions[i], QVariant::fromValue<qint64>(i + 1));
}

// The captions are for reading only; the tags are what the column stores and what LevelUp selects
// by.
void cc_Registrars::pum_Transition_Open()
{
    mTransition->AddRow(QStringLiteral("Start of year"), kStart);
    mTransition->AddRow(QStringLiteral("Middle of year"), kMid);
}

// Serves both name fields, because the list cell and the title show the two parts joined. The
// record is fetched before the write and supplies the part that was not edited.
void cc_Registrars::nameChanged(const QString& column)
{
    const int row = lb_List()->selectedRow();
    const std::optional<Record> record = SelectedRecord();
    if (row < 0 || !record)
        return;
    const QString value = column == kLastName ? mLastName->text() : mFirstName->text();
    if (!UpdateRecordInfo(column, value))
        return;
    // The edited part must come from value, since record is a copy taken before the write and
    // still holds the old text.
    const QString last = column == kLastName ? value : record->value(kLastName).toString();
    const QString first = column == kFirstName ? value : record->value(kFirstName).toString();
    lb_List()->setCellText(row, kNameColumn, nameCell(last, first));
    Platform::showOn(lbl_TitleSingle(), nameCell(last, first));
}

void cc_Registrars::tf_LastName_TextChange()
{
    nameChanged(kLastName);
}

void cc_Registrars::tf_FirstName_TextChange()
{
    nameChanged(kFirstName);
}

// The cell is rewritten with the star or with nothing, so it changes visibly only when notes go
// from empty to filled or back.
void cc_Registrars::ta_Notes_TextChange()
{
    const int row = lb_List()->selectedRow();
    if (row < 0)
        return;
    const QString value = mNotes->toPlainText();
    if (UpdateRecordInfo(kNotes, value))
        lb_List()->setCellText(row, kNotesColumn, notesCell(value));
}

// Does nothing without a selected registrar or a chosen row; an index of -1 is how the form shows
// a level the pop-up does not offer.
void cc_Registrars::pum_level_ChangeTriggered()
{
    const int row = lb_List()->selectedRow();
    const int index = mLevel->currentIndex();
    if (row < 0 || index < 0)
        return;
    const std::int64_t level = mLevel->RowTag(index).toLongLong();
    if (UpdateRecordInfo(kLevel, level))
        lb_List()->setCellText(row, kLevelColumn, level == kLastLevel ? QStringLiteral("PF") : QString::number(level));
}

// The cell shows the stored text itself, "start" or "mid", not the longer caption of the pop-up.
void cc_Registrars::pum_Transition_ChangeTriggered()
{
    const int row = lb_List()->selectedRow();
    const int index = mTransition->currentIndex();
    if (row < 0 || index < 0)
        return;
    const QString value = mTransition->RowTag(index).toString();
    if (UpdateRecordInfo(kTransition, value))
        lb_List()->setCellText(row, kTransitionColumn, value);
}

// Puts the record's value for one column back into its field, leaving the other fields alone. The
// Only setters keep this from counting as a new edit, which would start another write.
void cc_Registrars::ShowStored(const QString& column)
{
    // The list cells and the title change only after a write, so the form
    // alone can be showing what the document refused.
    const std::optional<Record> record = SelectedRecord();
    if (!record)
        return;
    const QVariant value = record->value(column);
    if (column == kLastName)
        mLastName->SetValueOnly(value.toString());
    else if (column == kFirstName)
        mFirstName->SetValueOnly(value.toString());
    else if (column == kLevel)
        showLevel(value.toLongLong());
    else if (column == kTransition)
        showTransition(value.toString());
    else if (column == kNotes)
        mNotes->SetValueOnly(value.toString());
}

// Only the Proceed button leads on; any other answer leaves the document untouched.
void cc_Registrars::btn_LevelUp_Action()
{
    Platform::MessageDialogSpec question;
    question.icon = Platform::DialogIcon::Caution;
    question.message = QStringLiteral("Do you want to advance all registrars by a year?");
    question.explanation = QStringLiteral("Current PFs will be removed.");
    question.actionCaption = QStringLiteral("Proceed");
    question.cancelVisible = true;
    question.parent = this;
    if (Platform::dialogs().showMessageDialog(question) == Platform::DialogButton::Action)
        LevelUp();
}

// Advances everyone marked 'start' at once, asks about each one marked 'mid', then removes those
// who have passed level 5. A registrar at 4 moves to 5 and stays; one at 5 moves to 6 and is
// deleted with their leave. The removals must follow all the updates, as they go by the new
// levels.
void cc_Registrars::LevelUp()
{
    SQLiteDatabase& db = Module_Database::db();
    const bool advanced = WriteDocument(this, [&] {
        // Any failure, not only the database's, leaves the document as it was.
        SQLiteTransaction transaction(db);
        db.ExecuteSQL(QStringLiteral("UPDATE Registrars SET Level = Level + 1 WHERE Transition = 'start'"));
        // The first update does not touch these rows, so the level read here is still the one held
        // before the advance.
        const RowSet rows
            = db.SelectSQL(QStringLiteral("SELECT Reg_ID, LastName, FirstName, Level FROM Registrars WHERE Transition = 'mid'"));
        for (const auto& row : rows) {
            const std::int64_t key = row.integer(QStringLiteral("Reg_ID"));
            const std::int64_t level = row.integer(kLevel);
            // Each part is isolated on its own, so direction controls in a name cannot reorder the
            // rest of the question.
            const QString name = EditorNames::shown(row.text(kFirstName)) + QStringLiteral(" ")
                + EditorNames::shown(row.text(kLastName));
            Platform::MessageDialogSpec question;
            question.icon = Platform::DialogIcon::Caution;
            // Names the year the registrar would move to: a stored level of 2 asks about Year 3.
            // Declining skips this registrar only, and the loop goes on to the next.
            question.message = QStringLiteral("Do you want to advance ") + name + QStringLiteral(" to Year ")
                + QString::number(level + 1) + QStringLiteral("?");
            question.explanation = QStringLiteral("(marked as transition mid year)");
            question.actionCaption = QStringLiteral("Yes");
            question.cancelVisible = true;
            question.parent = this;
            if (Platform::dialogs().showMessageDialog(question) == Platform::DialogButton::Action)
                db.ExecuteSQL(QStringLiteral("UPDATE Registrars SET Level = Level + 1 WHERE Reg_ID = ?"),
                              {SqlValue(static_cast<long long>(key))});
        }
        // Their leave goes with them, as it does for a single delete.
        db.ExecuteSQL(QStringLiteral("DELETE FROM Leave WHERE Reg_fID IN ")
                      + QStringLiteral("(SELECT Reg_ID FROM Registrars WHERE Level > 5)"));
        // Has to come after the leave is deleted, because the subquery above finds that leave
        // through these very rows.
        db.ExecuteSQL(QStringLiteral("DELETE FROM Registrars WHERE Level > 5"));
        transaction.commit();
    });
    if (advanced)
        RefreshRegistrarListbox();
}

// Asks whether the form is shown within the page, not whether it is on screen, so the answer stays
// true while the page itself is hidden. A form not yet built counts as not shown.
bool cc_Registrars::formShown() const
{
    return mSaveLeave && mSaveLeave->isVisibleTo(this);
}

// Showing and clearing are separate: AddNewLeave shows without clearing, while a refresh hides and
// clears. Hiding an unbuilt form returns early, so simply moving through the registrars never
// builds it.
void cc_Registrars::ToggleNewLeaveControls(bool show, bool clear)
{
    // A form never built is hidden and empty already.
    if (!show && !mSaveLeave)
        return;
    ensureLeaveForm();
    for (QWidget* w : std::initializer_list<QWidget*>{mTitleNewLeave, mLabelStartDate, mLabelEndDate, mLabelType,
                                                      mStartDate, mEndDate, mStartButton, mEndButton, mType,
                                                      mSaveLeave})
        w->setVisible(show);
    // The type is kept: the next period is most often of the same kind.
    if (clear) {
        mStartDate->SetDateValueOnly(QDate());
        mEndDate->SetDateValueOnly(QDate());
    }
}

// The dates are not cleared, so pressing New again while the form is open keeps what was already
// picked.
void cc_Registrars::AddNewLeave()
{
    if (mSelectedID == -1)
        return;
    ToggleNewLeaveControls(true, false);
}

// Closes the new leave form first, so dates picked for one registrar cannot be saved under
// another. The same happens after a period is deleted: an entry still open in the form is dropped.
void cc_Registrars::RefreshLeaveListbox()
{
    ToggleNewLeaveControls(false, true);
    mLeave->EmptyAllRows();
    if (mSelectedID == -1)
        return;
    // SQL dates are text with the year first, then month and day, so sorting them as text lists
    // the periods in calendar order.
    const RowSet rows = Module_Database::db().SelectSQL(QStringLiteral("SELECT Leave_ID, Type, StartSQLDate, EndSQLDate ")
                                                            + QStringLiteral("FROM Leave WHERE Reg_fID = ? ")
                                                            + QStringLiteral("ORDER BY StartSQLDate"),
                                                        {SqlValue(static_cast<long long>(mSelectedID))});
    for (const auto& row : rows) {
        const QString startText = row.text(QStringLiteral("StartSQLDate"));
        const QString endText = row.text(QStringLiteral("EndSQLDate"));
        const QDate start = EditorDates::storedDate(startText);
        const QDate end = EditorDates::storedDate(endText);
        // Both the first and the last day count: from the 3rd to the 5th is a distance of 2, plus
        // 1, shown as 3. A period with a missing or unreadable date shows 0.
        const int days = start.isValid() && end.isValid() ? Module_Global::DaysTo(start, end) + 1 : 0;
        const int index = mLeave->addShownRow({EditorDates::shownDate(startText), EditorDates::shownDate(endText),
                                               QString::number(days), EditorNames::name(row.text(QStringLiteral("Type")))});
        // The tag holds the key that the trash button deletes by, so the row's position and its
        // shown texts play no part in finding the record.
        mLeave->setRowTag(index, QVariant::fromValue<qint64>(row.integer(QStringLiteral("Leave_ID"))));
    }
}

// Deletes one period by the key in its row tag. If the write is refused, the list and any open
// form are left as they are.
void cc_Registrars::lb_Leave_ButtonPressed(const QString& name, int row, int /*column*/)
{
    // A release outside the rows names no period.
    if (name.compare(QStringLiteral("Trash"), Qt::CaseInsensitive) != 0 || row < 0 || row >= mLeave->rowCount())
        return;
    const std::int64_t key = mLeave->rowTag(row).toLongLong();
    const bool deleted = WriteDocument(this, [&] {
        Module_Database::db().ExecuteSQL(QStringLiteral("DELETE FROM Leave WHERE Leave_ID = ?"),
                                         {SqlValue(static_cast<long long>(key))});
    });
    if (!deleted)
        return;
    RefreshLeaveListbox();
    mLeave->setSelectedRow(-1);
}

// The picker opens on the day already in the field, or on today when the field has none.
void cc_Registrars::ccb_PostClick(CalendarChooserButton* button, ProgramTextField* field)
{
    const QDate shown = field->DateValue();
    button->SetupDatePicker(shown.isValid() ? shown : Module_Global::TodaysDate(), true);
}

void cc_Registrars::ccb_StartDate_ReceivedDate(const QDate& d)
{
    // The picker is not modal: a day that arrives after the form was closed
    // must not turn up in the next new period.
    if (!formShown() || !d.isValid())
        return;
    // The ordinary setter is used here, as nothing in the form is stored until Save is pressed.
    mStartDate->SetDateValue(d);
    // An empty end date takes the start date, so a single day of leave needs one pick. An end date
    // already there is kept: moving the start from the 10th to the 12th leaves an end on the 10th,
    // which InsertNewLeave then refuses.
    if (mEndDate->text().isEmpty())
        mEndDate->SetDateValue(d);
}

void cc_Registrars::ccb_EndDate_ReceivedDate(const QDate& d)
{
    if (!formShown() || !d.isValid())
        return;
    mEndDate->SetDateValue(d);
}

// Runs once, when the form is built, so "Annual" is the choice for the first period only; later
// ones begin with the type last used.
void cc_Registrars::cb_Type_Open()
{
    for (const QString& type :
         {QStringLiteral("ADO"), QStringLiteral("Annual"), QStringLiteral("Study"), QStringLiteral("Other")})
        mType->AddRow(type, type);
    mType->SetTextOnly(QStringLiteral("Annual"));
}

// Checks the form, inserts the period for the selected registrar, then closes the form and reads
// the list again. Each refusal returns before anything is written.
void cc_Registrars::InsertNewLeave()
{
    if (mSelectedID == -1)
        return;
    // Guarantees that the field pointers below exist even if New was never pressed; the fresh
    // fields are then empty and the first check turns the call away.
    ensureLeaveForm();
    // The fields keep the chosen day beside the shown text, so nothing is parsed back.
    const QDate start = mStartDate->DateValue();
    const QDate end = mEndDate->DateValue();
    if (mStartDate->text().isEmpty() || mEndDate->text().isEmpty() || !start.isValid() || !end.isValid()) {
        Platform::dialogs().messageBox(QStringLiteral("Please fill in all fields"), this);
        return;
    }
    // Equal dates pass, as they mean one day of leave.
    if (end < start) {
        Platform::dialogs().messageBox(EditorDates::kEndBeforeStart, this);
        return;
    }
    // Refused, the form stays open with what was entered.
    const bool inserted = WriteDocument(this, [&] {
        // The dates go in as SQL date text, the form that RefreshLeaveListbox reads back and sorts
        // by.
        Module_Database::db().ExecuteSQL(
            QStringLiteral("INSERT INTO Leave (Reg_fID, StartSQLDate, EndSQLDate, Type) VALUES (?, ?, ?, ?)"),
            {SqlValue(static_cast<long long>(mSelectedID)), SqlValue(Platform::toSQLDate(start)),
             SqlValue(Platform::toSQLDate(end)), SqlValue(mType->currentText())});
    });
    if (!inserted)
        return;
    ToggleNewLeaveControls(false, true);
    RefreshLeaveListbox();
}

} // namespace cc_Registrars
