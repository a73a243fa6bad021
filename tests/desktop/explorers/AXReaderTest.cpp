// Blocking reads for the explorers' worker: values of the wrong type count as absent, a stopped
// reader reads nothing, and a guarded read gives up after half a second, with a cap on reads that
// still hang.
#include "ExplorerTestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

TEST(AXReaderTest, TypedReadsAndStop)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility ax(Json::parse(R"({"elements": {
        "e": {"AXRole": "AXRow", "AXTitle": 3, "AXPosition": {"point": [1, 2]}, "AXExpanded": "yes",
              "AXChildren": [{"ref": "e"}]}}})"));
    const AXElement e = ax.element("e");
    auto stop = std::make_shared<std::atomic_bool>(false);
    const AXReader reader(guards, stop);
    EXPECT_EQ(reader.string(e, "AXRole"), "AXRow");
    EXPECT_FALSE(reader.string(e, "AXTitle"));
    EXPECT_FALSE(reader.flag(e, "AXExpanded"));
    EXPECT_EQ(reader.point(e, "AXPosition"), (AXPoint{1, 2}));
    EXPECT_FALSE(reader.size(e, "AXPosition"));
    EXPECT_EQ(reader.children(e).size(), 1);
    EXPECT_FALSE(reader.string(AXElement(), "AXRole"));

    const int reads = ax.readCount();
    stop->store(true);
    EXPECT_FALSE(reader.string(e, "AXRole"));
    EXPECT_TRUE(reader.children(e).isEmpty());
    EXPECT_EQ(reader.perform(e, "AXPress"), AXError::cannotComplete);
    EXPECT_EQ(ax.readCount(), reads);
}

TEST(AXReaderTest, GuardedReadGivesUpAndCapsHangingReads)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility ax(Json::parse(R"({"elements": {
        "slow": {"AXRole": "AXTextField", "AXValue": {"hang": "late"}},
        "fast": {"AXRole": "AXTextField", "AXValue": "now"}}})"));
    const AXReader reader(guards);
    EXPECT_EQ(reader.guardedString(ax.element("fast"), "AXValue"), "now");

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(reader.guardedString(ax.element("slow"), "AXValue"));
    EXPECT_GE(timer.elapsed(), 450);
    for (int i = 0; i < 3; ++i)
        reader.guardedString(ax.element("slow"), "AXValue");
    ASSERT_EQ(ax.hangingReads(), 4);
    // Four reads still hang: the next one is refused without starting another worker.
    EXPECT_FALSE(reader.guardedString(ax.element("fast"), "AXValue"));
    EXPECT_EQ(ax.hangingReads(), 4);

    ax.releaseHangs();
    ASSERT_TRUE(waitUntil([&] { return ax.hangingReads() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return reader.guardedString(ax.element("fast"), "AXValue") == "now"; }));
}

} // namespace
