#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

// The program's one menu tree: File, Edit and Help. Items are found by name,
// and handlers are registered for an item name; the same menus are shown in
// every window that attaches them.
class MainMenuBar final : public QObject {
    Q_OBJECT
public:
    // Answers whether it handled the command.
    using Handler = std::function<bool()>;

    // The one instance, made on first use; Destroy ends it with the application.
    static MainMenuBar& Instance();
    static MainMenuBar* Existing();
    static void Destroy();

    ~MainMenuBar() override;

    // Adds the three menus to a window's menu bar.
    void AttachTo(QMenuBar* bar);
    QList<QMenu*> Menus() const;

    // The item of that name, submenus included (a menu is found by its menu
    // action); null when none.
    QAction* Item(const QString& name) const;
    QMenu* Menu(const QString& name) const;

    // Registers a handler for an item. Handlers whose owner widget holds the
    // focus (or contains it) are asked first, innermost first; then those of
    // other visible widgets, then those of other owners (the application),
    // newest first each. The first that answers true ends the dispatch.
    // Removed with the owner, or by id.
    int AddHandler(const QString& itemName, QObject* owner, Handler handler);
    void RemoveHandler(int id);
    // Runs the command of an item; true when a handler took it.
    bool Dispatch(const QString& itemName);

signals:
    // A menu is about to open: owners bring the enabled state of their items up to date.
    void enablingMenuItems();

private:
    MainMenuBar();
    void FileMenu();
    void EditMenu();
    void HelpMenu();
    QMenu* addMenu(const QString& name, const QString& caption);
    QAction* addItem(const QString& menuName, const QString& name, const QString& caption,
                     const QString& shortcut = {});
    QAction* addSeparator(const QString& menuName, const QString& name);

    struct Registration {
        int id = 0;
        QString itemName;
        QPointer<QObject> owner;
        bool hasOwner = false;
        Handler handler;
    };
    std::vector<std::unique_ptr<QMenu>> mMenus;
    std::vector<Registration> mHandlers;
    int mNextId = 1;
};

// Application-wide item accessors: the item of that name in the menu bar, or null.
QAction* AboutItem();
QAction* EditUndo();
QAction* EditCut();
QAction* EditCopy();
QAction* EditPaste();
QMenu* FileOpenRecent();

namespace LocalizedConstants {
// The menu-shortcut key's name for help texts; an empty language means the user's.
QString kMenuShortcutKey(const QString& language = {});
} // namespace LocalizedConstants
