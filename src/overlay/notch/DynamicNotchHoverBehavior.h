#pragma once

#include <QtGlobal>
#include <initializer_list>

namespace tarrow {

// What the notch does while the pointer hovers over it. Hovering is tracked for every value, the
// empty one included; the options only add effects.
class DynamicNotchHoverBehavior
{
public:
    enum Option : qint64 {
        PlainHover = 1,          // no effect of its own
        HapticOnHover = 2,       // a haptic tap at every enter and leave
        StrongShadowOnHover = 4, // the shadow grows and darkens while hovered
    };

    constexpr DynamicNotchHoverBehavior() = default;
    constexpr explicit DynamicNotchHoverBehavior(qint64 rawValue) : m_raw(rawValue) {}
    constexpr DynamicNotchHoverBehavior(Option option) : m_raw(option) {}
    constexpr DynamicNotchHoverBehavior(std::initializer_list<Option> options)
    {
        for (Option o : options)
            m_raw |= o;
    }

    constexpr qint64 rawValue() const { return m_raw; }
    constexpr bool isEmpty() const { return m_raw == 0; }
    constexpr bool contains(DynamicNotchHoverBehavior other) const
    {
        return (m_raw & other.m_raw) == other.m_raw;
    }
    constexpr bool isSubset(DynamicNotchHoverBehavior of) const { return of.contains(*this); }
    constexpr bool isSuperset(DynamicNotchHoverBehavior of) const { return contains(of); }
    constexpr bool isDisjoint(DynamicNotchHoverBehavior with) const { return (m_raw & with.m_raw) == 0; }

    constexpr void insert(DynamicNotchHoverBehavior other) { m_raw |= other.m_raw; }
    constexpr void remove(DynamicNotchHoverBehavior other) { m_raw &= ~other.m_raw; }

    friend constexpr DynamicNotchHoverBehavior operator|(DynamicNotchHoverBehavior a,
                                                         DynamicNotchHoverBehavior b)
    {
        return DynamicNotchHoverBehavior(a.m_raw | b.m_raw);
    }
    friend constexpr DynamicNotchHoverBehavior operator&(DynamicNotchHoverBehavior a,
                                                         DynamicNotchHoverBehavior b)
    {
        return DynamicNotchHoverBehavior(a.m_raw & b.m_raw);
    }
    friend constexpr DynamicNotchHoverBehavior operator^(DynamicNotchHoverBehavior a,
                                                         DynamicNotchHoverBehavior b)
    {
        return DynamicNotchHoverBehavior(a.m_raw ^ b.m_raw);
    }
    // Set difference.
    friend constexpr DynamicNotchHoverBehavior operator-(DynamicNotchHoverBehavior a,
                                                         DynamicNotchHoverBehavior b)
    {
        return DynamicNotchHoverBehavior(a.m_raw & ~b.m_raw);
    }
    friend constexpr bool operator==(DynamicNotchHoverBehavior, DynamicNotchHoverBehavior) = default;

private:
    qint64 m_raw = 0;
};

} // namespace tarrow
