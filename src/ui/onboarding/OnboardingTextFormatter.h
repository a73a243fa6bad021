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
    // The name of the key that plays Fn, from the key-name table.
    Q_PROPERTY(QString fnKey READ fnKey CONSTANT)
    // The modifier keys a shortcut can be made of: "Right Ctrl, Ctrl, ..., and/or Shift".
    Q_PROPERTY(QString modifierKeys READ modifierKeys CONSTANT)
public:
    using QObject::QObject;
    Q_INVOKABLE QString styled(const QString& text) const;
    QString fnKey() const;
    QString modifierKeys() const;
};

} // namespace tarrow
