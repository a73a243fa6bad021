// The code editor's outline search and the text walk over a 15000-element sim tree, and, when
// TARROW_BENCH_ATSPI_PID names a running accessible application (with DISPLAY and the session bus
// set), plain AT-SPI attribute reads on its focused window.
#include "desktop/explorers/CursorFileTree.h"
#include "desktop/explorers/ExplorerWalks.h"
#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/accessibility/sim/SimAccessibility.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace tarrow;

namespace {

// 15000 elements: groups of ten children per level, distinct titles, an outline every 500.
SimAccessibility& bigTree()
{
    // Built on the first call and never deleted, so every benchmark in the process shares one tree
    // and later calls return the same instance.
    static SimAccessibility* ax = [] {
        Json elements = Json::object();
        const int count = 15000;
        for (int i = 0; i < count; ++i) {
            // Every 500th element is an outline (indices 499, 999, …, 14999), which gives the
            // search 30 matches among 15000 elements.
            Json node{{"AXRole", i % 500 == 499 ? "AXOutline" : "AXGroup"},
                      {"AXTitle", "element " + std::to_string(i)},
                      {"AXValue", "some text of element " + std::to_string(i)},
                      {"pid", 7}};
            Json children = Json::array();
            // Element i's children are 10i+1 through 10i+10, capped below 15000. Each index from 1
            // up therefore has exactly one parent, (c-1)/10, so the tree from n0 reaches all 15000
            // elements. For example, n1499 gets n14991 to n14999 (nine children), and every
            // element from n1500 up is a leaf.
            for (int c = i * 10 + 1; c <= i * 10 + 10 && c < count; ++c)
                children.push_back(Json{{"ref", "n" + std::to_string(c)}});
            // Leaves get no AXChildren key at all, rather than an empty array.
            if (!children.empty()) node["AXChildren"] = children;
            elements["n" + std::to_string(i)] = node;
        }
        return new SimAccessibility(Json{{"elements", elements}});
    }();
    return *ax;
}

void BM_OutlineSearch(benchmark::State& state)
{
    SimAccessibility& ax = bigTree();
    // Starting at n0 covers the whole tree, which is why the counter below multiplies iterations
    // by 15000.
    const AXElement root = ax.element(QStringLiteral("n0"));
    const AXReader reader(std::make_shared<AXGuardPool>());
    for (auto _ : state) {
        auto found = filetree::findElementsWithRoles(reader, root, {QStringLiteral("AXOutline")},
                                                     [] { return qint64(0); });
        benchmark::DoNotOptimize(found);
    }
    // kIsRate divides by the elapsed time, so this reports elements per second, on the basis that
    // each iteration visits all 15000.
    state.counters["elements/s"] =
        benchmark::Counter(15000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutlineSearch)->Unit(benchmark::kMillisecond);

void BM_TextWalk(benchmark::State& state)
{
    SimAccessibility& ax = bigTree();
    const AXElement root = ax.element(QStringLiteral("n0"));
    const AXReader reader(std::make_shared<AXGuardPool>());
    for (auto _ : state) {
        auto text = walks::allText(reader, root);
        benchmark::DoNotOptimize(text);
    }
    state.counters["elements/s"] =
        benchmark::Counter(15000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextWalk)->Unit(benchmark::kMillisecond);

void BM_AtspiReads(benchmark::State& state)
{
    // qEnvironmentVariableIntValue yields 0 when the variable is unset or not a number, so this
    // single check covers both cases.
    const qint32 pid = qEnvironmentVariableIntValue("TARROW_BENCH_ATSPI_PID");
    if (pid <= 0) {
        state.SkipWithError("set TARROW_BENCH_ATSPI_PID to an accessible application's pid");
        return;
    }
    // Static, so one AT-SPI connection serves every run of this benchmark.
    static AtspiAccessibility ax;
    const AXReader reader(std::make_shared<AXGuardPool>());
    // The application registers with the accessibility bus on its own time.
    QList<AXElement> children;
    // Up to 100 attempts, 100 ms apart (about 10 s), until the focused window has at least one
    // child.
    for (int attempt = 0; attempt < 100 && children.isEmpty(); ++attempt) {
        const auto window = reader.element(ax.application(pid), QStringLiteral("AXFocusedWindow"));
        children = window ? reader.children(*window) : QList<AXElement>{};
        if (children.isEmpty()) QThread::msleep(100);
    }
    if (children.isEmpty()) {
        state.SkipWithError("no accessible window found");
        return;
    }
    // Only the first child's role is read on every iteration, so the timing is the cost of one
    // attribute read on one element.
    const AXElement element = children.first();
    for (auto _ : state) {
        auto role = reader.string(element, QStringLiteral("AXRole"));
        benchmark::DoNotOptimize(role);
    }
    state.counters["reads/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AtspiReads)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
