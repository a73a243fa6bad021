#pragma once

namespace tarrow {

// Trackpad haptics. Linux desktops have no haptic trackpads, so the base performer does nothing;
// the sim twin counts the requests.
class HapticFeedback
{
public:
    virtual ~HapticFeedback() = default;

    // The short "alignment" tap given when something snaps into place.
    virtual void performAlignment() {}
};

class SimHapticFeedback final : public HapticFeedback
{
public:
    void performAlignment() override { ++m_count; }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

} // namespace tarrow
