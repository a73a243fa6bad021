#include "NotchFixture.h"

#include "platform/screen/OverlayWindow.h"

using namespace tarrow;
using namespace tarrow::test;

using NotchEngine = NotchFixture;

TEST_F(NotchEngine, ShowBuildsThePanelHiddenThenAnimatesIn)
{
    auto& n = makeNotch();
    n.show(laptop(), 0);
    ASSERT_NE(n.window(), nullptr);
    EXPECT_FALSE(n.isVisible()) << "the panel first lays out its hidden state";
    EXPECT_EQ(n.window()->geometry(), QRect(378, 0, 756, 491));
    ASSERT_NE(container(), nullptr);
    settle();
    EXPECT_TRUE(n.isVisible());
}
