#pragma once

#include "account/ErrorLogEntry.h"

#include <QString>

namespace tarrow {

// "interactions.json" in the user's Documents folder: the error-log records whose upload failed,
// one pretty-printed JSON array, oldest first. Appends are serialised across the process, the file
// is replaced atomically, and a file that is not an array of records is moved aside, never lost.
class InteractionsFile
{
public:
    // documentsDir empty: there is no Documents folder.
    explicit InteractionsFile(QString documentsDir = defaultDocumentsDir());

    static QString defaultDocumentsDir();
    static QString fileName() { return QStringLiteral("interactions.json"); }
    QString path() const;

    // Never throws; failures are logged and the record is dropped.
    void append(const ErrorLogEntry& entry) const;

private:
    QString m_documentsDir;
};

} // namespace tarrow
