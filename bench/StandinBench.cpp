// The local stand-in's reply time per request, as the application's clients see it:
// - keptAlive*: one connection, request after request (every styler call and dictation upload
//   after the first).
// - freshConnection: a new connection per request.
// Another build of the stand-in can be measured by naming it in TARROW_STANDIN_PROGRAM.
#include "StandinProcess.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <httplib.h>

using namespace tarrow;

namespace {
test::StandinProcess* g_standin = nullptr;
std::string g_token;
const httplib::Headers kAnon{{"apikey", "standin-anon-key"}, {"Authorization", "Bearer standin-anon-key"}};

std::unique_ptr<httplib::Client> client()
{
    auto c = std::make_unique<httplib::Client>("127.0.0.1", g_standin->port());
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true); // as the application's own network stack does
    return c;
}

void keptAliveSelect(benchmark::State& state)
{
    auto c = client();
    for (auto _ : state) {
        auto r = c->Get("/rest/v1/app_versions?select=*", kAnon);
        if (!r || r->status != 200) state.SkipWithError("request failed");
    }
}

void keptAliveStyler(benchmark::State& state)
{
    auto c = client();
    const httplib::Headers user{{"apikey", "standin-anon-key"}, {"Authorization", "Bearer " + g_token}};
    for (auto _ : state) {
        auto r = c->Post("/llm/normal", user, R"({"transcript":"hello there world"})", "application/json");
        if (!r || r->status != 200) state.SkipWithError("request failed");
    }
}

void freshConnection(benchmark::State& state)
{
    for (auto _ : state) {
        auto c = client();
        auto r = c->Get("/rest/v1/app_versions?select=*", kAnon);
        if (!r || r->status != 200) state.SkipWithError("request failed");
    }
}

BENCHMARK(keptAliveSelect)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(keptAliveStyler)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(freshConnection)->Unit(benchmark::kMillisecond)->Iterations(100);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::StandinProcess standin;
    QString error;
    if (!standin.start(&error)) {
        fprintf(stderr, "stand-in: %s\n", qPrintable(error));
        return 1;
    }
    g_standin = &standin;
    httplib::Client c("127.0.0.1", standin.port());
    auto r = c.Post("/auth/v1/token?grant_type=password", kAnon,
                    R"({"email":"alice@example.com","password":"alice-password-1"})", "application/json");
    if (!r || r->status != 200) return 1;
    g_token = nlohmann::json::parse(r->body)["access_token"].get<std::string>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
