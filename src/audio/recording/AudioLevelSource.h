#pragma once

#include <QList>
#include <QObject>

namespace tarrow {

// The live level bars of a recording, for the views that draw them: one value per bar, 0 to 1.
class AudioLevelSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<float> audioLevels READ audioLevels NOTIFY audioLevelsChanged)

public:
    using QObject::QObject;

    virtual QList<float> audioLevels() const = 0;

Q_SIGNALS:
    void audioLevelsChanged();
};

} // namespace tarrow
