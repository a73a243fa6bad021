#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

namespace tarrow {

// Result codes of accessibility calls (the values other code and logs know them by).
enum class AXError : int {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    notImplemented = -25208,
    apiDisabled = -25211,
    actionUnsupported = -25206,
    noValue = -25212,
};

class AXNode;

// A handle on one element of another application. Copies share the element. A null handle
// stands for the zero reference.
class AXElement
{
public:
    AXElement() = default;
    explicit AXElement(std::shared_ptr<AXNode> node) : m_node(std::move(node)) {}

    AXNode* node() const { return m_node.get(); }
    bool isNull() const { return !m_node; }
    // The reference's address as the system would hand it out (for the corrupt-reference test).
    quintptr reference() const;
    // What the element is, independent of the handle: two reads of the same element give two
    // handles with one identity. Empty for a null handle.
    QString identity() const;

    // Elements compare by identity, not by handle (each read hands out a new handle).
    friend bool operator==(const AXElement& a, const AXElement& b)
    {
        return a.m_node == b.m_node || (a.m_node && b.m_node && a.identity() == b.identity());
    }
    friend size_t qHash(const AXElement& e, size_t seed = 0) { return qHash(e.identity(), seed); }

private:
    std::shared_ptr<AXNode> m_node;
};

// A character range (location, length) as the range value of the accessibility API.
struct AXRange
{
    qint64 location = 0;
    qint64 length = 0;
    friend bool operator==(const AXRange&, const AXRange&) = default;
};

// A point and a size in global screen coordinates, origin at the top left of the main screen.
struct AXPoint
{
    double x = 0;
    double y = 0;
    friend bool operator==(const AXPoint&, const AXPoint&) = default;
};

struct AXSize
{
    double width = 0;
    double height = 0;
    friend bool operator==(const AXSize&, const AXSize&) = default;
};

// Any other platform object, known only by its address (e.g. a corrupt reference).
struct AXOpaque
{
    quintptr address = 0;
    friend bool operator==(const AXOpaque&, const AXOpaque&) = default;
};

// An attribute value: nothing, text, flag, number, range, element, list of elements, opaque object,
// point, size.
using AXValue = std::variant<std::monostate, QString, bool, double, AXRange, AXElement, QList<AXElement>,
                             AXOpaque, AXPoint, AXSize>;

struct AXResult
{
    AXError error = AXError::success;
    AXValue value;
    bool hasValue() const { return !std::holds_alternative<std::monostate>(value); }
};

// References the system hands out for elements that are gone or corrupt.
inline bool isSentinelReference(quintptr address)
{
    return address == 0 || address == 0xBAADF00D || address == 0xDEADBEEF || address == 0xFEEDFACE;
}

// The textual description of a value that is not text ("true", "42", "{2, 0}"…).
QString describeAXValue(const AXValue& value);

// One element as a backend implements it. Calls may block for as long as the target application
// takes to answer; they may be made from any thread.
class AXNode
{
public:
    virtual ~AXNode() = default;
    virtual quintptr reference() const { return quintptr(this); }
    virtual AXResult attribute(const QString& name) = 0;
    virtual AXResult parameterizedAttribute(const QString& name, const AXValue& parameter) = 0;
    virtual AXError setAttribute(const QString& name, const AXValue& value) = 0;
    virtual AXError attributeNames(QStringList& names) = 0;

    // Stable identity of the element behind this handle (see AXElement::identity).
    virtual QString identity() const { return QString::number(reference(), 16); }
    // The process the element belongs to; none when it cannot be read.
    virtual std::optional<qint32> pid() { return std::nullopt; }
    // Performs a named action ("AXPress", "AXShowMenu").
    virtual AXError performAction(const QString& action)
    {
        Q_UNUSED(action);
        return AXError::actionUnsupported;
    }
};

inline quintptr AXElement::reference() const
{
    return m_node ? m_node->reference() : 0;
}

inline QString AXElement::identity() const
{
    return m_node ? m_node->identity() : QString();
}

} // namespace tarrow

// Elements travel in the explorers' result maps (QVariantMap).
Q_DECLARE_METATYPE(tarrow::AXElement)
