// The nine hotkey-list operations: guards at the call, the change one main-loop turn later.
#include "ui/settings/SettingsViewModel.h"

#include "platform/foundation/Logger.h"

#include <QCoreApplication>

namespace tarrow {

// Wraps each HotkeyData in a QVariant in list order; an empty vector gives an empty list.
QVariantList SettingsViewModel::toVariants(const std::vector<HotkeyData>& list)
{
    QVariantList out;
    for (const HotkeyData& hotkey : list)
        out.append(QVariant::fromValue(hotkey));
    return out;
}

// Maps a List value to the member vector it names. Dictation, and any value outside the three
// cases, falls through to m_hotkeyDataArray. Returning a reference lets deferListChange copy the
// live list.
std::vector<HotkeyData>& SettingsViewModel::list(List which)
{
    switch (which) {
    case List::commandMode:
        return m_commandModeHotkeyDataArray;
    case List::handsFree:
        return m_handsFreeHotkeyDataArray;
    case List::dictation:
        break;
    }
    return m_hotkeyDataArray;
}

// Writes the whole replacement list through the matching setter, so each deferred change goes
// through the same setter as any other assignment.
void SettingsViewModel::setList(List which, std::vector<HotkeyData> value)
{
    switch (which) {
    case List::dictation:
        setHotkeyDataArray(std::move(value));
        break;
    case List::commandMode:
        setCommandModeHotkeyDataArray(std::move(value));
        break;
    case List::handsFree:
        setHandsFreeHotkeyDataArray(std::move(value));
        break;
    }
}

// The change runs on the list as it is when the step runs (it re-checks its index there); a refused
// step prints refusal. A model gone by then changes nothing.
void SettingsViewModel::deferListChange(List which, std::function<bool(std::vector<HotkeyData>&)> change,
                                        QString refusal)
{
    // QPointer turns null if the model is destroyed before the queued step runs, which the lambda
    // checks before touching it.
    QPointer<SettingsViewModel> self(this);
    // Posted with QueuedConnection to the application object, so the change runs on a later turn
    // of that object's event loop and never inside the caller.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, which, change = std::move(change), refusal = std::move(refusal)] {
            if (!self) {
                if (which == List::dictation && !refusal.isEmpty()) tlog(refusal);
                return;
            }
            // The change edits a copy, so a refused change returns before setList and the stored
            // list stays as it was.
            std::vector<HotkeyData> copy = self->list(which);
            if (!change(copy)) {
                if (!refusal.isEmpty()) tlog(refusal);
                return;
            }
            self->setList(which, std::move(copy));
        },
        Qt::QueuedConnection);
}

namespace {

// Negatives are rejected before the cast, because -1 cast to size_t becomes the largest value and
// would pass the upper bound.
bool inRange(int index, std::size_t count)
{
    return index >= 0 && std::size_t(index) < count;
}

auto appendFn()
{
    return [](std::vector<HotkeyData>& l) {
        l.push_back(defaultFnHotkey());
        return true;
    };
}

// minimumLeft is how many entries must remain after the erase. With 1, a list of 1 is refused (1 <
// 1 + 1) and a list of 2 shrinks to 1. With 0, only the index check matters.
auto removeAt(int index, std::size_t minimumLeft)
{
    return [index, minimumLeft](std::vector<HotkeyData>& l) {
        if (!inRange(index, l.size()) || l.size() < minimumLeft + 1) return false;
        l.erase(l.begin() + index);
        return true;
    };
}

// The hotkey is captured by value, so the change does not depend on the caller's object still
// existing when the queued step runs.
auto replaceAt(int index, HotkeyData hotkey)
{
    return [index, hotkey](std::vector<HotkeyData>& l) {
        if (!inRange(index, l.size())) return false;
        l[std::size_t(index)] = hotkey;
        return true;
    };
}

// A QVariant that can't convert yields a default-constructed HotkeyData, which is then written
// like any other.
HotkeyData fromVariant(const QVariant& v)
{
    return v.canConvert<HotkeyData>() ? v.value<HotkeyData>() : HotkeyData{};
}

} // namespace

