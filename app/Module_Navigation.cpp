/*
 * Keeps one page factory per layout in a shared table and turns segment indices into captions,
 * layouts and new pages. The enum values serve directly as table indices, so they must stay within
 * 0 to kLayoutCount - 1. CreatePage uses a captioned placeholder when a factory is absent or
 * returns null.
 */
#include "app/Module_Navigation.h"

#include "app/NavigationPage.h"

#include <array>

namespace Module_Navigation {
namespace {

std::array<PageFactory, kLayoutCount>& factories()
{
    // Built on first use, with every entry empty until SetPageFactory fills it.
    static std::array<PageFactory, kLayoutCount> table;
    return table;
}

} // namespace

QString Caption(Layouts layout)
{
    switch (layout) {
    case Layouts::Registrars: return QStringLiteral("Registrars");
    case Layouts::Terms: return QStringLiteral("Terms");
    case Layouts::PublicHolidays: return QStringLiteral("Public Holidays");
    case Layouts::Shifts: return QStringLiteral("Shifts");
    case Layouts::ShiftRules: return QStringLiteral("Shift Rules");
    case Layouts::Rosters: return QStringLiteral("Rosters");
    }
    return {};
}

Layouts LayoutForSegment(int index)
{
    if (index < 0 || index >= kLayoutCount)
        return Layouts::Registrars;
    return static_cast<Layouts>(index);
}

void SetPageFactory(Layouts layout, PageFactory factory)
{
    // at() throws std::out_of_range for a value outside the table.
    factories().at(static_cast<std::size_t>(layout)) = std::move(factory);
}

PageFactory PageFactoryFor(Layouts layout)
{
    return factories().at(static_cast<std::size_t>(layout));
}

NavigationPage* CreatePage(Layouts layout)
{
    const PageFactory& factory = factories().at(static_cast<std::size_t>(layout));
    if (factory) {
        if (NavigationPage* page = factory())
            return page;
    }
    return new PlaceholderPage(Caption(layout));
}

} // namespace Module_Navigation
