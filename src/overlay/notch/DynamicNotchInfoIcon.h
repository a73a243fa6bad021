#pragma once

#include "overlay/notch/NotchProgress.h"

#include <QColor>
#include <QPointer>
#include <QQmlComponent>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tarrow {

// The icon of a notch message: a picture, one of our symbols, a progress ring or any view.
// Colours are optional: an absent colour (invalid QColor) takes the default of the panel's style.
class DynamicNotchInfoIcon
{
    Q_GADGET
    QML_VALUE_TYPE(dynamicNotchInfoIcon)
    Q_PROPERTY(IconStyle iconStyle READ iconStyle CONSTANT)
    // For QML: "image", "systemImage", "progress" or "customView".
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QUrl image READ image CONSTANT)
    Q_PROPERTY(QString systemName READ systemName CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(bool hasColor READ hasColor CONSTANT)
    Q_PROPERTY(tarrow::NotchProgress* progress READ progress CONSTANT)
    Q_PROPERTY(QQmlComponent* overlay READ overlay CONSTANT)
    Q_PROPERTY(QQmlComponent* view READ view CONSTANT)
    Q_PROPERTY(QString contentID READ contentIDString CONSTANT)

public:
    enum class IconStyle { Image, SystemImage, Progress, CustomView };
    Q_ENUM(IconStyle)

    DynamicNotchInfoIcon() = default;

    static DynamicNotchInfoIcon fromImage(const QUrl& image);
    static DynamicNotchInfoIcon fromSystemImage(const QString& systemName, std::optional<QColor> color = {});
    // progress stays the caller's; overlay, when given, is shown centred on the ring.
    static DynamicNotchInfoIcon fromProgress(NotchProgress* progress, std::optional<QColor> color = {},
                                             QQmlComponent* overlay = nullptr);
    // Each custom icon gets a new content identifier, so two are never equal.
    static DynamicNotchInfoIcon fromView(QQmlComponent* view);

    IconStyle iconStyle() const { return m_style; }
    QString kind() const;
    QUrl image() const { return m_image; }
    QString systemName() const { return m_systemName; }
    QColor color() const { return m_color.value_or(QColor()); }
    bool hasColor() const { return m_color.has_value(); }
    NotchProgress* progress() const { return m_progress; }
    QQmlComponent* overlay() const { return m_overlay; }
    QQmlComponent* view() const { return m_view; }
    QUuid contentID() const { return m_contentID; }
    QString contentIDString() const { return m_contentID.toString(QUuid::WithoutBraces); }

    // By style: pictures by URL, symbols by name and colour, progress by the value it reads now
    // and colour (overlays aside), custom views by content identifier.
    friend bool operator==(const DynamicNotchInfoIcon& a, const DynamicNotchInfoIcon& b);

private:
    IconStyle m_style = IconStyle::SystemImage;
    QUrl m_image;
    QString m_systemName;
    std::optional<QColor> m_color;
    QPointer<NotchProgress> m_progress;
    QPointer<QQmlComponent> m_overlay;
    QPointer<QQmlComponent> m_view;
    QUuid m_contentID;
};

} // namespace tarrow

Q_DECLARE_METATYPE(tarrow::DynamicNotchInfoIcon)