// Returns every hotkey in the other two lists plus the section's own list without the entry at
// index. Example: section 1 and index 0, with command mode holding two keys, gives all dictation
// keys, all hands-free keys, then command mode's second key. A section outside 0 to 2 gives an
// empty list; an index that matches no entry leaves nothing out.
QVariantList SettingsViewModel::existingHotkeysFor(int section, int index) const
{
    const std::vector<HotkeyData>* lists[3] = {&m_hotkeyDataArray, &m_commandModeHotkeyDataArray,
                                               &m_handsFreeHotkeyDataArray};
    if (section < 0 || section > 2) return {};
    QVariantList out;
    for (int other = 0; other < 3; ++other)
        if (other != section) out += toVariants(*lists[other]);
    const auto& own = *lists[section];
    for (std::size_t i = 0; i < own.size(); ++i)
        if (int(i) != index) out.append(QVariant::fromValue(own[i]));
    return out;
}

void SettingsViewModel::addHotkey()
{
    deferListChange(List::dictation, appendFn(), {});
}

// No index check runs at the call here; the deferred change both checks the index and keeps at
// least one dictation hotkey.
void SettingsViewModel::removeHotkey(int index)
{
    deferListChange(
        List::dictation, removeAt(index, 1),
        QStringLiteral("Cannot remove hotkey: invalid index %1 or only one hotkey remaining").arg(index));
}

void SettingsViewModel::updateHotkey(int index, const HotkeyData& hotkey)
{
    const QString refusal = QStringLiteral("Cannot update hotkey: invalid index %1").arg(index);
    // This check runs now so a bad index is logged at once. replaceAt checks again when it runs,
    // because an earlier queued removal may have shortened the list by then.
    if (!inRange(index, m_hotkeyDataArray.size())) {
        tlog(refusal);
        return;
    }
    deferListChange(List::dictation, replaceAt(index, hotkey), refusal);
}

void SettingsViewModel::addCommandModeHotkey()
{
    deferListChange(List::commandMode, appendFn(), {});
}

void SettingsViewModel::removeCommandModeHotkey(int index)
{
    const QString refusal = QStringLiteral("Cannot remove command mode hotkey: invalid index %1").arg(index);
    if (!inRange(index, m_commandModeHotkeyDataArray.size())) {
        tlog(refusal);
        return;
    }
    // A minimum of 0 lets the command-mode list be emptied completely.
    deferListChange(List::commandMode, removeAt(index, 0), refusal);
}

void SettingsViewModel::updateCommandModeHotkey(int index, const HotkeyData& hotkey)
{
    const QString refusal = QStringLiteral("Cannot update command mode hotkey: invalid index %1").arg(index);
    if (!inRange(index, m_commandModeHotkeyDataArray.size())) {
        tlog(refusal);
        return;
    }
    deferListChange(List::commandMode, replaceAt(index, hotkey), refusal);
}

void SettingsViewModel::addHandsFreeHotkey()
{
    deferListChange(List::handsFree, appendFn(), {});
}

void SettingsViewModel::removeHandsFreeHotkey(int index)
{
    const QString refusal = QStringLiteral("Cannot remove hands-free hotkey: invalid index %1").arg(index);
    if (!inRange(index, m_handsFreeHotkeyDataArray.size())) {
        tlog(refusal);
        return;
    }
    deferListChange(List::handsFree, removeAt(index, 0), refusal);
}

void SettingsViewModel::updateHandsFreeHotkey(int index, const HotkeyData& hotkey)
{
    const QString refusal = QStringLiteral("Cannot update hands-free hotkey: invalid index %1").arg(index);
    if (!inRange(index, m_handsFreeHotkeyDataArray.size())) {
        tlog(refusal);
        return;
    }
    deferListChange(List::handsFree, replaceAt(index, hotkey), refusal);
}

// The QVariant overloads convert with fromVariant and then delegate, so they share the same
// guards.
void SettingsViewModel::updateHotkey(int index, const QVariant& hotkey)
{
    updateHotkey(index, fromVariant(hotkey));
}
void SettingsViewModel::updateCommandModeHotkey(int index, const QVariant& hotkey)
{
    updateCommandModeHotkey(index, fromVariant(hotkey));
}
void SettingsViewModel::updateHandsFreeHotkey(int index, const QVariant& hotkey)
{
    updateHandsFreeHotkey(index, fromVariant(hotkey));
}

} // namespace tarrow
