#pragma once

#include "account/RetryWithBackoff.h"
#include "models/JsonReader.h"
#include "platform/backend/BackendQuery.h"
#include "platform/foundation/Clock.h"

#include <QCoroTask>
#include <functional>
#include <vector>

namespace tarrow {

// A reply that must be a JSON array of rows, each read with T::fromJson (DecodeError otherwise).
template <typename T> std::vector<T> decodeRows(const Json& reply)
{
    if (!reply.is_array()) throw DecodeError(QStringLiteral("expected an array of rows"));
    std::vector<T> rows;
    rows.reserve(reply.size());
    for (const auto& row : reply)
        rows.push_back(T::fromJson(row));
    return rows;
}

// Runs a table query under the account services' retry (3 attempts, waits of 2 s and 4 s). The
// query is rebuilt for every attempt, and a reply that cannot be read fails the attempt like a
// network failure.
template <typename T>
QCoro::Task<std::vector<T>> retriedRows(std::function<BackendQuery()> build, Clock& clock)
{
    std::function<QCoro::Task<std::vector<T>>()> attempt = [build]() -> QCoro::Task<std::vector<T>> {
        const BackendQuery query = build();
        const Json reply = co_await query.execute();
        co_return decodeRows<T>(reply);
    };
    co_return co_await retryWithBackoff<std::vector<T>>(3, 2.0, attempt, clock);
}

} // namespace tarrow
