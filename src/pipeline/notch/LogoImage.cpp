/*
 * A QML item that paints its image scaled to fit its bounds with the aspect kept and centred, and
 * repaints each time the image is set.
 */
#include "pipeline/notch/LogoImage.h"

#include <QPainter>

namespace tarrow {

LogoImage::LogoImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LogoImage::setImage(const QImage& image)
{
    m_image = image;
    Q_EMIT imageChanged();
    update();
}

void LogoImage::paint(QPainter* painter)
{
    if (m_image.isNull()) return;
    // Example: a 64×32 image in a 40×40 item scales to 40×20 and is drawn at x=0, y=10.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace tarrow
