#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tarrow {

class Clock;
class NotificationCenter;

// The application-wide modal alert host: any code presents a view and later dismisses it; the main
// window's root view observes it and draws `content` over a dimmed window while `isPresented`.
class AlertController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(QQmlComponent* content READ content NOTIFY contentChanged)

public:
    // How long content stays after a dismiss, so the host's exit transition can still show it.
    static constexpr qint64 clearDelayMs = 300;

    AlertController(Clock& clock, NotificationCenter& notifications, QObject* parent = nullptr);

    // QML's AlertController is the instance installed on its engine; an engine without one has none.
    static void install(QQmlEngine& engine, AlertController& controller);
    static AlertController* create(QQmlEngine* engine, QJSEngine*);

    bool isPresented() const { return m_isPresented; }
    QQmlComponent* content() const { return m_content; }

    // Shows content at once (replacing what is shown); the host animates its appearance.
    Q_INVOKABLE void present(QQmlComponent* content);
    // Hides at once; 0.3 s later clears the content, unless a newer present came in between, and
    // posts "AlertControllerDismissed" either way.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void isPresentedChanged();
    void contentChanged();

private:
    void setContent(QQmlComponent* content);

    Clock& m_clock;
    NotificationCenter& m_notifications;
    bool m_isPresented = false;
    QPointer<QQmlComponent> m_content;
    quint64 m_presentGeneration = 0;
};

} // namespace tarrow
