#pragma once

#include <QQuickWindow>
#include <QRegion>
#include <QVariantList>

namespace tarrow {

struct ScreenInfo;

// A transparent, frameless window above all others that never takes the keyboard focus, for
// overlays (notch, toasts). Only the rectangles in maskRects take input (and, on X11, draw): the
// rest of the window lets clicks through to the desktop below. An empty maskRects makes the whole
// window transparent for input. QML content sets it through Window.window.maskRects. With
// acceptsInput false the rectangles still bound what is drawn, but every click goes through.
class OverlayWindow : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(QVariantList maskRects READ maskRects WRITE setMaskRects NOTIFY maskRectsChanged)
    Q_PROPERTY(bool acceptsInput READ acceptsInput WRITE setAcceptsInput NOTIFY acceptsInputChanged)

public:
    explicit OverlayWindow(QWindow* parent = nullptr);

    QVariantList maskRects() const { return m_maskRects; }
    void setMaskRects(const QVariantList& rects);
    bool acceptsInput() const { return m_acceptsInput; }
    void setAcceptsInput(bool accepts);
    // The region that currently takes input; empty while transparent for input.
    QRegion inputRegion() const { return m_inputRegion; }

    // Moves the window to the given geometry on the screen (matched by name when Qt knows it).
    void placeOn(const ScreenInfo& screen, const QRect& geometry);

    // Shows the window above the others without activating it.
    void showWithoutFocus();

Q_SIGNALS:
    void maskRectsChanged();
    void acceptsInputChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMask();

    QVariantList m_maskRects;
    QRegion m_inputRegion;
    bool m_acceptsInput = true;
};

} // namespace tarrow
