#include "editors/cc_PublicHolidays.h"
#include "editors/ShownNames.h"
#include "editors/StoredDates.h"

#include "core/Module_Database.h"
#include "core/Module_Global.h"
#include "controls/CalendarChooserButton.h"
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "controls/CaptionHeaderView.h"
#include "editors/PublicHolidayDownload.h"
#include "editors/RecordEditorPage.h"
#include "platform/Conventions.h"
#include "platform/Exceptions.h"
#include "platform/Services.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ShownText.h"
#include "roster/model/Dictionaries.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <set>

namespace cc_PublicHolidays {

namespace {

constexpr int kDateColumn = 0;
constexpr int kNameColumn = 1;

const QString kSQLDate = QStringLiteral("SQLDate");
const QString kName = QStringLiteral("Name");

void downloadHolidays(cc_PublicHolidays& page)
{
    PublicHolidayDownload(page).run();
}

cc_PublicHolidays::SearchHandler& searchHandler()
{
    static cc_PublicHolidays::SearchHandler handler = &downloadHolidays;
    return handler;
}

using EditorDates::shownDate;
using EditorDates::storedDate;

} // namespace

cc_PublicHolidays::cc_PublicHolidays(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cc_PublicHolidays"));
    resize(kPageWidth, kPageHeight);
    constexpr int kTopLeft = PageAnchors::Top | PageAnchors::Left;
    constexpr int kTopRight = PageAnchors::Top | PageAnchors::Right;

    // Created in tab order.
    mList = new EditableListBox(this);
    mList->setObjectName(QStringLiteral("lb_List"));
    mList->setColumnCount(3);
    mHeader = new CaptionHeaderView(mList);
    mList->setHorizontalHeader(mHeader);
    mHeader->setCaptions({QStringLiteral("Date"), QStringLiteral("Name"), QStringLiteral(" ")});
    mHeader->show();
    mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mList->BuiltInButtonColumns = QStringLiteral(",,trash");
    mList->ConfirmTrash = true;
    // A holiday is called by its name, an unnamed one by its date.
    mList->RowName = [this](int row) {
        const QString name = mList->cellAccessibleText(row, 1);
        return name.isEmpty() ? mList->cellAccessibleText(row, 0) : name;
    };
    mAnchors.add(mList, QRect(20, 74, 400, 424), PageAnchors::All);
    // After the header swap: the widths are section sizes of the new header.
    mList->setColumnWidths(QStringLiteral("140,*,20"));
    mList->Open();

    auto label = [&](const QString& name, const QString& text, const QRect& r, int edges, bool bold) {
        return mAnchors.addLabel(this, name, text, r, edges, bold);
    };
    auto field = [&](const QString& name, const QRect& r) {
        auto* f = new ProgramTextField(this);
        f->setObjectName(name);
        f->setEnabled(false);
        mAnchors.add(f, r, kTopRight);
        return f;
    };
    auto button = [&](const QString& name, const QString& caption, const QRect& r, int edges) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        mAnchors.add(b, r, edges);
        return b;
    };

    mTitleList = label(QStringLiteral("lbl_TitleList"), QStringLiteral("Public Holiday List"), QRect(20, 20, 130, 20),
                       kTopLeft, true);
    mTitleSingle = label(QStringLiteral("lbl_TitleSingle"), QStringLiteral("Public Holiday"), QRect(440, 20, 288, 20),
                         kTopRight, true);
    mLabelField1 = label(QStringLiteral("lbl_Field1"), QStringLiteral("Date"), QRect(440, 52, 82, 20), kTopRight, false);
    mDate = field(QStringLiteral("tf_SQLDate"), QRect(440, 74, 200, 22));
    mDate->setReadOnly(true);
    mDateButton = new CalendarChooserButton(this);
    mDateButton->setObjectName(QStringLiteral("ccb_PubHolDate"));
    mDateButton->setEnabled(false);
    mAnchors.add(mDateButton, QRect(640, 74, 25, 22), kTopRight);
    mLabelField2 = label(QStringLiteral("lbl_Field2"), QStringLiteral("Name"), QRect(440, 108, 71, 20), kTopRight, false);
    mName = field(QStringLiteral("tf_Name"), QRect(440, 130, 200, 22));
    mNew = button(QStringLiteral("btn_New"), QStringLiteral("New"), QRect(340, 510, 80, 20),
                  PageAnchors::Right | PageAnchors::Bottom);
    mYear = new ProgramPopupMenu(this);
    mYear->setObjectName(QStringLiteral("pum_Year"));
    mAnchors.add(mYear, QRect(151, 20, 100, 20), kTopLeft);
    mSearch = button(QStringLiteral("btn_SearchPubHol"), QStringLiteral("Check for Pub Hol"), QRect(20, 510, 130, 20),
                     PageAnchors::Left | PageAnchors::Bottom);
    mSearch->setToolTip(QStringLiteral("Search online for public holiday list"));

