#pragma once

#include "platform/accessibility/sim/SimAccessibility.h"
#include "support/TestHelpers.h"

#include <QCoroTask>
#include <memory>
#include <optional>

namespace tarrow::test {

// Starts a coroutine and hands back the slot its result lands in, so a test can move virtual
// time (or spin the event loop) while the coroutine is suspended.
template <typename T> std::shared_ptr<std::optional<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> slot) -> QCoro::Task<> {
        *slot = co_await std::move(t);
    }(std::move(task), out);
    return out;
}

// Waits (real time, for worker threads) until the coroutine finished, and gives its result.
template <typename T> T finish(QCoro::Task<T> task)
{
    auto out = start(std::move(task));
    waitUntil([&] { return out->has_value(); });
    return out->value();
}

inline Json axFixture(const char* name)
{
    return SimAccessibility::loadFixtureFile(QStringLiteral(TARROW_TEST_DATA_DIR "/ax/") +
                                             QString::fromLatin1(name));
}

} // namespace tarrow::test
