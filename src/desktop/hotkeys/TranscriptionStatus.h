#pragma once

#include <QString>

namespace tarrow {

// The dictation controller's status, as the key monitor and the pipeline share it.
struct TranscriptionStatus
{
    enum class Kind { error, idle, initializing, recording, transcribing, completed };

    Kind kind = Kind::idle;
    QString errorText; // only for error

    static TranscriptionStatus error(QString text) { return {Kind::error, std::move(text)}; }
    bool operator==(const TranscriptionStatus&) const = default;
    bool operator==(Kind other) const { return kind == other; }
};

// How the running dictation ends: typed, hands-free (no key held), or sent to the assistant.
enum class TranscriptionMode { normal, handsFree, copilot };

} // namespace tarrow
