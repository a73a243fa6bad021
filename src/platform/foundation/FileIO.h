#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tarrow::fileio {

// Writes the whole file through a temporary and a rename, so a crash never leaves half a file.
// Returns an empty string on success, else the error text.
QString writeAtomically(const QString& path, const QByteArray& bytes);

// Reads a whole file; nullopt when it is missing or unreadable.
std::optional<QByteArray> readAll(const QString& path);

// Renames a file that could not be read or decoded to "<name>.corrupt-<yyyyMMdd-HHmmss>" so the
// user's data is never overwritten. Returns the new path, or empty when there was nothing to move.
QString moveAside(const QString& path);

// Creates the folder (and parents) private to the user (0700). Returns false on failure.
bool makePrivateDirectory(const QString& path);

// True when path, after resolving "..", lies inside folder.
bool isInside(const QString& path, const QString& folder);

} // namespace tarrow::fileio
