#pragma once

#include <QString>

#include <vector>

namespace Platform {

// Column widths from a text such as "50,*,20": an entry is a width in pixels,
// a percentage of the available width ("25%"), or a share of what the others
// leave ("*" is one share, "2*" two). A missing, empty or unreadable entry is
// "*". What is left is handed out whole pixel by whole pixel, so the stretched
// columns fill the width exactly; a width that is too small leaves them at 0.
std::vector<int> columnWidthsFromText(const QString& text, int columnCount, int availableWidth);

} // namespace Platform
