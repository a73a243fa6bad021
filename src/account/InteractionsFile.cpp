/*
 * Keeps failed error-log uploads in a JSON file. Each append reads the whole array under a
 * process-wide mutex, validates and re-encodes every stored record, adds the new one and writes
 * the file back atomically.
 */
#include "account/InteractionsFile.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace tarrow {

namespace {
QMutex& appendMutex()
{
    // A function-local static, so one mutex is shared by every InteractionsFile instance in the
    // process.
    static QMutex mutex;
    return mutex;
}

// The stored records, or nullopt when the content is not an array of error records.
std::optional<Json> decodeRecords(const QByteArray& bytes)
{
    auto parsed = json::tryDecode(bytes);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    Json records = Json::array();
    try {
        // Each element is read and re-encoded; one bad element rejects the whole file, which
        // append then moves aside.
        for (const auto& element : *parsed)
            records.push_back(
                ErrorLogEntry::fromFileJson(element).toJson(ErrorLogEntry::DateForm::ReferenceSeconds));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return records;
}
} // namespace

InteractionsFile::InteractionsFile(QString documentsDir) : m_documentsDir(std::move(documentsDir)) {}

QString InteractionsFile::defaultDocumentsDir()
{
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    // With no Documents location the directory is empty, and append then writes nothing.
    return dirs.isEmpty() ? QString() : dirs.first();
}

QString InteractionsFile::path() const
{
    return m_documentsDir.isEmpty() ? QString() : QDir(m_documentsDir).filePath(fileName());
}

void InteractionsFile::append(const ErrorLogEntry& entry) const
{
    if (m_documentsDir.isEmpty()) {
        tlog(QStringLiteral("Failed to get documents directory"));
        return;
    }
    const QString file = path();
    QMutexLocker lock(&appendMutex());

    Json records = Json::array();
    if (QFileInfo::exists(file)) {
        const auto bytes = fileio::readAll(file);
        // A file that exists but cannot be read is left untouched and the new record is dropped,
        // rather than overwriting the file with only that record.
        if (!bytes) {
            tlog(QStringLiteral("Failed to log interaction locally: could not read ") + file);
            return;
        }
        if (auto decoded = decodeRecords(*bytes)) {
            records = std::move(*decoded);
        } else {
            const QString aside = fileio::moveAside(file);
            tlog(QStringLiteral("Unreadable interactions file moved to ") + aside);
        }
    }
    records.push_back(entry.toJson(ErrorLogEntry::DateForm::ReferenceSeconds));

    // The folder may not exist yet, and without it the write would fail.
    QDir().mkpath(m_documentsDir);
    const QString err = fileio::writeAtomically(file, QByteArray::fromStdString(records.dump(2)));
    if (!err.isEmpty()) tlog(QStringLiteral("Failed to log interaction locally: ") + err);
}

} // namespace tarrow
