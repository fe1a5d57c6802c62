/*
 * Gives screen readers their own view of widgets whose drawn text differs from the text to be
 * read, by way of a factory registered with QAccessible. The factory chooses an interface by class
 * name: one for combo boxes, one for Qt's tool tip label and one for text views that carry a
 * marker property. Qt keeps the interface it made for a widget, so the factory, and the marker,
 * must be in place before the first question about that widget. showToolTip and the tool tip
 * interface share one static text: the first stores what is shown, the second compares it with the
 * label.
 */
#include "platform/widgets/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

// The tool tip last shown through showToolTip: as drawn and as read.
ShownText& shownTip()
{
    // Qt shows one tool tip at a time, so one value is enough. It outlives the tip, which is why
    // ToolTipAccessible compares texts before using it.
    static ShownText tip;
    return tip;
}

// What the combo box shows, as a screen reader reads it: a row's own read
// form where it has one (a name from the document, without the isolate marks
// it is drawn in), else its text; an editable box's typed text.
QString readValue(const QComboBox* combo)
{
    // Typed text need not match a row, so the current index is not consulted for an editable box.
    if (combo->isEditable())
        return combo->lineEdit() ? combo->lineEdit()->text() : QString();
    const int row = combo->currentIndex();
    // Nothing is chosen: the empty value makes text() fall back to Qt's own answer.
    if (row < 0)
        return {};
    const QString read = combo->itemData(row, Qt::AccessibleTextRole).toString();
    return read.isEmpty() ? combo->currentText() : read;
}

// Qt's combo box interface with the value read as stored. On Linux and macOS
// a combo box is named by its value and reaches its label through the
// labelled-by relation, as Qt's own does; elsewhere it is named by its label.
class ComboBoxAccessible final : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    // childCount, child and indexOfChild must agree: 0 is the popup's list, and 1 is the text
    // part, which exists for an editable box alone.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point comes in screen coordinates and rect() is the edit's own, hence the mapping.
        // Null elsewhere means that no child is hit and the box itself answers.
        QLineEdit* edit = combo()->isEditable() ? combo()->lineEdit() : nullptr;
        if (edit && edit->rect().contains(edit->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }
    // The box is its text part's focus proxy: the text part is what has the focus.
    QAccessibleInterface* focusChild() const override { return combo()->isEditable() ? child(1) : nullptr; }

    QString text(QAccessible::Text t) const override
    {
        QString str;
        switch (t) {
        case QAccessible::Name:
#ifdef Q_OS_UNIX
            // Elsewhere str stays empty here, so the name comes from QAccessibleWidget, which
            // knows the label.
            str = readValue(combo());
#endif
            break;
        case QAccessible::Value: str = readValue(combo()); break;
        default: break;
        }
        // Nothing chosen: the box is read by its label.
        return str.isEmpty() ? QAccessibleWidget::text(t) : str;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString& action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return {};
    }
    void doAction(const QString& action) override
    {
        // Both actions do the same: they toggle the popup, so a second call closes what the first
        // one opened.
        if (action != showMenuAction() && action != pressAction())
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// Qt's tool tip label, read as the tip was given to showToolTip.
class ToolTipAccessible final : public QAccessibleWidget {
public:
    explicit ToolTipAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::ToolTip) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const auto* label = static_cast<const QLabel*>(widget());
        QString shown = label->text();
        // The label holds the text after toolTipText, so the stored form goes through the same
        // call before the comparison. A match proves that the stored read form belongs to this
        // tip.
        if (shown == toolTipText(shownTip().drawn()))
            return shownTip().read();
        // A tip shown by other means than showToolTip has no stored read form; it is worked out
        // from the label's text.
        return withoutIsolates(toolTipRead(shown));
    }
};

// Set by readWithoutIsolates and tested by the factory; both use this constant so that the names
// cannot drift apart.
constexpr char kReadWithoutIsolates[] = "kvReadWithoutIsolates";

bool isIsolate(QChar c)
{
    // Each of the four marks is a single UTF-16 unit, so testing one QChar at a time finds them
    // all.
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2069;
}

