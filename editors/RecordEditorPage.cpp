/*
 * Keeps three things in step: the rows of a table, a cache of them in mSourceDict and a form for
 * the selected row. RefreshListbox() fills the list and the cache together, and the primary key
 * stored as each row's tag links the two. A selection change reaches RefreshSingleSelection(),
 * which loads the form from the cache, not from the database. Changes run through WriteDocument();
 * an edited column then patches the cache, while an insert or delete reloads the list. Derived
 * pages supply the table, the columns and the form through virtual methods.
 */
#include "editors/RecordEditorPage.h"

#include "core/Module_Database.h"
#include "core/Module_ErrorHandling.h"
#include "controls/EditableListBox.h"
#include "controls/CaptionHeaderView.h"
#include "platform/Services.h"
#include "platform/widgets/ShownText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

RecordEditorPage::RecordEditorPage(QWidget* parent) : QWidget(parent)
{
    // The same size mAnchors starts from, which is the size the rectangles passed to the build
    // methods are laid out for.
    resize(kPageWidth, kPageHeight);
}

RecordEditorPage::~RecordEditorPage() = default;

// The first fill waits until here because RefreshListbox() calls pure virtual methods, which
// cannot be reached while the base constructor runs. buildList() must have run by now, as the
// refresh uses mList.
void RecordEditorPage::Opened()
{
    Platform::guard([&] { RefreshListbox(); });
}

void RecordEditorPage::buildList(const QRect& rect, const QStringList& headers, const QString& widths,
                                 const QString& buttons)
{
    mList = new EditableListBox(this);
    mList->setObjectName(QStringLiteral("lb_List"));
    mList->setColumnCount(static_cast<int>(headers.size()));
    mHeader = new CaptionHeaderView(mList);
    mList->setHorizontalHeader(mHeader);
    mHeader->setCaptions(headers);
    mHeader->show();
    mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mList->BuiltInButtonColumns = buttons;
    mList->ConfirmTrash = true;
    // Beside its trash button a row is read by the title its record shows.
    mList->RowName = [this](int row) {
        // Looked up at each call, so a row is named by its record's current title after an edit. A
        // tag with no cached record gives an empty name.
        const auto it = mSourceDict.find(mList->rowTag(row).toLongLong());
        return it == mSourceDict.end() ? QString() : RecordTitle(it->second).read();
    };
    mAnchors.add(mList, rect, PageAnchors::All);
    // After the header swap: the widths are section sizes of the new header.
    mList->setColumnWidths(widths);
    mList->Open();

    connect(mList, &EditableListBox::ChangeTriggered, this, [this] { Platform::guard([&] { lb_List_ChangeTriggered(); }); });
    connect(mList, &EditableListBox::ButtonPressed, this, [this](const QString& name, int row, int column) {
        Platform::guard([&] { lb_List_ButtonPressed(name, row, column); });
    });
    connect(mList, &EditableListBox::MouseUp, this, [this](int x, int y) { Platform::guard([&] { lb_List_MouseUp(x, y); }); });
}

// Call it after buildList(): with no list yet, the accessible name below is skipped and not set
// later.
void RecordEditorPage::buildTitles(const QRect& listTitle, const QString& listText, const QRect& singleTitle,
                                   const QString& singleText)
{
    auto bold = [this](const QString& name, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        // The title names the record: its name is shown as typed.
        label->setTextFormat(Qt::PlainText);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        return label;
    };
    mTitleList = bold(QStringLiteral("lbl_TitleList"), listText);
    mAnchors.add(mTitleList, listTitle, PageAnchors::Left | PageAnchors::Top);
    // The list is read out by the title above it.
    if (mList)
        mList->setAccessibleName(listText);
    mTitleSingle = bold(QStringLiteral("lbl_TitleSingle"), singleText);
    mAnchors.add(mTitleSingle, singleTitle, PageAnchors::Top | PageAnchors::Right);
}

