#pragma once

#include "overlay/TimedToastModel.h"

#include <optional>

namespace tarrow {

enum class BarToastType { success, error, info, custom };

// The model of the older single-message bar toast; nothing shows one today.
class BarToastViewModel : public TimedToastModel
{
    Q_OBJECT
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(double progress MEMBER progress CONSTANT)
public:
    using TimedToastModel::TimedToastModel;

    QString message;
    BarToastType type = BarToastType::info;
    double progress = 1.0;
    std::optional<QString> iconName;
    std::optional<qint64> startMs;
    std::optional<qint64> pausedAtMs;
    double pausedProgress = 0.0;
    bool isPaused = false;
};

} // namespace tarrow
