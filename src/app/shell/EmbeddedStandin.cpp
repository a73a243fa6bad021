#include "app/shell/EmbeddedStandin.h"

#include "platform/backend/BackendConfig.h"
#include "platform/foundation/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRandomGenerator>

namespace tarrow {

namespace {
QString randomKey()
{
    QByteArray raw(32, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

EmbeddedStandin::EmbeddedStandin(QString program)
    : m_program(std::move(program)), m_anonKey(randomKey()), m_speechKey(randomKey())
{
}

EmbeddedStandin::~EmbeddedStandin()
{
    stop();
}

bool EmbeddedStandin::wanted(const QString& configFile)
{
    if (!qEnvironmentVariable("TARROW_BACKEND_URL").isEmpty()) return false;
    // A backend named in the private settings file counts as configured too.
    return BackendConfig::fromEnvironment(configFile).baseUrl == BackendConfig::defaultBaseUrl();
}

QString EmbeddedStandin::defaultProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarrow_standin"));
}

bool EmbeddedStandin::start(int timeoutMs)
{
    stop();
    m_error.clear();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_program);
    // Loopback only (the program binds nothing else); nobody else on the machine may steer it.
    // The keys go through its environment, which other users cannot read, not its arguments.
    m_process->setArguments({QStringLiteral("--no-control")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARROW_STANDIN_ANON_KEY"), m_anonKey);
    environment.insert(QStringLiteral("TARROW_STANDIN_SPEECH_KEY"), m_speechKey);
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start();
    auto fail = [this](const QString& why) {
        m_error = why;
        stop();
        return false;
    };
    if (!m_process->waitForStarted(timeoutMs)) return fail(QStringLiteral("the local backend did not start"));
    QElapsedTimer timer;
    timer.start();
    QByteArray pending;
    while (timer.elapsed() < timeoutMs) {
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(100)) {
            if (m_process->state() == QProcess::NotRunning)
                return fail(QStringLiteral("the local backend exited early"));
            continue;
        }
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            if (line.startsWith("speech socket on ")) m_socketPort = line.mid(17).toInt();
            if (line.startsWith("listening on ")) {
                m_port = line.mid(13).toInt();
                if (m_port <= 0 || m_port > 65535 || m_socketPort <= 0 || m_socketPort > 65535)
                    return fail(QStringLiteral("the local backend reported no usable port"));
                return true;
            }
        }
    }
    return fail(QStringLiteral("the local backend did not report its port"));
}

void EmbeddedStandin::stop()
{
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel(); // the program leaves when its input closes
        if (!m_process->waitForFinished(2000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
    m_port = 0;
    m_socketPort = 0;
}

bool EmbeddedStandin::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running && m_port > 0;
}

QUrl EmbeddedStandin::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl EmbeddedStandin::speechStreamUrl() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket").arg(m_socketPort));
}

void EmbeddedStandin::exportSettings() const
{
    const QString base = baseUrl().toString();
    qputenv("TARROW_BACKEND_URL", base.toUtf8());
    qputenv("TARROW_BACKEND_ANON_KEY", m_anonKey.toUtf8());
    qputenv("TARROW_SPEECH_URL", (base + QStringLiteral("/environments/production/predict")).toUtf8());
    qputenv("TARROW_SPEECH_STREAM_URL", speechStreamUrl().toString().toUtf8());
    qputenv("TARROW_SPEECH_API_KEY", m_speechKey.toUtf8());
    qputenv("TARROW_MIDDLEWARE_URL", base.toUtf8());
    qputenv("TARROW_WEB_API_URL", (base + QStringLiteral("/api/v1")).toUtf8());
    tlog(QStringLiteral("[Offline] Using the local backend on ") + base);
}

} // namespace tarrow
