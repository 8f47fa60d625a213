#pragma once

#include "platform/ColorScheme.h"
#include "platform/StatusGlyph.h"

#include <QImage>

#include <cstddef>
#include <vector>

namespace ombrix {

// The icons a status item drew lately, each for the face of its glyph, the scheme and the scale. Drawing a glyph
// again gives the same pixels, and an engine whose reading hesitates alternates between a handful of glyphs, so an
// icon drawn before is given again instead of drawn. Only the latest few are kept, at the two sizes a StatusNotifier
// item offers each.
class StatusIcons {
public:
    static constexpr std::size_t kKept = 16;

    // The icon of `glyph` as `StatusGlyph::render` draws it.
    QImage icon(const StatusGlyph& glyph, ColorScheme scheme, double scale);

private:
    struct Drawn {
        StatusGlyph face;
        ColorScheme scheme;
        double scale;
        QImage icon;
    };
    // The latest first.
    std::vector<Drawn> m_drawn;
};

} // namespace ombrix
