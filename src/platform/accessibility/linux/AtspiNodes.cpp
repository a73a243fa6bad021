/*
 * Answers element attributes of other applications over AT-SPI for accessible objects, the
 * system-wide element, applications and windows. Every read first asks the owning
 * AtspiAccessibility for the accessibility bus, then makes blocking calls, so one attribute can
 * take several round trips. The system-wide focused element is found by taking the process of the
 * active X window and searching that process's accessible tree for a FOCUSED object. Text ranges
 * pass between the toolkit's offsets and characters using the per-application unit from
 * textOffsetUnit.
 */
#include "platform/accessibility/linux/AtspiNodes.h"
#include "platform/accessibility/linux/AtspiCalls.h"

#include "platform/accessibility/AXTextOffsets.h"
#include "platform/workspace/linux/X11Windows.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QQueue>
#include <atspi/atspi-constants.h>

namespace tarrow {

namespace {
// The focus search examines at most this many objects in each application with a matching process;
// each object costs at least two blocking calls.
constexpr int kMaxSearchedObjects = 1500;
const QString kText = QStringLiteral("org.a11y.atspi.Text");

using namespace atspi;
} // namespace

std::optional<AtspiRef> atspiFocusedObject(const QDBusConnection& bus, qint32 pid)
{
    // Every registered application with the wanted process is searched in turn, and the first
    // FOCUSED object found is returned.
    const AtspiRef registry{QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath(kRootPath)};
    for (const AtspiRef& app : children(bus, registry)) {
        if (processOf(bus, app.service) != pid) continue;
        // Breadth-first through what is showing, bounded: a huge tree must not stall the read.
        QQueue<AtspiRef> queue;
        queue.enqueue(app);
        int visited = 0;
        // visited is compared before it grows, so at most kMaxSearchedObjects objects are dequeued
        // for each application.
        while (!queue.isEmpty() && visited++ < kMaxSearchedObjects) {
            const AtspiRef ref = queue.dequeue();
            const auto set = states(bus, ref);
            if (set && hasState(*set, ATSPI_STATE_FOCUSED)) return ref;
            // The FOCUSED test comes first, so a focused object is returned even when it is not
            // showing. Branches that are not showing are not expanded; the root path and objects
            // whose states cannot be read are still expanded.
            if (ref.path.path() != kRootPath && set && !hasState(*set, ATSPI_STATE_SHOWING)) continue;
            for (const AtspiRef& child : children(bus, ref))
                queue.enqueue(child);
        }
    }
    return std::nullopt;
}

AXResult AtspiObjectNode::role()
{
    auto bus = m_owner->bus();
    if (!bus) return {AXError::apiDisabled, {}};
    auto out = call(*bus, m_ref, kAccessible, QStringLiteral("GetRole"));
    if (!out || out->isEmpty()) return {AXError::invalidUIElement, {}};
    const uint role = out->first().toUInt();
    // The state set matters only for the text roles. When it cannot be read it counts as empty,
    // which makes every text role AXTextArea.
    const auto set = states(*bus, m_ref).value_or(0);
    switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return {AXError::success, QStringLiteral("AXSecureTextField")};
    case ATSPI_ROLE_ENTRY:
        return {AXError::success, QStringLiteral("AXTextField")};
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_DOCUMENT_TEXT:
        return {AXError::success, hasState(set, ATSPI_STATE_SINGLE_LINE) ? QStringLiteral("AXTextField")
                                                                         : QStringLiteral("AXTextArea")};
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
        return {AXError::success, QStringLiteral("AXWebArea")};
    case ATSPI_ROLE_COMBO_BOX:
        return {AXError::success, QStringLiteral("AXComboBox")};
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
        return {AXError::success, QStringLiteral("AXWindow")};
    case ATSPI_ROLE_APPLICATION:
        return {AXError::success, QStringLiteral("AXApplication")};
    default:
        return {AXError::success, atspiExtraRole(role)};
    }
}

