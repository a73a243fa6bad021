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

} // namespace tarrow
