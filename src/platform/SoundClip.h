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

    // A clip of a 16-bit PCM WAV file as written by the chime synthesis; none when the bytes are not one. The
    // audio output is loaded when a clip first plays (the sound module beside the program); without it, silence.
    static std::unique_ptr<SoundClip> fromWav(const QByteArray& wav);

    // What the sound module is handed to make a playing clip: interleaved signed 16-bit samples.
    struct Pcm {
        QByteArray samples;
        int sampleRate = 0;
        int channels = 0;
    };
};

} // namespace ombrix
