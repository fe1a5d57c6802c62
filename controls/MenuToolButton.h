#pragma once

#include <QToolButton>

// A tool button that may carry a menu. Read out, the menu is the button's
// child, so a screen reader reaches the menu's items while it is open, as it
// reaches the items of a menu bar's menus.
class MenuToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuToolButton(QWidget* parent = nullptr);
};
