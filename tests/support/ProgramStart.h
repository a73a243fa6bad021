#pragma once

namespace tarrow::test {

// How long a program or server a test starts (the application, the stand-in, the X, sound and bus
// servers, a helper) may take to be up, to listen or to show its first page: a bound for a wait
// that has failed, never the expected time. At about ten runnable threads a core, starts that take
// a second on a quiet machine took over 20 s.
constexpr int kProgramStartMs = 60000;
// How long a program that loads the offline speech model may take before it recognises: the model
// loaded in 231 s at that load. Tests that wait for it run under CTest's long bound (600 s).
constexpr int kSpeechModelLoadMs = 360000;

} // namespace tarrow::test
