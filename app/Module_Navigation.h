#pragma once

#include <QString>

#include <functional>

class NavigationPage;

// Which page the main window shows below its navigation bar.
namespace Module_Navigation {

enum class Layouts { Registrars = 0, Terms = 1, PublicHolidays = 2, Shifts = 3, ShiftRules = 4, Rosters = 5 };

inline constexpr int kLayoutCount = 6;

// The navigation bar's caption of a page: "Registrars" ... "Rosters".
QString Caption(Layouts layout);
// Segment index 0..5 gives the page of that number; any other index the registrar page.
Layouts LayoutForSegment(int index);

// Builds a new page; the main window takes ownership.
using PageFactory = std::function<NavigationPage*()>;

// Each page's issue registers its page class here (see RegisterPages); a page
// without a factory shows an empty page with its caption.
void SetPageFactory(Layouts layout, PageFactory factory);
PageFactory PageFactoryFor(Layouts layout);
NavigationPage* CreatePage(Layouts layout);

// Registers the program's own page classes; called once at start-up.
void RegisterPages();

} // namespace Module_Navigation
