#pragma once

#include <QObject>
#include <optional>

namespace tarrow {

class X11CompositorSelection;

// Whether a compositing manager draws the desktop, so that transparent pixels of a window show what
// lies below it. Without one (Xvfb, many plain X11 desktops) they show black, and an overlay has to
// cut its window to what it draws. On X11 a compositing manager owns the _NET_WM_CM_S<screen>
// selection; the watch follows that selection, so a manager starting or stopping is seen at once.
// Other platforms (Wayland, offscreen) always count as compositing. One per display connection is
// enough: the composition root makes it and hands it to what shows overlays.
class CompositingWatch : public QObject
{
    Q_OBJECT
public:
    explicit CompositingWatch(QObject* parent = nullptr);

    bool isActive() const;
    // Tests pin the answer; std::nullopt returns to the real one.
    void setOverride(std::optional<bool> active);

Q_SIGNALS:
    void activeChanged(bool active);

private:
    void refresh();

    X11CompositorSelection* m_x11 = nullptr;
    bool m_active = true;
    std::optional<bool> m_override;
};

} // namespace tarrow