void RecordEditorPage::buildNewButton(const QRect& rect)
{
    mNewButton = new QPushButton(QStringLiteral("New"), this);
    mNewButton->setObjectName(QStringLiteral("btn_New"));
    mAnchors.add(mNewButton, rect, PageAnchors::Right | PageAnchors::Bottom);
    connect(mNewButton, &QPushButton::clicked, this, [this] { Platform::guard([&] { btn_New_Action(); }); });
}

void RecordEditorPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mAnchors.apply(size());
}

std::optional<std::int64_t> RecordEditorPage::SelectedKey() const
{
    const int row = mList->selectedRow();
    if (row < 0)
        return std::nullopt;
    return mList->rowTag(row).toLongLong();
}

std::optional<RecordEditorPage::Record> RecordEditorPage::SelectedRecord() const
{
    const auto key = SelectedKey();
    if (!key)
        return std::nullopt;
    // A selected row whose key is not in the cache counts as no selection, so callers have a
    // single empty case to handle.
    const auto it = mSourceDict.find(*key);
    if (it == mSourceDict.end())
        return std::nullopt;
    return it->second;
}

// Reloads the list and the cache from the table. The old selection is not restored; a caller that
// wants a row selected does so afterwards, as AddNew() does.
void RecordEditorPage::RefreshListbox()
{
    // The form leaves its record before the cache it shows is replaced.
    const bool hadSelection = mList->selectedRow() >= 0;
    mList->EmptyAllRows();
    if (hadSelection)
        lb_List_ChangeTriggered();

    const std::vector<Column> columns = RecordColumns();
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    // For key K, columns A and B and table T this gives "SELECT K, A, B FROM T WHERE TRUE ORDER BY
    // K". The names become SQL text, so they must come from the page's code. The order puts the
    // highest key last, which AddNew() relies on.
    const QString sql = QStringLiteral("SELECT ") + PrimaryKeyName() + QStringLiteral(", ")
        + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + TableName()
        + QStringLiteral(" WHERE TRUE ORDER BY ") + PrimaryKeyName();
    // Cleared before the query runs: if the query throws, list and cache are both empty, and no
    // old records stay behind an emptied list.
    mSourceDict = RecordDict();
    const RowSet rows = Module_Database::db().SelectSQL(sql);

    for (const auto& row : rows) {
        const std::int64_t key = row.integer(PrimaryKeyName());
        Record record;
        for (const Column& c : columns) {
            if (c.kind == ColumnKind::Integer)
                record.insert(c.name, QVariant::fromValue<qint64>(row.integer(c.name)));
            else
                record.insert(c.name, row.text(c.name));
        }
        const int index = mList->addShownRow(ListRowTexts(record));
        // The tag is what SelectedKey(), the trash button and the row's spoken name use to get
        // from a row to its record.
        mList->setRowTag(index, QVariant::fromValue<qint64>(key));
        mSourceDict[key] = record;
    }
}

void RecordEditorPage::RefreshSingleSelection()
{
    // Runs in the middle of RefreshListbox too, so the empty form must not
    // read the cache.
    const std::optional<Record> record = SelectedRecord();
    if (!record) {
        ToggleControls(false);
        Platform::showOn(mTitleSingle, QStringLiteral("No Selection"));
        ShowNoSelection();
        return;
    }
    ToggleControls(true);
    Platform::showOn(mTitleSingle, RecordTitle(*record));
    ShowRecord(*record);
}

void RecordEditorPage::AddNew()
{
    // A refused insert returns before the refresh, so the current selection and form stay as they
    // are.
    if (!WriteDocument(this, [&] { InsertNewRecord(); }))
        return;
    RefreshListbox();
    // Takes the last row to be the new one, which holds as long as the insert gives the highest
    // key.
    mList->setSelectedRow(mList->lastRowIndex());
    if (QWidget* focus = NewRecordFocus()) {
        focus->setFocus(Qt::OtherFocusReason);
        // A default name is there to be typed over.
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            edit->selectAll();
    }
}

QString RecordEditorPage::FailedWriteMessage(const DatabaseException& e)
{
    return Module_Database::FailedWriteMessage(e);
}

