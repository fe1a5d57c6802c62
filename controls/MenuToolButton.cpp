/*
 * Gives a tool button an accessible interface that reports its menu as its one child and offers
 * press and show-menu actions. The first button constructed installs the factory through which Qt
 * obtains that interface. The interface keeps no state: each answer is read from the button at the
 * time of the query, so a menu set or removed later is reflected in role, state, children and
 * actions together.
 */
#include "controls/MenuToolButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

namespace {

class MenuToolButtonAccessible final : public QAccessibleWidget {
public:
    explicit MenuToolButtonAccessible(MenuToolButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override { return button()->menu() ? QAccessible::ButtonMenu : QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        s.hasPopup = button()->menu() != nullptr;
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        QString str = QAccessibleWidget::text(t);
        // An accessible name set on the widget wins; otherwise the caption is used without its
        // mnemonic mark, so "&Open" is read as "Open".
        if (t == QAccessible::Name && str.isEmpty()) {
            str = button()->text();
            str.remove(QLatin1Char('&'));
        }
        return str;
    }

    int childCount() const override { return button()->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && button()->menu() ? QAccessible::queryAccessibleInterface(button()->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && button()->menu() && child->object() == button()->menu() ? 0 : -1;
    }
    // The menu opens in a window of its own, so no point on the button belongs to a child.
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        if (button()->menu())
            names << showMenuAction();
        return names;
    }
    void doAction(const QString& action) override
    {
        // An assistive tool can ask for an action at any time, so a disabled button has to refuse
        // here.
        if (!button()->isEnabled())
            return;
        if (action == pressAction())
            button()->click();
        else if (action == showMenuAction() && button()->menu())
            button()->showMenu();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the factory builds this interface only for a MenuToolButton.
    MenuToolButton* button() const { return static_cast<MenuToolButton*>(widget()); }
};

QAccessibleInterface* menuToolButtonFactory(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<MenuToolButton*>(object))
        return new MenuToolButtonAccessible(button);
    // Null tells Qt that this factory does not handle the object, so it goes on to other
    // factories.
    return nullptr;
}

} // namespace

MenuToolButton::MenuToolButton(QWidget* parent) : QToolButton(parent)
{
    // A static local is initialised once, so later buttons do not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&menuToolButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}
