#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// The silhouette of a notch overlay: grown out of the camera housing, a pill hanging from the top
// edge, or chosen per screen when the panel is built.
class DynamicNotchStyle
{
    Q_GADGET
    QML_VALUE_TYPE(dynamicNotchStyle)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(bool isNotch READ isNotch CONSTANT)
    Q_PROPERTY(bool isFloating READ isFloating CONSTANT)
    Q_PROPERTY(bool isAuto READ isAuto CONSTANT)
    Q_PROPERTY(double topCornerRadius READ topCornerRadius CONSTANT)
    Q_PROPERTY(double bottomCornerRadius READ bottomCornerRadius CONSTANT)
    Q_PROPERTY(double cornerRadius READ cornerRadius CONSTANT)

public:
    enum class Kind { Notch, Floating, Auto };
    Q_ENUM(Kind)

    static constexpr double standardTopCornerRadius = 15;
    static constexpr double standardBottomCornerRadius = 20;
    static constexpr double standardCornerRadius = 20;

    DynamicNotchStyle() = default; // auto

    static DynamicNotchStyle notch(double topCornerRadius = standardTopCornerRadius,
                                   double bottomCornerRadius = standardBottomCornerRadius)
    {
        return {Kind::Notch, topCornerRadius, bottomCornerRadius};
    }
    static DynamicNotchStyle floating(double cornerRadius = standardCornerRadius)
    {
        return {Kind::Floating, cornerRadius, cornerRadius};
    }
    static DynamicNotchStyle automatic() { return {}; }

    Kind kind() const { return m_kind; }
    bool isNotch() const { return m_kind == Kind::Notch; }
    bool isFloating() const { return m_kind == Kind::Floating; }
    bool isAuto() const { return m_kind == Kind::Auto; }
    // Notch case; 0 otherwise.
    double topCornerRadius() const { return isNotch() ? m_first : 0; }
    double bottomCornerRadius() const { return isNotch() ? m_second : 0; }
    // Floating case; 0 otherwise.
    double cornerRadius() const { return isFloating() ? m_first : 0; }

    // What auto becomes on a screen with or without a camera housing; the others stay as they are.
    DynamicNotchStyle resolved(bool screenHasCameraHousing) const
    {
        if (!isAuto()) return *this;
        return screenHasCameraHousing ? notch() : floating();
    }

    // Radii compare as doubles, so a NaN radius equals nothing.
    friend bool operator==(const DynamicNotchStyle& a, const DynamicNotchStyle& b)
    {
        if (a.m_kind != b.m_kind) return false;
        switch (a.m_kind) {
        case Kind::Notch:
            return a.m_first == b.m_first && a.m_second == b.m_second;
        case Kind::Floating:
            return a.m_first == b.m_first;
        case Kind::Auto:
            return true;
        }
        return false;
    }

private:
    DynamicNotchStyle(Kind kind, double first, double second) : m_kind(kind), m_first(first), m_second(second)
    {
    }

    Kind m_kind = Kind::Auto;
    double m_first = 0;
    double m_second = 0;
};

} // namespace tarrow

Q_DECLARE_METATYPE(tarrow::DynamicNotchStyle)
