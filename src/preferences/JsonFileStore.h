#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <functional>
#include <optional>

namespace tarrow {

// The load and save pattern every settings file follows: compact JSON written whole and atomically
// after each change; a file that cannot be read or decoded is moved aside (never silently lost)
// before the defaults or the current value replace it.
class JsonFileStore
{
public:
    JsonFileStore(QString path, QString errorPrefix)
        : m_path(std::move(path)), m_errorPrefix(std::move(errorPrefix))
    {
    }

    const QString& path() const { return m_path; }

    enum class LoadResult { Loaded, Missing, Corrupt };

    // Reads and decodes with decode (which throws on any mismatch). On Loaded the decoded value was
    // handed to accept; on Corrupt the bad file was moved aside.
    template <typename T>
    LoadResult load(const std::function<T(const Json&)>& decode, const std::function<void(T)>& accept) const
    {
        const auto bytes = readFile();
        if (!bytes) {
            if (!exists()) return LoadResult::Missing;
            moveCorruptAside(); // there but unreadable: keep it for the user, start afresh
            return LoadResult::Corrupt;
        }
        try {
            accept(decode(json::decode(*bytes)));
            return LoadResult::Loaded;
        } catch (const std::exception&) {
            moveCorruptAside();
            return LoadResult::Corrupt;
        }
    }

    // Encodes and writes; on failure prints the prefix and the error and returns false.
    bool save(const Json& value) const;

private:
    std::optional<QByteArray> readFile() const;
    bool exists() const;
    void moveCorruptAside() const;

    QString m_path;
    QString m_errorPrefix;
};

} // namespace tarrow
