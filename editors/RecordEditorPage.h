#pragma once

#include "controls/PageAnchors.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CaptionHeaderView;
class DatabaseException;
class EditableListBox;
class QLabel;
class QPushButton;

namespace Platform {
class ShownText;
}

// The shared shape of the record pages: one document table in a list on the
// left, a form for the selected row on the right, "New" under the list and a
// trash button at the end of every row. Every form change is written at once,
// one column of the selected row, by primary key.
//
// A page builds its controls in tab order: buildList, buildTitles, its own
// field editors, buildNewButton. The main window calls Opened once the page
// is embedded and Closing before it is removed.
class RecordEditorPage : public QWidget {
    Q_OBJECT
public:
    enum class ColumnKind { Integer, Text };
    struct Column {
        QString name;
        ColumnKind kind;
    };
    // Column name -> value as read: qint64 for integer columns, QString for text.
    using Record = QVariantMap;
    using RecordDict = std::map<std::int64_t, Record>;

    static constexpr int kPageWidth = 1100;
    static constexpr int kPageHeight = 550;

    explicit RecordEditorPage(QWidget* parent = nullptr);
    ~RecordEditorPage() override;

    virtual void Opened();
    virtual void Closing() {}

    virtual QString TableName() const = 0;
    virtual QString PrimaryKeyName() const = 0;
    // The columns the list reads and the form writes, the key not among them.
    virtual std::vector<Column> RecordColumns() const = 0;

    const RecordDict& SourceDict() const { return mSourceDict; }
    // The key of the selected list row; none while no row is selected.
    std::optional<std::int64_t> SelectedKey() const;
    // The cached row of the selected list row; none while no row is selected.
    std::optional<Record> SelectedRecord() const;

    void AddNew();
    void RefreshListbox();
    void RefreshSingleSelection();
    virtual void ToggleControls(bool enable) = 0;

    // Writes one of the page's own columns of the selected row and patches the
    // cached row. True when the document now holds the value; false when no
    // row is selected or the database refused it, in which case the form and
    // the list show the stored value again and the user has been told why.
    // A column that is not one of RecordColumns() is a programming error and throws.
    bool UpdateRecordInfo(const QString& column, std::int64_t value);
    bool UpdateRecordInfo(const QString& column, const QString& value);

    // Runs one change of the document (an UPDATE, INSERT or DELETE, or several
    // in one transaction). When SQLite refuses it (a locked or read-only
    // document, a full disk), `restore` puts the stored values back on show,
    // then one message with SQLite's reason is shown over `page`, and the
    // answer is false. Every page that writes the document goes through here;
    // failures other than the database's pass on.
    static bool WriteDocument(QWidget* page, const std::function<void()>& write,
                              const std::function<void()>& restore = {});
    // "An error occurred. " and SQLite's reason.
    static QString FailedWriteMessage(const DatabaseException& e);
    // The one row of `table` whose `keyName` is `key`, by a bound value.
    static void DeleteByKey(const QString& table, const QString& keyName, std::int64_t key);

    EditableListBox* lb_List() const { return mList; }
    QLabel* lbl_TitleList() const { return mTitleList; }
    QLabel* lbl_TitleSingle() const { return mTitleSingle; }
    QPushButton* btn_New() const { return mNewButton; }
    CaptionHeaderView* listHeader() const { return mHeader; }

protected:
    // One list row's cell texts for a cached row.
    virtual QList<Platform::ShownText> ListRowTexts(const Record& record) const = 0;
    // Inserts a row with the page's default values.
    virtual void InsertNewRecord() = 0;
    // Deletes the row of `key`; a page whose rows others name deletes those too,
    // in the same transaction.
    virtual void DeleteRecord(std::int64_t key);
    // Asked before a trash press deletes a row; the list has asked already
    // unless the page turned its ConfirmTrash off to ask in its own words.
    virtual bool ConfirmDelete() { return true; }
    virtual Platform::ShownText RecordTitle(const Record& record) const = 0;
    // Loads the form with the no-event setters.
    virtual void ShowRecord(const Record& record) = 0;
    // Empties the form with the no-event setters.
    virtual void ShowNoSelection() = 0;
    // Puts the cached value of one column back into the form and the list row,
    // where a write did not reach the document.
    virtual void ShowStored(const QString& column) = 0;
    // Where the keyboard goes after a new row is added; null leaves it.
    virtual QWidget* NewRecordFocus() const = 0;

    void buildList(const QRect& rect, const QStringList& headers, const QString& widths, const QString& buttons);
    void buildTitles(const QRect& listTitle, const QString& listText, const QRect& singleTitle,
                     const QString& singleText);
    void buildNewButton(const QRect& rect);
    PageAnchors& anchors() { return mAnchors; }

    void resizeEvent(QResizeEvent* event) override;

    void lb_List_ChangeTriggered();
    void lb_List_ButtonPressed(const QString& name, int row, int column);
    void lb_List_MouseUp(int x, int y);
    void btn_New_Action();

private:
    bool updateRecordInfo(const QString& column, ColumnKind kind, const QVariant& value);

    PageAnchors mAnchors{QSize(kPageWidth, kPageHeight)};
    RecordDict mSourceDict;
    EditableListBox* mList = nullptr;
    CaptionHeaderView* mHeader = nullptr;
    QLabel* mTitleList = nullptr;
    QLabel* mTitleSingle = nullptr;
    QPushButton* mNewButton = nullptr;
};
