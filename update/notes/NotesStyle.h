#pragma once

#include <QColor>
#include <QStringView>

#include <optional>

namespace Vane {

// What the viewer takes of an element's style attribute: a colour, a cell's
// background, emphasis and alignment, each given plainly. Nothing else of a
// page's style reaches the viewer: no sizes, spacing, fonts or style sheets.
struct NotesStyle {
    std::optional<QRgb> colour;
    std::optional<QRgb> background;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strike;
    std::optional<Qt::Alignment> alignment;

    // The declarations of a style attribute, character references already read.
    static NotesStyle Read(QStringView declarations);
    // A colour by name or as #rgb or #rrggbb, always opaque.
    static std::optional<QRgb> Colour(QStringView value);
    // left, right, center, justify (as in align="…" and text-align).
    static std::optional<Qt::Alignment> Alignment(QStringView keyword);
};

} // namespace Vane
