#pragma once

#include "roster/grid/RosterListBox.h"
#include "roster/headers/RosterHeaderDatesListBox.h"
#include "roster/headers/RosterHeaderListBox.h"
#include "roster/headers/RosterHeaderStatisticsListBox.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SampleDocument.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Term Monday 2024-03-04 to Sunday 2024-03-17 (rows 0-13). Columns: Alpha
// (level 3, with notes), Bravo (1), Charlie (2), Delta (5). Holidays
// Wednesday 03-13 and Sunday 03-17. Shifts in term order: Night (every day),
// Weekend (Saturday-Sunday block), Weekday, Senior (levels 4 and 5 only).
class HeaderTest : public TestSupport::DocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QDate day(int r) const { return QDate(2024, 3, 4).addDays(r); }
    Roster::Shift shift(const char* name) { return Roster::Shift(shifts[name]); }
    // The shift's row in the header grids (the term's shift order).
    int shiftRow(const char* name);
    // Assigns through the roster grid, as a click would record it.
    void assign(int row, int column, const char* shiftName);

    // The cell painted alone on white, through the list's own paint path.
    static QImage paintCell(Platform::ListBox& list, int row, int column, int w = 50, int h = 22);
    // The colour over white, as the painter composes it.
    static QColor overWhite(Platform::Color c);
    static QColor over(Platform::Color top, const QColor& under);
    static bool near(const QColor& a, const QColor& b, int tolerance = 3);
    // Whether some pixel in the rectangle is close to the colour.
    static bool hasColorIn(const QImage& img, const QRect& area, const QColor& c, int tolerance = 40);

    TestSupport::SampleDocument doc;
    std::map<std::string, std::int64_t> shifts;
    std::vector<std::int64_t> regs;
    std::int64_t term = 0;
    std::unique_ptr<RosterListBox> grid;
};
