#pragma once

#include "overlay/TimedToastModel.h"

#include <QColor>
#include <optional>

namespace tarrow {

// The model of the older achievement toast; nothing shows one today.
class AchievementToastViewModel : public TimedToastModel
{
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
public:
    using TimedToastModel::TimedToastModel;

    QString title;
    QString description;
    QColor backgroundColor;
    QColor textColor;
    QColor borderColor;
    std::optional<QColor> shadowColor;
    double duration = 0.0;
    bool dismissable = true;
};

} // namespace tarrow
