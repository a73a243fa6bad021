#pragma once

#include "BackendTestFixture.h"
#include "platform/telemetry/sim/RecordingAnalytics.h"

#include <QUuid>
#include <ostream>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tarrow::test {

inline const QString bobId = QStringLiteral("22222222-2222-4222-8222-222222222222");

// The backend fixture (with what the account services report to) plus helpers that move
// virtual time in exact steps while the stand-in answers in real time.
class AccountTest : public BackendTest
{
protected:
    // Lets the stand-in answer (real time) without moving the virtual clock.
    void settle(int ms = 150)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Real time only, until the stand-in has seen n requests to path.
    bool waitForRequests(const QString& path, int n, const QString& method = {})
    {
        return pump([&] { return requestCount(path, method) >= n; }, 0, 600);
    }

    // The request log reduced to "METHOD path" lines, control calls excluded.
    QStringList requestLines()
    {
        QStringList out;
        for (const auto& e : standin.requestLog())
            out << QString::fromStdString(e["method"].get<std::string>() + " " +
                                          e["path"].get<std::string>());
        return out;
    }

    Json lastBody(const QString& path, const QString& method)
    {
        Json body;
        for (const auto& e : standin.requestsTo(path))
            if (e["method"] == method.toStdString()) body = e["body"];
        return body;
    }

    Json userRow(const QString& id)
    {
        for (const auto& r : standin.rows(QStringLiteral("users")))
            if (QString::fromStdString(r["id"].get<std::string>()).compare(id, Qt::CaseInsensitive) == 0)
                return r;
        return Json();
    }

    void signInAsBob() { signIn(QStringLiteral("bob@example.com"), QStringLiteral("bob-password-1")); }

    // Runs a task that is expected to throw and returns the error's text.
    template <typename T> QString failureOf(QCoro::Task<T> task)
    {
        QString text;
        auto wrapper = [&]() -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (const std::exception& e) {
                text = QString::fromUtf8(e.what());
            }
        };
        run(wrapper());
        return text;
    }
};

} // namespace tarrow::test
