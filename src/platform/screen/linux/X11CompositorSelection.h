#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

namespace tarrow {

// Follows the owner of the compositing-manager selection (_NET_WM_CM_S<screen>) of the default X
// screen through XFixes selection events on Qt's own display connection. Only for the xcb platform.
class X11CompositorSelection : public QObject, public QAbstractNativeEventFilter
{
public:
    // changed runs on the main thread whenever the selection changes hands.
    X11CompositorSelection(std::function<void()> changed, QObject* parent = nullptr);
    ~X11CompositorSelection() override;

    bool hasOwner() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> m_changed;
    void* m_display = nullptr;
    unsigned long m_selection = 0;
    int m_xfixesEventBase = -1;
};

} // namespace tarrow
