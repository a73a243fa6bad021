#pragma once

#include "account/LogEntry.h"

#include <QCoroTask>

namespace tarrow {

class BackendClient;
class Clock;

// Uploads one "transcript_logs" row per finished dictation, with four attempts. Callers start it
// and do not wait; a row that cannot be uploaded is logged and dropped.
class InteractionLogger
{
public:
    InteractionLogger(BackendClient& backend, Clock& clock);

    QCoro::Task<> log(LogEntry entry);

private:
    BackendClient& m_backend;
    Clock& m_clock;
};

} // namespace tarrow