bool RecordEditorPage::WriteDocument(QWidget* page, const std::function<void()>& write,
                                     const std::function<void()>& restore)
{
    try {
        // Returning without an exception counts as success, even when the statement matched no
        // row.
        write();
        return true;
    } catch (const DatabaseException& e) {
        Module_ErrorHandling::LogReport(e, QString());
        // The stored value is back on show before the message opens, so the
        // page never shows a value the document does not hold.
        if (restore)
            restore();
        Platform::dialogs().messageBox(FailedWriteMessage(e), page);
    }
    return false;
}

bool RecordEditorPage::UpdateRecordInfo(const QString& column, std::int64_t value)
{
    return updateRecordInfo(column, ColumnKind::Integer, QVariant::fromValue<qint64>(value));
}

bool RecordEditorPage::UpdateRecordInfo(const QString& column, const QString& value)
{
    return updateRecordInfo(column, ColumnKind::Text, value);
}

bool RecordEditorPage::updateRecordInfo(const QString& column, ColumnKind kind, const QVariant& value)
{
    // The column name becomes part of the SQL text, so only the page's own
    // column names get that far.
    const std::vector<Column> columns = RecordColumns();
    // Checked before the selection, so a wrong column name throws even while no row is selected.
    // The kind must match too: an integer sent to a text column throws as well.
    const auto known = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.name == column; });
    if (known == columns.end() || known->kind != kind)
        throw UnsupportedOperationException(
            QStringLiteral("%1 is not a writable column of %2.").arg(column, TableName()));

    const auto key = SelectedKey();
    if (!key)
        return false;

    const QString sql = QStringLiteral("UPDATE ") + TableName() + QStringLiteral(" SET ") + column
        + QStringLiteral(" = ? WHERE ") + PrimaryKeyName() + QStringLiteral(" = ?");
    // The value is bound, not pasted into the SQL, so a text such as O'Brien needs no quoting.
    const SqlValue bound = kind == ColumnKind::Integer ? SqlValue(value.toLongLong()) : SqlValue(value.toString());
    // On a refusal ShowStored() reads the cache, which still holds the old value because it is
    // patched only after a successful write.
    const bool written = WriteDocument(
        this, [&] { Module_Database::db().ExecuteSQL(sql, {bound, SqlValue(static_cast<long long>(*key))}); },
        [&] { ShowStored(column); });
    if (!written)
        return false;
    // Only the cache is patched here; the list row's texts are not rebuilt.
    if (const auto it = mSourceDict.find(*key); it != mSourceDict.end())
        it->second[column] = value;
    return true;
}

void RecordEditorPage::lb_List_ChangeTriggered()
{
    RefreshSingleSelection();
}

void RecordEditorPage::lb_List_ButtonPressed(const QString& name, int row, int /*column*/)
{
    // A release outside the rows names no record.
    if (name.compare(QStringLiteral("trash"), Qt::CaseInsensitive) != 0 || row < 0 || row >= mList->rowCount())
        return;
    if (!ConfirmDelete())
        return;
    // The pressed row need not be the selected one, so the key comes from that row's tag and not
    // from SelectedKey().
    const std::int64_t key = mList->rowTag(row).toLongLong();
    if (!WriteDocument(this, [&] { DeleteRecord(key); }))
        return;
    // The reload also drops the selection, so after a delete the form shows "No Selection",
    // whichever row was deleted.
    RefreshListbox();
}

// Runs inside the WriteDocument() call of the trash handler, so an override can let a
// DatabaseException pass: it is reported there.
void RecordEditorPage::DeleteRecord(std::int64_t key)
{
    DeleteByKey(TableName(), PrimaryKeyName(), key);
}

// Only the key is bound; table and key name become SQL text and must come from the program itself.
// It opens no transaction, so a caller can group several deletes in one.
void RecordEditorPage::DeleteByKey(const QString& table, const QString& keyName, std::int64_t key)
{
    Module_Database::db().ExecuteSQL(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyName
                                         + QStringLiteral(" = ?"),
                                     {SqlValue(static_cast<long long>(key))});
}

void RecordEditorPage::lb_List_MouseUp(int /*x*/, int /*y*/) {}

void RecordEditorPage::btn_New_Action()
{
    AddNew();
}
