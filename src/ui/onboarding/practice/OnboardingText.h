#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// Text helpers of the onboarding pages, callable from QML as `OnboardingText.xxx(...)`.
class OnboardingText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // User-perceived characters: a letter with combining marks or an emoji sequence counts once.
    Q_INVOKABLE static int graphemeCount(const QString& text);
    // Which of the shortcut pill's three layouts fits a display text: 0 (up to 2), 1 (3-6), 2 (7+).
    Q_INVOKABLE static int shortcutLayout(const QString& displayText);
};

} // namespace tarrow
