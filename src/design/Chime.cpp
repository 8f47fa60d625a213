/*
 * Turns a named interface sound into audio in three stages. recipe maps each Sound to its token
 * recipe. samples synthesizes that recipe note by note into one float buffer and normalizes it
 * through scaled. wav wraps the floats in a mono 16-bit PCM WAV image. Each note is a sum of
 * pulse-wave harmonics shaped by a linear attack and release envelope and an exponential decay.
 * The functions keep no state between calls.
 */
#include "design/Chime.h"

#include "design/OmbTokens.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombrix {

namespace {

// One cosine term: its multiple of the note's frequency and its amplitude.
struct Harmonic {
    double n;
    double amp;
};

// The cosine terms of a pulse wave of the token duty cycle without its constant term, cut off where the ear stops.
QList<Harmonic> harmonicsOf(double frequency) {
    using namespace OmbTokens::Sound;
    // Only multiples up to harmonicsUpTo are kept, so a higher note gets fewer harmonics, and a
    // note above that limit gets none and adds silence.
    const auto count = static_cast<qint64>(harmonicsUpTo / frequency);
    QList<Harmonic> harmonics;
    harmonics.reserve(count);
    for (qint64 index = 1; index <= count; ++index) {
        const double n = double(index);
        harmonics.append({n, 2 / (n * std::numbers::pi) * std::sin(n * std::numbers::pi * duty)});
    }
    return harmonics;
}

void appendLittleEndian32(QByteArray& bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void appendLittleEndian16(QByteArray& bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

} // namespace

const QList<Chime::Sound>& Chime::allSounds() {
    static const QList<Sound> sounds{Sound::done, Sound::refused, Sound::soon,    Sound::out,   Sound::back,
                                     Sound::ask,  Sound::check,   Sound::uncheck, Sound::hooray};
    return sounds;
}

OmbChime Chime::recipe(Sound sound) {
    namespace S = OmbTokens::Sound;
    switch (sound) {
    case Sound::done:
        return S::done();
    case Sound::refused:
        return S::refused();
    case Sound::soon:
        return S::soon();
    case Sound::out:
        return S::out();
    case Sound::back:
        return S::back();
    case Sound::ask:
        return S::ask();
    case Sound::check:
        return S::check();
    case Sound::uncheck:
        return S::uncheck();
    case Sound::hooray:
        return S::hooray();
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return S::done();
}

QList<float> Chime::samples(Sound sound) { return samples(recipe(sound)); }

QList<float> Chime::samples(const OmbChime& recipe) {
    using namespace OmbTokens::Sound;
    if (recipe.steps.isEmpty())
        return {};
    const qsizetype notes = recipe.steps.size();
    // The sum is formed before the product on purpose: `check` comes out at 6173 samples, not 6174.
    const auto total = static_cast<qint64>((double(notes - 1) * recipe.gap + recipe.ring + 0.02) * rate);
    QList<float> buffer(total, 0.0f);

    for (qsizetype k = 0; k < notes; ++k) {
        const bool last = k == notes - 1;
        // Each step counts semitones above root: a step of 0 plays 783.99 Hz and a step of 12
        // doubles it to 1567.98 Hz.
        const double frequency = root * std::pow(2.0, recipe.steps[k] / 12.0);
        const QList<Harmonic> harmonics = harmonicsOf(frequency);
        // Every earlier note lasts exactly one gap, so notes abut; only the last rings longer and
        // decays with a time constant of 0.4 × ring.
        const double duration = last ? recipe.ring : recipe.gap;
        const double decay = last ? 0.4 * recipe.ring : recipe.gap;
        // Each start is derived from k directly rather than accumulated, so truncation does not
        // drift from note to note.
        const auto start = static_cast<qint64>((double(k) * recipe.gap) * rate);
        const auto length = static_cast<qint64>(duration * rate);
        for (qint64 i = 0; i < length; ++i) {
            const qint64 index = start + i;
            if (index >= total)
                continue;
            const double t = double(i) / rate;
            // A linear rise over attack, flat at 1, then a linear fall that reaches 0 at the
            // note's end.
            const double envelope = std::min({t / attack, 1.0, (duration - t) / release});
            double tone = 0;
            for (const Harmonic& harmonic : harmonics)
                tone += harmonic.amp * std::cos(2 * std::numbers::pi * harmonic.n * frequency * t);
            // Adds rather than assigns, so any overlap between notes sums.
            buffer[index] += static_cast<float>(std::exp(-t / decay) * (envelope * tone));
        }
    }
    return scaled(buffer, recipe.peak);
}

QList<float> Chime::scaled(const QList<float>& samples, double peak) {
    if (samples.isEmpty())
        return {};
    // Magnitudes are compared, so a negative extreme sets the scale as well as a positive one.
    float loudest = std::abs(samples.first());
    for (float sample : samples)
        loudest = std::max(loudest, std::abs(sample));
    // Silence stays silence rather than turning into a buffer of NaNs.
    if (loudest == 0.0f)
        return samples;
    const auto target = static_cast<float>(peak);
    QList<float> result;
    result.reserve(samples.size());
    for (float sample : samples)
        result.append(sample / loudest * target);
    return result;
}

QByteArray Chime::wav(const QList<float>& samples) {
    // Two bytes per mono 16-bit sample; the RIFF size written next counts the 36 header bytes
    // after it plus the data.
    const auto dataSize = static_cast<quint32>(2 * samples.size());
    QByteArray bytes;
    bytes.reserve(44 + qsizetype(dataSize));
    bytes.append("RIFF", 4);
    appendLittleEndian32(bytes, 36 + dataSize);
    bytes.append("WAVE", 4);
    bytes.append("fmt ", 4);
    appendLittleEndian32(bytes, 16);
    appendLittleEndian16(bytes, 1); // PCM
    appendLittleEndian16(bytes, 1); // one channel
    // The sample rate, matching rate; then 44100 × 2 bytes per second, a block of 2 bytes and 16
    // bits per sample.
    appendLittleEndian32(bytes, 44100);
    appendLittleEndian32(bytes, 88200);
    appendLittleEndian16(bytes, 2);
    appendLittleEndian16(bytes, 16);
    bytes.append("data", 4);
    appendLittleEndian32(bytes, dataSize);
    for (float x : samples) {
        // -1 and below give -32767, never -32768; NaN falls to the upper branch.
        const float y = x < 1.0f ? std::max(x, -1.0f) * 32767.0f : 32767.0f;
        // The float truncates toward zero, so 0.5 becomes 16383.5 and then 16383. Going through
        // qint16 keeps a negative sample's two's-complement bits in the unsigned write.
        appendLittleEndian16(bytes, static_cast<quint16>(static_cast<qint16>(y)));
    }
    return bytes;
}

} // namespace ombrix
