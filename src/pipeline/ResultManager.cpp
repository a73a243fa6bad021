/*
 * Turns a processor's output into the text that is pasted and recorded. handleResult takes a
 * snapshot of the user's settings on the calling thread, then runs finalText on a worker thread.
 * finalText adapts the text to its context, converts the language, applies glossary replacements,
 * cleans up and normalises, then applies the writing style. Afterwards handleResult queues the
 * paste on the main thread and schedules the processor's extra actions. runFollowUpTasks continues
 * after handleResult returns: it updates word statistics, counts the transcript in the session,
 * logs the interaction with analytics and saves the transcript. The worker reads preferences only
 * through the snapshot.
 */
#include "pipeline/ResultManager.h"

#include "account/InteractionLogger.h"
#include "account/LogEntry.h"
#include "account/SessionManager.h"
#include "account/WordTracker.h"
#include "desktop/PasteCoordinator.h"
#include "desktop/RichText.h"
#include "desktop/SmartInsertions.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "pipeline/styles/StyleChoice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/telemetry/Analytics.h"
#include "preferences/LanguageConversionManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace tarrow {

namespace {

// Built once; it lets the Chinese conversion skip ICU for text with no Han characters.
const QRegularExpression& hanScript()
{
    static const QRegularExpression re(QStringLiteral("\\p{Han}"));
    return re;
}

// Takes the text by value, so the in-place QString::replace leaves the caller's string unchanged.
QString replaceAll(QString text, const QRegularExpression& re, const QString& with)
{
    return text.replace(re, with);
}

} // namespace

ResultManager::ResultManager(Dependencies deps) : m_deps(std::move(deps)) {}

// textSettings() is evaluated in the lambda's capture, on the calling thread, before the task
// starts. The worker therefore gets a copy of the settings instead of reading the preferences
// objects.
QCoro::Task<> ResultManager::handleResult(PipelineResult transcription, ActionPipelineResult processor,
                                          std::optional<AppInfo> app, QString before, QString after,
                                          QString recordingFile, double totalPipelineTime,
                                          std::optional<RecordingResult> recording)
{
    // The spelling map and the replacements take milliseconds on long dictations: off the UI thread.
    QFuture<QString> settling =
        QtConcurrent::run([this, settings = textSettings(), text = processor.text, app, before, after] {
            return finalText(settings, text, app, before, after);
        });
    // Suspends the coroutine until the worker finishes, without blocking the calling thread.
    co_await settling;
    Outcome outcome;
    outcome.finalText = settling.result();
    // This id is used later as the log entry's id; the saved transcript gets a separate one.
    outcome.transcriptId = QUuid::createUuid();
    outcome.transcription = std::move(transcription);
    outcome.app = std::move(app);
    outcome.before = std::move(before);
    outcome.after = std::move(after);
    outcome.recordingFile = std::move(recordingFile);
    outcome.totalPipelineTime = totalPipelineTime;
    outcome.recording = std::move(recording);

    // Nothing is pasted when the processor declines to paste or the settled text is empty; the
    // follow-up tasks still run.
    if (processor.shouldPaste && !outcome.finalText.isEmpty()) {
        runOnMain([this, app = outcome.app, text = outcome.finalText, before = outcome.before,
                   after = outcome.after] { insertFinalText(app, text, before, after); });
    }
    if (processor.additionalActions) {
        // The extra actions run through the clock 100 ms after the insertion was queued, not
        // inline.
        m_deps.clock.singleShot(100, nullptr, processor.additionalActions);
    }
    outcome.processor = std::move(processor);
    // A moved-from std::function is left in an unspecified state; resetting it guarantees the
    // Outcome carries no callback.
    outcome.processor.additionalActions = nullptr;
    // The task is not awaited, so handleResult completes while the statistics and saving still
    // run.
    runFollowUpTasks(std::move(outcome)); // not waited for
    co_return;
}

