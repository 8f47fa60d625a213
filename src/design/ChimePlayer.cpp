#include "design/ChimePlayer.h"

namespace ombrix {

ChimePlayer::ChimePlayer(ClipMaker makeClip) : m_makeClip(std::move(makeClip)) {}

void ChimePlayer::play(Chime::Sound sound) {
    auto found = m_sounds.constFind(sound);
    if (found == m_sounds.constEnd()) {
        // A sound that cannot be made is not remembered, so the next play of it tries again.
        if (std::shared_ptr<SoundClip> clip = m_makeClip(Chime::wav(Chime::samples(sound))))
            found = m_sounds.insert(sound, std::move(clip));
    }
    if (m_playing)
        m_playing->stop();
    m_playing = found == m_sounds.constEnd() ? nullptr : found.value();
    if (m_playing)
        m_playing->play();
}

} // namespace ombrix
