#pragma once

namespace tarrow {

// Which services the dictation talks to: a configured (hosted) one, or the embedded backend this
// process started for itself (BackendConfig::offline). The embedded backend recognises speech on
// the user's own, often busy, machine and has no assistant: only it gets answers that may take
// longer with the recording's length, and only its refusal of the assistant is final.
enum class BackendKind { hosted, embedded };

} // namespace tarrow