std::optional<QString> AtspiObjectNode::text(int start, int end)
{
    auto bus = m_owner->bus();
    if (!bus) return std::nullopt;
    // Offsets are in the toolkit's own unit, and an end of -1 asks for the text up to its end.
    auto out = call(*bus, m_ref, kText, QStringLiteral("GetText"), {start, end});
    if (!out || out->isEmpty()) return std::nullopt;
    return out->first().toString();
}

std::optional<AXRange> AtspiObjectNode::selection()
{
    auto bus = m_owner->bus();
    if (!bus) return std::nullopt;
    auto selections = call(*bus, m_ref, kText, QStringLiteral("GetNSelections"));
    // Only the first selection is reported. Its start and end are put in order, so start 7 and end
    // 3 give location 3, length 4.
    if (selections && !selections->isEmpty() && selections->first().toInt() > 0) {
        auto range = call(*bus, m_ref, kText, QStringLiteral("GetSelection"), {0});
        if (range && range->size() >= 2) {
            const int a = range->at(0).toInt(), b = range->at(1).toInt();
            return AXRange{std::min(a, b), std::abs(b - a)};
        }
    }
    // With no selection, the caret stands for an empty range at its offset.
    auto caret = property(*bus, m_ref, kText, QStringLiteral("CaretOffset"));
    if (!caret) return std::nullopt;
    return AXRange{caret->toInt(), 0};
}

AXResult AtspiObjectNode::attribute(const QString& name)
{
    if (name == QLatin1String("AXRole")) return role();
    if (name == QLatin1String("AXValue")) {
        if (auto value = text(0, -1)) return {AXError::success, *value};
        return {AXError::noValue, {}};
    }
    if (name == QLatin1String("AXSelectedTextRange")) {
        auto range = selection();
        if (!range) return {AXError::noValue, {}};
        const auto all = text(0, -1);
        // Without the full text the offsets cannot be converted, so the toolkit's raw range is
        // returned.
        if (!all) return {AXError::success, *range};
        return {AXError::success,
                AXTextOffsets::charactersFromOffsets(*all, *range, m_owner->textOffsetUnit(m_ref.service))};
    }
    if (name == QLatin1String("AXSelectedText")) {
        auto range = selection();
        if (!range) return {AXError::noValue, {}};
        if (range->length == 0) return {AXError::success, QString()};
        // The range comes from the toolkit in its own offsets, so it goes back to GetText without
        // conversion.
        if (auto value = text(int(range->location), int(range->location + range->length)))
            return {AXError::success, *value};
        return {AXError::noValue, {}};
    }
    if (name == QLatin1String("AXTitle") || name == QLatin1String("AXDescription")) {
        auto bus = m_owner->bus();
        const QString prop =
            name == QLatin1String("AXTitle") ? QStringLiteral("Name") : QStringLiteral("Description");
        // A missing bus is reported like a missing property, as noValue rather than apiDisabled.
        auto value = bus ? property(*bus, m_ref, kAccessible, prop) : std::nullopt;
        if (!value) return {AXError::noValue, {}};
        return {AXError::success, value->toString()};
    }
    if (name == QLatin1String("AXChildren")) {
        auto bus = m_owner->bus();
        if (!bus) return {AXError::apiDisabled, {}};
        QList<AXElement> list;
        for (const auto& child : children(*bus, m_ref))
            list.append(AXElement(std::make_shared<AtspiObjectNode>(m_owner, child)));
        return {AXError::success, list};
    }
    // Every other name, geometry, states, identifier and rows among them, is handled by
    // extraAttribute.
    return extraAttribute(name);
}

AXResult AtspiObjectNode::parameterizedAttribute(const QString& name, const AXValue& parameter)
{
    const auto* range = std::get_if<AXRange>(&parameter);
    if (name != QLatin1String("AXStringForRange") || !range) return {AXError::attributeUnsupported, {}};
    const auto all = text(0, -1);
    // The requested range is in characters and is turned into the toolkit's offsets before
    // GetText. When the full text cannot be read, the range is used as given.
    const AXRange offsets =
        all ? AXTextOffsets::offsetsFromCharacters(*all, *range, m_owner->textOffsetUnit(m_ref.service))
            : *range;
    if (auto value = text(int(offsets.location), int(offsets.location + offsets.length)))
        return {AXError::success, *value};
    // A failed read is reported as an illegal argument.
    return {AXError::illegalArgument, {}};
}

