/*
 * Implements the file side of the settings store: whole-file atomic writes with a logged error,
 * whole-file reads, and moving a bad file aside.
 */
#include "preferences/JsonFileStore.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"

#include <QFileInfo>

namespace tarrow {

bool JsonFileStore::save(const Json& value) const
{
    const QString error = fileio::writeAtomically(m_path, json::encode(value));
    if (error.isEmpty()) return true;
    tlog(m_errorPrefix + error);
    return false;
}

std::optional<QByteArray> JsonFileStore::readFile() const
{
    return fileio::readAll(m_path);
}

bool JsonFileStore::exists() const
{
    return QFileInfo::exists(m_path);
}

void JsonFileStore::moveCorruptAside() const
{
    // An empty result means nothing was moved, so nothing is logged.
    const QString aside = fileio::moveAside(m_path);
    if (!aside.isEmpty()) tlog(QStringLiteral("Moved unreadable settings file aside: %1").arg(aside));
}

} // namespace tarrow
