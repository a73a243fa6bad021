#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

// Text helpers of the onboarding pages, callable from QML as `PracticeText.xxx(...)` (the flow's
// module already has a singleton named OnboardingText; one engine cannot tell the two apart).
class OnboardingText : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PracticeText)
    QML_SINGLETON
public:
    using QObject::QObject;

    // User-perceived characters: a letter with combining marks or an emoji sequence counts once.
    Q_INVOKABLE static int graphemeCount(const QString& text);
    // Which of the shortcut pill's three layouts fits a display text: 0 (up to 2), 1 (3-6), 2 (7+).
    Q_INVOKABLE static int shortcutLayout(const QString& displayText);
};

} // namespace tarrow
