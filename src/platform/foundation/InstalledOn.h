#pragma once

#include <QObject>
#include <utility>

namespace tarrow {

// A value kept as a child of an owner object, found again by its type. Types a QML engine makes by
// itself take no constructor arguments: the composition root installs what they use on the engine
// this way, and they look it up through qmlEngine(this).
template <typename T> class InstalledValue final : public QObject
{
public:
    InstalledValue(QObject& owner, T value) : QObject(&owner), value(std::move(value)) {}
    T value;
};

// What is installed on owner under T; null without an owner or an installed value.
template <typename T> T* installedOn(const QObject* owner)
{
    if (!owner) return nullptr;
    // No meta-object of its own: found by its dynamic type, not qobject_cast.
    for (QObject* child : owner->children())
        if (auto* installed = dynamic_cast<InstalledValue<T>*>(child)) return &installed->value;
    return nullptr;
}

// Installs value on owner under T, replacing an earlier one; it goes with its owner. Main thread.
template <typename T> void installOn(QObject& owner, T value)
{
    const QObjectList children = owner.children(); // a copy: each delete changes the list
    for (QObject* child : children)
        if (auto* installed = dynamic_cast<InstalledValue<T>*>(child)) delete installed;
    new InstalledValue<T>(owner, std::move(value));
}

} // namespace tarrow
