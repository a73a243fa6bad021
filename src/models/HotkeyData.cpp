/*
 * Describes, compares, prints and serializes keyboard shortcuts. A constant table of modifier keys
 * gives each trigger its stored name, its on-screen label and its side, and a second table names
 * ordinary keys by code. makeModifierHotkey builds a record from the modifier table, and
 * displayString turns a record into text through both tables. fromJson and toJson move records to
 * and from preferences.json, upgrading the older Fn form on the way in.
 */
#include "models/HotkeyData.h"

#include "models/JsonReader.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace tarrow {

namespace {

// Short labels are the key names a Linux keyboard prints (no Apple key symbols); the names are
// what preferences.json stores and stay as they are. Right Ctrl plays Fn on X11, so that is the
// key the user is told to press for it.
constexpr std::array<ModifierKeyInfo, 12> kModifierKeys{{
    {176, "F5", u8"F5", false},
    {177, "F4", u8"F4", false},
    {178, "F6", u8"F6", false},
    {59, "Left Control", u8"Ctrl", false},
    {62, "Right Control", u8"Right Ctrl", true},
    {58, "Left Option", u8"Alt", false},
    {61, "Right Option", u8"Right Alt", true},
    {56, "Left Shift", u8"Shift", false},
    {60, "Right Shift", u8"Right Shift", true},
    {55, "Left Command", u8"Super", false},
    {54, "Right Command", u8"Right Super", true},
    {63, "Fn", u8"Right Ctrl", false},
}};

// The keys a shortcut can start with on X11, in the order texts name them. F4-F6 are special
// Apple keys that no X key maps to.
constexpr std::array<std::uint16_t, 5> kPressableModifiers{63, 59, 58, 55, 56};

// Names of the ordinary keys 0..53; empty where a code has no name.
constexpr std::array<const char*, 54> kCharacterNames{
    "A",  "S", "D", "F", "H", "G", "Z",   "X",     "C",      "V",      "",  "B",     "Q", "W",
    "E",  "R", "Y", "T", "1", "2", "3",   "4",     "6",      "5",      "=", "9",     "7", "-",
    "8",  "0", "]", "O", "U", "[", "I",   "P",     "Return", "L",      "J", "'",     "K", ";",
    "\\", ",", "/", "N", "M", ".", "Tab", "Space", "`",      "Delete", "",  "Escape"};

// The labels are UTF-8 byte strings, so they must be read as UTF-8 and not as Latin-1.
QString fromU8(const char8_t* s)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(s));
}

