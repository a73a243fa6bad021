/*
 * Turns a status and a dictation mode into the short strings printed in log lines.
 */
#include "desktop/hotkeys/TranscriptionStatus.h"

namespace tarrow {

QString TranscriptionStatus::description() const
{
    switch (m_kind) {
    case Kind::error:
        // Only the error case shows its message, inside quotes: a message of timeout prints as
        // error("timeout").
        return QStringLiteral("error(\"%1\")").arg(m_message);
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::initializing:
        return QStringLiteral("initializing");
    case Kind::recording:
        return QStringLiteral("recording");
    case Kind::transcribing:
        return QStringLiteral("transcribing");
    case Kind::completed:
        return QStringLiteral("completed");
    }
    // Reached only for a value outside the listed kinds, which then prints as an empty string.
    return {};
}

QString toString(TranscriptionMode mode)
{
    switch (mode) {
    case TranscriptionMode::normal:
        return QStringLiteral("normal");
    case TranscriptionMode::handsFree:
        return QStringLiteral("handsFree");
    case TranscriptionMode::copilot:
        return QStringLiteral("copilot");
    }
    return {};
}

} // namespace tarrow
