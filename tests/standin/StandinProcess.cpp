#include "StandinProcess.h"

#include <algorithm>
#include <httplib.h>

#include <QElapsedTimer>
#include <stdexcept>

namespace tarrow::test {

StandinProcess::StandinProcess() = default;

StandinProcess::~StandinProcess()
{
    // Stopping here means a fixture member never leaves its child program running after the test.
    stop();
}

QString StandinProcess::program()
{
    // Another build of the program may be named, to compare it with this one.
    return qEnvironmentVariable("TARROW_STANDIN_PROGRAM", QStringLiteral(TARROW_STANDIN_PROGRAM));
}

bool StandinProcess::start(QString* error)
{
    // Stopping first also zeroes both ports, so a failed restart never reports the port of the
    // previous run.
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program());
    // The well-known key comes first, then the extra options, e.g. {"--anon-key",
    // "standin-anon-key", "--no-control"}.
    m_process->setArguments(
        (m_wellKnownKey ? QStringList{QStringLiteral("--anon-key"), anonKey()} : QStringList()) +
        m_extraArguments);
    m_process->setProcessEnvironment(m_environment);
    m_process->setProcessChannelMode(
        QProcess::ForwardedErrorChannel); // its complaints show in the test output
    m_process->start();
    // The reason is written only when the caller passed a place for it. The process is stopped so
    // that a half-started program is not left running.
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        stop();
        return false;
    };
    // Bounds for a machine busy with other work, where a start that takes a second alone can
    // take many: the wait ends as soon as the port line arrives.
    if (!m_process->waitForStarted(kStartBoundMs)) return fail(QStringLiteral("the stand-in did not start"));
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // The time left is recomputed on each pass from one timer, so all the waits in this loop share
    // kStartBoundMs instead of each getting the full bound.
    for (qint64 left = kStartBoundMs; left > 0; left = kStartBoundMs - timer.elapsed()) {
        // The loop waits only when no whole line is buffered. A timeout while the program still
        // runs just loops again; the loop condition ends the wait once the time is spent.
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(int(left))) {
            if (m_process->state() == QProcess::NotRunning)
                return fail(QStringLiteral("the stand-in exited early"));
            continue;
        }
        out += m_process->readLine();
        // A partial line stays in out until its newline arrives, so a port number split across two
        // reads is never parsed short.
        if (!out.endsWith('\n')) continue;
        // out keeps every line read so far, and only the first socket port found is kept; 17 is
        // the length of "speech socket on ", so "speech socket on 45123\n" gives 45123.
        if (const int socketAt = out.indexOf("speech socket on "); socketAt >= 0 && !m_socketPort)
            m_socketPort = out.mid(socketAt + 17).split('\n').first().trimmed().toInt();
        // 13 is the length of "listening on ". A text that is not a number gives toInt() 0, which
        // counts as failure, and m_startOutput keeps every line up to and including this one.
        const int at = out.indexOf("listening on ");
        if (at >= 0) {
            m_startOutput = out;
            m_port = out.mid(at + 13).trimmed().toInt();
            return m_port > 0 ? true : fail(QStringLiteral("unreadable port"));
        }
    }
    return fail(QStringLiteral("the stand-in did not report its port within %1 s").arg(kStartBoundMs / 1000));
}

void StandinProcess::stop()
{
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel(); // the program leaves when its input closes
        // The program gets three seconds to leave on its own before it is killed. The second wait
        // lets the QProcess see the exit before it is destroyed.
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    m_process.reset();
    m_port = 0;
    m_socketPort = 0;
}

bool StandinProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QUrl StandinProcess::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

StandinProcess::Json StandinProcess::control(const QString& method, const QString& path, const Json& body)
{
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(60, 0); // a seed of megabytes on a busy machine
    const std::string p = path.toStdString();
    // A null body is sent as "{}", so every POST carries a JSON object.
    const std::string payload = body.is_null() ? std::string("{}") : body.dump();
    // Any method other than GET or DELETE is sent as a POST.
    httplib::Result r = method == QLatin1String("GET")      ? client.Get(p)
                        : method == QLatin1String("DELETE") ? client.Delete(p)
                                                            : client.Post(p, payload, "application/json");
    if (!r || r->status != 200)
        throw std::runtime_error("stand-in control call failed: " + method.toStdString() + " " + p);
    // An empty reply gives a null Json. A body that is not JSON makes Json::parse throw.
    return r->body.empty() ? Json() : Json::parse(r->body);
}

