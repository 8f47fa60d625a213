/*
 * Checks that SoundClip builds a clip only from well-formed 16-bit PCM WAV bytes, and that the
 * audio libraries load on the first play rather than on decoding.
 */
#include "platform/SoundClip.h"
#include "design/Chime.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using Sound = Chime::Sound;

// Whether the audio libraries are in this process's memory.
bool audioLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Reads the process's own memory map and looks for the library's name; if the map cannot be
    // opened, this reports not loaded.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

TEST(SoundClip, TheAudioLibrariesComeWithTheFirstSoundPlayed) {
    const QByteArray chime = Chime::wav(Chime::samples(Sound::done));
    auto clip = SoundClip::fromWav(chime);
    ASSERT_TRUE(clip);
    // Must be checked before play(), since once loaded the library stays mapped.
    EXPECT_FALSE(audioLoaded()) << "reading a sound loads nothing";
    clip->play();
    EXPECT_TRUE(audioLoaded()) << "the sound module beside the program plays it";
    clip->stop();
}

TEST(SoundClip, ReadsOnly16BitPcmWavAndPlaysSilentlyWithoutADevice) {
    const QByteArray good = Chime::wav(Chime::samples(Sound::check));
    QByteArray eightBit = good;
    // In the standard 44-byte WAV header, offset 34 holds bits per sample.
    eightBit[34] = 8;
    QByteArray shortData = good;
    // Drops one 16-bit sample, so the data is shorter than the header's size field says.
    shortData.chop(2);
    QByteArray notPcm = good;
    // Offset 20 is the audio format code: 1 is PCM, 3 is float.
    notPcm[20] = 3;
    struct Row {
        const char* what;
        QByteArray bytes;
        bool readable;
    };
    const Row rows[] = {
        {"chime", good, true},
        {"empty", {}, false},
        {"header only, no samples", Chime::wav({}), true},
        {"8-bit", eightBit, false},
        {"data shorter than announced", shortData, false},
        {"float encoding", notPcm, false},
        {"not RIFF", QByteArray(64, 'x'), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SoundClip::fromWav(row.bytes) != nullptr, row.readable) << row.what;

    // Whatever the machine has (often no audio device at all), playing and stopping neither fails nor blocks.
    auto clip = SoundClip::fromWav(good);
    ASSERT_TRUE(clip);
    // Repeated play and stop calls must each be tolerated.
    clip->play();
    clip->play();
    clip->stop();
    clip->stop();
}

} // namespace
} // namespace ombrix
