/*
 * Builds the menu tree on first use and turns a triggered item into a call to the handlers
 * registered under its name. The object name is the one key: lookups, the shortcut accessors and
 * Dispatch all go by it, so two items must not share one. The constructor builds the menus, and
 * each item's signal leads to Dispatch with the item's name. Dispatch orders the matching handlers
 * by how close their owner is to the focus and stops at the first that answers true.
 */
#include "app/MainMenuBar.h"

#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

MainMenuBar*& instanceSlot()
{
    static MainMenuBar* instance = nullptr;
    return instance;
}

// Searches depth first: an action's own name is compared before its submenu is entered, and the
// first match wins.
QAction* findIn(const QList<QAction*>& actions, const QString& name)
{
    for (QAction* a : actions) {
        if (a->objectName() == name)
            return a;
        if (QMenu* sub = a->menu()) {
            if (QAction* found = findIn(sub->actions(), name))
                return found;
        }
    }
    return nullptr;
}

} // namespace

MainMenuBar& MainMenuBar::Instance()
{
    if (!instanceSlot())
        instanceSlot() = new MainMenuBar;
    return *instanceSlot();
}

MainMenuBar* MainMenuBar::Existing()
{
    return instanceSlot();
}

void MainMenuBar::Destroy()
{
    // The menus and the registered handlers go with the instance; a later Instance() starts again
    // with none registered.
    delete instanceSlot();
    instanceSlot() = nullptr;
}

MainMenuBar::MainMenuBar()
{
    setObjectName(QStringLiteral("MainMenuBar"));
    // The order of these calls is the order of the menus in a window, since AttachTo follows
    // mMenus.
    FileMenu();
    EditMenu();
    HelpMenu();
}

MainMenuBar::~MainMenuBar() = default;

QMenu* MainMenuBar::addMenu(const QString& name, const QString& caption)
{
    auto menu = std::make_unique<QMenu>(caption);
    menu->setObjectName(name);
    // The action carries the name too because findIn compares actions, not menus; without it
    // Menu() would not find this one.
    menu->menuAction()->setObjectName(name);
    connect(menu.get(), &QMenu::aboutToShow, this, [this] { Platform::guard([&] { emit enablingMenuItems(); }); });
    // Taken before the move below empties the smart pointer.
    QMenu* raw = menu.get();
    mMenus.push_back(std::move(menu));
    return raw;
}

QAction* MainMenuBar::addItem(const QString& menuName, const QString& name, const QString& caption,
                              const QString& shortcut)
{
    // The menu must already be in the tree under this name: the lookup gives null otherwise, and
    // the new action is added to its result.
    QMenu* menu = Menu(menuName);
    auto* action = new QAction(caption, menu);
    action->setObjectName(name);
    // Qt's default role guesses from the caption and may move an item to the application menu on
    // macOS. The quit and about items are given their roles explicitly after this.
    action->setMenuRole(QAction::NoRole);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    // The name is captured by value, so the connection does not depend on the caller's string.
    connect(action, &QAction::triggered, this, [this, name] { Platform::guard([&] { Dispatch(name); }); });
    menu->addAction(action);
    return action;
}

QAction* MainMenuBar::addSeparator(const QString& menuName, const QString& name)
{
    QAction* separator = Menu(menuName)->addSeparator();
    separator->setObjectName(name);
    return separator;
}

void MainMenuBar::FileMenu()
{
    addMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(QStringLiteral("FileMenu"), QStringLiteral("FileOpen"), QStringLiteral("&Open"), QStringLiteral("Ctrl+O"));
    // Owned by the File menu as its parent and not kept in mMenus, so AttachTo does not show it as
    // a menu of its own.
    QMenu* recent = new QMenu(QStringLiteral("Open Recent"), Menu(QStringLiteral("FileMenu")));
    recent->setObjectName(QStringLiteral("FileOpenRecent"));
    recent->menuAction()->setObjectName(QStringLiteral("FileOpenRecent"));
    // Has to come before the two calls below, which find the submenu by name through the File
    // menu.
    Menu(QStringLiteral("FileMenu"))->addMenu(recent);
    // The separator and Clear end up at the bottom, because recent documents are inserted above
    // the first entry.
    addSeparator(QStringLiteral("FileOpenRecent"), QStringLiteral("UntitledSeparator"));
    addItem(QStringLiteral("FileOpenRecent"), QStringLiteral("OpenRecentClear"), QStringLiteral("Clear"));
    QAction* quit = addItem(QStringLiteral("FileMenu"), QStringLiteral("FileQuit"), QStringLiteral("E&xit"));
    quit->setMenuRole(QAction::QuitRole);
}

