/*
 * Runs the page that edits training terms, from building its controls to storing each change. A
 * pop-up choice goes through popupChosen to UpdateRecordInfo, and the list cell follows only if
 * that succeeds. A date takes a longer path: the button click notes the selected key, the picked
 * day is set on the field, and the field's TextChange leads to dateTextChanged, which writes it.
 * mLastDateWritten carries the outcome back to dateReceived, which then decides whether to show
 * the weekday advisory. Stored values are put into the controls with the setters ending in Only,
 * edits with SetDateValue or setText.
 */
#include "editors/cc_Terms.h"
#include "editors/StoredDates.h"

#include "core/Module_Database.h"
#include "core/Module_Global.h"
#include "controls/CalendarChooserButton.h"
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "platform/Conventions.h"
#include "platform/Services.h"
#include "platform/widgets/ShownText.h"

#include <QLabel>
#include <QPushButton>

namespace cc_Terms {

namespace {

// Positions in the list, which must match both the headings given to buildList and the order of
// texts from ListRowTexts.
constexpr int kYearColumn = 0;
constexpr int kTermColumn = 1;
constexpr int kStartColumn = 2;
constexpr int kEndColumn = 3;
// Counted as Platform::weekdayNumber does, from Sunday. Qt's dayOfWeek gives Monday 1 and Sunday
// 7, which become 1 % 7 + 1 = 2 and 7 % 7 + 1 = 1.
constexpr int kMonday = 2;
constexpr int kSunday = 1;

// The same strings name the columns in RecordColumns, read the record, address the write and
// select the branch in ShowStored, so a spelling changed in one place would break the others.
const QString kYear = QStringLiteral("Year");
const QString kTermNo = QStringLiteral("TermNo");
const QString kStartDate = QStringLiteral("StartDate");
const QString kEndDate = QStringLiteral("EndDate");

using EditorDates::shownDate;
using EditorDates::storedDate;

} // namespace

const QString cc_Terms::kStartAdvisory = QStringLiteral("Advisory: Selected start date is not a Monday");
const QString cc_Terms::kEndAdvisory = QStringLiteral("Advisory: Selected end date is not a Sunday");

// Creates the editing controls disabled and leaves it to ToggleControls to enable them. They are
// children of the page, so Qt deletes them with it.
cc_Terms::cc_Terms(QWidget* parent) : RecordEditorPage(parent)
{
    setObjectName(QStringLiteral("cc_Terms"));
    constexpr int kTopRight = PageAnchors::Top | PageAnchors::Right;

    // The headings, widths and column types are parallel lists of six entries. Adding or moving a
    // column means changing all three and the column constants.
    buildList(QRect(20, 74, 400, 424), {QStringLiteral("Year"), QStringLiteral("Term"), QStringLiteral("Start"),
                                        QStringLiteral("End"), QStringLiteral("Weeks"), QStringLiteral(" ")},
              QStringLiteral("60,50,*,*,50,20"), QStringLiteral(",,,,,trash"));
    buildTitles(QRect(20, 20, 288, 20), QStringLiteral("Term List"), QRect(440, 20, 288, 20), QStringLiteral("Term"));

    auto label = [&](const QString& name, const QString& text, const QRect& r) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        anchors().add(l, r, kTopRight);
        return l;
    };
    auto dateField = [&](const QString& name, const QRect& r) {
        auto* f = new ProgramTextField(this);
        f->setObjectName(name);
        // Typed text would carry no day with it, and dateTextChanged stores the field's day, not
        // its text.
        f->setReadOnly(true);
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
    auto chooser = [&](const QString& name, const QRect& r) {
        auto* b = new CalendarChooserButton(this);
        b->setObjectName(name);
        b->setEnabled(false);
        anchors().add(b, r, kTopRight);
        return b;
    };

    mLabelField1 = label(QStringLiteral("lbl_Field1"), QStringLiteral("Start Date"), QRect(440, 123, 82, 20));
    mStartDate = dateField(QStringLiteral("tf_StartDate"), QRect(440, 145, 200, 22));
    mLabelField2 = label(QStringLiteral("lbl_Field2"), QStringLiteral("End Date"), QRect(440, 201, 71, 20));
    mEndDate = dateField(QStringLiteral("tf_EndDate"), QRect(440, 223, 200, 22));
    mLabelPum1 = label(QStringLiteral("lbl_pum1"), QStringLiteral("Year"), QRect(440, 52, 54, 20));
    mYear = popup(QStringLiteral("pum_Year"), QRect(440, 74, 88, 20));
    mLabelPum2 = label(QStringLiteral("lbl_pum2"), QStringLiteral("Term No"), QRect(541, 52, 61, 20));
    mTermNo = popup(QStringLiteral("pum_TermNo"), QRect(541, 74, 88, 20));
    mStartButton = chooser(QStringLiteral("ccb_StartDate"), QRect(640, 145, 25, 22));
    mEndButton = chooser(QStringLiteral("ccb_EndDate"), QRect(640, 223, 25, 22));
    buildNewButton(QRect(340, 510, 80, 20));

    // A screen reader names each field by its label.
    mLabelField1->setBuddy(mStartDate);
    mLabelField2->setBuddy(mEndDate);
    mLabelPum1->setBuddy(mYear);
    mLabelPum2->setBuddy(mTermNo);
    // Takes the name from the label's text, so the labels have to exist by now.
    mStartButton->NameAfterField(mLabelField1->text());
    mEndButton->NameAfterField(mLabelField2->text());

    // The page is the context object of each connection, so Qt drops the connection when the page
    // is destroyed and no lambda runs on a dead this.
    connect(mStartDate, &ProgramTextField::TextChange, this, [this] { Platform::guard([&] { tf_StartDate_TextChange(); }); });
    connect(mEndDate, &ProgramTextField::TextChange, this, [this] { Platform::guard([&] { tf_EndDate_TextChange(); }); });
    connect(mYear, &ProgramPopupMenu::ChangeTriggered, this, [this] { Platform::guard([&] { pum_Year_ChangeTriggered(); }); });
    connect(mTermNo, &ProgramPopupMenu::ChangeTriggered, this,
            [this] { Platform::guard([&] { pum_TermNo_ChangeTriggered(); }); });
    connect(mStartButton, &CanvasButton::PostClick, this, [this] { Platform::guard([&] { ccb_PostClick(mStartButton); }); });
    connect(mEndButton, &CanvasButton::PostClick, this, [this] { Platform::guard([&] { ccb_PostClick(mEndButton); }); });
    connect(mStartButton, &CalendarChooserButton::ReceivedDate, this,
            [this](const QDate& d) { Platform::guard([&] { ccb_StartDate_ReceivedDate(d); }); });
    connect(mEndButton, &CalendarChooserButton::ReceivedDate, this,
            [this](const QDate& d) { Platform::guard([&] { ccb_EndDate_ReceivedDate(d); }); });
    connect(mStartButton, &CalendarChooserButton::ReceivedClear, this,
            [this] { Platform::guard([&] { ccb_StartDate_ReceivedClear(); }); });
    connect(mEndButton, &CalendarChooserButton::ReceivedClear, this,
            [this] { Platform::guard([&] { ccb_EndDate_ReceivedClear(); }); });
}

cc_Terms::~cc_Terms() = default;

// Dates are kept as text in the form yyyy-MM-dd, so the two date columns are declared Text.
std::vector<RecordEditorPage::Column> cc_Terms::RecordColumns() const
{
    return {{kYear, ColumnKind::Integer},
            {kTermNo, ColumnKind::Integer},
            {kStartDate, ColumnKind::Text},
            {kEndDate, ColumnKind::Text}};
}

void cc_Terms::Opened()
{
    Platform::guard([&] {
        // The pop-ups exist before any row can be loaded into them.
        if (!mPopupsFilled) {
            // Rows are appended, so filling twice would put 2020 again after the last year, and
            // popupChosen would read that second row as a later year.
            mPopupsFilled = true;
            pum_Year_Open();
            pum_TermNo_Open();
        }
        RecordEditorPage::Opened();
    });
}

void cc_Terms::ToggleControls(bool enable)
{
    mYear->setEnabled(enable);
    mTermNo->setEnabled(enable);
    mStartDate->setEnabled(enable);
    mEndDate->setEnabled(enable);
    mStartButton->setEnabled(enable);
    mEndButton->setEnabled(enable);
}

// The order of the texts is the order of the column constants. ShowStored relies on it when it
// picks a single cell out of this list.
QList<Platform::ShownText> cc_Terms::ListRowTexts(const Record& record) const
{
    return {QString::number(record.value(kYear).toLongLong()), QString::number(record.value(kTermNo).toLongLong()),
            shownDate(record.value(kStartDate).toString()), shownDate(record.value(kEndDate).toString())};
}

void cc_Terms::InsertNewRecord()
{
    // The year is the program's own number, never outside text.
    const int year = Module_Global::TodaysDate().year();
    Module_Database::db().ExecuteSQL(QStringLiteral("INSERT INTO ") + TableName() + QStringLiteral("(Year, TermNo) ")
                                     + QStringLiteral("VALUES(") + QString::number(year) + QStringLiteral(", 1)"));
}

// A zero year or term counts as not yet set. Year 2026 with term 2 gives "2026 Term 2".
Platform::ShownText cc_Terms::RecordTitle(const Record& record) const
{
    const std::int64_t year = record.value(kYear).toLongLong();
    const std::int64_t term = record.value(kTermNo).toLongLong();
    if (year == 0 || term == 0)
        return QStringLiteral("New Term");
    return QString::number(year) + QStringLiteral(" Term ") + QString::number(term);
}

// Turns a stored number into a row, where firstValue is the number shown in row 0. With 2020 as
// first value, 2023 selects row 3, while 2019 gives -1 and selects nothing. The range is checked
// in 64 bits before the cast, so a huge stored number cannot be cut down to a valid row.
void cc_Terms::selectPopupValue(ProgramPopupMenu* menu, std::int64_t value, int firstValue) const
{
    // A stored value the pop-up does not offer selects no row.
    const std::int64_t index = value - firstValue;
    menu->SetListIndexOnly(index >= 0 && index < menu->RowCount() ? static_cast<int>(index) : -1);
}

// The first values passed here must equal those used to fill the pop-ups and to read a choice
// back. Term 3 counts from 1 and so selects row 2.
void cc_Terms::ShowRecord(const Record& record)
{
    selectPopupValue(mYear, record.value(kYear).toLongLong(), kFirstYear);
    selectPopupValue(mTermNo, record.value(kTermNo).toLongLong(), 1);
    mStartDate->SetDateValueOnly(storedDate(record.value(kStartDate).toString()));
    mEndDate->SetDateValueOnly(storedDate(record.value(kEndDate).toString()));
}

void cc_Terms::ShowNoSelection()
{
    mYear->SetListIndexOnly(-1);
    mTermNo->SetListIndexOnly(-1);
    mStartDate->SetValueOnly(QString());
    mEndDate->SetValueOnly(QString());
}

QWidget* cc_Terms::NewRecordFocus() const
{
    return mYear;
}

// Rows run without gaps from kFirstYear to four years ahead, so that row number plus kFirstYear is
// the year. In 2026 this offers 2020 to 2030, eleven rows.
void cc_Terms::pum_Year_Open()
{
    const int last = Module_Global::TodaysDate().year() + 4;
    for (int y = kFirstYear; y <= last; ++y)
        mYear->AddRow(QString::number(y));
}

void cc_Terms::pum_TermNo_Open()
{
    for (int n = 1; n <= 4; ++n)
        mTermNo->AddRow(QString::number(n));
}

// The reverse of selectPopupValue: row 6 of the year pop-up is stored as 2020 + 6 = 2026. Without
// a chosen row or a selected record nothing is written.
void cc_Terms::popupChosen(ProgramPopupMenu* menu, const QString& column, int listColumn, int firstValue)
{
    const int index = menu->currentIndex();
    const int row = lb_List()->selectedRow();
    if (index < 0 || row < 0)
        return;
    const std::int64_t n = firstValue + index;
    if (UpdateRecordInfo(column, n))
        lb_List()->setCellText(row, listColumn, QString::number(n));
}

void cc_Terms::pum_Year_ChangeTriggered()
{
    popupChosen(mYear, kYear, kYearColumn, kFirstYear);
}

void cc_Terms::pum_TermNo_ChangeTriggered()
{
    popupChosen(mTermNo, kTermNo, kTermColumn, 1);
}

// Bundles what differs between the two dates, so that one set of methods serves both.
cc_Terms::DateField cc_Terms::startField() const
{
    return {mStartDate, kStartDate, kStartColumn};
}

cc_Terms::DateField cc_Terms::endField() const
{
    return {mEndDate, kEndDate, kEndColumn};
}

// Stores what the field now holds. A text with a valid day is written as, say, 2026-03-02, an
// empty text as an empty value, and a text without a valid day is replaced by the stored date.
void cc_Terms::dateTextChanged(const DateField& f)
{
    // Cleared before any return, so that true can only mean that this very change was stored.
    mLastDateWritten = false;
    const int row = lb_List()->selectedRow();
    if (row < 0)
        return;
    // The field keeps the chosen day beside its text; the shown text is never
    // read back, so a locale's short year cannot turn 2026 into 1926.
    const QString text = f.field->text();
    const QDate d = f.field->DateValue();
    if (!text.isEmpty() && !d.isValid()) {
        ShowStored(f.column);
        return;
    }
    // The stored form is independent of the locale, while the list cell below gets the text as the
    // field shows it.
    const QString value = text.isEmpty() ? QString() : Platform::toSQLDate(d);
    if (!UpdateRecordInfo(f.column, value))
        return;
    mLastDateWritten = true;
    lb_List()->setCellText(row, f.listColumn, text);
}

void cc_Terms::tf_StartDate_TextChange()
{
    dateTextChanged(startField());
}

void cc_Terms::tf_EndDate_TextChange()
{
    dateTextChanged(endField());
}

// Notes the record before the picker opens. One key serves both buttons, so the latest click
// decides which record a picked day may reach.
void cc_Terms::ccb_PostClick(CalendarChooserButton* button)
{
    mPickerKey = SelectedKey();
    button->SetupDatePicker(Module_Global::TodaysDate(), false);
}

// An empty key is refused before the comparison, because two empty optionals compare equal.
bool cc_Terms::pickerBelongsToSelection() const
{
    // The picker is not modal: a day picked after the selection moved on
    // must not land on a record the user was not editing.
    return mPickerKey && mPickerKey == SelectedKey();
}

// Sets the day on the field and lets the resulting TextChange do the write. The weekday check
// comes afterwards and only advises: the date stays stored whatever day it is.
void cc_Terms::dateReceived(const DateField& f, const QDate& d, int wantedWeekday, const QString& advisory)
{
    // No order between start and end is enforced: moving a term picks one end
    // first, which may for a moment lie beyond the other. Creating its roster
    // refuses a start after the end.
    if (!pickerBelongsToSelection() || !d.isValid())
        return;
    // When the picked day is already shown, dateTextChanged does not run, and a true left from an
    // earlier write would be taken for this one.
    mLastDateWritten = false;
    f.field->SetDateValue(d);
    // Picking the day already shown changes no text and needs no write.
    const std::optional<Record> record = SelectedRecord();
    // The second test covers a day that was stored already. After a failed write the record still
    // holds its former day, both tests fail and no advisory appears for a date that was not kept.
    const bool stored = mLastDateWritten || (record && storedDate(record->value(f.column).toString()) == d);
    // Wednesday 2026-03-04 has number 4, so as a start date, where 2 is wanted, it brings up the
    // advisory.
    if (stored && Platform::weekdayNumber(d) != wantedWeekday)
        Platform::dialogs().messageBox(advisory, this);
}

void cc_Terms::ccb_StartDate_ReceivedDate(const QDate& d)
{
    dateReceived(startField(), d, kMonday, kStartAdvisory);
}

void cc_Terms::ccb_EndDate_ReceivedDate(const QDate& d)
{
    dateReceived(endField(), d, kSunday, kEndAdvisory);
}

// Both branches end in dateTextChanged, the first directly and the second through the TextChange
// that setText raises. There is no day left to check, so no advisory follows.
void cc_Terms::dateCleared(const DateField& f)
{
    if (!pickerBelongsToSelection())
        return;
    // An empty field raises no change when emptied again, yet the column may
    // still be NULL: Clear always stores the empty text.
    if (f.field->text().isEmpty())
        dateTextChanged(f);
    else
        f.field->setText(QString());
}

void cc_Terms::ccb_StartDate_ReceivedClear()
{
    dateCleared(startField());
}

void cc_Terms::ccb_EndDate_ReceivedClear()
{
    dateCleared(endField());
}

// Puts one control and its list cell back to what the record holds and leaves the other controls
// alone. A column name that matches none of the four changes nothing.
void cc_Terms::ShowStored(const QString& column)
{
    const std::optional<Record> record = SelectedRecord();
    const int row = lb_List()->selectedRow();
    if (!record || row < 0)
        return;
    // Built by the same method as the list rows, so a restored cell is formatted like its
    // neighbours. QList's value() gives an empty text for a position out of range.
    const QList<Platform::ShownText> cells = ListRowTexts(*record);
    if (column == kYear) {
        selectPopupValue(mYear, record->value(kYear).toLongLong(), kFirstYear);
        lb_List()->setCellText(row, kYearColumn, cells.value(kYearColumn));
    } else if (column == kTermNo) {
        selectPopupValue(mTermNo, record->value(kTermNo).toLongLong(), 1);
        lb_List()->setCellText(row, kTermColumn, cells.value(kTermColumn));
    } else if (column == kStartDate) {
        mStartDate->SetDateValueOnly(storedDate(record->value(kStartDate).toString()));
        lb_List()->setCellText(row, kStartColumn, cells.value(kStartColumn));
    } else if (column == kEndDate) {
        mEndDate->SetDateValueOnly(storedDate(record->value(kEndDate).toString()));
        lb_List()->setCellText(row, kEndColumn, cells.value(kEndColumn));
    }
}

} // namespace cc_Terms
