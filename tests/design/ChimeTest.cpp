/*
 * Tests Chime's sound synthesis and WAV encoding. It checks each Sound's sample count, its silent
 * first and last samples, and a peak equal to its recipe. It checks where notes begin, and
 * rebuilds "done" independently as a sum of cosine harmonics under an envelope. It also checks the
 * byte layout of the 16-bit mono 44.1 kHz WAV, the clamping and truncation of samples, and the
 * scaling of empty or silent buffers.
 */
#include "design/Chime.h"
#include "design/OmbTokens.h"

#include <QtEndian>

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using Sound = Chime::Sound;

// Returns the largest absolute sample, or 0 for an empty list.
float loudest(const QList<float>& samples) {
    float value = 0;
    for (float sample : samples)
        value = std::max(value, std::abs(sample));
    return value;
}

// Reads the index-th 16-bit little-endian sample after the 44-byte header. The caller must keep
// index within the data.
qint16 wavSample(const QByteArray& wav, qsizetype index) {
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
}

TEST(Chime, EverySoundHasItsLengthStartsSilentAndPeaksAtItsRecipe) {
    struct Row {
        Sound sound;
        qsizetype samples;
    };
    const Row rows[] = {
        {Sound::done, 3528},    {Sound::refused, 7938}, {Sound::soon, 9261},  {Sound::out, 16317},
        {Sound::back, 15214},   {Sound::ask, 9702},     {Sound::check, 6173}, // the sum falls just short of 6174 in double precision
        {Sound::uncheck, 5733}, {Sound::hooray, 37926},
    };
    // The table must list every sound; comparing the counts catches a sound added without a row.
    ASSERT_EQ(Chime::allSounds().size(), std::size(rows));
    for (const auto& row : rows) {
        const QList<float> samples = Chime::samples(row.sound);
        ASSERT_EQ(samples.size(), row.samples) << int(row.sound);
        EXPECT_EQ(samples.first(), 0.0f) << int(row.sound);
        // Exact equality: scaling maps the loudest sample to the recipe's peak exactly, once
        // converted to float.
        EXPECT_EQ(loudest(samples), float(Chime::recipe(row.sound).peak)) << int(row.sound);
        // The last 20 ms are silence.
        EXPECT_EQ(samples.last(), 0.0f) << int(row.sound);
    }
}

TEST(Chime, NotesStartFromZeroAtTheirGapAndLastTheirLength) {
    struct Row {
        Sound sound;
        QList<qsizetype> starts;
        qsizetype lastLength;
    };
    const Row rows[] = {
        {Sound::refused, {0, 3087}, 3969},
        {Sound::hooray, {0, 2866, 5733, 8599, 11466, 14332, 17199}, 19845},
    };
    for (const auto& row : rows) {
        const QList<float> samples = Chime::samples(row.sound);
        for (qsizetype start : row.starts) {
            // At each note's start the sample is exactly zero and the next one is not, so every
            // note begins from silence.
            EXPECT_EQ(samples[start], 0.0f) << start;
            EXPECT_NE(samples[start + 1], 0.0f) << start;
        }
        // The last note is brought to zero at its end, and only silence follows.
        const qsizetype end = row.starts.last() + row.lastLength;
        EXPECT_NE(samples[end - 1], 0.0f);
        for (qsizetype i = end; i < samples.size(); ++i)
            ASSERT_EQ(samples[i], 0.0f) << i;
    }
    // Each of hooray's notes but the last sounds for 2866 samples, so the sample between two notes stays silent
    // where the truncated starts leave one.
    EXPECT_EQ(Chime::samples(Sound::hooray)[5732], 0.0f);
}

