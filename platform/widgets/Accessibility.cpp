#include "platform/widgets/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QToolTip>

namespace Platform {

namespace {

// The tool tip last shown through showToolTip: as drawn and as read.
ShownText& shownTip()
{
    static ShownText tip;
    return tip;
}

// What the combo box shows, as a screen reader reads it: a row's own read
// form where it has one (a name from the document, without the isolate marks
// it is drawn in), else its text; an editable box's typed text.
QString readValue(const QComboBox* combo)
{
    if (combo->isEditable())
        return combo->lineEdit() ? combo->lineEdit()->text() : QString();
    const int row = combo->currentIndex();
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
        if (shown == shownTip().drawn())
            return shownTip().read();
        if (Qt::mightBeRichText(shown)) {
            QTextDocument document;
            document.setHtml(shown);
            shown = document.toPlainText();
        }
        return withoutIsolates(shown);
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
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
    drawn.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return drawn;
}

void installAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void labelField(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(label->text());
}

QLabel* addUnseenLabel(QWidget* field, const QString& text)
{
    auto* label = new QLabel(text, field->parentWidget());
    label->setObjectName(QStringLiteral("lbl_") + field->objectName());
    label->setGeometry(field->geometry());
    label->hide();
    labelField(label, field);
    return label;
}

void showToolTip(const QPoint& globalPos, const ShownText& text, QWidget* widget, const QRect& rect)
{
    installAccessibleInterfaces();
    shownTip() = text;
    QToolTip::showText(globalPos, text.drawn(), widget, rect);
}

} // namespace Platform