void MainMenuBar::EditMenu()
{
    const QString menu = QStringLiteral("EditMenu");
    addMenu(menu, QStringLiteral("&Edit"));
    // Qt reads Ctrl in a shortcut as the Command key on macOS, so one text serves the platforms.
    addItem(menu, QStringLiteral("EditUndo"), QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"));
    addSeparator(menu, QStringLiteral("EditSeparator1"));
    addItem(menu, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X"));
    addItem(menu, QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"));
    addItem(menu, QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"));
    addItem(menu, QStringLiteral("EditClear"), QStringLiteral("&Delete"));
    addSeparator(menu, QStringLiteral("EditSeparator2"));
    addItem(menu, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"), QStringLiteral("Ctrl+A"));
}

void MainMenuBar::HelpMenu()
{
    addMenu(QStringLiteral("HelpMenu"), QStringLiteral("Help"));
    QAction* about = addItem(QStringLiteral("HelpMenu"), QStringLiteral("AboutItem"), QStringLiteral("About Program"));
    about->setMenuRole(QAction::AboutRole);
}

void MainMenuBar::AttachTo(QMenuBar* bar)
{
    // QMenuBar does not take ownership of a menu added this way, which lets several windows show
    // the same ones.
    for (const auto& menu : mMenus)
        bar->addMenu(menu.get());
}

QList<QMenu*> MainMenuBar::Menus() const
{
    QList<QMenu*> menus;
    for (const auto& menu : mMenus)
        menus << menu.get();
    return menus;
}

QAction* MainMenuBar::Item(const QString& name) const
{
    QList<QAction*> top;
    // Starting from the menus' own actions lets a menu be found by name just like an item.
    for (const auto& menu : mMenus)
        top << menu->menuAction();
    return findIn(top, name);
}

QMenu* MainMenuBar::Menu(const QString& name) const
{
    QAction* a = Item(name);
    // Null both for an unknown name and for an item that opens no submenu.
    return a ? a->menu() : nullptr;
}

int MainMenuBar::AddHandler(const QString& itemName, QObject* owner, Handler handler)
{
    Registration r;
    r.id = mNextId++;
    r.itemName = itemName;
    r.owner = owner;
    // The pointer turns null when the owner is destroyed; this flag tells such a registration from
    // one made without an owner, which stays until removed by id.
    r.hasOwner = owner != nullptr;
    r.handler = std::move(handler);
    mHandlers.push_back(std::move(r));
    return mHandlers.back().id;
}

void MainMenuBar::RemoveHandler(int id)
{
    std::erase_if(mHandlers, [id](const Registration& r) { return r.id == id; });
}

bool MainMenuBar::Dispatch(const QString& itemName)
{
    // Drops the handlers whose owner has been destroyed since the last dispatch.
    std::erase_if(mHandlers, [](const Registration& r) { return r.hasOwner && !r.owner; });
    // Copies: a handler may register or remove handlers while it runs.
    std::vector<Registration> candidates;
    // Walked backwards so that the newest registration comes first within each group below.
    for (auto it = mHandlers.rbegin(); it != mHandlers.rend(); ++it) {
        if (it->itemName == itemName)
            candidates.push_back(*it);
    }
    std::vector<Handler> order;
    std::vector<int> taken;
    // Climbs from the focused widget to its parents. With the focus in a field on a page, the
    // field's handlers come first, then the page's, then the window's.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        for (const Registration& r : candidates) {
            if (r.owner == w) {
                order.push_back(r.handler);
                taken.push_back(r.id);
            }
        }
    }
    // Then the pages and windows, then the application.
    for (const bool widgetOwners : {true, false}) {
        for (const Registration& r : candidates) {
            if (std::find(taken.begin(), taken.end(), r.id) != taken.end())
                continue;
            auto* w = qobject_cast<QWidget*>(r.owner.data());
            // The first pass takes visible widgets outside the focus chain, the second takes
            // owners that are not widgets and registrations without an owner. Handlers of hidden
            // widgets are passed over.
            if ((w != nullptr) != widgetOwners || (w && !w->isVisible()))
                continue;
            order.push_back(r.handler);
        }
    }
    for (const Handler& h : order) {
        // An empty function is skipped, since calling one would throw. A false answer passes the
        // command on to the next handler.
        if (h && h())
            return true;
    }
    return false;
}

QAction* AboutItem()
{
    // Uses Existing, not Instance, so that asking for an item does not build a menu bar. The
    // result is null before the first use and after Destroy, and callers have to test it.
    MainMenuBar* bar = MainMenuBar::Existing();
    return bar ? bar->Item(QStringLiteral("AboutItem")) : nullptr;
}

QAction* EditUndo()
{
    MainMenuBar* bar = MainMenuBar::Existing();
    return bar ? bar->Item(QStringLiteral("EditUndo")) : nullptr;
}

QAction* EditCut()
{
    MainMenuBar* bar = MainMenuBar::Existing();
    return bar ? bar->Item(QStringLiteral("EditCut")) : nullptr;
}

QAction* EditCopy()
{
    MainMenuBar* bar = MainMenuBar::Existing();
    return bar ? bar->Item(QStringLiteral("EditCopy")) : nullptr;
}

QAction* EditPaste()
{
    MainMenuBar* bar = MainMenuBar::Existing();
    return bar ? bar->Item(QStringLiteral("EditPaste")) : nullptr;
}

QMenu* FileOpenRecent()
{
    // Null without a menu bar, in which case App skips the submenu and still updates its own list.
    MainMenuBar* bar = MainMenuBar::Existing();
    return bar ? bar->Menu(QStringLiteral("FileOpenRecent")) : nullptr;
}

namespace LocalizedConstants {

QString kMenuShortcutKey(const QString& language)
{
    Q_UNUSED(language);
    // Only the default is defined; every language reads it.
    return QStringLiteral("ctl");
}

} // namespace LocalizedConstants
