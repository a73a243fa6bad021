/*
 * Declares the object the QML tests reach as a singleton: constant properties hand out the
 * dashboard models and a fake updater, invokables move the virtual clock and change transcripts,
 * version state, updater state and team terms, and readers report what the models did to the
 * fakes.
 */
#pragma once

#include "../dictionary/FakeGlossaryStores.h"
#include "DashboardFixture.h"
#include "FakeUpdater.h"
#include "preferences/ConfigManager.h"
#include "ui/dashboard/DashboardModels.h"

#include <QObject>

namespace tarrow::test {

// What the QML tests drive: the dashboard's models over the fixture's services on a virtual clock.
class QuickTestServices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tarrow::DashboardModels* models READ models CONSTANT)
    Q_PROPERTY(tarrow::UpdateCheck* updater READ updater CONSTANT)
    Q_PROPERTY(int openedUrls READ openedUrls)
    Q_PROPERTY(QString pasteboardText READ pasteboardText)

public:
    QuickTestServices();
    ~QuickTestServices() override;

    DashboardModels* models() const { return m_models.get(); }
    UpdateCheck* updater() { return &m_updater; }
    int openedUrls() const;
    QString pasteboardText() const;

    Q_INVOKABLE void advance(int ms);
    Q_INVOKABLE void pump();
    Q_INVOKABLE void writeTranscripts(int count);
    Q_INVOKABLE void writeTranscript(const QString& text);
    Q_INVOKABLE void clearTranscripts();
    Q_INVOKABLE void setCanCheck(bool can) { m_updater.setCanCheck(can); }
    Q_INVOKABLE void setNewerVersion(bool newer);
    Q_INVOKABLE void setTeamTerm(const QString& term);
    Q_INVOKABLE int retranscriptions() const { return m_retranscriptions; }
    Q_INVOKABLE int updateChecks() const { return m_updater.checks; }

private:
    // Defined only in the .cpp, which is why the destructor is declared out of line.
    class Fixture;
    std::unique_ptr<Fixture> m_fixture;
    FakeGlossaryStores m_glossary;
    FakeUpdater m_updater;
    std::unique_ptr<ConfigManager> m_config;
    // Declared last so it is destroyed first, before the fixture, glossary and config passed into
    // its Services.
    std::unique_ptr<DashboardModels> m_models;
    int m_retranscriptions = 0;
    // Count of writeTranscript calls; it numbers both the ids and the default texts.
    int m_written = 0;
};

} // namespace tarrow::test
