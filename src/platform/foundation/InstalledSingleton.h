#pragma once

#include "platform/foundation/InstalledOn.h"

#include <QQmlEngine>

namespace tarrow {

// A QML singleton the composition root makes: it is installed on each engine that shows it, and the
// type's create() hands QML the one installed on the engine that asks.
template <typename T> void installSingleton(QQmlEngine& engine, T& instance)
{
    QQmlEngine::setObjectOwnership(&instance, QQmlEngine::CppOwnership);
    installOn<T*>(engine, &instance);
}

// What create() returns: null, with a warning naming the type, when nothing was installed.
template <typename T> T* installedSingleton(QQmlEngine* engine, const char* typeName)
{
    T** installed = installedOn<T*>(engine);
    if (!installed) qWarning("%s: none installed on this engine", typeName);
    return installed ? *installed : nullptr;
}

} // namespace tarrow
