#pragma once

#include "overlay/notch/DynamicNotch.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/sim/SimScreenService.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace tarrow::test {

// Collects the warnings Qt prints while a test runs, so broken QML fails the test.
class WarningCapture
{
public:
    WarningCapture();
    ~WarningCapture();
    QStringList warnings() const;
};

// Drives Qt Quick animations in steps instead of real time.
class SteppedAnimations : public QAnimationDriver
{
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    qint64 elapsed() const override { return m_elapsed; }
    // Runs every animation for ms, in frames of 16 ms.
    void step(qint64 ms)
    {
        // Animations register with the timer a loop turn after they start.
        QCoreApplication::processEvents();
        for (qint64 t = 0; t < ms; t += 16) {
            m_elapsed += 16;
            advance();
            QCoreApplication::processEvents();
        }
    }

private:
    qint64 m_elapsed = 0;
};

// A notch on simulated screens in virtual time: a built-in display with a camera housing at the
// origin and a plain monitor to its right, the pointer on the built-in one.
class NotchFixture : public ::testing::Test
{
protected:
    NotchFixture();
    ~NotchFixture() override;

    static ScreenInfo laptop()
    {
        return SimScreenService::screenWithHousing("laptop", QRect(0, 0, 1512, 982));
    }
    static ScreenInfo monitor()
    {
        return SimScreenService::plainScreen("monitor", QRect(1512, 0, 1920, 1080), 36);
    }

    DynamicNotch& makeNotch(DynamicNotchStyle style = DynamicNotchStyle::automatic(),
                            DynamicNotchHoverBehavior hover = DynamicNotchHoverBehavior::PlainHover);
    QQmlComponent* component(const QByteArray& qml);
    // Runs the queued visibility changes.
    static void settle() { QCoreApplication::processEvents(); }
    void advance(qint64 ms)
    {
        clock.advance(ms);
        settle();
    }
    // The notch or pill container of the current panel.
    QQuickItem* container() const;
    double prop(const char* name) const;

    VirtualClock clock;
    SimScreenService screens;
    SimHapticFeedback haptics;
    CompositingWatch compositing;
    QQmlEngine engine;
    QQmlComponent* box = nullptr; // 120 x 24 content
    std::unique_ptr<DynamicNotch> notch;
    SteppedAnimations animations;
    WarningCapture warnings;
};

} // namespace tarrow::test
