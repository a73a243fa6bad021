#include "platform/workspace/linux/DesktopUrlOpener.h"

#include "platform/foundation/Logger.h"

#include <QProcess>
#include <QStandardPaths>

namespace tarrow {

DesktopUrlOpener::DesktopUrlOpener(Failed failed, QString program)
    : m_failed(std::move(failed)), m_program(std::move(program))
{
}

bool DesktopUrlOpener::open(const QUrl& url)
{
    // Only web addresses: anything else would hand an arbitrary scheme to the desktop.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    const QString opener = QStandardPaths::findExecutable(m_program);
    const Failed failed = m_failed;
    if (opener.isEmpty()) {
        tlog(QStringLiteral("[Links] No %1 to open %2").arg(m_program, url.host()));
        if (failed) failed(url);
        return false;
    }
    // One argument, no shell: the address is never read as a command line. Without a parent, so the
    // browser that xdg-open may wait for is not ended with the program; it goes when it finishes.
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QString host = url.host();
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed, url](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         tlog(QStringLiteral("[Links] Could not start the opener for %1").arg(url.host()));
                         if (failed) failed(url);
                         process->deleteLater();
                     });
    QObject::connect(
        process, &QProcess::finished, process, [process, failed, url](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0) {
                tlog(QStringLiteral("[Links] No browser opened %1 (exit %2)").arg(url.host()).arg(code));
                if (failed) failed(url);
            }
            process->deleteLater();
        });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    return true;
}

} // namespace tarrow
