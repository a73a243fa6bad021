#pragma once

#include "account/ErrorLogEntry.h"
#include "account/InteractionsFile.h"

#include <QCoroTask>

namespace tarrow {

class BackendClient;
class Clock;

// Uploads one "error_logs" row per reported failure, with three attempts; a row that cannot be
// uploaded goes to the local "interactions.json".
class ErrorLogger
{
public:
    ErrorLogger(BackendClient& backend, Clock& clock, InteractionsFile localFile = InteractionsFile());

    QCoro::Task<> log(ErrorLogEntry entry);
    void logLocally(const ErrorLogEntry& entry) const { m_localFile.append(entry); }

private:
    BackendClient& m_backend;
    Clock& m_clock;
    InteractionsFile m_localFile;
};

} // namespace tarrow
