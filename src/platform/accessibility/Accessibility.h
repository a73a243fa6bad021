#pragma once

#include "platform/accessibility/AXTypes.h"

namespace tarrow {

// Entry points of the accessibility layer: the trust check and the root elements.
class Accessibility
{
public:
    virtual ~Accessibility() = default;

    // Whether this process may read other applications' elements; prompt asks the user when not.
    virtual bool isProcessTrusted(bool prompt) = 0;
    // The system-wide element (its "AXFocusedUIElement" is the focused element of any application).
    virtual AXElement systemWide() = 0;
    // The application element of a process.
    virtual AXElement application(qint32 pid) = 0;
};

} // namespace tarrow
