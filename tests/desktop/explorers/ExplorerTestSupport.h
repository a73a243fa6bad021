#pragma once

#include "desktop/explorers/CursorExplorer.h"
#include "platform/accessibility/sim/SimAccessibility.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDebug>
#include <QElapsedTimer>
#include <ostream>

// Readable values in test failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << s.toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}
inline void PrintTo(const QVariantMap& map, std::ostream* os)
{
    QString text;
    QDebug(&text) << map;
    *os << text.toStdString();
}

namespace tarrow::test {

inline Json explorerFixture(const char* name)
{
    return SimAccessibility::loadFixtureFile(QStringLiteral(TARROW_TEST_DATA_DIR "/ax/") +
                                             QString::fromLatin1(name));
}

// A fixture tree of `count` elements: "n0" is the root; "children" lists each element's child ids.
inline Json treeFixture(const std::function<QList<QPair<QString, Json>>()>& build)
{
    Json elements = Json::object();
    for (const auto& [id, element] : build())
        elements[id.toStdString()] = element;
    return Json{{"elements", elements}};
}

inline Json refs(const QStringList& ids)
{
    Json list = Json::array();
    for (const QString& id : ids)
        list.push_back(Json{{"ref", id.toStdString()}});
    return list;
}

inline QStringList identities(const QList<AXElement>& elements)
{
    QStringList out;
    for (const AXElement& e : elements)
        out.append(e.identity());
    return out;
}

// Runs a coroutine that mixes virtual-time waits with worker-thread reads to its end.
template <typename Clock> void drive(QCoro::Task<> task, Clock& clock, qint64 stepMs = 10)
{
    bool done = false;
    [](QCoro::Task<> t, bool& flag) -> QCoro::Task<> {
        co_await std::move(t);
        flag = true;
    }(std::move(task), done);
    // Worker reads take real time: keep the loop turning (and virtual time moving) until the end.
    QElapsedTimer real;
    real.start();
    while (!done && real.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (!done) clock.advance(stepMs);
    }
}

} // namespace tarrow::test
