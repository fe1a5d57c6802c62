#include "app/shell/Module_Navigation.h"
#include "app/shell/NavigationPage.h"
#include "editors/EditorPageHost.h"
#include "editors/cc_Terms.h"

namespace Module_Navigation {

// One line per page class; segments without one show their caption.
void RegisterPages()
{
    SetPageFactory(Layouts::Terms, [] { return new EditorPageHost<NavigationPage, cc_Terms::cc_Terms>; });
}

} // namespace Module_Navigation