// Empty glossary or team-replacement providers leave those lists empty. A style key is stored for
// every personalization category, so applyWritingStyle always finds one.
ResultManager::TextSettings ResultManager::textSettings() const
{
    TextSettings settings;
    const Preferences& prefs = m_deps.preferences.preferences();
    settings.languages = prefs.selectedLanguages;
    if (m_deps.personalGlossary) settings.personal = m_deps.personalGlossary();
    if (m_deps.teamReplacements) settings.team = m_deps.teamReplacements();
    settings.personalizationEnabled = prefs.personalizationEnabled;
    for (PersonalizationOptions category : allPersonalizationOptions)
        settings.styleKeys.insert(category, storedStyleKey(m_deps.personalization.preferences(), category));
    return settings;
}

// The order of steps matters. Replacements run before the clean-up, so double spaces or spaces
// before punctuation that a replacement leaves behind are tidied. With no app known, context
// adaptation still runs. The logged time covers only the first three steps.
QString ResultManager::finalText(const TextSettings& settings, const QString& processorText,
                                 const std::optional<AppInfo>& app, const QString& before,
                                 const QString& after) const
{
    QElapsedTimer started;
    started.start();
    QString text = processorText;
    if (!(app && blacklistedApps.contains(app->appName)))
        text = SmartInsertions::adaptToContext(text, before, after);
    text = convertLanguages(text, settings.languages);
    text = applyReplacements(text, settings.personal, settings.team);
    tlog(QStringLiteral("Time took editing after is %1 ms").arg(double(started.nsecsElapsed()) / 1e6));
    text = cleanUp(text);
    text = normalizeFormatting(text);
    return applyWritingStyle(text, app, settings);
}

// Languages are applied in the order they were selected. Any language other than British English
// or Simplified Chinese leaves the text unchanged.
QString ResultManager::convertLanguages(const QString& text, const std::vector<AppLanguage>& languages) const
{
    QString out = text;
    for (AppLanguage language : languages) {
        if (language == AppLanguage::britishEnglish)
            out = m_deps.languages.convertToBritish(out);
        else if (language == AppLanguage::chineseSimplified)
            out = toSimplifiedChinese(out);
    }
    return out;
}

