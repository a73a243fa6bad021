/*
 * Builds simulated accessibility elements from a JSON fixture and records what callers do to them.
 * load() turns each fixture element into a SimNode keyed by its id, maps application pids onto
 * those nodes and makes the system-wide node. Each SimNode answers reads from its own JSON object
 * and hands value conversion back to SimAccessibility::decode, which resolves refs against the
 * shared element table. Reads, writes, actions and trust prompts are counted or logged under
 * m_mutex. Hanging reads block on a separate mutex and condition variable, so the rest of the
 * object stays usable while they wait.
 */
#include "platform/accessibility/sim/SimAccessibility.h"

#include <QFile>

namespace tarrow {

class SimNode final : public AXNode
{
public:
    SimNode(SimAccessibility* owner, Json data, qint32 pid, QString id)
        : m_owner(owner), m_data(std::move(data)), m_pid(pid), m_id(std::move(id))
    {
        // The reference is parsed as hex; text that does not parse gives 0, and reference() then
        // falls back to the node's own address.
        if (auto ref = json::stringAt(m_data, "reference")) m_reference = ref->toULongLong(nullptr, 16);
        // An explicit "pid" key overrides the pid taken from the "applications" map.
        if (m_data.contains("pid") && m_data["pid"].is_number_integer()) m_pid = m_data["pid"].get<qint32>();
    }

    quintptr reference() const override { return m_reference ? m_reference : quintptr(this); }
    QString identity() const override { return m_id; }

    std::optional<qint32> pid() override
    {
        // A pid of 0 means neither the "applications" map nor a "pid" key gave one.
        if (m_pid == 0 || m_data.value("invalid", false)) return std::nullopt;
        return m_pid;
    }

    AXError performAction(const QString& action) override
    {
        m_owner->recordAction({m_id, action});
        if (m_data.value("invalid", false)) return AXError::invalidUIElement;
        const std::string key = action.toStdString();
        if (!m_data.contains("actions") || !m_data["actions"].contains(key))
            return AXError::actionUnsupported;
        // The listed code is cast straight to AXError, so 0 gives success.
        return AXError(m_data["actions"][key].get<int>());
    }

    AXResult attribute(const QString& name) override
    {
        // Counted before the invalid and missing-key checks, so failed reads count too.
        m_owner->noteRead();
        if (m_data.value("invalid", false)) return {AXError::invalidUIElement, {}};
        const std::string key = name.toStdString();
        if (!m_data.contains(key)) return {AXError::attributeUnsupported, {}};
        // Only this top-level read may hang; decode passes false for anything nested inside it.
        return m_owner->decode(m_data.at(key), true);
    }

    AXResult parameterizedAttribute(const QString& name, const AXValue& parameter) override
    {
        m_owner->noteRead();
        if (m_data.value("invalid", false)) return {AXError::invalidUIElement, {}};
        const std::string key = name.toStdString();
        // A "params" entry takes precedence over the built-in AXStringForRange slicing below.
        if (m_data.contains("params") && m_data["params"].contains(key))
            return m_owner->decode(m_data["params"][key], true);
        if (name == QLatin1String("AXStringForRange") && std::holds_alternative<AXRange>(parameter)) {
            const auto value = json::stringAt(m_data, "AXValue");
            const auto range = std::get<AXRange>(parameter);
            // With "AXValue" "abc", range {1, 2} gives "bc", while {2, 2} ends at 4, past the 3
            // characters, and fails.
            if (!value || range.location < 0 || range.location + range.length > value->size())
                return {AXError::illegalArgument, {}};
            return {AXError::success, value->mid(range.location, range.length)};
        }
        return {AXError::attributeUnsupported, {}};
    }

    AXError setAttribute(const QString& name, const AXValue& value) override
    {
        const std::string key = name.toStdString();
        // A listed write error returns before recording, so a failed write never appears in
        // writes().
        if (m_data.contains("writeErrors") && m_data["writeErrors"].contains(key))
            return AXError(m_data["writeErrors"][key].get<int>());
        m_owner->recordWrite({m_pid, name, value, m_id});
        return AXError::success;
    }

