// The sim element trees: what a fixture's values become, failing and hanging reads, writes.
#include "platform/accessibility/sim/SimAccessibility.h"

#include <gtest/gtest.h>
#include <thread>

using namespace tarrow;

namespace {

// Elements point to each other by name through "ref". Applications map a pid, written as a string,
// to an element name. Object values select a range, an opaque address, an error or a hang.
// "missing" has no entry under elements.
const Json kFixture = Json::parse(R"({
  "trusted": false,
  "systemWide": {"AXFocusedUIElement": {"ref": "field"}},
  "applications": {"7": "app"},
  "elements": {
    "app": {"AXWindows": [{"ref": "field"}, {"ref": "missing"}], "writeErrors": {"AXManualAccessibility": -25211}},
    "field": {"AXRole": "AXTextField", "AXValue": "abcdef", "AXNumber": 2.5, "AXFlag": true,
              "AXSelectedTextRange": {"range": [1, 2]}, "AXOdd": {"opaque": "0xFEEDFACE"},
              "AXBroken": {"error": -25202}, "AXNothing": null, "AXSlow": {"hang": "done"}}
  }
})");

TEST(SimAccessibilityTest, FixtureValuesBecomeTypedAttributeValues)
{
    SimAccessibility ax(kFixture);
    const AXElement field = ax.element("field");
    EXPECT_EQ(std::get<AXElement>(ax.systemWide().node()->attribute("AXFocusedUIElement").value), field);
    EXPECT_EQ(std::get<QString>(field.node()->attribute("AXValue").value), "abcdef");
    EXPECT_EQ(std::get<double>(field.node()->attribute("AXNumber").value), 2.5);
    EXPECT_EQ(std::get<bool>(field.node()->attribute("AXFlag").value), true);
    EXPECT_EQ(std::get<AXRange>(field.node()->attribute("AXSelectedTextRange").value), (AXRange{1, 2}));
    // The opaque address comes back as the number written as hex in the fixture string.
    EXPECT_EQ(std::get<AXOpaque>(field.node()->attribute("AXOdd").value).address, 0xFEEDFACE);
    EXPECT_EQ(field.node()->attribute("AXBroken").error, AXError::invalidUIElement);
    // An attribute the element lacks gives attributeUnsupported. An explicit null gives success
    // with no value.
    EXPECT_EQ(field.node()->attribute("AXMissing").error, AXError::attributeUnsupported);
    const AXResult nothing = field.node()->attribute("AXNothing");
    EXPECT_EQ(nothing.error, AXError::success);
    EXPECT_FALSE(nothing.hasValue());
    // The dangling "missing" reference is still kept, so the window list has two entries.
    EXPECT_EQ(std::get<QList<AXElement>>(ax.application(7).node()->attribute("AXWindows").value).size(), 2);
    EXPECT_EQ(
        std::get<QString>(field.node()->parameterizedAttribute("AXStringForRange", AXRange{2, 3}).value),
        "cde");
    // AXStringForRange takes a start and a length. {2, 3} gives "cde", while {5, 3} runs past the
    // six-character value and gives illegalArgument.
    EXPECT_EQ(field.node()->parameterizedAttribute("AXStringForRange", AXRange{5, 3}).error,
              AXError::illegalArgument);
}

TEST(SimAccessibilityTest, HangingReadsWaitForReleaseAndWritesAreRecorded)
{
    SimAccessibility ax(kFixture);
    QString late;
    // The reader blocks on AXSlow until releaseHangs is called. Spinning on hangingReads makes
    // sure the release comes after the read has started.
    std::thread reader(
        [&] { late = std::get<QString>(ax.element("field").node()->attribute("AXSlow").value); });
    while (ax.hangingReads() == 0)
        std::this_thread::yield();
    ax.releaseHangs();
    reader.join();
    EXPECT_EQ(late, "done");

    // Application 7 has a write error listed, so its write fails and is not recorded. Pid 8 has no
    // fixture entry, yet its write succeeds and is the one recorded.
    EXPECT_EQ(ax.application(7).node()->setAttribute("AXManualAccessibility", true), AXError::apiDisabled);
    EXPECT_EQ(ax.application(8).node()->setAttribute("AXManualAccessibility", true), AXError::success);
    ASSERT_EQ(ax.writes().size(), 1);
    EXPECT_EQ(ax.writes().first().pid, 8);

    // The fixture sets trusted to false. Asking with a prompt is counted once.
    EXPECT_FALSE(ax.isProcessTrusted(true));
    EXPECT_EQ(ax.trustPrompts(), 1);
}

TEST(SimAccessibilityTest, ValuesDescribeThemselvesAsText)
{
    EXPECT_EQ(describeAXValue(AXValue(QStringLiteral("x"))), "x");
    // Whole numbers lose their ".0", and a range is written as its two numbers in braces.
    EXPECT_EQ(describeAXValue(AXValue(42.0)), "42");
    EXPECT_EQ(describeAXValue(AXValue(0.5)), "0.5");
    EXPECT_EQ(describeAXValue(AXValue(true)), "true");
    EXPECT_EQ(describeAXValue(AXValue(AXRange{3, 4})), "{3, 4}");
}

} // namespace
