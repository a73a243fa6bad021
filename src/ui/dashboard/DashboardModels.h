#pragma once

#include "account/ToastFunction.h"
#include "overlay/AlertController.h"
#include "ui/dashboard/BugReportViewModel.h"
#include "ui/dashboard/ChangelogViewModel.h"
#include "ui/dashboard/DashboardViewModel.h"
#include "ui/dashboard/HomeViewModel.h"
#include "ui/dashboard/OverlayQueue.h"
#include "ui/dashboard/SidebarViewModel.h"
#include "ui/dashboard/TranscriptsViewModel.h"
#include "ui/dashboard/UpdateCheck.h"
#include "ui/dictionary/GlossaryViewModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class Analytics;
class ChangelogPreferences;
class ChecklistPreferences;
class ConfigManager;
class Clock;
class GlossaryStores;
class LocalTranscriptSaver;
class NotificationCenter;
class Pasteboard;
class PersonalizationPreferences;
class SessionManager;
class UrlOpener;
class UserPreferences;

// Makes the dashboard's view models over the application's services. A page makes its model when
// it is built and drops it when another page replaces it, so each returned model belongs to the
// caller (QML takes ownership).
class DashboardModels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application shell")
    Q_PROPERTY(tarrow::AlertController* alerts READ alerts CONSTANT)

public:
    struct Services
    {
        SessionManager& session;
        UserPreferences& preferences;
        ChecklistPreferences& checklist;
        ChangelogPreferences& changelog;
        PersonalizationPreferences& personalization;
        LocalTranscriptSaver& transcripts;
        GlossaryStores& glossary;
        AlertController& alerts;
        NotificationCenter& notifications;
        Pasteboard& pasteboard;
        Analytics& analytics;
        UrlOpener& urls;
        ConfigManager& config;
        Clock& clock;
        ToastFunction toast;
        TranscriptsViewModel::Retranscriber retranscriber;
        TranscriptsViewModel::ErrorLog errorLog;
        BugReportViewModel::EdgeFunction edgeFunction;
        QString osVersion; // empty: the running system's name and version
    };

    explicit DashboardModels(Services services, QObject* parent = nullptr);

    AlertController* alerts() const;
    const Services& services() const { return m_services; }

    Q_INVOKABLE tarrow::DashboardViewModel* createDashboardViewModel();
    Q_INVOKABLE tarrow::OverlayQueue* createOverlayQueue();
    // updater: the shell's updater object (may be null until it exists).
    Q_INVOKABLE tarrow::SidebarViewModel* createSidebarViewModel(tarrow::UpdateCheck* updater);
    Q_INVOKABLE tarrow::HomeViewModel* createHomeViewModel();
    Q_INVOKABLE tarrow::TranscriptsViewModel* createTranscriptsViewModel();
    Q_INVOKABLE tarrow::BugReportViewModel* createBugReportViewModel();
    Q_INVOKABLE tarrow::ChangelogViewModel* createChangelogViewModel();
    Q_INVOKABLE tarrow::GlossaryViewModel* createGlossaryViewModel();
    // The help menu's and the banner's links: web pages only.
    Q_INVOKABLE bool openLink(const QString& url);
    Q_INVOKABLE bool openHelpItem(const QString& title);
    Q_INVOKABLE bool productHunt() const;

private:
    Services m_services;
};

} // namespace tarrow
