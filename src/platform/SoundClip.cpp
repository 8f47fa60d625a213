#include "platform/SoundClip.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QtEndian>

namespace ombrix {

namespace {

constexpr qsizetype kHeaderSize = 44;

class AudioSinkClip final : public SoundClip {
public:
    AudioSinkClip(QByteArray pcm, QAudioFormat format) : m_pcm(std::move(pcm)), m_format(format) {
        m_buffer.setData(m_pcm);
    }

    ~AudioSinkClip() override { stop(); }

    void play() override {
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(m_format))
            return; // no way to sound: silence
        if (!m_sink || m_device != device) {
            m_sink = std::make_unique<QAudioSink>(device, m_format);
            m_device = device;
        }
        if (!m_buffer.open(QIODevice::ReadOnly))
            return;
        m_sink->start(&m_buffer);
    }

    void stop() override {
        if (m_sink)
            m_sink->stop();
        if (m_buffer.isOpen())
            m_buffer.close();
    }

private:
    QByteArray m_pcm;
    QAudioFormat m_format;
    QBuffer m_buffer;
    QAudioDevice m_device;
    std::unique_ptr<QAudioSink> m_sink;
};

quint16 read16(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}
quint32 read32(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

std::unique_ptr<SoundClip> SoundClip::fromWav(const QByteArray& wav) {
    if (wav.size() < kHeaderSize || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt " || wav.mid(36, 4) != "data")
        return nullptr;
    const quint16 encoding = read16(wav, 20);
    const quint16 channels = read16(wav, 22);
    const quint32 sampleRate = read32(wav, 24);
    const quint16 bits = read16(wav, 34);
    const quint32 dataSize = read32(wav, 40);
    if (encoding != 1 || bits != 16 || channels == 0 || channels > 8 || sampleRate == 0 || sampleRate > 384000 ||
        dataSize > quint64(wav.size() - kHeaderSize))
        return nullptr;

    QAudioFormat format;
    format.setSampleRate(int(sampleRate));
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return std::make_unique<AudioSinkClip>(wav.mid(kHeaderSize, dataSize), format);
}

} // namespace ombrix
