// The local stand-in for every hosted service the application talks to. Prints
// "speech socket on <port>" and then "listening on <port>" once it accepts connections on
// 127.0.0.1, and exits when its standard input closes (the process that started it has gone).
// With --no-control the /__control routes are refused: the application's own offline backend
// must not be steerable by anything else on the machine. It then keeps no record of what arrived,
// applies the real auth service's limits (no OAuth providers, rate-limited one-time codes) and
// takes its keys from TARROW_STANDIN_ANON_KEY and TARROW_STANDIN_SPEECH_KEY; a key not given
// is made up at random, never a well-known string. The application restarts it on the same --port
// and --speech-port. Its speech service recognises what is said (English, offline); with the
// control routes on, only --recognize makes it do so. No mail goes out from it: a sign-up is
// confirmed at once, and one-time codes, magic links, password resets, invitations, bug reports and
// the assistant are refused with a reason; the tests' stand-in keeps its mail in memory instead.
//
// --data FILE keeps accounts, sessions and table rows in that SQLite file (made with the fixtures
// when it does not exist yet); without it everything lives in memory, from the fixtures. Before
// "listening on", a line tells the application what became of a file it cannot use:
// "storage newer FILE" (a newer program's file, left untouched: nothing is kept this run),
// "storage corrupt ASIDE" (unreadable, moved to ASIDE, a new one made), "storage unusable FILE"
// (cannot be opened or written, left as it is: nothing is kept this run) or "storage set-aside N"
// (N rows that could not be read were moved into the file's set_aside_rows), that one after a
// "storage set-aside-from TABLE M" line per table they came from. When its input closes
// it forgets every spent refresh token's successor and closes the file (the write-ahead log goes
// into it) before it leaves.
#include "Admission.h"
#include "ConnectionGate.h"
#include "SpeechRecognizer.h"
#include "SpeechService.h"
#include "Standin.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>

using namespace tarrow::standin;

namespace {
// A key from the environment, taken out of it so nothing this program starts inherits it.
std::string keyFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    const std::string key = value ? value : "";
    ::unsetenv(name);
    return key;
}

std::string randomKey()
{
    QByteArray raw(32, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}
} // namespace

