/*
 * Counts finished dictations in "one_time_events.json" and, at the third, marks the hands-free tip
 * as shown, saves, and queues its toast. Every mutation goes through change, which emits
 * stateWillChange and stateChanged around it; saving is a separate step taken by the public calls.
 */
#include "preferences/OneTimeEventsPreferences.h"

#include "models/JsonReader.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "preferences/AppFileManager.h"

namespace tarrow {

HandsFreeEventTip HandsFreeEventTip::fromJson(const Json& object)
{
    JsonReader r(object);
    HandsFreeEventTip t;
    t.dictationCount = r.required<qint64>("dictationCount");
    t.hasShownHandsFreeTip = r.required<bool>("hasShownHandsFreeTip");
    return t;
}

Json HandsFreeEventTip::toJson() const
{
    Json j = Json::object();
    j["dictationCount"] = dictationCount;
    j["hasShownHandsFreeTip"] = hasShownHandsFreeTip;
    return j;
}

OneTimeEventsPreferences::OneTimeEventsPreferences(AppFileManager& files, Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock),
      // The save error is printed bare, without a prefix.
      m_store(files.preferencesFile(QStringLiteral("one_time_events.json")), QString()),
      m_toast([](const QString& title, const QString& text, double) {
          tlog(title + QStringLiteral(": ") + text);
      })
{
    loadState();
}

void OneTimeEventsPreferences::loadState()
{
    const auto result = m_store.load<HandsFreeEventTip>(&HandsFreeEventTip::fromJson,
                                                        [this](HandsFreeEventTip t) { setState(t); });
    if (result == JsonFileStore::LoadResult::Loaded) {
        tlog(QStringLiteral("dictation count %1").arg(m_state.dictationCount));
        return;
    }
    // Not loaded: the state held in memory is written out instead.
    saveState();
}

void OneTimeEventsPreferences::setState(const HandsFreeEventTip& state)
{
    change([&state](HandsFreeEventTip& t) { t = state; });
}

void OneTimeEventsPreferences::change(const std::function<void(HandsFreeEventTip&)>& fn)
{
    Q_EMIT stateWillChange();
    fn(m_state);
    Q_EMIT stateChanged();
}

bool OneTimeEventsPreferences::saveState()
{
    return m_store.save(m_state.toJson());
}

void OneTimeEventsPreferences::recordDictation()
{
    // Once the tip has been shown, counting stops and nothing more is written.
    if (m_state.hasShownHandsFreeTip) return;
    change([](HandsFreeEventTip& t) { ++t.dictationCount; });
    saveState();
    checkHandsFreeTip();
}

void OneTimeEventsPreferences::checkHandsFreeTip()
{
    if (m_state.hasShownHandsFreeTip) return;
    // Exactly 3: from 0, the third call reaches 3 and shows the tip; a stored count already past 3
    // with the flag unset never matches.
    if (m_state.dictationCount != 3) return;
    change([](HandsFreeEventTip& t) { t.hasShownHandsFreeTip = true; });
    saveState();
    // Shown also when the save failed.
    m_clock.singleShot(1000, this, [this] {
        // m_toast is read when the timer fires, so a toast set in the meantime is the one used.
        if (m_toast)
            m_toast(QStringLiteral("Hands-Free Mode"),
                    QStringLiteral("Double tap your hotkey to enter hands-free mode!"), 5.0);
    });
}

} // namespace tarrow
