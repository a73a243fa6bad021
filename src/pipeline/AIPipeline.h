#pragma once

#include "account/Cancellation.h"
#include "pipeline/PipelineResult.h"

#include <QCoroTask>
#include <QString>

namespace tarrow {

class ASR;

// Times one speech recognition of a recording file.
class AIPipeline
{
public:
    explicit AIPipeline(ASR& asr) : m_asr(asr) {}

    // The recogniser's text and the seconds the whole upload took; its errors pass unchanged.
    QCoro::Task<PipelineResult> transcribe(QString filePath, CancelToken cancel = {});

private:
    ASR& m_asr;
};

} // namespace tarrow
