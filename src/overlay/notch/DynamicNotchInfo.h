#pragma once

#include "overlay/notch/DynamicNotch.h"
#include "overlay/notch/DynamicNotchInfoIcon.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tarrow {

// A ready-made short message in the notch: an optional icon, a title and an optional description,
// hosted by a notch of its own. Main thread only.
class DynamicNotchInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built from C++")
    Q_PROPERTY(bool hasIcon READ hasIcon NOTIFY iconChanged)
    Q_PROPERTY(tarrow::DynamicNotchInfoIcon icon READ iconOrDefault NOTIFY iconChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // Empty: no description.
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    // Invalid: the colours of the panel's style.
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    Q_PROPERTY(bool hasTextColor READ hasTextColor NOTIFY textColorChanged)

public:
    DynamicNotchInfo(QUuid contentID, std::optional<DynamicNotchInfoIcon> icon, const QString& title,
                     const QString& description, DynamicNotchHoverBehavior hoverBehavior,
                     DynamicNotchStyle style, NotchServices services, QObject* parent = nullptr);
    ~DynamicNotchInfo() override;

    void show(const ScreenInfo& screen, double duration = 0) { m_notch->show(screen, duration); }
    Q_INVOKABLE void show(double duration = 0) { m_notch->show(duration); }
    Q_INVOKABLE void hide() { m_notch->hide(); }
    Q_INVOKABLE void toggle() { m_notch->toggle(); }

    DynamicNotch& notch() const { return *m_notch; }

    const std::optional<DynamicNotchInfoIcon>& icon() const { return m_icon; }
    // Also when equal to the current one: the message is replaced with its transition.
    void setIcon(std::optional<DynamicNotchInfoIcon> icon);
    bool hasIcon() const { return m_icon.has_value(); }
    DynamicNotchInfoIcon iconOrDefault() const { return m_icon.value_or(DynamicNotchInfoIcon()); }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString description() const { return m_description; }
    void setDescription(const QString& description);
    QColor textColor() const { return m_textColor; }
    bool hasTextColor() const { return m_textColor.isValid(); }
    void setTextColor(const QColor& color);

Q_SIGNALS:
    void iconChanged();
    void titleChanged();
    void descriptionChanged();
    void textColorChanged();

private:
    std::optional<DynamicNotchInfoIcon> m_icon;
    QString m_title;
    QString m_description;
    QColor m_textColor;
    QQmlComponent* m_infoView = nullptr;
    DynamicNotch* m_notch = nullptr;
};

} // namespace tarrow
