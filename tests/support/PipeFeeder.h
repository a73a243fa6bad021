#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace tarrow::test {

// One second of a sine tone at half scale, mono float samples.
inline QByteArray toneSecond(int rate, double frequency)
{
    QByteArray bytes(rate * int(sizeof(float)), Qt::Uninitialized);
    auto* samples = reinterpret_cast<float*>(bytes.data());
    for (int i = 0; i < rate; ++i)
        samples[i] = float(0.5 * std::sin(2 * M_PI * frequency * i / rate));
    return bytes;
}

// Writes a tone into a pipe source's fifo (mono float32le) at real-time pace, in 10 ms pieces,
// as a microphone would deliver it. The fifo must exist: the server makes it when it loads the
// source. What the server does not read meanwhile is dropped, never waited on.
class PipeFeeder
{
public:
    PipeFeeder(const QString& fifo, int rate, double frequency = 440.0)
    {
        std::signal(SIGPIPE, SIG_IGN); // the server may go first: a write then fails instead
        m_thread = std::thread([this, path = fifo.toStdString(), rate, frequency] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) return;
            const QByteArray tone = toneSecond(rate, frequency);
            const qsizetype piece = rate / 100 * qsizetype(sizeof(float));
            qsizetype at = 0;
            auto next = std::chrono::steady_clock::now();
            while (!m_stop) {
                if (::write(fd, tone.constData() + at, size_t(piece)) > 0) at = (at + piece) % tone.size();
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
            ::close(fd);
        });
    }
    ~PipeFeeder()
    {
        m_stop = true;
        m_thread.join();
    }
    PipeFeeder(const PipeFeeder&) = delete;
    PipeFeeder& operator=(const PipeFeeder&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tarrow::test
