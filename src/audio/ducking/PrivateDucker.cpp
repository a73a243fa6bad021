#include "audio/ducking/PrivateDucker.h"

#include "audio/capture/AudioServerPool.h"
#include "platform/foundation/Logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace tarrow {

QString PrivateDucker::defaultToolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ducker");
}

PrivateDucker::PrivateDucker(AudioHardware& hardware, QString toolPath, std::optional<AudioDeviceID> recorded,
                             QObject* parent)
    : QObject(parent), m_hardware(hardware), m_toolPath(std::move(toolPath)), m_recorded(recorded)
{
}

PrivateDucker::~PrivateDucker()
{
    stop();
}

void PrivateDucker::start()
{
    const QFileInfo tool(m_toolPath);
    if (!tool.isFile() || !tool.isExecutable() || m_listing) return;
    // The device list comes from the audio server: asked off this (the UI) thread.
    m_listing = true;
    QPointer<PrivateDucker> self(this);
    onAudioServer(
        this,
        [hardware = &m_hardware, recorded = m_recorded] {
            const std::optional<AudioDeviceID> spared =
                recorded ? hardware->monitoredOutput(*recorded) : std::nullopt;
            QStringList ids;
            for (const AudioDeviceInfo& device : hardware->devices()) {
                if (device.outputChannels == 0) continue;
                if (spared && device.id == *spared) {
                    tlog(QStringLiteral("Not lowering output %1 (%2): the microphone records it")
                             .arg(device.id)
                             .arg(device.uid));
                    continue;
                }
                ids << QString::number(device.id);
            }
            return ids;
        },
        [self, path = tool.absoluteFilePath()](QStringList ids) {
            if (!self || !self->m_listing) return; // stopped meanwhile
            self->m_listing = false;
            self->launch(path, {QStringLiteral("-volume"), QStringLiteral("0.05"), QStringLiteral("-devices"),
                                ids.join(u',')});
        });
}

void PrivateDucker::launch(const QString& tool, const QStringList& arguments)
{
    if (m_process) {
        tlog(QStringLiteral("Process already running"));
        return;
    }
    auto* process = new QProcess; // no parent: it must outlive this object until the child exits
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // Never wait for the child here (this is the UI thread): its start and failure come as signals.
    QPointer<PrivateDucker> self(this);
    QObject::connect(process, &QProcess::started, process,
                     [process] { tlog(QStringLiteral("Launched . with pid %1").arg(process->processId())); });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [self, process](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         tlog(QStringLiteral("Failed to launch: %1").arg(process->errorString()));
                         if (self && self->m_process == process) self->m_process = nullptr;
                         process->deleteLater();
                     });
    m_process = process;
    process->start(tool, arguments);
}

void PrivateDucker::stop()
{
    if (m_listing) {
        m_listing = false; // the launch waiting for the device list will not happen
        tlog(QStringLiteral("Ducking stopped before the tool was launched"));
        return;
    }
    if (!m_process) {
        tlog(QStringLiteral("No running process to kill"));
        return;
    }
    // SIGTERM lets the tool restore the volume; the object deletes itself once the child has exited.
    m_process->terminate();
    m_process = nullptr;
    tlog(QStringLiteral("Process terminated"));
}

} // namespace tarrow
