// The account services' toast kinds and the paste path's type names reach the overlay as the
// matching bar toast types; an unknown name falls back to info rather than an error look.
#include "app/shell/ToastBridge.h"

#include <gtest/gtest.h>

using namespace tarrow;

TEST(ToastBridgeTest, EveryKindAndTypeNameMapsToItsBarToastType)
{
    const std::pair<ToastKind, NewBarToastType> kinds[] = {
        {ToastKind::success, NewBarToastType::success},
        {ToastKind::error, NewBarToastType::error},
        {ToastKind::info, NewBarToastType::info},
        {ToastKind::achievement, NewBarToastType::achievement},
        {ToastKind::warning, NewBarToastType::warning},
    };
    for (const auto& [kind, type] : kinds)
        EXPECT_EQ(barToastType(kind), type) << int(kind);

    const std::pair<QString, NewBarToastType> names[] = {
        {"error", NewBarToastType::error},     {"success", NewBarToastType::success},
        {"warning", NewBarToastType::warning}, {"info", NewBarToastType::info},
        {"Error", NewBarToastType::info},      {"", NewBarToastType::info},
    };
    for (const auto& [name, type] : names)
        EXPECT_EQ(barToastType(name), type) << name.toStdString();
}
