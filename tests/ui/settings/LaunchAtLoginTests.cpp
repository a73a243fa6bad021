// Launch at Login through the settings model on the XDG autostart entry: the switch creates and
// removes the file; a folder that cannot be written leaves the stored value and prints the line.
#include "SettingsFixture.h"

#include "platform/foundation/FileIO.h"
#include "platform/system/linux/XdgAutostartLoginItem.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

TEST_F(SettingsTest, LaunchAtLoginCreatesAndRemovesTheAutostartFile)
{
    const QString folder = dir.filePath(QStringLiteral("autostart"));
    XdgAutostartLoginItem item(folder, QStringLiteral("app.tarrow.Tarrow"),
                               QStringLiteral("/opt/tarrow/bin/Tarrow"));
    LaunchAtLoginManager manager(*prefs, item); // stored true: registers at once
    ASSERT_TRUE(QFile::exists(item.filePath()));
    SettingsServices services{*prefs, manager, item, screen, *session, nullptr, nullptr, {}};
    SettingsViewModel model(services);
    EXPECT_TRUE(model.launchAtLogin());

    model.setLaunchAtLogin(false);
    turn();
    EXPECT_FALSE(QFile::exists(item.filePath()));
    EXPECT_EQ(stored()["launchAtLogin"], false);
    model.setLaunchAtLogin(true);
    turn();
    EXPECT_TRUE(QFile::exists(item.filePath()));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(stored()["launchAtLogin"], true);
}

TEST_F(SettingsTest, AnUnwritableAutostartFolderLeavesTheStoredValue)
{
    // A plain file where the folder should be: refused even for root.
    const QString blocker = dir.filePath(QStringLiteral("autostart"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    XdgAutostartLoginItem item(blocker, QStringLiteral("app.tarrow.Tarrow"),
                               QStringLiteral("/opt/tarrow/bin/Tarrow"));
    turn(); // the fixture's own start-up registration stores its value first
    prefs->update([](Preferences& p) { p.launchAtLogin = false; });
    prefs->savePreferences();
    LaunchAtLoginManager manager(*prefs, item);
    SettingsServices services{*prefs, manager, item, screen, *session, nullptr, nullptr, {}};
    SettingsViewModel model(services);
    log.clear();
    model.setLaunchAtLogin(true);
    turn();
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to register launch at login: ")));
    EXPECT_EQ(stored()["launchAtLogin"], false);
}

TEST_F(SettingsTest, ASwitchOffInTheDesktopIsKeptAndTheSettingFollows)
{
    const QString folder = dir.filePath(QStringLiteral("autostart"));
    XdgAutostartLoginItem item(folder, QStringLiteral("app.tarrow.Tarrow"),
                               QStringLiteral("/opt/tarrow/bin/Tarrow"));
    for (const QByteArray& line :
         {QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false")}) {
        prefs->update([](Preferences& p) { p.launchAtLogin = true; });
        prefs->savePreferences();
        ASSERT_EQ(item.registerItem(), QString());
        // What a desktop's start-up settings write when the user unticks the entry.
        QByteArray entry = item.desktopEntry();
        entry.replace("X-GNOME-Autostart-enabled=true\n", "");
        entry += line + '\n';
        QFile file(item.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(entry);
        file.close();

        LaunchAtLoginManager manager(*prefs, item);
        SettingsServices services{*prefs, manager, item, screen, *session, nullptr, nullptr, {}};
        SettingsViewModel model(services);
        turn();
        EXPECT_FALSE(model.launchAtLogin()) << line.constData();
        EXPECT_EQ(stored()["launchAtLogin"], false) << line.constData();
        EXPECT_EQ(fileio::readAll(item.filePath()).value_or(QByteArray()), entry)
            << "the entry was rewritten";
    }
}

} // namespace
