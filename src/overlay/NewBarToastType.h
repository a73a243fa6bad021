#pragma once

#include <QString>

namespace tarrow {

// The kind of a bar toast; it alone chooses the icon and its colour.
enum class NewBarToastType { success, error, info, achievement, warning };

struct ToastTypeStyle
{
    QString iconName; // one of the symbols of Tarrow.Components
    QString colorHex; // six hex digits
};

inline ToastTypeStyle toastTypeStyle(NewBarToastType type)
{
    switch (type) {
    case NewBarToastType::success:
        return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("008800")};
    case NewBarToastType::error:
        return {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("DF0000")};
    case NewBarToastType::info:
        return {QStringLiteral("info.circle.fill"), QStringLiteral("0066CC")};
    case NewBarToastType::achievement:
        return {QStringLiteral("party.popper"), QStringLiteral("B8860B")};
    case NewBarToastType::warning:
        return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("FFA500")};
    }
    return {};
}

} // namespace tarrow
