/*
 * Connects the page classes to the navigation table and hands the roster page its links to the
 * shell. RegisterPages stores factories only; a page is built when CreatePage calls its factory,
 * and each call makes a new one.
 */
#include "app/MainMenuBar.h"
#include "app/Module_Navigation.h"
#include "app/NavigationPage.h"
#include "app/win_TextArea.h"
#include "editors/EditorPageHost.h"
#include "editors/cc_PublicHolidays.h"
#include "editors/cc_Registrars.h"
#include "editors/cc_ShiftRules.h"
#include "editors/cc_Shifts.h"
#include "editors/cc_Terms.h"
#include "roster/panel/cc_Rosters.h"

namespace Module_Navigation {

namespace {

// What the roster page needs of the shell: the text window, the shortcut
// key's name and the Edit menu.
cc_Rosters::RosterPageServices rosterPageServices()
{
    // The callbacks look up the menu bar and text window when called, so filling in this struct
    // creates neither.
    cc_Rosters::RosterPageServices s;
    s.showText = [](const QString& title, const QString& text, int width, int height) {
        // One text window is shared, so a new text goes into the window already open, and raise()
        // brings it to the front.
        win_TextArea& window = win_TextArea::Instance();
        window.Initialize(title, text, width, height);
        window.show();
        window.raise();
    };
    s.menuShortcutKey = [] { return LocalizedConstants::kMenuShortcutKey(); };
    s.menuItem = [](const QString& name) { return MainMenuBar::Instance().Item(name); };
    s.addMenuHandler = [](const QString& name, QObject* owner, std::function<bool()> handler) {
        MainMenuBar::Instance().AddHandler(name, owner, std::move(handler));
    };
    s.onMenusOpening = [](QObject* context, std::function<void()> refresh) {
        // With context as the receiver, Qt drops the connection when that object is destroyed, so
        // refresh is not called for a page that has gone.
        QObject::connect(&MainMenuBar::Instance(), &MainMenuBar::enablingMenuItems, context, std::move(refresh));
    };
    return s;
}

} // namespace

// One line per page class; segments without one show their caption.
void RegisterPages()
{
    SetPageFactory(Layouts::Registrars, [] { return new EditorPageHost<NavigationPage, cc_Registrars::cc_Registrars>; });
    SetPageFactory(Layouts::Terms, [] { return new EditorPageHost<NavigationPage, cc_Terms::cc_Terms>; });
    SetPageFactory(Layouts::PublicHolidays,
                   [] { return new EditorPageHost<NavigationPage, cc_PublicHolidays::cc_PublicHolidays>; });
    SetPageFactory(Layouts::Shifts, [] { return new EditorPageHost<NavigationPage, cc_Shifts::cc_Shifts>; });
    SetPageFactory(Layouts::ShiftRules, [] { return new EditorPageHost<NavigationPage, cc_ShiftRules::cc_ShiftRules>; });
    // Set before the roster factory is registered, so no roster page can be built through the
    // table without its services.
    cc_Rosters::cc_Rosters::setServices(rosterPageServices());
    SetPageFactory(Layouts::Rosters, [] { return new EditorPageHost<NavigationPage, cc_Rosters::cc_Rosters>; });
}

} // namespace Module_Navigation
