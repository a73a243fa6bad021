/*
 * Records every analytics call in memory under one mutex, so tests can check calls made from any
 * thread. Events are kept in call order, identify keeps only the latest id and properties, aliases
 * accumulate and resets are counted. Feature flags come from a map that tests fill. Every reader
 * returns a copy taken under the lock.
 */
#pragma once

#include "platform/telemetry/Analytics.h"

#include <QMutex>
#include <QMutexLocker>
#include <utility>
#include <vector>

namespace tarrow {

// Keeps every call, for tests.
class RecordingAnalytics final : public Analytics
{
public:
    // One captured event. userProperties stays empty for the two-argument capture.
    struct Event
    {
        QString name;
        QVariantMap properties;
        QVariantMap userProperties;
    };

    void identify(const QString& distinctId, const QVariantMap& properties) override
    {
        QMutexLocker lock(&m_mutex);
        // Replaces the previous identity; reset does not clear it, it is only counted.
        m_identified = {distinctId, properties};
    }
    void alias(const QString& alias) override
    {
        QMutexLocker lock(&m_mutex);
        m_aliases << alias;
    }
    void reset() override
    {
        QMutexLocker lock(&m_mutex);
        ++m_resets;
    }
    void capture(const QString& event, const QVariantMap& properties) override
    {
        QMutexLocker lock(&m_mutex);
        m_events.push_back({event, properties, {}});
    }
    void capture(const QString& event, const QVariantMap& properties,
                 const QVariantMap& userProperties) override
    {
        QMutexLocker lock(&m_mutex);
        m_events.push_back({event, properties, userProperties});
    }
    QVariant featureFlag(const QString& key) const override
    {
        QMutexLocker lock(&m_mutex);
        // QVariantMap::value returns an invalid QVariant for a missing key, matching the
        // interface's answer for an unknown flag.
        return m_flags.value(key);
    }

    void setFeatureFlag(const QString& key, const QVariant& value)
    {
        QMutexLocker lock(&m_mutex);
        // A second call with the same key overwrites the first value.
        m_flags[key] = value;
    }
    void clearEvents()
    {
        QMutexLocker lock(&m_mutex);
        // Only the event list is emptied; the identity, aliases, resets and flags stay.
        m_events.clear();
    }
    std::vector<Event> events() const
    {
        QMutexLocker lock(&m_mutex);
        // Returned by value, so a test can inspect the list while other threads keep recording.
        return m_events;
    }
    std::pair<QString, QVariantMap> identified() const
    {
        QMutexLocker lock(&m_mutex);
        return m_identified;
    }
    QStringList aliases() const
    {
        QMutexLocker lock(&m_mutex);
        return m_aliases;
    }
    int resets() const
    {
        QMutexLocker lock(&m_mutex);
        return m_resets;
    }

private:
    mutable QMutex m_mutex;
    std::vector<Event> m_events;
    std::pair<QString, QVariantMap> m_identified;
    QStringList m_aliases;
    QVariantMap m_flags;
    int m_resets = 0;
};

} // namespace tarrow
