#pragma once

#include "platform/audio/AudioHardware.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QProcess>

namespace tarrow {

// Runs the "ducker" tool, which lowers the other audio devices while the user dictates. Stopping
// sends SIGTERM and keeps the process object until the child has exited: destroying a running
// QProcess would kill it hard and skip the tool's volume restore. Main thread only.
class PrivateDucker : public QObject
{
    Q_OBJECT
public:
    // The tool ships next to the application binary.
    static QString defaultToolPath();

    // `recorded`: the input being recorded; an output it records (a virtual cable's sink) keeps
    // its volume, or the dictated audio itself would be lowered.
    explicit PrivateDucker(AudioHardware& hardware, QString toolPath = defaultToolPath(),
                           std::optional<AudioDeviceID> recorded = std::nullopt, QObject* parent = nullptr);
    ~PrivateDucker() override;

    // Without the tool nothing happens and nothing is printed. The device list is asked off the
    // calling thread; the tool is launched once it has come (counted as running from now on).
    void start();
    // Starts the tool without waiting for it: "Launched . with pid" or "Failed to launch: " follows
    // from the event loop.
    void launch(const QString& tool, const QStringList& arguments);
    void stop();
    bool isRunning() const { return m_process != nullptr || m_listing; }

private:
    AudioHardware& m_hardware;
    QString m_toolPath;
    std::optional<AudioDeviceID> m_recorded;
    QPointer<QProcess> m_process;
    bool m_listing = false; // start() waits for the device list
};

} // namespace tarrow
