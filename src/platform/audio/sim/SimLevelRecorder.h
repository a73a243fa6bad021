#pragma once

#include "platform/audio/LevelRecorder.h"

#include <atomic>

namespace tarrow {

// What sim recorders report; shared by every recorder a factory makes, so tests steer the level
// of a running meter.
struct SimLevelScript
{
    std::atomic<float> power{LevelRecorder::kSilenceDb};
    std::atomic<bool> failStart{false};
    std::atomic<bool> failRunning{false}; // running recorders report that their input went away
    std::atomic<int> running{0};
    std::atomic<int> starts{0};
};

class SimLevelRecorder final : public LevelRecorder
{
public:
    explicit SimLevelRecorder(std::shared_ptr<SimLevelScript> script) : m_script(std::move(script)) {}
    ~SimLevelRecorder() override { stop(); }

    static LevelRecorderFactory factory(std::shared_ptr<SimLevelScript> script)
    {
        return [script] { return std::make_unique<SimLevelRecorder>(script); };
    }

    bool start(QString* error) override
    {
        if (m_script->failStart) {
            if (error) *error = QStringLiteral("The sim input refused to start.");
            return false;
        }
        if (!m_running) ++m_script->running;
        ++m_script->starts;
        m_running = true;
        return true;
    }
    void stop() override
    {
        if (m_running) --m_script->running;
        m_running = false;
    }
    float averagePower() override { return m_script->power; }
    QString failure() const override
    {
        return m_running && m_script->failRunning ? QStringLiteral("The sim input went away.") : QString();
    }

private:
    std::shared_ptr<SimLevelScript> m_script;
    bool m_running = false;
};

} // namespace tarrow
