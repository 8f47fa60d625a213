/*
 * Keeps the latest rendered icons, newest first, and matches a request by glyph face, scheme and
 * scale; a match is moved to the front and returned, a miss is rendered and placed in front.
 */
#include "platform/StatusIcons.h"

#include <algorithm>

namespace ombrix {

QImage StatusIcons::icon(const StatusGlyph& glyph, ColorScheme scheme, double scale) {
    StatusGlyph face = glyph.face();
    const auto found = std::find_if(m_drawn.begin(), m_drawn.end(), [&](const Drawn& drawn) {
        return drawn.scheme == scheme && drawn.scale == scale && drawn.face == face;
    });
    if (found != m_drawn.end()) {
        // Moves only the hit to the front and keeps the others in order, so the last entry is
        // always the least recently used.
        std::rotate(m_drawn.begin(), found, found + 1);
        return m_drawn.front().icon;
    }
    QImage drawn = face.render(scheme, scale);
    if (m_drawn.size() >= kKept)
        m_drawn.pop_back();
    m_drawn.insert(m_drawn.begin(), Drawn{std::move(face), scheme, scale, drawn});
    return drawn;
}

} // namespace ombrix