int main(int argc, char** argv)
{
    std::string fixtures = TARROW_STANDIN_FIXTURES;
    std::string dataFile;
    std::string anonKey = keyFromEnvironment("TARROW_STANDIN_ANON_KEY");
    std::string speechKey = keyFromEnvironment("TARROW_STANDIN_SPEECH_KEY");
    int port = 0;
    int speechPort = 0;
    bool control = true;
    bool authLimits = false;
    bool recognize = false;
    for (int i = 1; i < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--no-control" || flag == "--auth-limits" || flag == "--recognize") {
            if (flag == "--no-control")
                control = false;
            else if (flag == "--auth-limits")
                authLimits = true;
            else
                recognize = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "tarrow_standin: " << flag << " needs a value\n";
            return 1;
        }
        if (flag == "--fixtures")
            fixtures = argv[i + 1];
        else if (flag == "--data")
            dataFile = argv[i + 1];
        else if (flag == "--anon-key")
            anonKey = argv[i + 1];
        else if (flag == "--speech-key")
            speechKey = argv[i + 1];
        else if (flag == "--port")
            port = std::stoi(argv[i + 1]);
        else if (flag == "--speech-port")
            speechPort = std::stoi(argv[i + 1]);
        else {
            std::cerr << "usage: tarrow_standin [--fixtures dir] [--data file] [--anon-key key] "
                         "[--speech-key key] [--port n] "
                         "[--speech-port n] "
                         "[--no-control] [--auth-limits] [--recognize]\n";
            return 1;
        }
    }
    // Tests steer the stand-in and know its fixed keys; the application's own has keys of its run.
    if (anonKey.empty()) anonKey = control ? "standin-anon-key" : randomKey();
    if (speechKey.empty()) speechKey = control ? "standin-speech-key" : randomKey();

    // The WebSocket endpoint needs Qt's event loop: it runs on this thread, the HTTP server on its own.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    SpeechService speech;
    speech.apiKey = speechKey;
    speech.keepRecords = control;
    if (!control || recognize) {
        // Kept for the life of the process; the first decoder loads while the servers start.
        speech.recognizer = new SpeechRecognizer(SpeechRecognizer::defaultModelDir());
        std::thread([recognizer = speech.recognizer] {
            ::pthread_setname_np(::pthread_self(), "speech-warmup");
            recognizer->warmUp();
        }).detach();
    }
    speech.wsPort = startSpeechSocketServer(speech, static_cast<unsigned short>(speechPort));
    if (speech.wsPort <= 0) {
        std::cerr << "tarrow_standin: cannot start the speech socket server\n";
        return 1;
    }

    std::optional<Standin> made;
    try {
        made.emplace(fixtures, anonKey, dataFile);
    } catch (const std::exception& e) {
        std::cerr << "tarrow_standin: cannot open the data file " << dataFile << ": " << e.what() << "\n";
        return 1;
    }
    Standin& standin = *made;
    if (standin.opened.how == Store::Opened::newer) {
        std::cerr << "tarrow_standin: " << dataFile
                  << " was written by a newer version; it is left untouched and nothing is kept this run\n";
        std::printf("storage newer %s\n", dataFile.c_str());
    } else if (standin.opened.how == Store::Opened::replacedCorrupt) {
        std::cerr << "tarrow_standin: " << dataFile << " could not be read; it was moved to "
                  << standin.opened.detail << " and a new one made\n";
        std::printf("storage corrupt %s\n", standin.opened.detail.c_str());
    } else if (standin.opened.how == Store::Opened::unusable) {
        std::cerr << "tarrow_standin: cannot use the data file " << dataFile << " (" << standin.opened.reason
                  << "); nothing is kept this run\n";
        std::printf("storage unusable %s\n", dataFile.c_str());
    }
    if (!standin.opened.setAside.empty()) {
        std::cerr << "tarrow_standin: " << standin.opened.setAside.size() << " stored rows of " << dataFile
                  << " could not be read; they were set aside in it\n";
        // Where they came from first, so the count's line finds the whole story told.
        std::map<std::string, std::size_t> tables;
        for (const SetAsideRow& row : standin.opened.setAside)
            ++tables[row.table];
        for (const auto& [table, rows] : tables)
            std::printf("storage set-aside-from %s %zu\n", table.c_str(), rows);
        std::printf("storage set-aside %zu\n", standin.opened.setAside.size());
    }
    standin.keepLog = control;
    standin.authLimits = authLimits || !control;
    standin.offline = !control;
    ConnectionGate server(ConnectionGate::Limits{});
    // Tests record what arrives, refused or not; the application's own stand-in refuses a body its
    // headers already refuse before reading it.
    if (!control) server.setAdmission(applicationAdmission(anonKey, speechKey));
    server.setLateRefusal(lateRefusal(standin, speechKey));
    server.set_exception_handler(replyFailure);
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (!control && req.path.rfind("/__control", 0) == 0) {
            res.status = 404;
            res.set_content(R"({"error":"Not found"})", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        return standin.applyFault(req, res) ? httplib::Server::HandlerResponse::Handled
                                            : httplib::Server::HandlerResponse::Unhandled;
    });
    addAuthRoutes(server, standin);
    addRestRoutes(server, standin);
    addFunctionRoutes(server, standin);
    addWebRoutes(server, standin);
    if (control) addControlRoutes(server, standin);
    addSpeechRoutes(server, standin, speech);

    const int bound = server.bindLoopback(port);
    if (bound <= 0) {
        std::cerr << "tarrow_standin: cannot bind\n";
        return 1;
    }
    std::thread watcher([&] {
        ::pthread_setname_np(::pthread_self(), "stdin-watch");
        for (int c; (c = std::getchar()) != EOF;) {
        }
        // Nothing is left to serve: leave at once, without waiting for delayed replies, but with the
        // store closed. The lock is never given back: no handler touches the store after it.
        standin.mutex.lock();
        try {
            // Nobody is left to retry a refresh: no spent token leads on to a live one in the file.
            standin.store.clearSuccessors(std::numeric_limits<long long>::max());
        } catch (const StoreError&) {
        }
        standin.store.close();
        std::fflush(stdout);
        std::_Exit(0);
    });
    watcher.detach();
    // A successor is kept for its retry window only, also when no refresh comes to clear it. The
    // sweep sleeps until the oldest one is due, and for as long as none is kept.
    std::thread([&standin] {
        ::pthread_setname_np(::pthread_self(), "successor-sweep");
        std::unique_lock lock(standin.mutex);
        for (;;) {
            std::optional<long long> due;
            try {
                due = standin.sweepSuccessors();
            } catch (const StoreError&) {
                due = 2; // a file that cannot be written now (a full disk) is tried again
            }
            if (due)
                standin.successorsChanged.wait_for(lock, std::chrono::seconds(std::max(*due, 1LL)));
            else
                standin.successorsChanged.wait(lock);
        }
    }).detach();
    std::thread http([&] {
        ::pthread_setname_np(::pthread_self(), "gate-loop");
        server.serve();
        standin.stopping = true;
    });
    http.detach();
    std::printf("speech socket on %d\n", speech.wsPort);
    std::printf("listening on %d\n", bound);
    std::fflush(stdout);
    return app.exec();
}
