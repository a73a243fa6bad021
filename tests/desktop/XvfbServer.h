#pragma once

#include "support/TestHelpers.h"

#include <QByteArray>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarrow::test {

// Starts a server program that reports where it listens by writing one line to a file
// descriptor it is given ("{fd}" in args). Returns that line, empty on failure (pid then 0).
inline std::string spawnReportingLine(std::vector<std::string> args, pid_t& pid)
{
    pid = 0;
    int fds[2];
    if (pipe(fds) != 0) return {};
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<char*> argv;
    for (auto& a : args) {
        if (const auto at = a.find("{fd}"); at != std::string::npos) a.replace(at, 4, std::to_string(fds[1]));
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string line;
    if (rc == 0) {
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, kProgramStartMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
    } else {
        pid = 0;
    }
    close(fds[0]);
    if (line.empty() && pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
    return line;
}

// A child server stopped when this object goes away.
class SpawnedServer
{
public:
    SpawnedServer() = default;
    SpawnedServer(const SpawnedServer&) = delete;
    SpawnedServer& operator=(const SpawnedServer&) = delete;
    ~SpawnedServer() { stop(); }

    void stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

protected:
    pid_t m_pid = 0;
};

// A private X server: Xvfb picks a free display number itself (-displayfd). -noreset: without it
// the server resets when its last client leaves and refuses connections meanwhile.
class XvfbServer : public SpawnedServer
{
public:
    // extraArgs: further server options (-ardelay 30 -arinterval 30 for a fast auto-repeat).
    bool start(const std::vector<std::string>& extraArgs = {})
    {
        std::vector<std::string> args{"Xvfb", "-displayfd", "{fd}", "-noreset",  "-nolisten",
                                      "tcp",  "-screen",    "0",    "800x600x24"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        const std::string number = spawnReportingLine(std::move(args), m_pid);
        if (number.empty()) return false;
        m_display = QByteArray(":").append(number.c_str());
        return true;
    }
    const QByteArray& display() const { return m_display; }

private:
    QByteArray m_display;
};

// A private session bus (for the accessibility bus that is activated on it).
class DbusSession : public SpawnedServer
{
public:
    bool start()
    {
        const std::string address =
            spawnReportingLine({"dbus-daemon", "--session", "--nofork", "--print-address={fd}"}, m_pid);
        m_address = QByteArray::fromStdString(address);
        return !m_address.isEmpty();
    }
    const QByteArray& address() const { return m_address; }

private:
    QByteArray m_address;
};

} // namespace tarrow::test
