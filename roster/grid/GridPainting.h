#pragma once

#include "platform/Conventions.h"
#include "roster/grid/CellMarker.h"

#include <QDate>

class QPainter;

// How a roster-grid cell is painted: its day colour, its grid lines and its
// markers, each worked out in one place.
namespace Roster {

inline constexpr Platform::Color kDayColor = 0x00FFFFFF;
inline constexpr Platform::Color kPublicHolidayColor = 0x00FFE119;
inline constexpr Platform::Color kGridLineColor = 0x00CCCCCC;

// White, the weekend colour on Saturday and Sunday, or the public-holiday
// colour (on a weekend too). White for an invalid date.
Platform::Color DayBackgroundColor(const QDate& day);

// Edges of an outline piece, as bits.
enum OutlineEdge : int { EdgeLeft = 1, EdgeRight = 2, EdgeTop = 4, EdgeBottom = 8 };
// The edges a piece draws; 0 for the tooltip, fill and unknown types (and for
// the whole outline, drawn as one rectangle instead).
int OutlineEdges(CellMarker::MarkerTypes type);

// The cell's background in a w x h cell at the origin: day colour, the bottom
// and right grid lines, then the fill, then the outline piece over it.
void PaintRosterCell(QPainter& g, int w, int h, const QDate& day, const CellMarker* fill, const CellMarker* outline);

} // namespace Roster
