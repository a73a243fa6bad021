#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QRect>
#include <QScreen>
#include <QWindow>

namespace tarrow {

// The dashboard is laid out for one size in points. On Linux the scale factor is the user's, so a
// screen's available area (without panels and docks) can be smaller than that size with the
// window's frame: then the window takes the largest size of the same shape that fits, the content
// is drawn at `scale`, and the window's frame is moved back onto the screen. At a size that fits,
// nothing changes.
class WindowFit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int designWidth READ designWidth WRITE setDesignWidth NOTIFY designChanged)
    Q_PROPERTY(int designHeight READ designHeight WRITE setDesignHeight NOTIFY designChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY fitChanged)
    Q_PROPERTY(int width READ width NOTIFY fitChanged)
    Q_PROPERTY(int height READ height NOTIFY fitChanged)

public:
    explicit WindowFit(QObject* parent = nullptr);

    QWindow* window() const { return m_window; }
    void setWindow(QWindow* window);
    int designWidth() const { return m_designWidth; }
    void setDesignWidth(int width);
    int designHeight() const { return m_designHeight; }
    void setDesignHeight(int height);
    qreal scale() const { return m_scale; }
    int width() const;
    int height() const;

    // The scale at which a design of `design` size, with a frame of `frame` around it, fits into
    // `available`; never above 1.
    static qreal fittingScale(QSize design, QMargins frame, QRect available);
    // Where a frame of `frame` geometry goes so that it lies inside `available` (as far as it can).
    static QPoint keptInside(QRect frame, QRect available);

signals:
    void windowChanged();
    void designChanged();
    void fitChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchScreen(QScreen* screen);
    // `placing`: the window is being shown or its screen changed, so it is also kept on screen.
    void update(bool placing);
    void keepOnScreen();

    QPointer<QWindow> m_window;
    QPointer<QScreen> m_screen;
    int m_designWidth = 0;
    int m_designHeight = 0;
    qreal m_scale = 1.0;
    bool m_moving = false;
    bool m_placed = false;
};

} // namespace tarrow
