// A hundred dictations through the notch's hotkey handlers leave nothing behind: the objects made
// for them (replies, sockets, timers, processes), the threads and the file descriptors are back to
// where they were, every capture ring is unmapped, and the heap has not grown by a dictation's worth
// each time.
#include "DictationFixture.h"
#include "pipeline/notch/NotchViewModel.h"
#include "pipeline/notch/PipelineRecordingControls.h"
#include "platform/screen/sim/SimScreenService.h"
#include "platform/workspace/sim/SimWorkspace.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <malloc.h>
#include <map>
#include <unordered_set>

// Qt's hook table for object creation and destruction (what object inspectors use).
extern quintptr Q_CORE_EXPORT qtHookData[];

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Every QObject made after start() and still alive.
class LiveObjects
{
public:
    static LiveObjects& instance()
    {
        static LiveObjects live;
        return live;
    }
    void start()
    {
        QMutexLocker lock(&m_mutex);
        m_objects.clear();
        qtHookData[AddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }
    void stop()
    {
        qtHookData[AddQObject] = 0;
        qtHookData[RemoveQObject] = 0;
    }
    // Class name -> how many.
    std::map<std::string, int> survivors()
    {
        QMutexLocker lock(&m_mutex);
        std::map<std::string, int> byClass;
        for (QObject* object : m_objects)
            ++byClass[object->metaObject()->className()];
        return byClass;
    }
    size_t count()
    {
        QMutexLocker lock(&m_mutex);
        return m_objects.size();
    }

private:
    enum { AddQObject = 3, RemoveQObject = 4 };
    static void added(QObject* object)
    {
        QMutexLocker lock(&instance().m_mutex);
        instance().m_objects.insert(object);
    }
    static void removed(QObject* object)
    {
        QMutexLocker lock(&instance().m_mutex);
        instance().m_objects.erase(object);
    }
    QMutex m_mutex;
    std::unordered_set<QObject*> m_objects;
};

struct Resources
{
    int threads = 0;
    QStringList threadNames; // sorted, to tell which one stayed
    int descriptors = 0;
    int rings = 0; // capture rings still mapped (each maps its memory twice)
    size_t heapBytes = 0;
};

int mappedRings()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    return int(maps.readAll().count("memfd:tarrow-ring"));
}

Resources resources()
{
    Resources r;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    r.threads = int(tasks.size());
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly)) r.threadNames << QString::fromUtf8(comm.readAll().trimmed());
    }
    r.threadNames.sort();
    r.descriptors = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    r.rings = mappedRings();
    r.heapBytes = mallinfo2().uordblks;
    return r;
}

class DictationLeakTest : public DictationTest
{
protected:
    void SetUp() override
    {
        DictationTest::SetUp();
        if (HasFatalFailure()) return;
        controls = std::make_unique<PipelineRecordingControls>(*pipeline);
        notch = std::make_unique<NotchViewModel>(
            NotchViewModel::Dependencies{*monitor, *pipeline, *controls, screens, workspace});
    }
    void TearDown() override
    {
        LiveObjects::instance().stop();
        notch.reset();
        DictationTest::TearDown();
    }

    bool dictate()
    {
        const size_t before = saved().size();
        hold(Fn, 1000);
        const bool settled = settle();
        const bool kept = pump([&] { return saved().size() == before + 1; }, 100, 50);
        if (!settled || !kept)
            ADD_FAILURE() << "settled " << settled << ", saved " << saved().size() - before << ", processing "
                          << pipeline->isProcessing() << ", paste pending " << paste->restorePending();
        return settled && kept;
    }
    // Work that ends on its own after a dictation (pool tasks, deferred deletes) has ended.
    void quiet()
    {
        QThreadPool::globalInstance()->waitForDone(5000);
        pump([] { return false; }, 100, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // A stopped capture's ring is unmapped a second after the stop (real time).
        waitUntil([] { return mappedRings() == 0; }, 5000);
    }

    SimScreenService screens;
    SimWorkspace workspace;
    std::unique_ptr<PipelineRecordingControls> controls;
    std::unique_ptr<NotchViewModel> notch;
};

} // namespace

TEST_F(DictationLeakTest, AHundredDictationsLeaveNoObjectsThreadsOrDescriptorsBehind)
{
    // The first dictations make what every later one reuses (connections, pools, caches).
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dictate()) << i;
    quiet();
    const Resources before = resources();
    LiveObjects::instance().start();

    constexpr int dictations = 100;
    for (int i = 0; i < dictations; ++i)
        ASSERT_TRUE(dictate()) << i;
    quiet();
    const Resources after = resources();
    LiveObjects::instance().stop();

    std::string survivors;
    for (const auto& [name, count] : LiveObjects::instance().survivors())
        survivors += name + " x" + std::to_string(count) + "\n";
    // A few objects may stay for the next dictation (one cached per kind), never one per dictation.
    EXPECT_LT(LiveObjects::instance().count(), size_t(dictations / 4)) << survivors;
    EXPECT_LE(after.threads, before.threads + 1)
        << "before: " << before.threadNames.join(u", ").toStdString()
        << "\nafter: " << after.threadNames.join(u", ").toStdString();
    EXPECT_LE(after.descriptors, before.descriptors + 2);
    EXPECT_EQ(after.rings, 0);
    // The heap may settle a little higher; a dictation's worth each time would be megabytes.
    const qint64 grown = qint64(after.heapBytes) - qint64(before.heapBytes);
    EXPECT_LT(grown, 4 * 1024 * 1024) << grown / dictations << " bytes per dictation";
}
