// The tray icon's "showMenuBarIcon" switch followed while the program runs: writes made by this
// process and edits of the defaults file by hand both turn the icon off and on without a restart.
#include "app/shell/MenuBarIconSwitch.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;
using tarrow::test::waitUntil;

namespace {

class MenuBarIcon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        icon = std::make_unique<MenuBarIconSwitch>(defaults);
        QObject::connect(icon.get(), &MenuBarIconSwitch::changed, [this](bool on) { seen.push_back(on); });
    }
    // Another program (an editor, a script) replacing the file.
    void writeByHand(const QByteArray& text)
    {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    }

    QTemporaryDir dir;
    QString path = dir.filePath("TarrowMac/defaults.conf");
    UserDefaults defaults{path};
    std::unique_ptr<MenuBarIconSwitch> icon;
    std::vector<bool> seen;
};

TEST_F(MenuBarIcon, IsOnWhileTheKeyIsAbsent)
{
    EXPECT_TRUE(icon->isOn());
    defaults.setValue("device_identifier", "X");
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(icon->isOn());
    EXPECT_TRUE(seen.empty()) << "another key changing leaves the icon alone";
}

TEST_F(MenuBarIcon, FollowsWritesOfThisProcess)
{
    defaults.setValue(MenuBarIconSwitch::key, false);
    ASSERT_TRUE(waitUntil([&] { return !icon->isOn(); }));
    defaults.setValue(MenuBarIconSwitch::key, true);
    ASSERT_TRUE(waitUntil([&] { return icon->isOn(); }));
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(MenuBarIcon, FollowsTheFileEditedByHand)
{
    defaults.setValue("device_identifier", "X"); // the file exists and is being watched
    waitUntil([] { return false; }, 200);
    writeByHand("[General]\ndevice_identifier=X\nshowMenuBarIcon=false\n");
    ASSERT_TRUE(waitUntil([&] { return !icon->isOn(); }));
    // Replaced again (a new file each time): still followed.
    writeByHand("[General]\ndevice_identifier=X\nshowMenuBarIcon=true\n");
    ASSERT_TRUE(waitUntil([&] { return icon->isOn(); }));
    writeByHand("[General]\nshowMenuBarIcon=false\n");
    ASSERT_TRUE(waitUntil([&] { return !icon->isOn(); }));
    // The file gone: the default again.
    QFile::remove(path);
    ASSERT_TRUE(waitUntil([&] { return icon->isOn(); }));
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true}));
}

TEST_F(MenuBarIcon, StartsFromTheStoredValue)
{
    defaults.setValue(MenuBarIconSwitch::key, false);
    MenuBarIconSwitch second(defaults);
    EXPECT_FALSE(second.isOn());
}

} // namespace