// Works on a copy, so equality can compare key lists without reordering the records themselves.
std::vector<std::uint16_t> sorted(std::vector<std::uint16_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

const ModifierKeyInfo* modifierKeyInfo(std::uint16_t keyCode)
{
    for (const auto& info : kModifierKeys)
        if (info.keyCode == keyCode) return &info;
    return nullptr;
}

QString fnKeyLabel()
{
    // The result is dereferenced without a check, so the modifier table must keep a row for
    // fnKeyCode; that row's short label is "Right Ctrl".
    return fromU8(modifierKeyInfo(HotkeyData::fnKeyCode)->shortLabel);
}

QStringList shortcutModifierNames()
{
    QStringList names;
    // Follows kPressableModifiers, giving "Right Ctrl", "Ctrl", "Alt", "Super", "Shift"; all five
    // codes have rows in the table.
    for (auto code : kPressableModifiers)
        names << fromU8(modifierKeyInfo(code)->shortLabel);
    return names;
}

std::optional<QString> keyCodeCharacterName(std::uint16_t keyCode)
{
    // Codes past the table and empty slots give nullopt: 36 gives "Return", while 10 and 52 give
    // nothing.
    if (keyCode >= kCharacterNames.size() || kCharacterNames[keyCode][0] == '\0') return std::nullopt;
    return QString::fromLatin1(kCharacterNames[keyCode]);
}

bool HotkeyData::operator==(const HotkeyData& other) const
{
    // Sorting makes order irrelevant but keeps duplicates, so {56, 56} does not equal {56}.
    return keyCode == other.keyCode && sorted(additionalModifiers) == sorted(other.additionalModifiers) &&
           sorted(nonModifierKeys) == sorted(other.nonModifierKeys) &&
           isModifierOnlyTrigger == other.isModifierOnlyTrigger;
}

QString HotkeyData::displayString() const
{
    const ModifierKeyInfo* trigger = modifierKeyInfo(keyCode);
    // A modifier trigger found in the table shows its short label; any other record shows its
    // stored keyName.
    QString text = isModifierOnlyTrigger && trigger ? fromU8(trigger->shortLabel) : keyName;

    QStringList labels;
    for (auto code : additionalModifiers)
        if (const auto* info = modifierKeyInfo(code)) labels << fromU8(info->shortLabel);
    if (!labels.isEmpty()) text += QStringLiteral(" + ") + labels.join(QStringLiteral(" + "));

    if (!nonModifierKeys.empty()) {
        QStringList names;
        for (auto code : nonModifierKeys)
            names << keyCodeCharacterName(code).value_or(QStringLiteral("Key") + QString::number(code));
        text += QStringLiteral(" + ") + names.join(QStringLiteral(" + "));
    }
    return text;
}

HotkeyData HotkeyData::fromJson(const Json& object)
{
    JsonReader r(object);
    HotkeyData h;
    h.keyCode = r.required<std::uint16_t>("keyCode");
    h.modifiers = r.required<std::uint64_t>("modifiers");
    h.keyName = r.required<QString>("keyName");
    h.isModifierOnlyTrigger = r.requiredIfPresent<bool>("isModifierOnlyTrigger", false);
    h.isRightModifier = r.requiredIfPresent<bool>("isRightModifier", false);
    // A list that is present but null is not an array and throws; only an absent key leaves the
    // list empty.
    if (object.contains("additionalModifiers"))
        h.additionalModifiers =
            JsonReader::readArray<std::uint16_t>(object["additionalModifiers"], "additionalModifiers");
    if (object.contains("nonModifierKeys"))
        h.nonModifierKeys =
            JsonReader::readArray<std::uint16_t>(object["nonModifierKeys"], "nonModifierKeys");
    // Older files stored the Fn shortcut as key code 0 with the function-key flag.
    if (h.keyCode == 0 && h.modifiers == functionKeyFlag) {
        // Only the exact pair of keyCode 0 and modifiers equal to the flag is rewritten, and
        // keyName is kept as read.
        h.keyCode = fnKeyCode;
        h.modifiers = 0;
        h.isModifierOnlyTrigger = true;
    }
    return h;
}

Json HotkeyData::toJson() const
{
    Json j = Json::object();
    j["keyCode"] = keyCode;
    j["modifiers"] = modifiers;
    // Every key is written, empty lists included, so a record saved here never relies on
    // fromJson's fallbacks.
    j["keyName"] = keyName.toStdString();
    j["isModifierOnlyTrigger"] = isModifierOnlyTrigger;
    j["isRightModifier"] = isRightModifier;
    j["additionalModifiers"] = additionalModifiers;
    j["nonModifierKeys"] = nonModifierKeys;
    return j;
}

std::optional<HotkeyData> makeModifierHotkey(std::uint16_t keyCode,
                                             std::vector<std::uint16_t> additionalModifiers,
                                             std::vector<std::uint16_t> nonModifierKeys)
{
    const ModifierKeyInfo* info = modifierKeyInfo(keyCode);
    // Any code outside the modifier table, such as an ordinary letter key, gives nullopt; F4 to F6
    // have rows and succeed.
    if (!info) return std::nullopt;
    HotkeyData h;
    h.keyCode = keyCode;
    h.modifiers = 0;
    // keyName gets the long table name, such as "Right Control", while displayString shows the
    // short label.
    h.keyName = QString::fromLatin1(info->name);
    h.additionalModifiers = std::move(additionalModifiers);
    h.nonModifierKeys = std::move(nonModifierKeys);
    h.isModifierOnlyTrigger = true;
    h.isRightModifier = info->isRightSide;
    return h;
}

const HotkeyData& defaultFnHotkey()
{
    // Built once on first use; every call returns a reference to this one object.
    static const HotkeyData fn = [] {
        HotkeyData h;
        h.keyCode = HotkeyData::fnKeyCode;
        h.keyName = QStringLiteral("Fn");
        h.isModifierOnlyTrigger = true;
        return h;
    }();
    return fn;
}

std::vector<HotkeyData> hotkeyListFromJson(const Json& array, const char* key)
{
    // The key names the list only in this error. A bad element throws from HotkeyData::fromJson
    // and fails the whole list.
    if (!array.is_array())
        throw DecodeError(QStringLiteral("\"%1\" is not an array").arg(QLatin1String(key)));
    std::vector<HotkeyData> out;
    for (const auto& e : array)
        out.push_back(HotkeyData::fromJson(e));
    return out;
}

Json hotkeyListToJson(const std::vector<HotkeyData>& list)
{
    Json a = Json::array();
    for (const auto& h : list)
        a.push_back(h.toJson());
    return a;
}

} // namespace tarrow
