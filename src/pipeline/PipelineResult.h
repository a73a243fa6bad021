#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tarrow {

// A step's text and the seconds it took (-1 when not measured).
struct PipelineResult
{
    QString text;
    double time = 0.0;
};

// What a processor hands to the result stage.
struct ActionPipelineResult
{
    QString text;
    double time = 0.0;
    bool shouldPaste = true;
    std::function<void()> additionalActions; // run on the main thread after the insertion; may be empty
    std::optional<QString> llmInput;
};

} // namespace tarrow
