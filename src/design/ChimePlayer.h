#pragma once

#include "design/Chime.h"
#include "platform/SoundClip.h"

#include <QHash>

#include <functional>
#include <memory>

namespace ombrix {

// Plays the interface sounds, synthesizing each once on its first use. A new chime always cuts the previous one
// short; playing the sound that still sounds restarts it. Whether a sound should play at all is the caller's
// choice. The application makes one player on the default audio output and hands it to whatever plays sounds.
// Main thread only.
class ChimePlayer {
public:
    // Makes the sound object of a WAV file; none when the system cannot.
    using ClipMaker = std::function<std::unique_ptr<SoundClip>(const QByteArray& wav)>;

    explicit ChimePlayer(ClipMaker makeClip = &SoundClip::fromWav);
    ChimePlayer(const ChimePlayer&) = delete;
    ChimePlayer& operator=(const ChimePlayer&) = delete;

    // Plays `sound` at once.
    void play(Chime::Sound sound);

private:
    ClipMaker m_makeClip;
    QHash<Chime::Sound, std::shared_ptr<SoundClip>> m_sounds;
    std::shared_ptr<SoundClip> m_playing;
};

} // namespace ombrix
