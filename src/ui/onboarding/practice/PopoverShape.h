#pragma once

#include "platform/screen/ShapeProperty.h"

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// A rounded box with an arrow on the middle of its top edge, filled and outlined. The arrow takes
// the top arrowHeight of the item; the body spans the rest.
class PopoverShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(double arrowWidth READ arrowWidth WRITE setArrowWidth NOTIFY shapeChanged)
    Q_PROPERTY(double arrowHeight READ arrowHeight WRITE setArrowHeight NOTIFY shapeChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY shapeChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY shapeChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY shapeChanged)

public:
    explicit PopoverShape(QQuickItem* parent = nullptr);

    // The outline in a w x h rectangle from its own top-left corner.
    static QPainterPath path(double w, double h, double cornerRadius, double arrowWidth, double arrowHeight);
    // The outline in item coordinates, as painted (for the overlay window's cut-out).
    Q_INVOKABLE QPainterPath outline() const;
    void paint(QPainter* painter) override;

    double cornerRadius() const { return m_radius; }
    double arrowWidth() const { return m_arrowWidth; }
    double arrowHeight() const { return m_arrowHeight; }
    QColor fillColor() const { return m_fill; }
    QColor strokeColor() const { return m_stroke; }
    double lineWidth() const { return m_lineWidth; }
    void setCornerRadius(double v) { assign(m_radius, v); }
    void setArrowWidth(double v) { assign(m_arrowWidth, v); }
    void setArrowHeight(double v) { assign(m_arrowHeight, v); }
    void setFillColor(const QColor& v) { assign(m_fill, v); }
    void setStrokeColor(const QColor& v) { assign(m_stroke, v); }
    void setLineWidth(double v) { assign(m_lineWidth, v); }

Q_SIGNALS:
    void shapeChanged();

private:
    template <typename T> void assign(T& field, const T& value) { assignShapeProperty(*this, field, value); }

    double m_radius = 12;
    double m_arrowWidth = 16;
    double m_arrowHeight = 8;
    QColor m_fill = Qt::black;
    QColor m_stroke = Qt::transparent;
    double m_lineWidth = 1;
};

} // namespace tarrow