    // A screen reader names each field by its label, the list by its title.
    mLabelField1->setBuddy(mDate);
    mLabelField2->setBuddy(mName);
    mDateButton->NameAfterField(mLabelField1->text());
    mList->setAccessibleName(mTitleList->text());
    // The year pop-up has no label on screen; a screen reader still meets one.
    Platform::addUnseenLabel(mYear, QStringLiteral("Year"));

    setTabOrder(mList, mDate);
    setTabOrder(mDate, mName);
    setTabOrder(mName, mNew);
    setTabOrder(mNew, mYear);
    setTabOrder(mYear, mSearch);

    connect(mList, &EditableListBox::ChangeTriggered, this, [this] { Platform::guard([&] { lb_List_ChangeTriggered(); }); });
    connect(mList, &EditableListBox::ButtonPressed, this, [this](const QString& name, int row, int column) {
        Platform::guard([&] { lb_List_ButtonPressed(name, row, column); });
    });
    connect(mList, &EditableListBox::MouseUp, this, [this](int x, int y) { Platform::guard([&] { lb_List_MouseUp(x, y); }); });
    connect(mDate, &ProgramTextField::TextChange, this, [this] { Platform::guard([&] { tf_SQLDate_TextChange(); }); });
    connect(mName, &ProgramTextField::TextChange, this, [this] { Platform::guard([&] { tf_Name_TextChange(); }); });
    connect(mDateButton, &CanvasButton::PostClick, this, [this] { Platform::guard([&] { ccb_PubHolDate_PostClick(); }); });
    connect(mDateButton, &CalendarChooserButton::ReceivedDate, this,
            [this](const QDate& d) { Platform::guard([&] { ccb_PubHolDate_ReceivedDate(d); }); });
    connect(mDateButton, &CalendarChooserButton::ReceivedClear, this,
            [this] { Platform::guard([&] { ccb_PubHolDate_ReceivedClear(); }); });
    connect(mNew, &QPushButton::clicked, this, [this] { Platform::guard([&] { btn_New_Action(); }); });
    connect(mYear, &ProgramPopupMenu::ChangeTriggered, this, [this] { Platform::guard([&] { pum_Year_ChangeTriggered(); }); });
    connect(mSearch, &QPushButton::clicked, this, [this] { Platform::guard([&] { btn_SearchPubHol_Action(); }); });
}

cc_PublicHolidays::~cc_PublicHolidays()
{
    // A page destroyed without Closing must not leave the model on old holidays.
    Roster::setPublicHolidayDict(nullptr);
}

void cc_PublicHolidays::setSearchHandler(SearchHandler handler)
{
    searchHandler() = handler ? std::move(handler) : SearchHandler(&downloadHolidays);
}

void cc_PublicHolidays::Opened()
{
    Platform::guard([&] {
        if (!mYearsFilled) {
            mYearsFilled = true;
            pum_Year_Open();
            // Choosing this year has just filled the list; a second read
            // would only report a failed one twice.
            if (mYear->currentIndex() >= 0)
                return;
        }
        RefreshListbox();
    });
}

void cc_PublicHolidays::Closing()
{
    Roster::setPublicHolidayDict(nullptr);
}

void cc_PublicHolidays::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mAnchors.apply(size());
}

std::optional<std::int64_t> cc_PublicHolidays::SelectedKey() const
{
    const int row = mList->selectedRow();
    if (row < 0)
        return std::nullopt;
    return mList->rowTag(row).toLongLong();
}

std::optional<cc_PublicHolidays::Record> cc_PublicHolidays::SelectedRecord() const
{
    const auto key = SelectedKey();
    if (!key)
        return std::nullopt;
    const auto it = mSourceDict.find(*key);
    if (it == mSourceDict.end())
        return std::nullopt;
    return it->second;
}

int cc_PublicHolidays::ChosenYear() const
{
    if (mYear->currentIndex() < 0)
        return 0;
    return mYear->currentText().toInt();
}

