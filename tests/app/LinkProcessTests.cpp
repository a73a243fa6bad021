/*
 * Starts the real application binary twice in a private environment and checks that a single
 * running instance takes over later launches. The first instance is ready once its per-user socket
 * appears in the private runtime directory. A second launch carrying a link must exit 0 after
 * handing the link over. The first instance then logs the link's scheme and host, never its code
 * parameter, and drops it. A second launch with no arguments must also exit 0 and leave the first
 * instance running.
 */
#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tarrow;

namespace {

// HOME and every XDG directory point into the temporary directory. Both instances therefore share
// one socket path, and neither touches the user's real files or a copy already running.
QProcessEnvironment privateEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    QDir().mkpath(home.filePath("runtime"));
    // The XDG base-directory rules ask for a runtime directory that only its owner can use, so the
    // directory gets owner-only permissions before it is handed over.
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARROW_PLATFORM", "sim");
    return env;
}

} // namespace

// Two real instances: the later one hands its link to the first and exits 0; the first logs it
// (scheme and host only) and, with no sign-in of its own pending, drops it.
TEST(LinkProcesses, ASecondInstanceHandsItsLinkToTheFirstAndExits)
{
    QTemporaryDir home;
    const QProcessEnvironment env = privateEnvironment(home);
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(TARROW_APP_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(test::kProgramStartMs));
    // The name is built from the effective uid so that it matches the socket the first instance
    // creates; the file existing is the sign that the instance is listening.
    const QString socket = home.filePath(QStringLiteral("runtime/TarrowMac-%1.socket").arg(::geteuid()));
    QByteArray output;
    // readAll only returns output not read before, so everything is gathered into output and each
    // check sees the whole log so far.
    const auto readFirst = [&] {
        output += first.readAll();
        return output;
    };
    const bool listening = test::waitUntil([&] { return QFileInfo::exists(socket); }, test::kProgramStartMs);
    // The process is killed before the assertion returns, so a failed start leaves no process
    // behind.
    if (!listening) first.kill();
    ASSERT_TRUE(listening) << readFirst().toStdString();

    const auto runSecond = [&](const QStringList& arguments) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(TARROW_APP_BINARY), arguments);
        const bool finished =
            test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, test::kProgramStartMs);
        if (!finished) second.kill();
        second.waitForFinished();
        // A timeout or a crash yields -1, so the exit-code check fails instead of reading a
        // meaningless code.
        return std::pair{finished && second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1,
                         second.readAll()};
    };
    const auto [linkExit, linkOutput] = runSecond({"tarrow://login-callback?code=SECRETCODE1234&ref=REF"});
    EXPECT_EQ(linkExit, 0) << linkOutput.toStdString();
    // The handoff finishes after the second process has exited, so the test waits up to 10 s for
    // the first instance to log it.
    const bool handled = test::waitUntil(
        [&] { return readFirst().contains("Ignored a sign-in return no sign-in is waiting for"); }, 10000);
    EXPECT_TRUE(handled) << output.toStdString();
    EXPECT_TRUE(output.contains("Received URL: tarrow://login-callback")) << output.toStdString();

    // Without a link the later start only asks the first to show itself.
    const auto [plainExit, plainOutput] = runSecond({});
    EXPECT_EQ(plainExit, 0) << plainOutput.toStdString();
    // The state is read before kill, which would end the process.
    const bool stillRunning = first.state() == QProcess::Running;
    first.kill();
    first.waitForFinished();
    readFirst();
    EXPECT_TRUE(stillRunning);
    // The code value must appear neither in the first instance's log nor in the second launch's
    // output.
    EXPECT_FALSE(output.contains("SECRETCODE")) << output.toStdString();
    EXPECT_FALSE(linkOutput.contains("SECRETCODE"));
}
