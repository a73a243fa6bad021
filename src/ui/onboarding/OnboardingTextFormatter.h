#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// The flow's inline styling for views: OnboardingText.styled("It only takes _2 minutes_.").
class OnboardingTextFormatter : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(OnboardingText)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString styled(const QString& text) const;
};

} // namespace tarrow
