#pragma once

#include "platform/workspace/UrlOpener.h"

namespace tarrow {

// The desktop's URL handler (xdg-open and friends, through QDesktopServices).
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl& url) override;
};

} // namespace tarrow
