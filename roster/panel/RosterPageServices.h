#pragma once

#include <QString>

#include <functional>

class QAction;
class QObject;

namespace cc_Rosters {

// What the roster page needs from the shell above it, filled in by the shell
// at start-up: the shared text window, the name of the menu-shortcut key and
// the Edit menu's items. Each member may be empty; the page then does without.
struct RosterPageServices {
    // Shows (and brings to the front) the shared text window with that title,
    // text and size.
    std::function<void(const QString& title, const QString& text, int width, int height)> showText;
    // "ctl" for the help text's key combinations.
    std::function<QString()> menuShortcutKey;
    // The menu item of that name ("EditCopy", ...), or null.
    std::function<QAction*(const QString& itemName)> menuItem;
    // Registers a handler for a menu item while `owner` lives; the handler
    // answers whether it took the command.
    std::function<void(const QString& itemName, QObject* owner, std::function<bool()> handler)> addMenuHandler;
    // Calls `refresh`, while `context` lives, whenever a menu is about to open.
    std::function<void(QObject* context, std::function<void()> refresh)> onMenusOpening;
};

} // namespace cc_Rosters
