/*
 * Turns a dictation transcript into the text to insert. It gathers context, personal and team
 * glossary terms, then wraps them with the user's name and e-mail in a glossary block ahead of the
 * transcript. It runs the styler under the kStyleLimitSeconds bound through withTimeout. If
 * styling throws, times out or gives nothing for a non-empty transcript, the raw transcript is
 * used and the failure goes to the remote error log. GlossaryDictionaryTerms only forwards to the
 * two glossary services. The result always asks for a paste and may carry an extra cursor action.
 */
#include "pipeline/DefaultProcessor.h"

#include "account/ErrorLogger.h"
#include "account/SessionManager.h"
#include "glossary/GlossaryService.h"
#include "glossary/TeamGlossaryPreferences.h"
#include "pipeline/BoundedCall.h"
#include "pipeline/DictionaryTerms.h"
#include "pipeline/PipelineError.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "preferences/UserPreferences.h"

#include <QElapsedTimer>

namespace tarrow {

std::vector<GlossaryItem> GlossaryDictionaryTerms::personalItems() const
{
    return m_personal.glossaryItems();
}
QStringList GlossaryDictionaryTerms::enabledTeamTerms() const
{
    return m_team.enabledTeamTerms();
}

namespace {
// Converts the timer's nanoseconds to seconds; for example, 1,500,000,000 ns gives 1.5.
double secondsSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}
} // namespace

DefaultProcessor::DefaultProcessor(UserPreferences& preferences, DictionaryTerms& terms,
                                   SessionManager& session, ErrorLogger& errorLogger, Clock& clock,
                                   Styler styler, CursorAction cursorAction)
    : m_preferences(preferences), m_terms(terms), m_session(session), m_errorLogger(errorLogger),
      m_clock(clock), m_styler(std::move(styler)), m_cursorAction(std::move(cursorAction))
{
}

// Example: terms ["Qt", "QCoro"] with first name F, last name L and e-mail e give "<glossary>[Qt,
// QCoro, F L, F, e]</glossary>\n" followed by the transcript. With no terms and no user the block
// is "<glossary>[ , , ]</glossary>".
QString DefaultProcessor::preparedText(const QString& transcript, const QStringList& terms,
                                       const std::optional<UserModel>& user)
{
    const QString first = user ? user->firstName : QString();
    const QString last = user ? user->lastName : QString();
    const QString email = user && user->email ? *user->email : QString();
    QString block = QStringLiteral("<glossary>[");
    // The trailing ", " separates the terms from the name part, so it is added only when there are
    // terms, and the block never starts with a comma.
    if (!terms.isEmpty()) block += terms.join(QStringLiteral(", ")) + QStringLiteral(", ");
    block += first + QLatin1Char(' ') + last;
    block += QStringLiteral(", ") + first + QStringLiteral(", ") + email;
    block += QStringLiteral("]</glossary>");
    return block + QLatin1Char('\n') + transcript;
}

QStringList DefaultProcessor::contextTerms(const std::optional<AppInfo>& context) const
{
    QStringList terms;
    // Terms from the application context count only when context awareness is on and a context
    // exists. The "glossary" value is taken either as a string list or as a variant list made only
    // of strings.
    if (m_preferences.preferences().contextAwareness && context) {
        const QVariant glossary = context->additionalInfo.value(QStringLiteral("glossary"));
        if (glossary.typeId() == QMetaType::QStringList) {
            terms << glossary.toStringList();
        } else if (glossary.typeId() == QMetaType::QVariantList) {
            const QVariantList list = glossary.toList();
            // All or nothing: a list with even one non-string entry adds no context terms at all.
            const bool allStrings = std::all_of(
                list.begin(), list.end(), [](const QVariant& v) { return v.typeId() == QMetaType::QString; });
            if (allStrings)
                for (const QVariant& v : list)
                    terms << v.toString();
        }
    }
    // Personal and team terms are added whatever the preference says, after the context terms.
    // Duplicates are kept.
    for (const GlossaryItem& item : m_terms.personalItems())
        terms << item.term;
    terms << m_terms.enabledTeamTerms();
    return terms;
}