void StandinProcess::setFault(const Fault& f)
{
    Json body{{"path", f.path.toStdString()}, {"status", f.status}, {"delay_ms", f.delayMs},
              {"malformed", f.malformed},     {"drop", f.drop},     {"times", f.times}};
    // The method and body are sent only when set, so the program's own defaults apply otherwise.
    if (!f.method.isEmpty()) body["method"] = f.method.toStdString();
    if (!f.body.is_null()) body["body"] = f.body;
    control(QStringLiteral("POST"), QStringLiteral("/__control/fault"), body);
}

void StandinProcess::clearFaults()
{
    control(QStringLiteral("DELETE"), QStringLiteral("/__control/fault"));
}

StandinProcess::Json StandinProcess::requestLog()
{
    return control(QStringLiteral("GET"), QStringLiteral("/__control/log"));
}

StandinProcess::Json StandinProcess::requestsTo(const QString& path)
{
    Json out = Json::array();
    // Paths are compared whole and exactly; the '*' prefix form that faults use does not work
    // here.
    for (const auto& e : requestLog())
        if (e["path"] == path.toStdString()) out.push_back(e);
    return out;
}

void StandinProcess::clearLog()
{
    control(QStringLiteral("DELETE"), QStringLiteral("/__control/log"));
}

void StandinProcess::reset()
{
    control(QStringLiteral("POST"), QStringLiteral("/__control/reset"));
}

void StandinProcess::seed(const QString& table, const Json& rows, bool replace)
{
    // In parts: the program reads no array of more than 10,000 items.
    constexpr std::size_t kPart = 5000;
    // The from == 0 test makes an empty rows array still send one call. With 12,000 rows the parts
    // are 0–4999, 5000–9999 and 10000–11999. replace goes only with the first part, so it cannot
    // act on rows sent by the earlier parts of this same seed.
    for (std::size_t from = 0; from == 0 || from < rows.size(); from += kPart) {
        Json part = Json::array();
        for (std::size_t i = from; i < std::min(rows.size(), from + kPart); ++i)
            part.push_back(rows[i]);
        control(QStringLiteral("POST"), QStringLiteral("/__control/seed"),
                Json{{"table", table.toStdString()}, {"rows", part}, {"replace", replace && from == 0}});
    }
}

StandinProcess::Json StandinProcess::rows(const QString& table)
{
    return control(QStringLiteral("GET"), QStringLiteral("/__control/rows?table=") + table);
}

StandinProcess::Json StandinProcess::mail(const QString& email)
{
    const QString query =
        email.isEmpty() ? QString()
                        : QStringLiteral("?email=") + QString::fromLatin1(QUrl::toPercentEncoding(email));
    return control(QStringLiteral("GET"), QStringLiteral("/__control/mail") + query);
}

StandinProcess::Json StandinProcess::addAuthUser(const QString& email, const QString& password,
                                                 bool confirmed, const Json& metadata)
{
    return control(QStringLiteral("POST"), QStringLiteral("/__control/auth-user"),
                   Json{{"email", email.toStdString()},
                        {"password", password.toStdString()},
                        {"confirmed", confirmed},
                        {"user_metadata", metadata}});
}

void StandinProcess::setOAuthIdentity(const QString& email, const Json& metadata)
{
    control(QStringLiteral("POST"), QStringLiteral("/__control/oauth-identity"),
            Json{{"email", email.toStdString()}, {"user_metadata", metadata}});
}

void StandinProcess::advanceClock(qint64 seconds)
{
    control(QStringLiteral("POST"), QStringLiteral("/__control/clock"), Json{{"advance_seconds", seconds}});
}

} // namespace tarrow::test