void cc_PublicHolidays::RefreshListbox()
{
    // The form leaves its record before the cache it shows is replaced.
    const bool hadSelection = mList->selectedRow() >= 0;
    mList->EmptyAllRows();
    if (hadSelection)
        lb_List_ChangeTriggered();

    // SQLDate has TEXT affinity, so the years compare as text: every SQL date
    // of the year sorts after its digits and before the next year's.
    const int year = ChosenYear();
    const QString sql = QStringLiteral("SELECT ") + PrimaryKeyName() + QStringLiteral(", SQLDate, Name FROM ") + TableName()
        + QStringLiteral(" WHERE ((SQLDate > ") + QString::number(year) + QStringLiteral(" AND SQLDate < ")
        + QString::number(year + 1) + QStringLiteral(") OR IFNULL(SQLDate, '') = '') ORDER BY SQLDate");
    const RowSet rows = Module_Database::db().SelectSQL(sql);
    mSourceDict = RecordDict();

    for (const auto& row : rows) {
        const std::int64_t key = row.integer(PrimaryKeyName());
        const QString date = row.text(kSQLDate);
        const QString name = row.text(kName);
        const int index = mList->addRow({shownDate(date)});
        mList->setCellText(index, kNameColumn, EditorNames::name(name));
        mList->setRowTag(index, QVariant::fromValue<qint64>(key));
        mSourceDict[key] = Record{{kSQLDate, date}, {kName, name}};
    }
}

void cc_PublicHolidays::RefreshSingleSelection()
{
    // Runs in the middle of RefreshListbox too, so the empty form must not
    // read the cache.
    const std::optional<Record> record = SelectedRecord();
    if (!record) {
        ToggleControls(false, true);
        Platform::showOn(mTitleSingle, QStringLiteral("No Selection"));
        return;
    }
    ToggleControls(true, false);
    const QString name = record->value(kName).toString();
    Platform::showOn(mTitleSingle, EditorNames::name(name));
    mDate->SetDateValueOnly(storedDate(record->value(kSQLDate).toString()));
    mName->SetValueOnly(name);
}

void cc_PublicHolidays::ToggleControls(bool enable, bool clear)
{
    mDate->setEnabled(enable);
    mName->setEnabled(enable);
    mDateButton->setEnabled(enable);
    if (clear) {
        mDate->SetValueOnly(QString());
        mName->SetValueOnly(QString());
    }
}

void cc_PublicHolidays::AddNew()
{
    std::int64_t added = 0;
    const bool inserted = RecordEditorPage::WriteDocument(this, [&] {
        Module_Database::db().ExecuteSQL(QStringLiteral("INSERT INTO ") + TableName() + QStringLiteral("(Name) ")
                                         + QStringLiteral("VALUES('New Holiday')"));
        added = Module_Database::db().LastRowID();
    });
    if (!inserted)
        return;
    RefreshListbox();
    // Older undated rows sort beside the new one: pick the new row by its key,
    // so the name typed next does not land on another holiday.
    int line = mList->rowCount() > 0 ? 0 : -1;
    for (int r = 0; r < mList->rowCount(); ++r) {
        if (mList->rowTag(r).toLongLong() == added) {
            line = r;
            break;
        }
    }
    mList->setSelectedRow(line);
    mName->setFocus(Qt::OtherFocusReason);
    // The default name is there to be typed over.
    mName->selectAll();
}

bool cc_PublicHolidays::UpdateRecordInfo(const QString& column, const QString& value)
{
    // The column name becomes part of the SQL text, so only the page's own
    // column names get that far.
    if (column != kSQLDate && column != kName)
        throw UnsupportedOperationException(
            QStringLiteral("%1 is not a writable column of %2.").arg(column, TableName()));

    const auto key = SelectedKey();
    if (!key)
        return false;

    const QString sql = QStringLiteral("UPDATE ") + TableName() + QStringLiteral(" SET ") + column
        + QStringLiteral(" = ? WHERE ") + PrimaryKeyName() + QStringLiteral(" = ?");
    const bool written = RecordEditorPage::WriteDocument(
        this, [&] { Module_Database::db().ExecuteSQL(sql, {SqlValue(value), SqlValue(static_cast<long long>(*key))}); },
        [&] { showStored(column); });
    if (!written)
        return false;
    if (const auto it = mSourceDict.find(*key); it != mSourceDict.end())
        it->second[column] = value;
    return true;
}

void cc_PublicHolidays::SearchForPublicHolidays()
{
    if (const SearchHandler& handler = searchHandler())
        handler(*this);
}

void cc_PublicHolidays::showStored(const QString& column)
{
    const std::optional<Record> record = SelectedRecord();
    const int row = mList->selectedRow();
    if (!record || row < 0)
        return;
    if (column == kSQLDate) {
        const QString date = record->value(kSQLDate).toString();
        mDate->SetDateValueOnly(storedDate(date));
        mList->setCellText(row, kDateColumn, shownDate(date));
    } else if (column == kName) {
        const QString name = record->value(kName).toString();
        mName->SetValueOnly(name);
        mList->setCellText(row, kNameColumn, EditorNames::name(name));
    }
}

