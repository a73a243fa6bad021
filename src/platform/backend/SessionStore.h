#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <optional>

namespace tarrow {

// Where the client keeps the serialized auth session between launches. Implementations never
// write it to a plain file.
class SessionStore
{
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    virtual QCoro::Task<> save(QByteArray session) = 0;
    virtual QCoro::Task<> clear() = 0;
};

} // namespace tarrow
