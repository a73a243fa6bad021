#pragma once

#include "account/Cancellation.h"
#include "models/AppInfo.h"
#include "pipeline/PipelineResult.h"

#include <QCoroTask>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace tarrow {

class Clock;
class DictionaryTerms;
class ErrorLogger;
class SessionManager;
class UserPreferences;
class UserModel;

// Turns the transcript of an ordinary dictation into the text to insert: the context, dictionary
// and screen terms and the user's name go with it to the styler within 6 s; when the styler fails,
// is late or answers nothing for a non-empty transcript, the transcript is used as it came and the
// failure is logged remotely. Never fails.
class DefaultProcessor
{
public:
    // The styler request: the prepared text and whether the application is an e-mail one. A
    // cancelled token (the 6 s bound ran out) aborts it.
    using Styler =
        std::function<QCoro::Task<QString>(QString preparedText, bool isEmail, CancelToken cancel)>;
    // Builds the action that selects the files a dictation in Cursor mentions.
    using CursorAction = std::function<std::function<void()>(QString text, QVariantMap files)>;

    static constexpr double kStyleLimitSeconds = 6.0;

    DefaultProcessor(UserPreferences& preferences, DictionaryTerms& terms, SessionManager& session,
                     ErrorLogger& errorLogger, Clock& clock, Styler styler, CursorAction cursorAction = {});

    void setCursorAction(CursorAction action) { m_cursorAction = std::move(action); }

    QCoro::Task<ActionPipelineResult> process(QString transcript, std::optional<AppInfo> context,
                                              std::optional<QStringList> screenNames);

    // "<glossary>[terms, first last, first, email]</glossary>\n" + transcript.
    static QString preparedText(const QString& transcript, const QStringList& terms,
                                const std::optional<UserModel>& user);
    QStringList contextTerms(const std::optional<AppInfo>& context) const;

private:
    std::function<void()> cursorActionFor(const std::optional<AppInfo>& context, const QString& text) const;
    void logFailure(const QString& text);

    UserPreferences& m_preferences;
    DictionaryTerms& m_terms;
    SessionManager& m_session;
    ErrorLogger& m_errorLogger;
    Clock& m_clock;
    Styler m_styler;
    CursorAction m_cursorAction;
};

} // namespace tarrow