// The transliterator is created once per thread, because finalText runs on worker threads. If ICU
// fails to create it, the pointer stays null for that thread and text passes through unconverted.
// QString's UTF-16 is handed to ICU without conversion.
QString ResultManager::toSimplifiedChinese(const QString& text)
{
    if (!text.contains(hanScript())) return text;
    UErrorCode status = U_ZERO_ERROR;
    static thread_local std::unique_ptr<icu::Transliterator> transform(
        icu::Transliterator::createInstance("Hant-Hans", UTRANS_FORWARD, status));
    if (!transform) return text;
    icu::UnicodeString value(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    transform->transliterate(value);
    return QString(reinterpret_cast<const QChar*>(value.getBuffer()), value.length());
}

// Personal entries count only when they are marked as replacements, enabled and have a replacement
// term. A team entry is added only when no personal entry has exactly the same key, so personal
// entries win. Matching ignores case, but keys are compared exactly here, so "Cat" and "cat" can
// both survive. On such a tie the key that sorts first in the QMap wins. Replacements are inserted
// as written: "cat" to "dog" turns "Cat food" into "dog food".
QString ResultManager::applyReplacements(const QString& text, const std::vector<GlossaryItem>& personal,
                                         const QMap<QString, QString>& team)
{
    QMap<QString, QString> map;
    for (const GlossaryItem& item : personal)
        if (item.isReplacement && item.isEnabled && item.replacementTerm)
            map.insert(item.term, *item.replacementTerm);
    for (auto it = team.cbegin(); it != team.cend(); ++it)
        if (!map.contains(it.key())) map.insert(it.key(), it.value());
    if (map.isEmpty()) return text;

    // One pass over the text: a replacement is never searched again, so one term's replacement
    // cannot be turned into another's (cat to dog, dog to bird leaves "dog"). At each place the
    // longest term that matches wins.
    struct Term
    {
        std::vector<char32_t> folded;
        QString replacement;
    };
    std::vector<Term> terms;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Skipped because an empty key has no first scalar to index by.
        if (it.key().isEmpty()) continue;
        Term term;
        // Simple case folding maps each scalar to one scalar, so the folded length equals the
        // key's scalar count and can be compared position by position.
        for (char32_t c : it.key().toUcs4())
            term.folded.push_back(QChar::toCaseFolded(c));
        term.replacement = it.value();
        terms.push_back(std::move(term));
    }
    // Sorted longest first, stably, so the first hit in a bucket is the longest term; "new york
    // city" is tried before "new york".
    std::stable_sort(terms.begin(), terms.end(),
                     [](const Term& a, const Term& b) { return a.folded.size() > b.folded.size(); });
    // Only terms sharing the text position's folded first scalar are tried there.
    QHash<char32_t, std::vector<const Term*>> byFirst;
    for (const Term& term : terms)
        byFirst[term.folded.front()].push_back(&term);

    // The text as scalars, with where each begins in the text.
    std::vector<char32_t> scalars;
    std::vector<qsizetype> offsets;
    scalars.reserve(std::size_t(text.size()));
    offsets.reserve(std::size_t(text.size()) + 1);
    for (qsizetype at = 0; at < text.size();) {
        const QChar c = text.at(at);
        offsets.push_back(at);
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            scalars.push_back(QChar::surrogateToUcs4(c, text.at(at + 1)));
            at += 2;
        } else {
            scalars.push_back(c.unicode());
            at += 1;
        }
    }
    offsets.push_back(text.size());
    const std::size_t n = scalars.size();

    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    std::size_t i = 0;
    while (i < n) {
        const Term* match = nullptr;
        // A match must start at the beginning of the text or after a non-word character. The check
        // below also requires it to end before a non-word character or at the end of the text. So
        // "cat" matches neither inside "concat" nor in "cats".
        if (i == 0 || !isWordCharacter(scalars[i - 1])) {
            const auto candidates = byFirst.constFind(QChar::toCaseFolded(scalars[i]));
            if (candidates != byFirst.constEnd()) {
                for (const Term* term : *candidates) {
                    const std::size_t end = i + term->folded.size();
                    if (end > n) continue;
                    if (end < n && isWordCharacter(scalars[end])) continue;
                    bool same = true;
                    // Starts at 1 because the bucket lookup already matched the first scalar.
                    for (std::size_t k = 1; same && k < term->folded.size(); ++k)
                        same = QChar::toCaseFolded(scalars[i + k]) == term->folded[k];
                    if (same) {
                        match = term;
                        break;
                    }
                }
            }
        }
        if (!match) {
            ++i;
            continue;
        }
        // The replacement is the user's text as written: no "$1" or "\1" meaning.
        out += QStringView(text).mid(copied, offsets[i] - copied);
        out += match->replacement;
        i += match->folded.size();
        // After a match, i indexes scalars, while copied is set to the matching QString position.
        copied = offsets[i];
    }
    out += QStringView(text).mid(copied);
    return out;
}

// Removes *...* spans, collapses runs of spaces, drops spaces before . , ! ? ; : and trims
// horizontal whitespace at both ends, keeping newlines there. For example, "Hi *pause* there ."
// becomes "Hi   there .", then "Hi there .", then "Hi there.".
QString ResultManager::cleanUp(const QString& text)
{
    static const QRegularExpression annotation(QStringLiteral("\\*[^*]+\\*"));
    static const QRegularExpression spaceBeforeMark(QStringLiteral(" +([.,!?;:])"));
    static const QRegularExpression edges(QStringLiteral("^\\h+|\\h+$"));
    QString out = replaceAll(text, annotation, QString());
    // Repeated because one pass only halves a run: four spaces become two, then one.
    while (out.contains(QLatin1String("  ")))
        out.replace(QLatin1String("  "), QLatin1String(" "));
    out = replaceAll(out, spaceBeforeMark, QStringLiteral("\\1"));
    return replaceAll(out, edges, QString());
}

