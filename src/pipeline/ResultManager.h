#pragma once

#include "models/AppInfo.h"
#include "models/AppLanguage.h"
#include "models/GlossaryItem.h"
#include "pipeline/PipelineResult.h"
#include "pipeline/RecordingResult.h"
#include "pipeline/styles/PersonalizationOptions.h"

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarrow {

class Analytics;
class Clock;
class InteractionLogger;
class LanguageConversionManager;
class LocalTranscriptSaver;
class PasteCoordinator;
class PersonalizationPreferences;
class SessionManager;
struct LogEntry;
class UserPreferences;

// The result stage of a dictation: turns a processor's answer into the final text (adapted to the
// caret, converted for the chosen languages, dictionary replacements, clean-up, formatting, writing
// style), pastes it and starts the follow-up work (statistics, session count, interaction log,
// "dictation_completed", the saved transcript). The text work runs on a pool thread over settings
// read beforehand; nothing in here waits for the paste or the follow-up.
class ResultManager
{
public:
    struct Dependencies
    {
        UserPreferences& preferences;
        PersonalizationPreferences& personalization;
        LanguageConversionManager& languages;
        SessionManager& session;
        PasteCoordinator& paste;
        InteractionLogger& interactionLogger;
        Analytics& analytics;
        LocalTranscriptSaver& transcripts;
        Clock& clock;
        std::function<std::vector<GlossaryItem>()> personalGlossary;
        std::function<QMap<QString, QString>()> teamReplacements; // enabled team entries only
        QString websiteRoot;                                      // for the e-mail signature link
    };

    // Everything a handled result carries into the after-result steps.
    struct Outcome
    {
        QString finalText;
        QUuid transcriptId;
        PipelineResult transcription;
        ActionPipelineResult processor;
        std::optional<AppInfo> app;
        QString before;
        QString after;
        QString recordingFile;
        double totalPipelineTime = 0.0;
        std::optional<RecordingResult> recording;
    };

    explicit ResultManager(Dependencies deps);

    inline static const QSet<QString> blacklistedApps{QStringLiteral("Notion")};

    // Settles the final text, dispatches the paste (when asked for and not empty) and the
    // additional actions, starts the follow-up work, and returns.
    QCoro::Task<> handleResult(PipelineResult transcription, ActionPipelineResult processor,
                               std::optional<AppInfo> app, QString before, QString after,
                               QString recordingFile, double totalPipelineTime,
                               std::optional<RecordingResult> recording);

    // What the text work reads of the settings and dictionaries, taken on the main thread so the
    // work itself can run on a pool thread.
    struct TextSettings
    {
        std::vector<AppLanguage> languages;
        std::vector<GlossaryItem> personal;
        QMap<QString, QString> team;
        bool personalizationEnabled = false;
        QMap<PersonalizationOptions, QString> styleKeys;
    };
    TextSettings textSettings() const;

    // The text part of handleResult, in its order. Any thread.
    QString finalText(const TextSettings& settings, const QString& processorText,
                      const std::optional<AppInfo>& app, const QString& before, const QString& after) const;
    // The same with the settings of now (main thread).
    QString finalText(const QString& processorText, const std::optional<AppInfo>& app, const QString& before,
                      const QString& after) const
    {
        return finalText(textSettings(), processorText, app, before, after);
    }

    QString convertLanguages(const QString& text, const std::vector<AppLanguage>& languages) const;
    static QString applyWritingStyle(const QString& text, const std::optional<AppInfo>& app,
                                     const TextSettings& settings);
    // Personal entries that replace (and are enabled) win over team entries of the same term; every
    // match of a term in any case, not touching a word character on either side, becomes the
    // replacement as written. One pass over the text, the longest term first at each place; a
    // replacement is never searched again.
    static QString applyReplacements(const QString& text, const std::vector<GlossaryItem>& personal,
                                     const QMap<QString, QString>& team);
    // Asterisk annotations, doubled spaces, spaces before punctuation, horizontal trim.
    static QString cleanUp(const QString& text);
    static QString normalizeFormatting(const QString& text);
    static QString toSimplifiedChinese(const QString& text);

    void insertFinalText(const std::optional<AppInfo>& app, const QString& text, const QString& before,
                         const QString& after);
    void pasteRichTextWithSignature(const QString& text);
    // The signature link: website root + "/?ref=" + the user's referral code, percent-encoded.
    QString referralLink() const;
    // Not waited for by handleResult; public for tests.
    QCoro::Task<> runFollowUpTasks(Outcome outcome);
    QCoro::Task<> updateWordStatistics(QString text, double recordingDuration);
    void logInteraction(const Outcome& outcome, double recordingDuration);
    // The log row of an outcome, with privacy mode as given.
    LogEntry makeLogEntry(const Outcome& outcome, double recordingDuration, bool privacyMode) const;

private:
    Dependencies m_deps;
};

} // namespace tarrow
