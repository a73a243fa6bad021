#include "audio/capture/AudioServerPool.h"

namespace tarrow {

QThreadPool& audioServerPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("audio-server"));
        // A recording start, a meter, the ducker's device list and a file being finished at once.
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}

SerialQueue& audioDeviceQueue()
{
    static auto* queue = new SerialQueue("audio-devices"); // never joined: it may be waiting on the server
    return *queue;
}

} // namespace tarrow
