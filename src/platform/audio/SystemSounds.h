#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tarrow {

// Short interface sounds loaded once from a file and played by id.
class SystemSounds
{
public:
    virtual ~SystemSounds() = default;

    // nullopt when the file is missing or cannot be decoded.
    virtual std::optional<quint32> create(const QString& path) = 0;
    virtual void play(quint32 soundId) = 0;
};

} // namespace tarrow
