#pragma once

#include <QMetaType>
#include <QString>

namespace tarrow {

// Where a dictation stands, as the pipeline publishes it and the key monitor reads it. Equal when
// the case is the same and, for error, the message too.
class TranscriptionStatus
{
public:
    enum class Kind { error, idle, initializing, recording, transcribing, completed };

    TranscriptionStatus() = default;
    explicit TranscriptionStatus(Kind kind, QString message = {})
        : m_kind(kind), m_message(std::move(message))
    {
    }
    static TranscriptionStatus error(QString message)
    {
        return TranscriptionStatus(Kind::error, std::move(message));
    }
    static TranscriptionStatus idle() { return TranscriptionStatus(Kind::idle); }
    static TranscriptionStatus initializing() { return TranscriptionStatus(Kind::initializing); }
    static TranscriptionStatus recording() { return TranscriptionStatus(Kind::recording); }
    static TranscriptionStatus transcribing() { return TranscriptionStatus(Kind::transcribing); }
    static TranscriptionStatus completed() { return TranscriptionStatus(Kind::completed); }

    Kind kind() const { return m_kind; }
    // The error's message; empty for the other cases.
    const QString& message() const { return m_message; }
    bool operator==(const TranscriptionStatus& other) const
    {
        return m_kind == other.m_kind && (m_kind != Kind::error || m_message == other.m_message);
    }
    // The printed form used in log lines: "idle", "error(\"...\")".
    QString description() const;

    bool operator==(Kind other) const { return m_kind == other; }

private:
    Kind m_kind = Kind::idle;
    QString m_message;
};

// How the running dictation ends: typed, hands-free (no key held), or sent to the assistant.
enum class TranscriptionMode { normal, handsFree, copilot };

QString toString(TranscriptionMode mode);

} // namespace tarrow

Q_DECLARE_METATYPE(tarrow::TranscriptionStatus)
