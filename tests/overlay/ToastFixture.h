#pragma once

#include "overlay/NewGlobalShowToast.h"
#include "overlay/NewToastPanel.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/sim/SimScreenService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QWindow>
#include <gtest/gtest.h>

namespace tarrow::test {

// Virtual time, scripted screens and a QML engine of its own for the toast panels; removes whatever
// panels a test leaves.
class ToastFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->objectName().endsWith(QStringLiteral("ToastPanel"))) delete w;
    }

    // Runs what was queued on the main thread, deferred deletes included.
    static void turn()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void advance(qint64 ms)
    {
        clock.advance(ms);
        turn();
    }

    static QList<NewToastPanel*> openToasts()
    {
        QList<NewToastPanel*> result;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* panel = qobject_cast<NewToastPanel*>(w)) result.append(panel);
        return result;
    }

    VirtualClock clock;
    SimScreenService screens;
    QQmlEngine engine;
    CompositingWatch compositing;
    OverlayQml qml{engine, compositing};
    NewGlobalShowToast toasts{qml, clock, screens};
};

} // namespace tarrow::test
