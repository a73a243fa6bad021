#include "app/shell/TerminationSignals.h"

#include "app/shell/AppDelegate.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarrow {

namespace {
int signalPipe[2] = {-1, -1}; // read by the event loop
int watchPipe[2] = {-1, -1};  // read by the start-up watcher
volatile std::sig_atomic_t signalled = 0;
std::atomic<bool> startUpOver{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in the signal handler");

constexpr char signalByte = 1;
constexpr char handOverByte = 2;

void onSignal(int)
{
    const int saved = errno;
    signalled = 1;
    if (!startUpOver.load()) {
        // Ended here rather than by the watcher: the interrupted thread would otherwise go on with
        // start-up until the watcher is scheduled.
        static const char note[] = "Terminated during start-up\n";
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, note, sizeof note - 1);
        ::_exit(0);
    }
    [[maybe_unused]] auto a = ::write(signalPipe[1], &signalByte, 1);
    [[maybe_unused]] auto b = ::write(watchPipe[1], &signalByte, 1);
    errno = saved;
}

void* watch(void*)
{
    for (;;) {
        char byte = 0;
        const auto got = ::read(watchPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == handOverByte) return nullptr;
        // Once the event loop runs, the quit path has the signal (its own pipe holds it too).
        if (startUpOver.load()) return nullptr;
        static const char note[] = "Terminated during start-up\n";
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, note, sizeof note - 1);
        ::_exit(0);
    }
}

} // namespace

void installTerminationSignals()
{
    if (signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, watchPipe) != 0) return;
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void watchTerminationDuringStartUp()
{
    installTerminationSignals();
    if (watchPipe[0] < 0) return;
    static bool started = false;
    if (started) return;
    started = true;
    // A plain thread with every signal blocked: the handler runs on the threads that do the work.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, watch, nullptr) == 0) pthread_detach(thread);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool terminationRequested()
{
    return signalled != 0;
}

void routeTerminationSignals(AppDelegate& delegate)
{
    installTerminationSignals();
    if (signalPipe[0] < 0) return;
    // A byte written before this point is still in the pipe: the notifier reports it at once.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &delegate);
    QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate] {
        char byte;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        delegate.requestQuit();
    });
}

void handTerminationToEventLoop()
{
    // Its first turn: from here on the notifier answers, and the watcher stands down.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        startUpOver.store(true);
        if (watchPipe[1] >= 0) [[maybe_unused]]
            auto written = ::write(watchPipe[1], &handOverByte, 1);
    });
}

} // namespace tarrow
