#include "app/Module_Navigation.h"
#include "app/NavigationPage.h"
#include "editors/EditorPageHost.h"
#include "editors/cc_PublicHolidays.h"
#include "editors/cc_Registrars.h"
#include "editors/cc_ShiftRules.h"
#include "editors/cc_Shifts.h"
#include "editors/cc_Terms.h"

namespace Module_Navigation {

// One line per page class; segments without one show their caption.
void RegisterPages()
{
    SetPageFactory(Layouts::Registrars, [] { return new EditorPageHost<NavigationPage, cc_Registrars::cc_Registrars>; });
    SetPageFactory(Layouts::Terms, [] { return new EditorPageHost<NavigationPage, cc_Terms::cc_Terms>; });
    SetPageFactory(Layouts::PublicHolidays,
                   [] { return new EditorPageHost<NavigationPage, cc_PublicHolidays::cc_PublicHolidays>; });
    SetPageFactory(Layouts::Shifts, [] { return new EditorPageHost<NavigationPage, cc_Shifts::cc_Shifts>; });
    SetPageFactory(Layouts::ShiftRules, [] { return new EditorPageHost<NavigationPage, cc_ShiftRules::cc_ShiftRules>; });
}

} // namespace Module_Navigation
