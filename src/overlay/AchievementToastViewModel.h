#pragma once

#include "overlay/TimedToastModel.h"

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
};

} // namespace tarrow