void cc_PublicHolidays::lb_List_ChangeTriggered()
{
    RefreshSingleSelection();
}

void cc_PublicHolidays::lb_List_MouseUp(int /*x*/, int /*y*/) {}

void cc_PublicHolidays::lb_List_ButtonPressed(const QString& name, int row, int /*column*/)
{
    // A release outside the rows names no holiday.
    if (name.compare(QStringLiteral("trash"), Qt::CaseInsensitive) != 0 || row < 0 || row >= mList->rowCount())
        return;
    const std::int64_t key = mList->rowTag(row).toLongLong();
    const bool deleted = RecordEditorPage::WriteDocument(
        this, [&] { RecordEditorPage::DeleteByKey(TableName(), PrimaryKeyName(), key); });
    if (!deleted)
        return;
    RefreshListbox();
    mList->setSelectedRow(-1);
}

void cc_PublicHolidays::tf_SQLDate_TextChange()
{
    const int row = mList->selectedRow();
    if (row < 0)
        return;
    // The field keeps the picked day beside its text; the shown text is never
    // parsed back, so no locale pattern can shift the stored day.
    const QString text = mDate->text();
    const QDate d = mDate->DateValue();
    if (!text.isEmpty() && !d.isValid()) {
        showStored(kSQLDate);
        return;
    }
    const QString value = text.isEmpty() ? QString() : Platform::toSQLDate(d);
    if (UpdateRecordInfo(kSQLDate, value))
        mList->setCellText(row, kDateColumn, text);
}

void cc_PublicHolidays::tf_Name_TextChange()
{
    const int row = mList->selectedRow();
    if (row < 0)
        return;
    const QString text = mName->text();
    if (UpdateRecordInfo(kName, text))
        mList->setCellText(row, kNameColumn, EditorNames::name(text));
}

void cc_PublicHolidays::ccb_PubHolDate_PostClick()
{
    mPickerKey = SelectedKey();
    mDateButton->SetupDatePicker(Module_Global::TodaysDate(), false);
}

bool cc_PublicHolidays::pickerBelongsToSelection() const
{
    // The picker does not block the page: a day picked after the selection
    // moved on must not land on a holiday the user was not editing.
    return mPickerKey && mPickerKey == SelectedKey();
}

void cc_PublicHolidays::ccb_PubHolDate_ReceivedDate(const QDate& d)
{
    if (!pickerBelongsToSelection() || !d.isValid())
        return;
    mDate->SetDateValue(d);
}

void cc_PublicHolidays::ccb_PubHolDate_ReceivedClear()
{
    if (!pickerBelongsToSelection())
        return;
    // Emptying an empty field raises no change, yet the column may still be
    // NULL: Clear always stores the empty text.
    if (mDate->text().isEmpty())
        tf_SQLDate_TextChange();
    else
        mDate->setText(QString());
}

void cc_PublicHolidays::btn_New_Action()
{
    AddNew();
}

std::vector<int> cc_PublicHolidays::MenuYears() const
{
    // A holiday in a year the menu does not list can no longer be found to be
    // edited or deleted: the menu covers every year the date picker offers
    // and every year a stored holiday has.
    const int current = Module_Global::TodaysDate().year();
    std::set<int> years;
    for (int y = std::min(kFirstYear, current - kPickerYearsBack); y <= current + kPickerYearsAhead; ++y)
        years.insert(y);
    try {
        // The same text test as the list's: a date is listed under the year its
        // first four digits spell.
        const RowSet rows = Module_Database::db().SelectSQL(
            QStringLiteral("SELECT DISTINCT substr(SQLDate, 1, 4) AS y FROM ") + TableName()
            + QStringLiteral(" WHERE SQLDate GLOB '[1-9][0-9][0-9][0-9]*'"));
        for (const auto& row : rows)
            years.insert(row.text(QStringLiteral("y")).toInt());
    } catch (const DatabaseException&) {
        // The list's own query reports an unreadable table right after.
    }
    return {years.begin(), years.end()};
}

void cc_PublicHolidays::pum_Year_Open()
{
    const int current = Module_Global::TodaysDate().year();
    for (const int y : MenuYears()) {
        mYear->AddRow(QString::number(y));
        // The ordinary setter, so the list follows the chosen year.
        if (y == current)
            mYear->setCurrentIndex(mYear->RowCount() - 1);
    }
}

void cc_PublicHolidays::pum_Year_ChangeTriggered()
{
    RefreshListbox();
}

void cc_PublicHolidays::btn_SearchPubHol_Action()
{
    SearchForPublicHolidays();
}

} // namespace cc_PublicHolidays