AXError AtspiObjectNode::setAttribute(const QString& name, const AXValue& value)
{
    return setExtraAttribute(name, value);
}

AXError AtspiObjectNode::attributeNames(QStringList& names)
{
    // Only the core attributes are listed; the ones extraAttribute answers can be read but are not
    // named here.
    names = {
        QStringLiteral("AXRole"),         QStringLiteral("AXValue"), QStringLiteral("AXSelectedTextRange"),
        QStringLiteral("AXSelectedText"), QStringLiteral("AXTitle"), QStringLiteral("AXDescription"),
        QStringLiteral("AXChildren")};
    return AXError::success;
}

AXResult AtspiSystemNode::attribute(const QString& name)
{
    if (name != QLatin1String("AXFocusedUIElement")) return {AXError::attributeUnsupported, {}};
    auto bus = m_owner->bus();
    if (!bus) return {AXError::apiDisabled, {}};
    // The front application is the process of the active window in the window list.
    auto window = m_owner->windows().activeWindow();
    auto pid = window ? m_owner->windows().pid(*window) : std::nullopt;
    if (!pid) return {AXError::noValue, {}};
    auto focused = atspiFocusedObject(*bus, *pid);
    if (!focused) return {AXError::noValue, {}};
    return {AXError::success, AXElement(std::make_shared<AtspiObjectNode>(m_owner, *focused))};
}

AXError AtspiSystemNode::attributeNames(QStringList& names)
{
    names = {QStringLiteral("AXFocusedUIElement")};
    return AXError::success;
}

AXResult AtspiApplicationNode::attribute(const QString& name)
{
    if (name == QLatin1String("AXRole")) return {AXError::success, QStringLiteral("AXApplication")};
    if (name != QLatin1String("AXFocusedWindow")) return windowsAttribute(name);
    X11Windows& windows = m_owner->windows();
    // The active window wins when it belongs to this process. Otherwise the first window in
    // clientList order with this process is chosen.
    if (auto active = windows.activeWindow(); active && windows.pid(*active) == m_pid)
        return {AXError::success, AXElement(std::make_shared<X11WindowNode>(m_owner, *active))};
    for (auto window : windows.clientList()) {
        if (windows.pid(window) == m_pid)
            return {AXError::success, AXElement(std::make_shared<X11WindowNode>(m_owner, window))};
    }
    return {AXError::noValue, {}};
}

AXError AtspiApplicationNode::setAttribute(const QString& name, const AXValue& value)
{
    // Turning on either name is treated as a request for accessibility and goes to the one
    // desktop-wide switch.
    if (name != QLatin1String("AXManualAccessibility") && name != QLatin1String("AXEnhancedUserInterface"))
        return AXError::attributeUnsupported;
    const auto* on = std::get_if<bool>(&value);
    if (!on) return AXError::illegalArgument;
    if (!*on) return AXError::success; // the desktop-wide switch is never turned off for one application
    return m_owner->enableDesktopAccessibility() ? AXError::success : AXError::cannotComplete;
}

AXError AtspiApplicationNode::attributeNames(QStringList& names)
{
    names = {QStringLiteral("AXRole"), QStringLiteral("AXFocusedWindow")};
    return AXError::success;
}

AXResult X11WindowNode::attribute(const QString& name)
{
    if (name == QLatin1String("AXRole")) return {AXError::success, QStringLiteral("AXWindow")};
    if (name == QLatin1String("AXTitle")) {
        // The title comes from the window list; the remaining attributes come from the matching
        // accessible frame.
        if (auto title = m_owner->windows().title(m_window)) return {AXError::success, *title};
        return {AXError::noValue, {}};
    }
    return frameAttribute(name);
}

AXError X11WindowNode::attributeNames(QStringList& names)
{
    names = {QStringLiteral("AXRole"), QStringLiteral("AXTitle")};
    return AXError::success;
}

} // namespace tarrow
