#pragma once

#include "overlay/NewToastPanel.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/sim/SimScreenService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <gtest/gtest.h>

namespace tarrow::test {

// Virtual time and scripted screens for the toast panels; removes whatever panels a test leaves.
class ToastFixture : public ::testing::Test
{
protected:
    void SetUp() override { ScreenService::setShared(&screens); }

    void TearDown() override
    {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->objectName().endsWith(QStringLiteral("ToastPanel"))) delete w;
        ScreenService::setShared(nullptr);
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
    ScopedClock scopedClock{clock};
    SimScreenService screens;
};

} // namespace tarrow::test