    AXError attributeNames(QStringList& names) override
    {
        if (m_data.value("invalid", false)) return AXError::invalidUIElement;
        names.clear();
        for (auto it = m_data.begin(); it != m_data.end(); ++it) {
            // This is a prefix test, so keys such as "params", "pid" or "actions" are not listed.
            if (it.key().rfind("AX", 0) == 0) names.append(QString::fromStdString(it.key()));
        }
        return AXError::success;
    }

private:
    SimAccessibility* m_owner;
    Json m_data;
    qint32 m_pid;
    QString m_id;
    quintptr m_reference = 0;
};

SimAccessibility::~SimAccessibility()
{
    releaseHangs();
}

Json SimAccessibility::loadFixtureFile(const QString& path)
{
    QFile file(path);
    // A missing file or bad JSON gives an empty object, which load() reads as no elements and the
    // trusted default.
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    return json::tryDecode(file.readAll()).value_or(Json::object());
}

void SimAccessibility::load(const Json& fixture)
{
    QMutexLocker lock(&m_mutex);
    // Only the tree is replaced: writes, actions, counters and the hang release flag carry over.
    m_fixture = fixture;
    m_elements.clear();
    m_apps.clear();
    QHash<QString, qint32> pidOf;
    if (fixture.contains("applications")) {
        // The map is inverted to element key to pid; if two pids name one element, QHash keeps
        // only one of them.
        for (auto it = fixture["applications"].begin(); it != fixture["applications"].end(); ++it)
            pidOf.insert(QString::fromStdString(it.value().get<std::string>()), std::stoi(it.key()));
    }
    if (fixture.contains("elements")) {
        for (auto it = fixture["elements"].begin(); it != fixture["elements"].end(); ++it) {
            const QString id = QString::fromStdString(it.key());
            m_elements.insert(id,
                              AXElement(std::make_shared<SimNode>(this, it.value(), pidOf.value(id, 0), id)));
        }
    }
    // A pid whose element key has no entry maps to a default AXElement, which application() then
    // returns as found.
    for (auto it = pidOf.begin(); it != pidOf.end(); ++it)
        m_apps.insert(it.value(), m_elements.value(it.key()));
    m_systemWide = AXElement(std::make_shared<SimNode>(this, fixture.value("systemWide", Json::object()), 0,
                                                       QStringLiteral("systemWide")));
}

AXResult SimAccessibility::decode(const Json& value, bool allowHang)
{
    if (value.is_null()) return {AXError::success, {}};
    if (value.is_string()) return {AXError::success, QString::fromStdString(value.get<std::string>())};
    if (value.is_boolean()) return {AXError::success, value.get<bool>()};
    if (value.is_number()) return {AXError::success, value.get<double>()};
    if (value.is_array()) {
        QList<AXElement> list;
        for (const auto& item : value) {
            auto one = decode(item, false);
            // Only items that decode to elements are kept; a ref to an unknown key still yields a
            // default AXElement and is kept.
            if (auto* e = std::get_if<AXElement>(&one.value)) list.append(*e);
        }
        return {AXError::success, list};
    }
    // Object forms are tried in a fixed order (point, size, range, ref, opaque, error, hang), so
    // the first matching key wins.
    if (value.contains("point") && value["point"].is_array() && value["point"].size() == 2)
        return {AXError::success, AXPoint{value["point"][0].get<double>(), value["point"][1].get<double>()}};
    if (value.contains("size") && value["size"].is_array() && value["size"].size() == 2)
        return {AXError::success, AXSize{value["size"][0].get<double>(), value["size"][1].get<double>()}};
    if (value.contains("range")) return {AXError::success, AXRange{value["range"][0], value["range"][1]}};
    // m_mutex is taken here, so decode must be called with that mutex not held, as attribute()
    // does once noteRead() has returned.
    if (value.contains("ref")) {
        QMutexLocker lock(&m_mutex);
        return {AXError::success, m_elements.value(QString::fromStdString(value["ref"].get<std::string>()))};
    }
    if (value.contains("opaque"))
        return {
            AXError::success,
            AXOpaque{QString::fromStdString(value["opaque"].get<std::string>()).toULongLong(nullptr, 16)}};
    if (value.contains("error")) return {AXError(value["error"].get<int>()), {}};
    // The wait uses m_hangMutex, not m_mutex, so other calls proceed while a read hangs.
    // m_released is never cleared, so after releaseHangs() a hang returns at once.
    if (allowHang && value.contains("hang")) {
        std::unique_lock lock(m_hangMutex);
        ++m_hanging;
        m_hangCv.wait(lock, [this] { return m_released; });
        --m_hanging;
        lock.unlock();
        return decode(value["hang"], false);
    }
    // An object with no known key, or a hang where hanging is not allowed, reads as success with
    // no value.
    return {AXError::success, {}};
}

bool SimAccessibility::isProcessTrusted(bool prompt)
{
    QMutexLocker lock(&m_mutex);
    if (prompt) ++m_prompts;
    // A fixture without "trusted" counts as trusted.
    return m_fixture.value("trusted", true);
}

AXElement SimAccessibility::systemWide()
{
    QMutexLocker lock(&m_mutex);
    return m_systemWide;
}

AXElement SimAccessibility::application(qint32 pid)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_apps.find(pid);
    // An unknown pid gets an empty node, cached so later calls return the same element; it answers
    // nothing but records writes.
    if (it == m_apps.end())
        it = m_apps.insert(pid, AXElement(std::make_shared<SimNode>(this, Json::object(), pid,
                                                                    QStringLiteral("app:%1").arg(pid))));
    return it.value();
}

AXElement SimAccessibility::element(const QString& id)
{
    QMutexLocker lock(&m_mutex);
    return m_elements.value(id);
}

int SimAccessibility::hangingReads() const
{
    std::lock_guard lock(m_hangMutex);
    return m_hanging;
}

void SimAccessibility::releaseHangs()
{
    {
        std::lock_guard lock(m_hangMutex);
        // Set under the lock before notifying, so a waiter between its predicate check and its
        // sleep cannot miss the release.
        m_released = true;
    }
    m_hangCv.notify_all();
}

QList<SimAccessibility::Write> SimAccessibility::writes() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

int SimAccessibility::trustPrompts() const
{
    QMutexLocker lock(&m_mutex);
    return m_prompts;
}

int SimAccessibility::readCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_reads;
}

void SimAccessibility::recordWrite(Write write)
{
    QMutexLocker lock(&m_mutex);
    m_writes.append(std::move(write));
}

QList<SimAccessibility::Action> SimAccessibility::actions() const
{
    QMutexLocker lock(&m_mutex);
    return m_actions;
}

void SimAccessibility::recordAction(Action action)
{
    QMutexLocker lock(&m_mutex);
    m_actions.append(std::move(action));
}

void SimAccessibility::noteRead()
{
    QMutexLocker lock(&m_mutex);
    ++m_reads;
}

} // namespace tarrow
