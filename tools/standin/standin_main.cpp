// The local stand-in for every hosted service the application talks to. Prints
// "speech socket on <port>" and then "listening on <port>" once it accepts connections on
// 127.0.0.1, and exits when its standard input closes (the process that started it has gone).
// With --no-control the /__control routes are refused: the application's own offline backend
// must not be steerable by anything else on the machine. The application hands its per-run keys
// over in TARROW_STANDIN_ANON_KEY and TARROW_STANDIN_SPEECH_KEY (never on the command line, which
// every local user can read), and restarts the program on the same --port and --speech-port.
#include "SpeechService.h"
#include "Standin.h"

#include <QCoreApplication>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

using namespace tarrow::standin;

int main(int argc, char** argv)
{
    std::string fixtures = TARROW_STANDIN_FIXTURES;
    std::string anonKey = "standin-anon-key";
    std::string speechKey;
    const auto takeKey = [](const char* name, std::string& key) {
        if (const char* value = std::getenv(name); value && *value) key = value;
        ::unsetenv(name);
    };
    takeKey("TARROW_STANDIN_ANON_KEY", anonKey);
    takeKey("TARROW_STANDIN_SPEECH_KEY", speechKey);
    int port = 0;
    int speechPort = 0;
    bool control = true;
    for (int i = 1; i < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--no-control") {
            control = false;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "tarrow_standin: " << flag << " needs a value\n";
            return 1;
        }
        if (flag == "--fixtures")
            fixtures = argv[i + 1];
        else if (flag == "--anon-key")
            anonKey = argv[i + 1];
        else if (flag == "--port")
            port = std::stoi(argv[i + 1]);
        else if (flag == "--speech-port")
            speechPort = std::stoi(argv[i + 1]);
        else {
            std::cerr
                << "usage: tarrow_standin [--fixtures dir] [--anon-key key] [--port n] [--speech-port n] "
                   "[--no-control]\n";
            return 1;
        }
    }

    // The WebSocket endpoint needs Qt's event loop: it runs on this thread, the HTTP server on its own.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    SpeechService speech;
    if (!speechKey.empty()) speech.apiKey = speechKey;
    speech.wsPort = startSpeechSocketServer(speech, static_cast<unsigned short>(speechPort));
    if (speech.wsPort <= 0) {
        std::cerr << "tarrow_standin: cannot start the speech socket server\n";
        return 1;
    }

    Standin standin(fixtures, anonKey);
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_payload_max_length(16 * 1024 * 1024);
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

    const int bound =
        port ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) {
        std::cerr << "tarrow_standin: cannot bind\n";
        return 1;
    }
    std::thread watcher([&] {
        for (int c; (c = std::getchar()) != EOF;) {
        }
        // Nothing is left to serve: leave at once, without waiting for delayed replies.
        std::fflush(stdout);
        std::_Exit(0);
    });
    watcher.detach();
    std::thread http([&] {
        server.listen_after_bind();
        standin.stopping = true;
    });
    http.detach();
    std::printf("speech socket on %d\n", speech.wsPort);
    std::printf("listening on %d\n", bound);
    std::fflush(stdout);
    return app.exec();
}
