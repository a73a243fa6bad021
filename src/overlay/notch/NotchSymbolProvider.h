#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

namespace tarrow {

// Our own symbol icons (SVGs shipped with the module) in any colour, for
// "image://notchsymbol/<rrggbb>/<name>". An unknown name gives an empty image.
class NotchSymbolProvider final : public QQuickImageProvider
{
public:
    static constexpr auto id = "notchsymbol";

    NotchSymbolProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Adds the provider to the engine unless it has one.
    static void installOn(QQmlEngine& engine);
    static bool hasSymbol(const QString& name);
};

} // namespace tarrow
