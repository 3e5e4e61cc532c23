#include "ui/runtime/QtSoundSink.h"

#include "ui/runtime/BeepTone.h"

#ifdef QUORIX_HAVE_QT_MULTIMEDIA
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#endif

namespace quorix {

#ifdef QUORIX_HAVE_QT_MULTIMEDIA

struct QtSoundSink::Impl {
    // One of each: a new sound replaces the one still playing, as the
    // asynchronous sounds of the program always did.
    std::unique_ptr<QSoundEffect> effect;
    std::unique_ptr<QBuffer> buffer;  // declared first: the sink reading it goes before it
    std::unique_ptr<QAudioSink> sink;
};

QtSoundSink::QtSoundSink() : impl_(std::make_unique<Impl>()) {}

QtSoundSink::~QtSoundSink() {
    if (impl_->sink) impl_->sink->stop();
}

bool QtSoundSink::hasOutputDevice() {
    return !QMediaDevices::audioOutputs().isEmpty();
}

void QtSoundSink::playWave(const std::string& path) {
    // Without an output the effect would only fail later, on its own, with
    // a warning: stay silent instead, as beep does.
    if (!hasOutputDevice()) return;
    if (!impl_->effect) impl_->effect = std::make_unique<QSoundEffect>();
    impl_->effect->stop();
    impl_->effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    impl_->effect->play();
}

void QtSoundSink::beep(int frequencyHz, int durationMs) {
    constexpr int kRate = 44100;
    const std::vector<std::int16_t> tone = MakeBeepTone(frequencyHz, durationMs, kRate);
    if (tone.empty()) return;
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format)) return;

    if (impl_->sink) impl_->sink->stop();
    impl_->buffer = std::make_unique<QBuffer>();
    impl_->buffer->setData(reinterpret_cast<const char*>(tone.data()),
                           static_cast<qsizetype>(tone.size() * sizeof(std::int16_t)));
    impl_->buffer->open(QIODevice::ReadOnly);
    impl_->sink = std::make_unique<QAudioSink>(device, format);
    impl_->sink->start(impl_->buffer.get());
}

#else

struct QtSoundSink::Impl {};
QtSoundSink::QtSoundSink() : impl_(std::make_unique<Impl>()) {}
QtSoundSink::~QtSoundSink() = default;
bool QtSoundSink::hasOutputDevice() {
    return false;
}
void QtSoundSink::playWave(const std::string&) {}
void QtSoundSink::beep(int, int) {}

#endif

}  // namespace quorix
