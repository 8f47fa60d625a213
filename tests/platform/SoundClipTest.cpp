#include "platform/SoundClip.h"
#include "design/Chime.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using Sound = Chime::Sound;

TEST(SoundClip, ReadsOnly16BitPcmWavAndPlaysSilentlyWithoutADevice) {
    const QByteArray good = Chime::wav(Chime::samples(Sound::check));
    QByteArray eightBit = good;
    eightBit[34] = 8;
    QByteArray shortData = good;
    shortData.chop(2);
    QByteArray notPcm = good;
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
    clip->play();
    clip->play();
    clip->stop();
    clip->stop();
}

} // namespace
} // namespace ombrix
