/*
 * Builds the four kinds of notch message icon and compares them. Each named constructor starts
 * from a default icon and sets only the fields its style reads. kind() maps the style to the
 * string QML switches on. operator== compares only the fields of the shared style, so fields left
 * at their defaults never affect equality.
 */
#include "overlay/notch/DynamicNotchInfoIcon.h"

namespace tarrow {

DynamicNotchInfoIcon DynamicNotchInfoIcon::fromImage(const QUrl& image)
{
    DynamicNotchInfoIcon icon;
    icon.m_style = IconStyle::Image;
    icon.m_image = image;
    return icon;
}

DynamicNotchInfoIcon DynamicNotchInfoIcon::fromSystemImage(const QString& systemName,
                                                           std::optional<QColor> color)
{
    DynamicNotchInfoIcon icon;
    icon.m_style = IconStyle::SystemImage;
    icon.m_systemName = systemName;
    icon.m_color = color;
    return icon;
}

DynamicNotchInfoIcon DynamicNotchInfoIcon::fromProgress(NotchProgress* progress, std::optional<QColor> color,
                                                        QQmlComponent* overlay)
{
    DynamicNotchInfoIcon icon;
    icon.m_style = IconStyle::Progress;
    icon.m_progress = progress;
    icon.m_color = color;
    icon.m_overlay = overlay;
    return icon;
}

DynamicNotchInfoIcon DynamicNotchInfoIcon::fromView(QQmlComponent* view)
{
    DynamicNotchInfoIcon icon;
    icon.m_style = IconStyle::CustomView;
    icon.m_view = view;
    // A fresh identifier on every call keeps two custom-view icons from comparing equal, even when
    // they wrap the same component.
    icon.m_contentID = QUuid::createUuid();
    return icon;
}

QString DynamicNotchInfoIcon::kind() const
{
    switch (m_style) {
    case IconStyle::Image:
        return QStringLiteral("image");
    case IconStyle::SystemImage:
        return QStringLiteral("systemImage");
    case IconStyle::Progress:
        return QStringLiteral("progress");
    case IconStyle::CustomView:
        return QStringLiteral("customView");
    }
    // Reached only when m_style holds a value outside the enum, which yields an empty string.
    return {};
}

bool operator==(const DynamicNotchInfoIcon& a, const DynamicNotchInfoIcon& b)
{
    if (a.m_style != b.m_style) return false;
    switch (a.m_style) {
    case DynamicNotchInfoIcon::IconStyle::Image:
        return a.m_image == b.m_image;
    case DynamicNotchInfoIcon::IconStyle::SystemImage:
        return a.m_systemName == b.m_systemName && a.m_color == b.m_color;
    case DynamicNotchInfoIcon::IconStyle::Progress: {
        // A gone source reads as NaN, which equals nothing.
        const double va = a.m_progress ? a.m_progress->value() : qQNaN();
        const double vb = b.m_progress ? b.m_progress->value() : qQNaN();
        // The value is read at comparison time, so two icons sharing one NotchProgress stay equal
        // whatever it becomes. Overlays are never compared.
        return va == vb && a.m_color == b.m_color;
    }
    case DynamicNotchInfoIcon::IconStyle::CustomView:
        // Only the identifier counts; the view component itself is ignored.
        return a.m_contentID == b.m_contentID;
    }
    return false;
}

} // namespace tarrow
