#pragma once

#include <QByteArray>

#include <memory>

namespace ombrix {

// One short sound held in memory, ready to play through the default audio output. With no audio device (or a
// device that cannot take the clip's format) playing is silence, never an error. Main thread only.
class SoundClip {
public:
    virtual ~SoundClip() = default;

    // Starts the clip from its beginning.
    virtual void play() = 0;
    virtual void stop() = 0;

    // A clip of a 16-bit PCM WAV file as written by the chime synthesis; none when the bytes are not one.
    static std::unique_ptr<SoundClip> fromWav(const QByteArray& wav);
};

} // namespace ombrix
