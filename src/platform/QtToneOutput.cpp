/*
 * Plays a square wave on the default output and blocks until it ends. Tone picks a format through
 * FormatFor, renders the whole note into memory with AppendSample, then lets the audio sink pull
 * from that buffer while a local event loop waits. Notes that cannot be played become a sleep of
 * the same length, so callers keep their timing.
 */
#include "platform/QtToneOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QByteArray>
#include <QEventLoop>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <cstring>

namespace q7 {

namespace {

constexpr double kLevel = 0.25; // of full scale: audible without being harsh

// One sample of the square wave in the output's format, repeated for every channel.
void AppendSample(QByteArray& out, const QAudioFormat& format, double value) {
    for (int ch = 0; ch < format.channelCount(); ++ch) {
        switch (format.sampleFormat()) {
        case QAudioFormat::UInt8: {
            // Unsigned samples rest at 128, so a value of 0.25 gives 159 and -0.25 gives 96 after
            // truncation.
            const auto s = static_cast<std::uint8_t>(128 + value * 127);
            out.append(static_cast<char>(s));
            break;
        }
        case QAudioFormat::Int32: {
            const auto s = static_cast<std::int32_t>(value * 2147483647.0);
            out.append(reinterpret_cast<const char*>(&s), sizeof s);
            break;
        }
        case QAudioFormat::Float: {
            const auto s = static_cast<float>(value);
            out.append(reinterpret_cast<const char*>(&s), sizeof s);
            break;
        }
        // Reached for Int16 only, since Tone turns away a format whose sample type is unknown.
        default: {
            const auto s = static_cast<std::int16_t>(value * 32767.0);
            out.append(reinterpret_cast<const char*>(&s), sizeof s);
            break;
        }
        }
    }
}

QAudioFormat FormatFor(const QAudioDevice& device) {
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format))
        return format;
    return device.preferredFormat();
}

} // namespace

void QtToneOutput::Tone(int frequencyHz, int ms) {
    if (ms <= 0)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const QAudioFormat format = device.isNull() ? QAudioFormat{} : FormatFor(device);
    const int rate = format.sampleRate();
    // A half period has to be longer than one sample: at a rate of 44100, a tone of 22050 Hz or
    // more is slept through.
    if (device.isNull() || !format.isValid() || rate <= 0 || frequencyHz <= 0 ||
        2 * frequencyHz >= rate) {
        QThread::msleep(static_cast<unsigned long>(ms)); // a rest, or nothing to play on
        return;
    }

    const auto count = static_cast<qint64>(rate) * ms / 1000;
    QByteArray pcm;
    pcm.reserve(static_cast<qsizetype>(count * format.bytesPerFrame()));
    for (qint64 i = 0; i < count; ++i) {
        // Counts half periods, even ones high and odd ones low. At 440 Hz and a rate of 44100,
        // sample 50 gives 44000 / 44100 = 0 and sample 51 gives 1.
        const qint64 phase = i * 2 * frequencyHz / rate;
        AppendSample(pcm, format, phase % 2 == 0 ? kLevel : -kLevel);
    }

    // The buffer reads pcm in place, so pcm must outlive the playback.
    QBuffer buffer(&pcm);
    buffer.open(QIODevice::ReadOnly);
    QAudioSink sink(device, format);
    QEventLoop loop;
    QObject::connect(&sink, &QAudioSink::stateChanged, &loop, [&](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(ms + 1000);
    sink.start(&buffer);
    // A quit requested before exec has no effect, so entering the loop with a stopped sink would
    // wait for the guard.
    if (sink.state() != QAudio::StoppedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    else
        QThread::msleep(static_cast<unsigned long>(ms)); // the output refused: keep the timing
    sink.stop();
}

} // namespace q7
