/*
 * Tests the sound-effect player and the ducking launcher against a simulated sound system and
 * simulated audio hardware, judging results by captured log lines and by files that the launched
 * tool writes. The effects tests check that sounds come from the bundled resources or from a given
 * folder, load only when first asked for, and that a missing file fails quietly and is reported
 * once. The ducker tests launch a small shell script written into a temporary folder, so the
 * arguments it received and whether it caught SIGTERM can still be read after the launcher is
 * gone.
 */
#include "audio/ducking/PrivateDucker.h"
#include "audio/effects/AudioEffectsPlayer.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/audio/sim/SimSystemSounds.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

// Building the player creates only the start sound. Asking for the end and premium sounds creates
// one each, for three in all, and playing the end sound afterwards creates nothing new.
TEST(AudioEffectsPlayer, ShipsItsSoundsAndLoadsEachOnce)
{
    LogCapture log;
    SimSystemSounds sounds;
    AudioEffectsPlayer player(sounds);
    EXPECT_TRUE(log.contains(QStringLiteral("AudioEffectsPlayer startSound: Optional(1)")));
    EXPECT_EQ(sounds.createdCount(), 1) << "only the start sound is loaded up front";
    ASSERT_TRUE(player.endSound());
    ASSERT_TRUE(player.premiumSound());
    player.play(player.endSound());
    EXPECT_EQ(sounds.createdCount(), 3);
    EXPECT_EQ(sounds.played(), QStringList{QStringLiteral(":/sounds/end-4.wav")});
}

TEST(AudioEffectsPlayer, AMissingSoundIsReportedOnceAndStaysSilent)
{
    QTemporaryDir dir;
    QFile::copy(QStringLiteral(":/sounds/start-4.wav"), dir.filePath(QStringLiteral("start-4.wav")));
    LogCapture log;
    SimSystemSounds sounds;
    // The folder holds only the start sound, so the end sound cannot load. Asking for it twice
    // must log the failure once, and playing the empty result plays nothing.
    AudioEffectsPlayer player(sounds, dir.path());
    EXPECT_FALSE(player.endSound());
    EXPECT_FALSE(player.endSound());
    player.play(player.endSound());
    EXPECT_EQ(log.lines().filter(QStringLiteral("Failed to load audio file: end-4.wav")).size(), 1);
    EXPECT_TRUE(sounds.played().isEmpty());
}

namespace {

// A stand-in tool that records its arguments and, like the real one, restores on SIGTERM.
class DuckerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString tool;
    SimAudioHardware sim;
    LogCapture log;

    void SetUp() override
    {
        tool = dir.filePath(QStringLiteral("ducker"));
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script traps TERM to write "restored" into the file term and exit. It writes its
        // arguments to a temporary file and then renames it, so a poll of args never sees a
        // half-written line. It then loops until it is signalled.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "trap 'echo restored > \"%1/term\"; exit 0' TERM\n"
                                    "echo \"$@\" > \"%1/args.tmp\" && mv \"%1/args.tmp\" \"%1/args\"\n"
                                    "while :; do sleep 0.02; done\n")
                         .arg(dir.path())
                         .toUtf8());
        script.close();
        // Owner execute permission lets the file be launched directly as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString read(const QString& name)
    {
        QFile f(dir.filePath(name));
        // Gives an empty string while the file does not exist yet, which is the condition the
        // waits below poll on.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
};

} // namespace

TEST_F(DuckerTest, PassesOutputDevicesAndStopsWithSigtermAfterTheObjectIsGone)
{
    // Fields are uid, name, inputs, outputs, rate and the aggregate flag. The mic has no outputs
    // and is left out of the arguments. The speakers, the headset and the aggregate all have
    // outputs and appear in order of addition, giving "-devices a,b,c".
    const AudioDeviceID a = sim.addDevice({"a", "Speakers", 0, 2, 48000, false, {}});
    sim.addDevice({"mic", "Mic", 1, 0, 48000, false, {}});
    const AudioDeviceID b = sim.addDevice({"b", "Headset", 1, 2, 48000, false, {}});
    const AudioDeviceID c = sim.addDevice({"c", "Aggregate", 2, 2, 48000, true, {}});
    {
        PrivateDucker ducker(sim, tool);
        ducker.start();
        ASSERT_TRUE(ducker.isRunning());
        EXPECT_FALSE(log.contains(QStringLiteral("Launched . with pid ")))
            << "the launch does not wait for the child on the calling (UI) thread";
        // The script starts on its own schedule, so this waits for the rename into args before
        // comparing it.
        ASSERT_TRUE(test::waitUntil([&] { return !read(QStringLiteral("args")).isEmpty(); }));
        EXPECT_EQ(read(QStringLiteral("args")),
                  QStringLiteral("-volume 0.05 -devices %1,%2,%3").arg(a).arg(b).arg(c));
        EXPECT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("Launched . with pid ")); }));
        // A second launch while the tool still runs is refused and logged instead of starting
        // another process.
        ducker.launch(tool, {});
        EXPECT_TRUE(log.contains(QStringLiteral("Process already running")));
    } // destroying the launcher must not kill the tool hard
    // The term file can only say "restored" if the trap ran, which a catchable SIGTERM allows and
    // a hard kill would not.
    EXPECT_TRUE(log.contains(QStringLiteral("Process terminated")));
    ASSERT_TRUE(test::waitUntil([&] { return read(QStringLiteral("term")) == QStringLiteral("restored"); }))
        << "the tool got SIGTERM and could restore the volume";
}

TEST_F(DuckerTest, MissingToolAndFailedLaunchLeaveNothingRunning)
{
    {
        // A path with no file behind it makes start do nothing, not even a log line about
        // launching.
        PrivateDucker missing(sim, dir.filePath(QStringLiteral("nope")));
        missing.start();
        EXPECT_FALSE(missing.isRunning());
        EXPECT_TRUE(log.lines().filter(QStringLiteral("Launch")).isEmpty())
            << "nothing printed about ducking";
    }
    PrivateDucker failing(sim, tool);
    // The failure of a launch is reported later, hence the wait. Afterwards stop finds no process
    // and says so.
    failing.launch(dir.filePath(QStringLiteral("nope")), {});
    EXPECT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("Failed to launch: ")); }));
    EXPECT_FALSE(failing.isRunning());
    failing.stop();
    EXPECT_TRUE(log.contains(QStringLiteral("No running process to kill")));
}
