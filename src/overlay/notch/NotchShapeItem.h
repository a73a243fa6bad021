#pragma once

#include "platform/screen/ShapeProperty.h"

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// Paints a notch or pill silhouette, filled, with a soft halo as its shadow. The outline is drawn in
// the item's rect shrunk by shadowMargin on the sides and bottom (the top edge stays on the item's
// top edge, which is the screen's), so the halo has room inside the item.
class NotchShapeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(NotchShape)
    Q_PROPERTY(bool pill READ pill WRITE setPill NOTIFY shapeChanged)
    Q_PROPERTY(double topCornerRadius READ topCornerRadius WRITE setTopCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(
        double bottomCornerRadius READ bottomCornerRadius WRITE setBottomCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(double heightFactor READ heightFactor WRITE setHeightFactor NOTIFY shapeChanged)
    Q_PROPERTY(double widthFactor READ widthFactor WRITE setWidthFactor NOTIFY shapeChanged)
    Q_PROPERTY(double horizontalInset READ horizontalInset WRITE setHorizontalInset NOTIFY shapeChanged)
    Q_PROPERTY(double shadowMargin READ shadowMargin WRITE setShadowMargin NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY shapeChanged)
    Q_PROPERTY(double shadowRadius READ shadowRadius WRITE setShadowRadius NOTIFY shapeChanged)

public:
    explicit NotchShapeItem(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
    // The outline in item coordinates, as painted.
    Q_INVOKABLE QPainterPath outline() const;

    bool pill() const { return m_pill; }
    double topCornerRadius() const { return m_top; }
    double bottomCornerRadius() const { return m_bottom; }
    double heightFactor() const { return m_heightFactor; }
    double widthFactor() const { return m_widthFactor; }
    double horizontalInset() const { return m_inset; }
    double shadowMargin() const { return m_shadowMargin; }
    QColor color() const { return m_color; }
    QColor shadowColor() const { return m_shadowColor; }
    double shadowRadius() const { return m_shadowRadius; }

    void setPill(bool v) { assign(m_pill, v); }
    void setTopCornerRadius(double v) { assign(m_top, v); }
    void setBottomCornerRadius(double v) { assign(m_bottom, v); }
    void setHeightFactor(double v) { assign(m_heightFactor, v); }
    void setWidthFactor(double v) { assign(m_widthFactor, v); }
    void setHorizontalInset(double v) { assign(m_inset, v); }
    void setShadowMargin(double v) { assign(m_shadowMargin, v); }
    void setColor(const QColor& v) { assign(m_color, v); }
    void setShadowColor(const QColor& v) { assign(m_shadowColor, v); }
    void setShadowRadius(double v) { assign(m_shadowRadius, v); }

Q_SIGNALS:
    void shapeChanged();

private:
    template <typename T> void assign(T& field, const T& value) { assignShapeProperty(*this, field, value); }

    bool m_pill = false;
    double m_top = 15;
    double m_bottom = 20;
    double m_heightFactor = 1;
    double m_widthFactor = 1;
    double m_inset = 0.5;
    double m_shadowMargin = 8;
    QColor m_color = Qt::black;
    QColor m_shadowColor = QColor(128, 128, 128, 204);
    double m_shadowRadius = 0;
};

} // namespace tarrow
