// The sound output, built as a module of its own that the program loads when it first plays a chime: the audio
// libraries it pulls in would otherwise sit in memory for a whole run without a sound.
#include "platform/SoundClip.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <memory>

namespace ombrix {

namespace {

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

} // namespace

} // namespace ombrix

extern "C" Q_DECL_EXPORT ombrix::SoundClip* ombrix_sound_clip(const ombrix::SoundClip::Pcm* pcm) {
    QAudioFormat format;
    format.setSampleRate(pcm->sampleRate);
    format.setChannelCount(pcm->channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return new ombrix::AudioSinkClip(pcm->samples, format);
}
