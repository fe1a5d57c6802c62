#pragma once

#include <QStyledItemDelegate>

namespace Platform {

class ListBox;

// The one delegate of a ListBox: paints through the list's hooks and makes
// the in-place editors, whose keys go to the list's Event_CellKeyDown first.
class ListBoxDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ListBoxDelegate(ListBox* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    ListBox* mList;
};

} // namespace Platform
