#pragma once

#include <QQuickWindow>
#include <QRegion>
#include <QVariantList>

namespace tarrow {

class CompositingWatch;
struct ScreenInfo;

// A transparent, frameless window above all others that never takes the keyboard focus, for
// overlays (notch, toasts). Only the rectangles in maskRects take input (and, on X11, draw): the
// rest of the window lets clicks through to the desktop below. An empty maskRects makes the whole
// window transparent for input. QML content sets it through Window.window.maskRects. With
// acceptsInput false the rectangles still bound what is drawn, but every click goes through.
//
// Without a compositing manager an X server shows the window's transparent pixels black. There the
// window is cut to `shapes` instead: what the content really draws (rounded cards, the notch's
// outline), so no black corner or band shows; items among the shapes are measured again before
// every frame. With a compositing manager the window keeps its per-pixel transparency and is cut
// to maskRects only. The window follows a compositing manager that starts or stops.
class OverlayWindow : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(QVariantList maskRects READ maskRects WRITE setMaskRects NOTIFY maskRectsChanged)
    Q_PROPERTY(bool acceptsInput READ acceptsInput WRITE setAcceptsInput NOTIFY acceptsInputChanged)
    // Entries as OverlayShape::pathOf takes them, in window coordinates.
    Q_PROPERTY(QVariantList shapes READ shapes WRITE setShapes NOTIFY shapesChanged)
    // False while nothing blends transparent pixels: fades then show black and are better skipped.
    Q_PROPERTY(bool compositing READ compositing NOTIFY compositingChanged)

public:
    explicit OverlayWindow(CompositingWatch& watch, QWindow* parent = nullptr);

    QVariantList maskRects() const { return m_maskRects; }
    void setMaskRects(const QVariantList& rects);
    bool acceptsInput() const { return m_acceptsInput; }
    void setAcceptsInput(bool accepts);
    // The region that currently takes input; empty while transparent for input.
    QRegion inputRegion() const { return m_inputRegion; }
    QVariantList shapes() const { return m_shapes; }
    void setShapes(const QVariantList& shapes);
    bool compositing() const;
    // What the window is cut to: the shapes without a compositing manager, else the mask rects.
    QRegion visibleRegion() const { return m_visibleRegion; }

    // Moves the window to the given geometry on the screen (matched by name when Qt knows it).
    void placeOn(const ScreenInfo& screen, const QRect& geometry);

    // Shows the window above the others without activating it.
    void showWithoutFocus();

Q_SIGNALS:
    void maskRectsChanged();
    void acceptsInputChanged();
    void shapesChanged();
    void compositingChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMask();
    QRegion shapeRegion() const;

    CompositingWatch& m_compositing;
    QVariantList m_maskRects;
    QVariantList m_shapes;
    bool m_shapesHaveItems = false;
    QRegion m_inputRegion;
    QRegion m_visibleRegion;
    bool m_maskApplied = false;
    bool m_acceptsInput = true;
};

} // namespace tarrow
