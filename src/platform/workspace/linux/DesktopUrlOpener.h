#pragma once

#include "platform/workspace/UrlOpener.h"

#include <functional>

namespace tarrow {

// The desktop's URL handler: xdg-open, which hands the address to the default web browser. When
// nothing opens it (no xdg-open, or xdg-open finds no browser and fails), `failed` is called on the
// main thread, so the user learns why the link did nothing.
class DesktopUrlOpener final : public UrlOpener
{
public:
    using Failed = std::function<void(const QUrl& url)>;

    explicit DesktopUrlOpener(Failed failed = {}, QString program = QStringLiteral("xdg-open"));

    bool open(const QUrl& url) override;

private:
    Failed m_failed;
    QString m_program;
};

} // namespace tarrow
