#pragma once

#include "design/OmbChime.h"

#include <QByteArray>
#include <QList>

namespace ombrix {

// The synthesis of the interface sounds: each recipe becomes a band-limited pulse-wave melody, mono, at 44100
// samples per second, and then a 16-bit PCM WAV file held in memory. Pure; may run on any thread.
class Chime {
public:
    enum class Sound { done, refused, soon, out, back, ask, check, uncheck, hooray };

    static constexpr double rate = 44100;
    static constexpr double root = 783.99;

    static const QList<Sound>& allSounds();
    static OmbChime recipe(Sound sound);

    // The finished sound, scaled so that its loudest sample has the recipe's peak magnitude.
    static QList<float> samples(Sound sound);
    static QList<float> samples(const OmbChime& recipe);
    // A 44-byte header and the samples as signed 16-bit little-endian PCM.
    static QByteArray wav(const QList<float>& samples);

    // Multiplies the samples so that the largest magnitude equals `peak`. Used by the synthesis; public so that its
    // edges can be checked directly.
    static QList<float> scaled(const QList<float>& samples, double peak);
};

} // namespace ombrix
