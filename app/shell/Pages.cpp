#include "app/shell/Module_Navigation.h"

namespace Module_Navigation {

// One line per page class, e.g.
//   SetPageFactory(Layouts::Registrars, [] { return new cc_Registrars; });
void RegisterPages()
{
}

} // namespace Module_Navigation
