// Element identity, geometry, expanded state, rows, actions and the focus write over AT-SPI, and the
// windows of an application with their children from the application's accessible frame.
#include "platform/accessibility/linux/AtspiCalls.h"
#include "platform/accessibility/linux/AtspiNodes.h"
#include "platform/workspace/linux/X11Windows.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <atspi/atspi-constants.h>

namespace tarrow {

namespace {
// Each row costs one blocking call, so a table that claims more rows than this is cut to its first
// kMaxRows.
constexpr int kMaxRows = 15000;
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kTable = QStringLiteral("org.a11y.atspi.Table");

using namespace atspi;

// Reads a (bus name, object path) structure, the shape AT-SPI replies use for object references
// such as Parent and GetAccessibleAt.
AtspiRef refFrom(const QVariant& value)
{
    AtspiRef ref;
    const auto arg = value.value<QDBusArgument>();
    arg.beginStructure();
    arg >> ref.service >> ref.path;
    arg.endStructure();
    return ref;
}

// Screen extents (x, y, width, height) of a Component.
std::optional<QRectF> extentsOf(const QDBusConnection& bus, const AtspiRef& ref)
{
    auto out = call(bus, ref, kComponent, QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
    if (!out || out->isEmpty()) return std::nullopt;
    const auto arg = out->first().value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    arg.beginStructure();
    // The reply is one structure of four integers, read in the order the rectangle takes them.
    arg >> x >> y >> w >> h;
    arg.endStructure();
    return QRectF(x, y, w, h);
}

// One extents read serves both names. Any name other than AXPosition gets the size, so callers
// pass only names that isGeometry accepts.
AXResult geometry(const QDBusConnection& bus, const AtspiRef& ref, const QString& name)
{
    const auto rect = extentsOf(bus, ref);
    if (!rect) return {AXError::noValue, {}};
    if (name == QLatin1String("AXPosition")) return {AXError::success, AXPoint{rect->x(), rect->y()}};
    return {AXError::success, AXSize{rect->width(), rect->height()}};
}

bool isGeometry(const QString& name)
{
    return name == QLatin1String("AXPosition") || name == QLatin1String("AXSize");
}

// The action names an AT-SPI toolkit may give to what the other systems call AXPress / AXShowMenu.
bool actionMatches(const QString& wanted, const QString& offered)
{
    // Case is folded and spaces and underscores are dropped before an exact comparison.
    // "Show_Menu" becomes "showmenu" and matches AXShowMenu, while "Activate item" becomes
    // "activateitem" and matches nothing.
    const QString name = offered.toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('_'));
    if (wanted == QLatin1String("AXPress"))
        return name == QLatin1String("press") || name == QLatin1String("click") ||
               name == QLatin1String("activate") || name == QLatin1String("jump");
    if (wanted == QLatin1String("AXShowMenu"))
        return name == QLatin1String("showmenu") || name == QLatin1String("menu") ||
               name == QLatin1String("popup");
    // Any other wanted action never matches, so performAction runs toolkit actions only for
    // AXPress and AXShowMenu.
    return false;
}
} // namespace

// Receives the roles that AtspiObjectNode::role does not map itself; any role not listed here
// reports AXUnknown.
QString atspiExtraRole(uint role)
{
    switch (role) {
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
        return QStringLiteral("AXOutline");
    case ATSPI_ROLE_TREE_ITEM:
    case ATSPI_ROLE_TABLE_ROW:
        return QStringLiteral("AXRow");
    case ATSPI_ROLE_TOOL_BAR:
        return QStringLiteral("AXToolbar");
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
        return QStringLiteral("AXGroup");
    case ATSPI_ROLE_TABLE_CELL:
        return QStringLiteral("AXCell");
    case ATSPI_ROLE_PUSH_BUTTON:
        return QStringLiteral("AXButton");
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
        return QStringLiteral("AXStaticText");
    case ATSPI_ROLE_LIST:
        return QStringLiteral("AXList");
    default:
        return QStringLiteral("AXUnknown");
    }
}

QString AtspiObjectNode::identity() const
{
    // Joins the bus name and the object path: ":1.42" and "/org/a11y/atspi/accessible/7" give
    // ":1.42/org/a11y/atspi/accessible/7".
    return m_ref.service + m_ref.path.path();
}

std::optional<qint32> AtspiObjectNode::pid()
{
    // The process is asked of the bus daemon on every call, with no cache. Without the bus there
    // is no pid.
    auto bus = m_owner->bus();
    if (!bus) return std::nullopt;
    return processOf(*bus, m_ref.service);
}

AXResult AtspiObjectNode::extraAttribute(const QString& name)
{
    auto bus = m_owner->bus();
    // Without the accessibility bus, every extra attribute reports apiDisabled before its name is
    // looked at.
    if (!bus) return {AXError::apiDisabled, {}};
    if (isGeometry(name)) return geometry(*bus, m_ref, name);
    if (name == QLatin1String("AXExpanded") || name == QLatin1String("AXDisclosing") ||
        name == QLatin1String("AXFocused")) {
        const auto set = states(*bus, m_ref);
        if (!set) return {AXError::invalidUIElement, {}};
        // AXExpanded and AXDisclosing both read the EXPANDED state, and only AXFocused reads
        // FOCUSED. A failed state read is taken to mean the object is gone.
        const int state = name == QLatin1String("AXFocused") ? ATSPI_STATE_FOCUSED : ATSPI_STATE_EXPANDED;
        return {AXError::success, hasState(*set, state)};
    }
    if (name == QLatin1String("AXShowing")) {
        // Mapped and not hidden, it and all its ancestors: a closed menu's items are neither.
        const auto set = states(*bus, m_ref);
        if (!set) return {AXError::invalidUIElement, {}};
        return {AXError::success, hasState(*set, ATSPI_STATE_SHOWING) && hasState(*set, ATSPI_STATE_VISIBLE)};
    }
    if (name == QLatin1String("AXIdentifier")) {
        const auto id = property(*bus, m_ref, kAccessible, QStringLiteral("AccessibleId"));
        // An empty AccessibleId counts as no identifier.
        if (!id || id->toString().isEmpty()) return {AXError::noValue, {}};
        return {AXError::success, id->toString()};
    }
    if (name == QLatin1String("AXRows")) {
        // A table or tree table: the first cell of each row stands for the row.
        const auto rows = property(*bus, m_ref, kTable, QStringLiteral("NRows"));
        // Failing to read NRows is taken to mean the object offers no Table interface.
        if (!rows) return {AXError::attributeUnsupported, {}};
        QList<AXElement> list;
        // A negative NRows gives an empty list. Rows whose first cell cannot be read are skipped,
        // so the list can be shorter than the count.
        const int count = std::min(rows->toInt(), kMaxRows);
        for (int row = 0; row < count; ++row) {
            auto out = call(*bus, m_ref, kTable, QStringLiteral("GetAccessibleAt"), {row, 0});
            if (!out || out->isEmpty()) continue;
            list.append(AXElement(std::make_shared<AtspiObjectNode>(m_owner, refFrom(out->first()))));
        }
        return {AXError::success, list};
    }
    return {AXError::attributeUnsupported, {}};
}

AXError AtspiObjectNode::setExtraAttribute(const QString& name, const AXValue& value)
{
    if (name != QLatin1String("AXFocused")) return AXError::attributeUnsupported;
    const auto* on = std::get_if<bool>(&value);
    if (!on) return AXError::illegalArgument;
    // Clearing focus is reported as success without making any call.
    if (!*on) return AXError::success;
    auto bus = m_owner->bus();
    if (!bus) return AXError::apiDisabled;
    auto out = call(*bus, m_ref, kComponent, QStringLiteral("GrabFocus"));
    if (!out || out->isEmpty()) return AXError::cannotComplete;
    // GrabFocus answers with a boolean; false or an empty reply becomes cannotComplete.
    return out->first().toBool() ? AXError::success : AXError::cannotComplete;
}

// Pressing a selectable item (a row of a list or tree) selects it through its parent's Selection,
// which, unlike a toggle, leaves it selected when pressed twice.
static AXError selectInParent(const QDBusConnection& bus, const AtspiRef& ref)
{
    const auto set = states(bus, ref);
    // Only items that carry SELECTABLE can be pressed this way; for every other item there is no
    // press at all.
    if (!set || !hasState(*set, ATSPI_STATE_SELECTABLE)) return AXError::actionUnsupported;
    const auto parent = property(bus, ref, kAccessible, QStringLiteral("Parent"));
    // Parent comes back as an object reference structure; GetIndexInParent gives the item's
    // position among its parent's children, which is the index the parent's interfaces expect.
    auto index = call(bus, ref, kAccessible, QStringLiteral("GetIndexInParent"));
    if (!parent || !index || index->isEmpty()) return AXError::cannotComplete;
    const AtspiRef parentRef = refFrom(*parent);
    const int at = index->first().toInt();
    auto done =
        call(bus, parentRef, QStringLiteral("org.a11y.atspi.Selection"), QStringLiteral("SelectChild"), {at});
    if (done && !done->isEmpty() && done->first().toBool()) return AXError::success;
    // Toolkits without the Selection interface on tables select whole rows through Table.
    auto row = call(bus, parentRef, kTable, QStringLiteral("GetRowAtIndex"), {at});
    // No answer, or a negative row, means the child index maps to no table row.
    if (!row || row->isEmpty() || row->first().toInt() < 0) return AXError::cannotComplete;
    done = call(bus, parentRef, kTable, QStringLiteral("AddRowSelection"), {row->first().toInt()});
    if (!done || done->isEmpty()) return AXError::cannotComplete;
    return done->first().toBool() ? AXError::success : AXError::cannotComplete;
}

AXError AtspiObjectNode::performAction(const QString& action)
{
    auto bus = m_owner->bus();
    if (!bus) return AXError::apiDisabled;
    // Objects without the Action interface fail this read; for them a press can still be a
    // selection.
    auto count = property(*bus, m_ref, kAction, QStringLiteral("NActions"));
    if (!count)
        return action == QLatin1String("AXPress") ? selectInParent(*bus, m_ref) : AXError::actionUnsupported;
    // The first offered action whose name matches is run. Names that cannot be read are skipped,
    // so a later index can still match.
    for (int i = 0; i < count->toInt(); ++i) {
        auto name = call(*bus, m_ref, kAction, QStringLiteral("GetName"), {i});
        if (!name || name->isEmpty() || !actionMatches(action, name->first().toString())) continue;
        auto done = call(*bus, m_ref, kAction, QStringLiteral("DoAction"), {i});
        if (!done || done->isEmpty()) return AXError::cannotComplete;
        return done->first().toBool() ? AXError::success : AXError::cannotComplete;
    }
    // Actions exist but none matches. AXPress still falls back to selection, for example on a list
    // item whose only action has some other name.
    return action == QLatin1String("AXPress") ? selectInParent(*bus, m_ref) : AXError::actionUnsupported;
}

AXResult AtspiApplicationNode::windowsAttribute(const QString& name)
{
    // AXMainWindow is answered as the focused window through attribute, which handles
    // AXFocusedWindow itself.
    if (name == QLatin1String("AXMainWindow")) return attribute(QStringLiteral("AXFocusedWindow"));
    if (name != QLatin1String("AXWindows")) return {AXError::attributeUnsupported, {}};
    X11Windows& windows = m_owner->windows();
    QList<AXElement> list;
    // Gathers every window in the clientList order whose process is this application's.
    for (auto window : windows.clientList()) {
        if (windows.pid(window) == m_pid)
            list.append(AXElement(std::make_shared<X11WindowNode>(m_owner, window)));
    }
    // An application with no windows gets an empty list, with success.
    return {AXError::success, list};
}

std::optional<qint32> X11WindowNode::pid()
{
    // The window's process comes from the window list, not from the accessibility bus.
    return m_owner->windows().pid(m_window);
}

AXResult X11WindowNode::frameAttribute(const QString& name)
{
    // Only children and geometry come from the accessible frame; any other name is unsupported.
    if (name != QLatin1String("AXChildren") && !isGeometry(name)) return {AXError::attributeUnsupported, {}};
    auto bus = m_owner->bus();
    if (!bus) return {AXError::apiDisabled, {}};
    const auto windowPid = pid();
    if (!windowPid) return {AXError::noValue, {}};
    // The application's frames: the active one, else the one named like the window, else the first.
    const QString title = m_owner->windows().title(m_window).value_or(QString());
    // The registry root's children are taken as the applications, and each is matched to this
    // window by process.
    const AtspiRef registry{QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath(kRootPath)};
    std::optional<AtspiRef> frame;
    for (const AtspiRef& app : children(*bus, registry)) {
        if (processOf(*bus, app.service) != *windowPid) continue;
        std::optional<AtspiRef> named, first;
        // first is kept as the last fallback, and named records the first frame whose Name equals
        // the window title. An ACTIVE frame ends the search at once, before its own name is read.
        for (const AtspiRef& candidate : children(*bus, app)) {
            if (!first) first = candidate;
            if (const auto set = states(*bus, candidate); set && hasState(*set, ATSPI_STATE_ACTIVE)) {
                frame = candidate;
                break;
            }
            const auto candidateName = property(*bus, candidate, kAccessible, QStringLiteral("Name"));
            if (!named && candidateName && candidateName->toString() == title) named = candidate;
        }
        // With frames A "Docs" and B "Mail", none active, and a window titled "Mail", B is chosen.
        // With no title match, A is chosen.
        if (!frame) frame = named ? named : first;
        // An application with no frames leaves frame empty, so the next application of the same
        // process is tried.
        if (frame) break;
    }
    if (!frame) return {AXError::noValue, {}};
    // Position and size are the frame's extents, not those of the X window.
    if (isGeometry(name)) return geometry(*bus, *frame, name);
    QList<AXElement> list;
    for (const AtspiRef& child : children(*bus, *frame))
        list.append(AXElement(std::make_shared<AtspiObjectNode>(m_owner, child)));
    return {AXError::success, list};
}

} // namespace tarrow
