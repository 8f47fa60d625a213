#include "platform/SoundClip.h"

#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QtEndian>

namespace ombrix {

namespace {

constexpr qsizetype kWavHeaderSize = 44;

// The module's one entry: a playing clip of the samples.
using MakeClip = SoundClip* (*)(const SoundClip::Pcm*);

// The sound module, loaded once, the first time a clip plays; none when it cannot be (said once in the system
// log). It stays loaded: its clips live as long as the program's chime player.
MakeClip soundModule() {
    static const MakeClip make = [] {
        QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/ombrix/libombrix_sound.so"));
        const auto entry = module.load() ? reinterpret_cast<MakeClip>(module.resolve("ombrix_sound_clip")) : nullptr;
        if (!entry)
            SystemLog::write(QStringLiteral("ombrix: no sound output: ") + module.errorString());
        return entry;
    }();
    return make;
}

// A clip whose sound is made by the module when it first plays.
class ModuleClip final : public SoundClip {
public:
    explicit ModuleClip(Pcm pcm) : m_pcm(std::move(pcm)) {}

    void play() override {
        if (!m_sound) {
            const MakeClip make = soundModule();
            if (!make)
                return; // no sound output: silence
            m_sound.reset(make(&m_pcm));
        }
        m_sound->play();
    }

    void stop() override {
        if (m_sound)
            m_sound->stop();
    }

private:
    Pcm m_pcm;
    std::unique_ptr<SoundClip> m_sound;
};

quint16 read16(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}
quint32 read32(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

std::unique_ptr<SoundClip> SoundClip::fromWav(const QByteArray& wav) {
    if (wav.size() < kWavHeaderSize || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt " || wav.mid(36, 4) != "data")
        return nullptr;
    const quint16 encoding = read16(wav, 20);
    const quint16 channels = read16(wav, 22);
    const quint32 sampleRate = read32(wav, 24);
    const quint16 bits = read16(wav, 34);
    const quint32 dataSize = read32(wav, 40);
    if (encoding != 1 || bits != 16 || channels == 0 || channels > 8 || sampleRate == 0 || sampleRate > 384000 ||
        dataSize > quint64(wav.size() - kWavHeaderSize))
        return nullptr;
    return std::make_unique<ModuleClip>(Pcm{wav.mid(kWavHeaderSize, dataSize), int(sampleRate), channels});
}

} // namespace ombrix
