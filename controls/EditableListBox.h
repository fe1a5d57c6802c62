#pragma once

#include "platform/widgets/ListBox.h"

#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>

// The list of every record page: per-column built-in buttons ("trash", "add",
// "remove", "collection", "popup" or a caption), columns edited in place with
// Tab and Shift-Tab between them, columns whose cells only select their row,
// row stripes, and a selection-change event that code can hold back.
//
// Set the layout properties, then Open() (the first show does it too).
// ChangeTriggered fires for a user's selection, for a row assigned with
// setSelectedRow and for the removal of the selected row; EmptyAllRows and
// SetListIndexOnly change the selection without it.
class EditableListBox : public Platform::ListBox {
    Q_OBJECT
public:
    enum class ButtonKind { None, Trash, Add, Remove, Collection, Popup, Caption };

    explicit EditableListBox(QWidget* parent = nullptr);

    // Layout properties, read when the list opens (BuiltInButtonColumns also
    // by SetBuiltInButtons).
    QVariant AllPurposeVariantProperty;
    QString BuiltInButtonColumns;
    QString ButtonColumns;
    bool ConfirmTrash = false;
    bool DropFileEnabled = false;
    QString EditableColumns;

    const QStringList& BuiltInButtonArray() const { return mBuiltInButtonArray; }
    std::int64_t BuiltInButtonUbound() const { return mBuiltInButtonArray.size() - 1; }
    int HoverColumn() const { return mHoverColumn; }
    int HoverRow() const { return mHoverRow; }

    void ChangeEventEnabled(bool enabled);
    void EmptyAllRows();
    void SetBuiltInButtons();
    // A non-empty text replaces BuiltInButtonColumns first.
    void SetBuiltInButtons(const QString& text);
    void SetListIndexOnly(int index);

    // The row's name as a screen reader reads it beside a built-in button of
    // the row ("Delete" and the name); by default the first cell with a text.
    std::function<QString(int row)> RowName;
    // What a screen reader calls a built-in button of this kind.
    static QString ButtonName(ButtonKind kind, const QString& entry);

    // Holder's paint handlers; true keeps the list from drawing its own
    // background (selection) or text there. cell is (0, 0, width, height).
    std::function<bool(QPainter& g, int row, int column, const QRect& cell)> PostCellBackgroundPaint;
    std::function<bool(QPainter& g, int row, int column, const QRect& cell, int x, int y)> PreCellTextPaint;

    // The column-list rules: cut at every comma, nothing trimmed; "" has no entries.
    static QStringList SplitColumnList(const QString& text);
    // The leading number of an entry cut toward zero; 0 when it has none.
    static std::int64_t EditableColumnIndex(const QString& entry);
    // True when the column's decimal text is exactly one of the entries.
    static bool IsButtonColumn(const QString& buttonColumns, int column);
    // The kind an entry names; letter case is ignored, blanks are not.
    static ButtonKind KindOf(const QString& entry);
    // The button of a cell: None unless the row exists and the column's entry is not empty.
    ButtonKind ButtonKindAt(int row, int column) const;

    static const QString kTrashConfirmation;

signals:
    void ButtonPressed(const QString& entry, int row, int column);
    void ChangeTriggered();
    void MouseUp(int x, int y);
    void PostOpen();
    void PreMouseMove(int x, int y);

protected:
    void Event_Open() override;
    bool Event_CellBackgroundPaint(QPainter& g, int row, int column, const QRect& cell) override;
    bool Event_CellTextPaint(QPainter& g, int row, int column, const QRect& cell, int x, int y) override;
    bool Event_CellKeyDown(int row, int column, const QKeyEvent& key) override;
    void Event_Change() override;
    bool Event_MouseDown(const Platform::ListBoxPoint& p) override;
    void Event_MouseExit() override;
    void Event_MouseMove(const Platform::ListBoxPoint& p) override;
    void Event_MouseUp(const Platform::ListBoxPoint& p) override;
    std::optional<QString> Event_CellAccessibleText(int row, int column, int role) const override;

private:
    QString entryAt(int column) const;
    bool confirmTrash();
    void paintIcon(QPainter& g, ButtonKind kind, const QRect& cell, bool hovered) const;
    // The small grey triangle in the top right corner of a "popup" cell.
    void paintPopupMarker(QPainter& g, const QRect& cell) const;
    void paintCaptionButton(QPainter& g, const QString& caption, const QRect& cell, bool hovered) const;

    bool mChangeEventEnabled = true;
    QStringList mBuiltInButtonArray;
    int mHoverRow = -1;
    int mHoverColumn = -1;
    int mPressRow = -1;
    int mPressColumn = -1;
};
