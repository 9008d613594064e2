#pragma once
// Sound by content: a WAV file of one tone for a phone to play, and how strongly a frequency stands
// in what a phone recorded (the Goertzel filter: the power of one frequency bin).

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace ToneFiles {

constexpr int Rate = 8000; // G.711's own rate: nothing to resample

inline bool WriteTone(const QString &path, double hertz, int seconds) {
    QByteArray samples;
    for (int i = 0; i < Rate * seconds; ++i) {
        const auto value = qint16(8000 * std::sin(2 * std::numbers::pi * hertz * i / Rate));
        samples.append(reinterpret_cast<const char *>(&value), 2); // little endian on this machine
    }
    auto u32 = [](quint32 v) {
        return QByteArray(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4);
    };
    auto u16 = [](quint16 v) {
        return QByteArray(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2);
    };
    const QByteArray header = "RIFF" + u32(36 + samples.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                              u32(Rate) + u32(Rate * 2) + u16(2) + u16(16) + "data" + u32(samples.size());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header + samples) == header.size() + samples.size();
}

struct TRecording {
    std::vector<double> Samples;
    int Rate = 0;
};

// A little-endian number at a place in the bytes; 0 past their end (a file cut short).
template <typename T> T LittleEndianAt(const QByteArray &bytes, qsizetype at) {
    T value{};
    if (at >= 0 && at + qsizetype(sizeof value) <= bytes.size())
        std::memcpy(&value, bytes.constData() + at, sizeof value);
    return qFromLittleEndian(value);
}

// A 16-bit PCM WAV file, mono or the first channel; a data chunk whose size was never written (the
// recorder still had it open) runs to the end of the file.
inline TRecording Read(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    TRecording recording;
    int channels = 1;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        qsizetype size = LittleEndianAt<quint32>(bytes, at + 4);
        if (id == "fmt ") {
            channels = std::max(1, int(LittleEndianAt<quint16>(bytes, at + 10)));
            recording.Rate = int(LittleEndianAt<quint32>(bytes, at + 12));
        } else if (id == "data") {
            if (size == 0 || at + 8 + size > bytes.size()) size = bytes.size() - at - 8;
            for (qsizetype i = at + 8; i + 2 * channels <= at + 8 + size; i += 2 * channels)
                recording.Samples.push_back(LittleEndianAt<qint16>(bytes, i));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return recording;
}

// The last seconds of a recording.
inline TRecording Tail(const TRecording &recording, int seconds) {
    const size_t kept = std::min(recording.Samples.size(), size_t(seconds * recording.Rate));
    return {std::vector<double>(recording.Samples.end() - qsizetype(kept), recording.Samples.end()),
            recording.Rate};
}

// The samples from one count to another (both clamped to the recording).
inline TRecording Slice(const TRecording &recording, size_t from, size_t to) {
    to = std::min(to, recording.Samples.size());
    from = std::min(from, to);
    return {std::vector<double>(recording.Samples.begin() + qsizetype(from),
                                recording.Samples.begin() + qsizetype(to)),
            recording.Rate};
}

// The power of one frequency, per sample.
inline double Power(const TRecording &recording, double hertz) {
    if (recording.Samples.empty() || recording.Rate <= 0) return 0;
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / recording.Rate);
    double previous = 0, beforePrevious = 0;
    for (const double sample : recording.Samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return power / double(recording.Samples.size());
}

} // namespace ToneFiles