// A read-only text view read as its text is stored: offsets count the text
// without the isolate marks, and are turned into the document's positions
// (one for each character of its plain text) where the view is asked.
class ReadTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadTextAccessible(QTextEdit* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must name the text interface: the result travels as void*, and with two base
        // classes a plain `this` could point at the wrong one.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The role says editable text, so it takes this flag to tell a screen reader that the text
        // cannot be changed.
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return read();
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = view()->textCursor();
        // A text cursor has a single selection, number 0. Both offsets stay 0 for another number
        // or when nothing is selected.
        if (selectionIndex != 0 || !cursor.hasSelection())
            return;
        *startOffset = toRead(cursor.selectionStart());
        *endOffset = toRead(cursor.selectionEnd());
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    // There is room for one selection, so adding one replaces the one before.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = view()->textCursor();
        cursor.clearSelection();
        view()->setTextCursor(cursor);
    }
    void setSelection(int, int startOffset, int endOffset) override
    {
        QTextCursor cursor = view()->textCursor();
        // The first position is the anchor and the second the caret, so the order of the two calls
        // matters: the other way round the selection would collapse.
        cursor.setPosition(toDrawn(startOffset));
        cursor.setPosition(toDrawn(endOffset), QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return toRead(view()->textCursor().position()); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(toDrawn(position));
        view()->setTextCursor(cursor);
    }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = read();
        // The end is bounded by the already bounded start, so the length cannot be negative:
        // offsets 5 and 3 in ten characters become 5 and 5, an empty text.
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(read().size()); }
    QRect characterRect(int offset) const override
    {
        // A cursor of its own on the document leaves the user's caret and selection alone.
        QTextCursor cursor(view()->document());
        cursor.setPosition(toDrawn(offset));
        QRect r = view()->cursorRect(cursor);
        const QString all = read();
        // The offset after the last character is a valid caret place; it gets the width of a
        // space.
        const QChar c = offset >= 0 && offset < all.size() ? all.at(offset) : QLatin1Char(' ');
        r.setWidth(qMax(1, view()->fontMetrics().horizontalAdvance(c)));
        r.moveTopLeft(view()->viewport()->mapToGlobal(r.topLeft()));
        return r;
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return toRead(view()->cursorForPosition(local).position());
    }
    void scrollToSubstring(int startIndex, int) override
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(toDrawn(startIndex));
        const QRect r = view()->cursorRect(cursor);
        QScrollBar* bar = view()->verticalScrollBar();
        // The rectangle is relative to the viewport, so adding its top to the bar brings the line
        // to the upper edge: with the bar at 200 and a top of 350 the bar goes to 550, or to its
        // maximum.
        if (r.top() < 0 || r.bottom() > view()->viewport()->height())
            bar->setValue(bar->value() + r.top());
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QTextEdit* view() const { return static_cast<QTextEdit*>(widget()); }

    // The plain text, and the document position of each of its characters
    // that is no mark, for the document's present revision.
    struct Reading {
        int revision = -1;
        QString text;
        std::vector<int> positions;
    };
    const Reading& reading() const
    {
        const int revision = view()->document()->revision();
        // The revision starts at -1, so the first call builds the map; later calls rebuild it when
        // the document has changed. The reference handed out holds until the next rebuild.
        if (mReading.revision != revision || mReading.positions.empty()) {
            const QString drawn = view()->toPlainText();
            mReading = Reading{revision, {}, {}};
            mReading.text.reserve(drawn.size());
            for (int i = 0; i < drawn.size(); ++i) {
                if (isIsolate(drawn.at(i)))
                    continue;
                mReading.text += drawn.at(i);
                mReading.positions.push_back(i);
            }
            // This extra entry gives the offset after the last character a position and keeps the
            // list from being empty. For a mark, "Ann", a mark and " x" the text is "Ann x" and
            // the positions are 1, 2, 3, 5, 6, 7.
            mReading.positions.push_back(int(drawn.size()));  // the end
        }
        return mReading;
    }
    QString read() const { return reading().text; }
    int toDrawn(int offset) const
    {
        // Offsets out of range go to the first or the last entry. In the example above offset 3
        // gives position 5, past the closing mark.
        const std::vector<int>& positions = reading().positions;
        return positions[static_cast<size_t>(qBound(0, offset, int(positions.size()) - 1))];
    }
    int toRead(int position) const
    {
        const std::vector<int>& positions = reading().positions;
        // A position on a mark counts as the next character that is read: in the same example
        // position 4 gives offset 3.
        return int(std::lower_bound(positions.begin(), positions.end(), position) - positions.begin());
    }

    // Mutable because the const queries fill it on demand.
    mutable Reading mReading;
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    // Qt asks with the object's own class name first, then with those of its base classes, so a
    // class derived from QTextEdit can get here too. Null leaves the question to the other
    // factories.
    if (className == QLatin1String("QTextEdit")) {
        auto* view = qobject_cast<QTextEdit*>(object);
        if (view && view->property(kReadWithoutIsolates).toBool())
            return new ReadTextAccessible(view);
        return nullptr;
    }
    if (className == QLatin1String("QTipLabel")) {
        if (auto* label = qobject_cast<QLabel*>(object))
            return new ToolTipAccessible(label);
        return nullptr;
    }
    // The program's own combo box classes; a plain QComboBox keeps Qt's.
    if (className != QLatin1String("QComboBox"))
        if (auto* combo = qobject_cast<QComboBox*>(object))
            return new ComboBoxAccessible(combo);
    return nullptr;
}

} // namespace

QString withoutIsolates(QString drawn)
{
    drawn.removeIf(isIsolate);
    return drawn;
}

void readWithoutIsolates(QTextEdit* view)
{
    installAccessibleInterfaces();
    view->setProperty(kReadWithoutIsolates, true);
}

void installAccessibleInterfaces()
{
    // The static's initializer runs once, so repeated calls from several controls cost nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void labelField(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    // The text part is a widget with an interface of its own that the buddy link does not reach.
    // It gets a copy of the label's text, so a later change of the label needs another call.
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(label->text());
}

QLabel* addUnseenLabel(QWidget* field, const QString& text)
{
    // The label shares the field's parent, so the field's geometry means the same place for both.
    auto* label = new QLabel(text, field->parentWidget());
    label->setObjectName(QStringLiteral("lbl_") + field->objectName());
    // Keeps a text with angle brackets from being taken for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(field->geometry());
    // Hidden explicitly, or it would appear together with its parent.
    label->hide();
    labelField(label, field);
    return label;
}

void showToolTip(const QPoint& globalPos, const ShownText& text, QWidget* widget, const QRect& rect)
{
    installAccessibleInterfaces();
    // Stored before the tip is shown, so that a screen reader asking during showText already finds
    // the new text.
    shownTip() = text;
    QToolTip::showText(globalPos, toolTipText(text.drawn()), widget, rect);
}

} // namespace Platform
