#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/foundation/Json.h"

#include <QHash>
#include <QMutex>
#include <condition_variable>
#include <mutex>

namespace tarrow {

// Element trees from small JSON fixtures, for tests and headless runs.
//
//   {"trusted": true,
//    "systemWide": {"AXFocusedUIElement": {"ref": "field"}},
//    "applications": {"42": "app"},
//    "elements": {"app": {"AXFocusedWindow": {"ref": "win"}},
//                 "win": {"AXTitle": "Notes"},
//                 "field": {"AXRole": "AXTextArea", "AXValue": "abc",
//                           "AXSelectedTextRange": {"range": [2, 0]}}}}
//
// Attribute values: text, flag, number, {"range": [location, length]}, {"ref": id}, a list of refs,
// {"opaque": "0xDEADBEEF"}, null (read succeeds without a value), {"error": code} (read fails),
// {"hang": value} (the read blocks until releaseHangs(), then gives value), {"point": [x, y]},
// {"size": [width, height]}. A ref may point back up the tree (cycles).
// Element keys besides attributes: "reference" (its address, e.g. "0xDEADBEEF"), "invalid": true
// (every read fails as an invalid element), "params": {name: value} (parameterized answers; by
// default "AXStringForRange" slices "AXValue"), "writeErrors": {name: code}, "pid": n (else the
// pid of the application listing it, else unreadable), "actions": {name: code} (0 succeeds; an
// action not listed is unsupported). An element's identity is its key.
// An application without an entry answers nothing but accepts writes.
class SimAccessibility final : public Accessibility
{
public:
    struct Write
    {
        qint32 pid; // 0 for elements that are not application elements
        QString attribute;
        AXValue value;
        QString element = {}; // the element's key
    };
    struct Action
    {
        QString element;
        QString action;
        bool operator==(const Action&) const = default;
    };

    SimAccessibility() = default;
    explicit SimAccessibility(const Json& fixture) { load(fixture); }
    ~SimAccessibility() override;

    void load(const Json& fixture);
    static Json loadFixtureFile(const QString& path);

    bool isProcessTrusted(bool prompt) override;
    AXElement systemWide() override;
    AXElement application(qint32 pid) override;
    AXElement element(const QString& id);

    // Hanging reads: how many are blocked right now, and letting them finish.
    int hangingReads() const;
    void releaseHangs();
    QList<Write> writes() const;
    // Actions performed, successful or not, in order.
    QList<Action> actions() const;
    int trustPrompts() const;
    // Counts attribute reads (all elements), for tests that check a read did not happen.
    int readCount() const;

private:
    friend class SimNode;
    AXResult decode(const Json& value, bool allowHang);
    void recordWrite(Write write);
    void recordAction(Action action);
    void noteRead();

    mutable QMutex m_mutex;
    Json m_fixture;
    QHash<QString, AXElement> m_elements;
    QHash<qint32, AXElement> m_apps;
    AXElement m_systemWide;
    QList<Write> m_writes;
    QList<Action> m_actions;
    int m_prompts = 0;
    int m_reads = 0;

    mutable std::mutex m_hangMutex;
    std::condition_variable m_hangCv;
    bool m_released = false;
    int m_hanging = 0;
};

} // namespace tarrow
