#include "overlay/notch/DynamicNotchInfo.h"

#include <QQmlEngine>

namespace tarrow {

DynamicNotchInfo::DynamicNotchInfo(QUuid contentID, std::optional<DynamicNotchInfoIcon> icon,
                                   const QString& title, const QString& description,
                                   DynamicNotchHoverBehavior hoverBehavior, DynamicNotchStyle style,
                                   NotchServices services, QObject* parent)
    : QObject(parent), m_icon(std::move(icon)), m_title(title), m_description(description)
{
    m_notch = new DynamicNotch(contentID, hoverBehavior, style, nullptr, services, this);
    m_infoView = new QQmlComponent(&services.engine, this);
    // The engine's import paths and symbol icons are set up by the notch before the view loads.
    m_notch->setContentProperties({{QStringLiteral("info"), QVariant::fromValue<QObject*>(this)}});
    m_notch->setContent(contentID, m_infoView);
    m_notch->qmlEngineForPanel();
    m_infoView->loadUrl(QUrl(QStringLiteral("qrc:/Tarrow/Notch/InfoView.qml")));
}

DynamicNotchInfo::~DynamicNotchInfo()
{
    // The panel's views refer to this message and to its view: close it first.
    delete m_notch;
    m_notch = nullptr;
}

void DynamicNotchInfo::setIcon(std::optional<DynamicNotchInfoIcon> icon)
{
    m_icon = std::move(icon);
    Q_EMIT iconChanged();
    m_notch->setContent(QUuid::createUuid(), m_infoView);
}

void DynamicNotchInfo::setTitle(const QString& title)
{
    m_title = title;
    Q_EMIT titleChanged();
}

void DynamicNotchInfo::setDescription(const QString& description)
{
    m_description = description;
    Q_EMIT descriptionChanged();
}

void DynamicNotchInfo::setTextColor(const QColor& color)
{
    m_textColor = color;
    Q_EMIT textColorChanged();
}

} // namespace tarrow
