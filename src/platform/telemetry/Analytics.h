#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tarrow {

// The product-analytics client: identify, alias, reset, events and feature flags. The default
// implementation logs event names only (properties may hold user data).
class Analytics
{
public:
    virtual ~Analytics() = default;
    virtual void identify(const QString& distinctId, const QVariantMap& properties) = 0;
    virtual void alias(const QString& alias) = 0;
    virtual void reset() = 0;
    virtual void capture(const QString& event, const QVariantMap& properties) = 0;
    // An event that also sets properties of the identified person (kept for later events).
    virtual void capture(const QString& event, const QVariantMap& properties,
                         const QVariantMap& userProperties) = 0;
    // An invalid QVariant when the flag is unknown.
    virtual QVariant featureFlag(const QString& key) const = 0;
};

class LoggingAnalytics final : public Analytics
{
public:
    void identify(const QString& distinctId, const QVariantMap& properties) override;
    void alias(const QString& alias) override;
    void reset() override;
    void capture(const QString& event, const QVariantMap& properties) override;
    void capture(const QString& event, const QVariantMap& properties,
                 const QVariantMap& userProperties) override;
    QVariant featureFlag(const QString& key) const override;
};

} // namespace tarrow