std::function<void()> DefaultProcessor::cursorActionFor(const std::optional<AppInfo>& context,
                                                        const QString& text) const
{
    // No action unless a cursor-action builder is set and the context names exactly this
    // application. The context's "files" must also be a map; otherwise the empty function means no
    // extra action.
    if (!m_cursorAction || !context || context->appName != QLatin1String("Cursor")) return {};
    const QVariant files = context->additionalInfo.value(QStringLiteral("files"));
    if (files.typeId() != QMetaType::QVariantMap) return {};
    return m_cursorAction(text, files.toMap());
}

void DefaultProcessor::logFailure(const QString& text)
{
    ErrorLogEntry entry;
    entry.id = QUuid::createUuid();
    // An empty session id leaves the entry's sessionId unset rather than empty.
    if (!m_session.sessionId().isEmpty()) entry.sessionId = m_session.sessionId();
    if (m_session.currentUser()) entry.userId = m_session.currentUser()->id;
    entry.timestamp = m_clock.now();
    entry.error = text;
    // Nobody waits for the upload; the logger keeps a row it cannot send.
    m_errorLogger.log(std::move(entry));
}

QCoro::Task<ActionPipelineResult> DefaultProcessor::process(QString transcript,
                                                            std::optional<AppInfo> context,
                                                            std::optional<QStringList> screenNames)
{
    const bool isEmail = context && context->isEmailApp();
    QElapsedTimer started;
    started.start();

    QElapsedTimer gathering;
    gathering.start();
    // The terms are gathered once and used twice. llmInput goes without the screen names, while
    // the styled text gets them too.
    const QStringList terms = contextTerms(context);
    tlog(QStringLiteral("Time to get all glossary items: %1 ms").arg(double(gathering.nsecsElapsed()) / 1e6));
    tlog(QStringLiteral("Time to get personalization insights: %1 ms")
             .arg(double(gathering.nsecsElapsed()) / 1e6));
    const std::optional<UserModel> user = m_session.currentUser();
    const QString llmInput = preparedText(transcript, terms, user);

    QStringList styledTerms = terms;
    if (screenNames) styledTerms << *screenNames;
    const QString prepared = preparedText(transcript, styledTerms, user);
    // The styler and the texts are captured by value, so the bounded operation carries its own
    // copies instead of reaching through this object.
    Styler styler = m_styler;
    BoundedOperation styling = [styler, prepared, isEmail,
                                transcript](CancelToken token) -> QCoro::Task<PipelineResult> {
        QElapsedTimer own;
        own.start();
        QString result = co_await styler(prepared, isEmail, token);
        // An empty answer counts as a failure only when there was something to style. An empty
        // transcript may come back empty.
        if (result.isEmpty() && !transcript.isEmpty())
            throw PipelineError(QStringLiteral("Styler Error"),
                                QStringLiteral("The styler returned no text."), false);
        co_return PipelineResult{result, secondsSince(own)};
    };

    std::optional<PipelineResult> styled;
    QString failure;
    try {
        QString name = QStringLiteral("stylizeTranscript");
        // withTimeout bounds styling at kStyleLimitSeconds. Any std::exception, including the
        // timeout or the styler error above, is turned into a description here and never escapes
        // process().
        styled = co_await withTimeout(kStyleLimitSeconds, name, styling, m_clock);
    } catch (const std::exception& e) {
        failure = describeError(e);
    }

    ActionPipelineResult result;
    // The result always asks for a paste, whether or not styling worked.
    result.shouldPaste = true;
    result.llmInput = llmInput;
    if (styled) {
        result.text = styled->text;
    } else {
        logFailure(QStringLiteral("OpenPipe / CDN timeout: ") + failure);
        result.text = transcript;
    }
    result.time = secondsSince(started);
    // The cursor action is built from the final text, so a fallback transcript is scanned just
    // like a styled one.
    result.additionalActions = cursorActionFor(context, result.text);
    co_return result;
}

} // namespace tarrow
