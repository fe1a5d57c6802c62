/*
 * Connects Qt's item view machinery to the list: painting, opening an editor, committing its text
 * and the editor's key presses are passed on to the ListBox. An edit starts in createEditor, is
 * filled by setEditorData from the edit role, and ends in setModelData, which hands the text to
 * the list instead of writing to the model. The editor's class is chosen by column type, and the
 * later steps recognise it by cast.
 */
#include "platform/widgets/ListBoxDelegate.h"

#include "platform/Services.h"
#include "platform/widgets/ListBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace Platform {

ListBoxDelegate::ListBoxDelegate(ListBox* list) : QStyledItemDelegate(list), mList(list) {}

void ListBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (painter && index.isValid())
        mList->paintCell(*painter, index.row(), index.column(), option.rect);
}

QWidget* ListBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    if (mList->columnType(index.column()) == ListBoxColumnType::TextArea) {
        auto* area = new QPlainTextEdit(parent);
        area->setFrameShape(QFrame::NoFrame);
        editor = area;
    } else {
        auto* field = new QLineEdit(parent);
        field->setFrame(false);
        editor = field;
    }
    editor->setFont(mList->font());
    // The list learns of the editor only once it is fully set up, and before the view receives it.
    mList->editorOpened(editor, index.row(), index.column());
    return editor;
}

void ListBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* field = qobject_cast<QLineEdit*>(editor))
        field->setText(text);
    else if (auto* area = qobject_cast<QPlainTextEdit*>(editor))
        area->setPlainText(text);
}

// A new kind of editor needs a branch here and in setEditorData; without one here, its text is
// dropped and no commit reaches the list.
void ListBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    QString text;
    if (auto* field = qobject_cast<QLineEdit*>(editor))
        text = field->text();
    else if (auto* area = qobject_cast<QPlainTextEdit*>(editor))
        text = area->toPlainText();
    else
        return;
    mList->editorCommitted(index.row(), index.column(), text);
}

bool ListBoxDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && object == mList->editorWidget()) {
        bool consumed = false;
        // If guard stops an exception, consumed stays false and the key takes the normal route. A
        // consumed key never reaches the base filter, which handles keys such as Enter, Tab and
        // Escape for editors.
        guard([&] { consumed = mList->editorKeyDown(*static_cast<QKeyEvent*>(event)); });
        if (consumed)
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace Platform