// The output tag fragments are removed in the listed order. An em dash and the whitespace around
// it become ", ", so "yes — no" becomes "yes, no". Runs of commas then collapse ("a,,, b" to "a,
// b"), a comma before . ! ? is dropped ("ok,." to "ok."), and runs of spaces or tabs shrink to one
// space.
QString ResultManager::normalizeFormatting(const QString& text)
{
    static const QRegularExpression emDash(QStringLiteral("\\s*\u2014\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression commas(QStringLiteral(",,+"));
    static const QRegularExpression commaBeforeEnd(QStringLiteral(",([.!?])"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]{2,}"));
    QString out = text;
    for (const char* tag : {"<output>", "<output", "<outpu", "<output/>"})
        out.replace(QLatin1String(tag), QString());
    out = replaceAll(out, emDash, QStringLiteral(", "));
    out = replaceAll(out, commas, QStringLiteral(","));
    out = replaceAll(out, commaBeforeEnd, QStringLiteral("\\1"));
    return replaceAll(out, blanks, QStringLiteral(" "));
}

// Applies only with personalization on and a known app. The category is the first app kind that
// matches, checked in the order email, work messaging, personal messaging; any other app keeps the
// text.
QString ResultManager::applyWritingStyle(const QString& text, const std::optional<AppInfo>& app,
                                         const TextSettings& settings)
{
    if (!settings.personalizationEnabled || !app) return text;
    PersonalizationOptions category;
    if (app->isEmailApp())
        category = PersonalizationOptions::email;
    else if (app->isWorkMessagingApp())
        category = PersonalizationOptions::workMessaging;
    else if (app->isPersonalMessagingApp())
        category = PersonalizationOptions::casualMessaging;
    else
        return text;
    return applyStyle(category, settings.styleKeys.value(category), text);
}

// The text is pasted plain when there is no app, the app is not email, the caret sits between
// existing text on both sides, or the signature preference is off. Otherwise "Outlook" and "Mail"
// get rich text with a linked signature, and other email apps get HTML. A plain paste always ends
// with one space.
void ResultManager::insertFinalText(const std::optional<AppInfo>& app, const QString& text,
                                    const QString& before, const QString& after)
{
    const bool plain = !app || !app->isEmailApp() || (!before.isEmpty() && !after.isEmpty()) ||
                       !m_deps.preferences.preferences().referralEmailSignatureEnabled;
    if (plain) {
        // The final text is trimmed by its clean-up; the space the caret's context asks for in
        // front (text right before it) is put back for the paste.
        const bool spaced = !blacklistedApps.contains(app ? app->appName : QString()) &&
                            SmartInsertions::needsLeadingSpace(before, after) &&
                            !text.startsWith(QLatin1Char(' '));
        m_deps.paste.pasteText((spaced ? QStringLiteral(" ") : QString()) + text + QLatin1Char(' '));
    } else if (app->appName == QLatin1String("Outlook") || app->appName == QLatin1String("Mail")) {
        pasteRichTextWithSignature(text);
    } else {
        m_deps.paste.pasteHTMLWithSignature(text);
    }
}

// When there is no user or no referral code, the address is built with an empty code.
QString ResultManager::referralLink() const
{
    const auto& user = m_deps.session.currentUser();
    const QString code = user && user->referralCode ? *user->referralCode : QString();
    return RichText::referralAddress(m_deps.websiteRoot, code);
}

void ResultManager::pasteRichTextWithSignature(const QString& text)
{
    const QString plain = RichText::plainWithSignature(text);
    const qsizetype nameLength = 12; // "Tarrow Rozaz"
    // The link covers the final nameLength characters of the signed plain text.
    AttributedText attributed{plain,
                              {AttributedText::Link{plain.size() - nameLength, nameLength, referralLink()}}};
    m_deps.paste.pasteRichText(plain, attributed);
}

// The statistics task is started first and awaited last, so it overlaps the session count, the log
// and the saving. A result without a recording reports a duration of 0.
QCoro::Task<> ResultManager::runFollowUpTasks(Outcome outcome)
{
    const double duration = outcome.recording ? outcome.recording->recordingDuration : 0.0;
    QCoro::Task<> statistics = updateWordStatistics(outcome.finalText, duration);
    m_deps.session.recordTranscriptInSession();
    logInteraction(outcome, duration);

    TranscriptItem item;
    // The transcript id is a fresh UUID, upper-case without braces, separate from the log entry's
    // id.
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    item.text = outcome.finalText;
    // An audio URL is set only when a recording file path was given.
    if (!outcome.recordingFile.isEmpty()) item.audioURL = QUrl::fromLocalFile(outcome.recordingFile);
    item.date = m_deps.clock.now();
    item.recordingDuration = duration;
    m_deps.transcripts.saveTranscript(SavedTranscript::from(item), item); // not waited for

    co_await std::move(statistics);
}

QCoro::Task<> ResultManager::updateWordStatistics(QString text, double recordingDuration)
{
    const qint64 words = WordTracker::countWords(text);
    // For example, 50 words over 20 seconds gives 50 / 20 × 60, which is 150 words per minute.
    const double wordsPerMinute = double(words) / recordingDuration * 60.0;
    auto update = m_deps.session.updateUserStats(words, wordsPerMinute);
    co_await std::move(update);
}

// Slack window titles are replaced by a fixed placeholder, and every extra app value is stored as
// a string. The url is set only when that value is a string. With no app, the name, bundle and
// title fields read "Unknown". Privacy mode then clears the title, url and extra info even in that
// case.
LogEntry ResultManager::makeLogEntry(const Outcome& outcome, double recordingDuration, bool privacyMode) const
{
    LogEntry entry;
    entry.id = outcome.transcriptId;
    entry.sessionId = QUuid(m_deps.session.sessionId());
    entry.timestamp = m_deps.clock.now();
    entry.asrText = outcome.transcription.text;
    entry.llmText = outcome.finalText;
    entry.llmInputText = outcome.processor.llmInput.value_or(QString());
    entry.asrTime = outcome.transcription.time;
    entry.llmTime = outcome.processor.time;
    entry.recordingTime = recordingDuration;
    entry.totalPipelineTime = outcome.totalPipelineTime;
    if (outcome.app) {
        entry.appName = outcome.app->appName;
        entry.bundleId = outcome.app->bundleId;
        entry.windowTitle = outcome.app->appName == QLatin1String("Slack") && outcome.app->windowTitle
                                ? std::optional<QString>(QStringLiteral("__default__"))
                                : outcome.app->windowTitle;
        QMap<QString, QString> info;
        for (auto it = outcome.app->additionalInfo.cbegin(); it != outcome.app->additionalInfo.cend(); ++it)
            info.insert(it.key(), it.value().toString());
        entry.additionalInfo = info;
        const QVariant url = outcome.app->additionalInfo.value(QStringLiteral("url"));
        if (url.typeId() == QMetaType::QString) entry.url = url.toString();
    } else {
        entry.appName = QStringLiteral("Unknown");
        entry.bundleId = QStringLiteral("Unknown");
        entry.windowTitle = QStringLiteral("Unknown");
        entry.additionalInfo = QMap<QString, QString>{};
    }
    if (privacyMode) {
        entry.applyPrivacyMode();
        // What the user looked at is as private as what they said.
        entry.windowTitle.reset();
        entry.url.reset();
        entry.additionalInfo = QMap<QString, QString>{};
    }
    return entry;
}

void ResultManager::logInteraction(const Outcome& outcome, double recordingDuration)
{
    // Privacy mode is read when the entry is logged, not when the result arrived.
    const bool privacyMode = m_deps.preferences.preferences().privacyMode;
    m_deps.interactionLogger.log(makeLogEntry(outcome, recordingDuration, privacyMode)); // not waited for
    std::optional<AppInfo> app = outcome.app;
    if (app && app->appName == QLatin1String("Slack") && app->windowTitle)
        app->windowTitle = QStringLiteral("__default__");
    // Of the app, only whether it is an email app reaches analytics.
    m_deps.analytics.capture(QStringLiteral("dictation_completed"),
                             {{QStringLiteral("status"), QStringLiteral("success")},
                              {QStringLiteral("llmTime"), outcome.processor.time},
                              {QStringLiteral("totalPipelineTime"), outcome.totalPipelineTime},
                              {QStringLiteral("recordingDuration"), recordingDuration},
                              {QStringLiteral("isMail"), app && app->isEmailApp()}});
}

} // namespace tarrow
