// A kill -9 while the toast text is being typed never leaves a broken settings file, and every
// other value survives.
#include "SettingsHarness.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace tarrow;

TEST(SettingsCrashLoop, KilledWhileTypingLeavesAReadableFileWithEveryOtherValue)
{
    // The directory is shared by the seeding harness, every typist process and every checking
    // harness, so each round starts from whatever the previous kill left on disk.
    QTemporaryDir dir;
    {
        test::SettingsHarness seed;
        seed.reset(dir.path());
        // The four values are saved once before any typist runs; every round must read exactly
        // these back, whichever moment of a write the kill interrupted.
        seed.userPreferences().update([](Preferences& p) {
            p.hideBar = true;
            p.muteNotifications = true;
            p.privacyMode = false;
            p.selectedLanguages = {AppLanguage::german};
        });
        ASSERT_TRUE(seed.userPreferences().savePreferences());
    }
    const QString file = QDir(dir.path()).filePath(QStringLiteral("data"));
    auto* generator = QRandomGenerator::global();
    for (int round = 0; round < 12; ++round) {
        QProcess typist;
        typist.start(QStringLiteral(TARROW_SETTINGS_TYPIST), {dir.path()});
        // The typist's first output is taken as the sign that it is running; the random delay that
        // follows is measured from there.
        ASSERT_TRUE(typist.waitForReadyRead(20000)) << "typist did not start";
        // bounded(5, 120) yields 5 to 119 ms, so across the 12 rounds the kill lands at different
        // points of the typing.
        QThread::msleep(generator->bounded(5, 120));
        typist.kill(); // SIGKILL
        ASSERT_TRUE(typist.waitForFinished(10000));

        // A fresh harness reads the directory as a new start would, once the killed process is
        // gone.
        test::SettingsHarness check;
        check.reset(dir.path());
        SCOPED_TRACE(round);
        EXPECT_EQ(check.stored(QStringLiteral("preferences.json"), QStringLiteral("hideBar")),
                  QVariant(true));
        EXPECT_EQ(check.stored(QStringLiteral("preferences.json"), QStringLiteral("muteNotifications")),
                  QVariant(true));
        EXPECT_EQ(check.stored(QStringLiteral("preferences.json"), QStringLiteral("privacyMode")),
                  QVariant(false));
        EXPECT_EQ(check.stored(QStringLiteral("preferences.json"), QStringLiteral("selectedLanguages")),
                  QVariant(QVariantList{QStringLiteral("de")}));
        const QString typed =
            check.stored(QStringLiteral("preferences.json"), QStringLiteral("customToastText")).toString();
        // The stored text passes only as a prefix of the repeated alphabet: "abcde" passes, while
        // "abd" would fail.
        EXPECT_TRUE(QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(1000).startsWith(typed));
        // Nothing was moved aside as unreadable.
        EXPECT_TRUE(QDir(check.files().preferencesDirectory())
                        .entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files)
                        .isEmpty());
    }
    Q_UNUSED(file);
}