TEST(Chime, DoneIsOneBandLimitedPulseNoteOfItsPitch) {
    // One note seven semitones above the root, 1174.66 Hz, whose harmonics stop at the 15th (17619.9 Hz).
    const double f = 783.99 * std::pow(2.0, 7 / 12.0);
    ASSERT_NEAR(f, 1174.66, 0.005);
    // The harmonic count is the largest n with n·f under 18000: 18000 / 1174.66 ≈ 15.32, so 15.
    ASSERT_EQ(int(18000 / f), 15);
    auto raw = [&](int i) {
        const double t = i / 44100.0;
        double tone = 0;
        // The weights 2/(nπ)·sin(nπ·0.25) form the Fourier series of a pulse wave with a quarter
        // duty cycle. At n = 4, sin(π) is zero, so the fourth harmonic all but vanishes.
        for (int n = 1; n <= 15; ++n)
            tone += 2 / (n * std::numbers::pi) * std::sin(n * std::numbers::pi * 0.25) *
                    std::cos(2 * std::numbers::pi * n * f * t);
        // The envelope rises over 1.5 ms, holds at 1, then falls over the last 2 ms to reach 0 at
        // 60 ms.
        const double e = std::min({t / 0.0015, 1.0, (0.06 - t) / 0.002});
        // Decays exponentially with a time constant of 0.4 × 0.06 = 24 ms.
        return float(std::exp(-t / (0.4 * 0.06)) * (e * tone));
    };
    float rawPeak = 0;
    // 2646 samples is 0.06 s × 44100, the note's length; the peak used for normalizing comes from
    // these samples only.
    for (int i = 0; i < 2646; ++i)
        rawPeak = std::max(rawPeak, std::abs(raw(i)));

    const QList<float> samples = Chime::samples(Sound::done);
    for (int i : {1, 30, 66, 500, 1234, 2645})
        EXPECT_NEAR(samples[i], raw(i) / rawPeak * 0.1f, 1e-6) << i;
    // The remaining 882 samples (20 ms at 44100) must be exactly zero.
    for (qsizetype i = 2646; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0.0f);
}

TEST(Chime, WavHoldsA44ByteHeaderAnd16BitSamples) {
    const QByteArray wav = Chime::wav(Chime::samples(Sound::done));
    // 7100 bytes is the 44-byte header plus 3528 samples × 2 bytes.
    ASSERT_EQ(wav.size(), 7100);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size is the file size minus the 8 bytes of "RIFF" and the size field: 7100 − 8 =
    // 7092.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 7092u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 16), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 20), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 44100u);
    // Byte rate is 44100 samples × 2 bytes for one 16-bit channel, and block align (next) is 2.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), 88200u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 32), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    // The data size is 3528 × 2 = 7056 bytes.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 7056u);

    int loudestSample = 0;
    for (qsizetype i = 0; i < 3528; ++i)
        loudestSample = std::max(loudestSample, std::abs(int(wavSample(wav, i))));
    EXPECT_EQ(loudestSample, 3276); // 0.1 × 32767, truncated
    EXPECT_EQ(wavSample(wav, 0), 0);
}

TEST(Chime, WavClampsToPlusOrMinus32767AndTruncates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float sample;
        qint16 expected;
    };
    // Samples scale by 32767 and truncate toward zero: 0.5 gives 16383.5, so 16383; 0.99999 gives
    // 32766.67, so 32766; 1e-5 gives 0. Out-of-range values and infinities clamp to ±32767, never
    // −32768, and NaN becomes 32767.
    const Row rows[] = {
        {0, 0},         {0.5f, 16383}, {-0.5f, -16383}, {1, 32767},        {1.5f, 32767}, {-1, -32767}, {-2, -32767},
        {-inf, -32767}, {inf, 32767},  {nan, 32767},    {0.99999f, 32766}, {1e-5f, 0},    {-1e-5f, 0},
    };
    QList<float> samples;
    for (const auto& row : rows)
        samples.append(row.sample);
    const QByteArray wav = Chime::wav(samples);
    ASSERT_EQ(wav.size(), 44 + 2 * qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i)
        EXPECT_EQ(wavSample(wav, i), rows[i].expected) << rows[i].sample;

    // An empty input still gives the full 44-byte header and no data.
    EXPECT_EQ(Chime::wav({}).size(), 44);
}

TEST(Chime, ScalingKeepsEmptyAndSilentBuffers) {
    EXPECT_TRUE(Chime::scaled({}, 0.1).isEmpty());
    // A silent buffer has no loudest sample to divide by: it stays silent instead of becoming NaN.
    EXPECT_EQ(Chime::scaled({0, 0, 0}, 0.1), (QList<float>{0, 0, 0}));
    // Divides by the loudest magnitude, then multiplies by the peak. Here the loudest is 0.5 and
    // the peak 0.2, so −0.5 becomes −0.2 and 0.25 becomes 0.1.
    EXPECT_EQ(Chime::scaled({-0.5f, 0.25f, 0}, 0.2), (QList<float>{-0.2f, 0.1f, 0}));
}

} // namespace
} // namespace ombrix
