// American-to-British conversion of a 500-word text: the shipped map with its patterns compiled
// once at load, beside building every pattern again on each call.
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "preferences/LanguageConversionManager.h"

#include <QCoreApplication>
#include <QStringList>
#include <benchmark/benchmark.h>

using namespace tarrow;

namespace {

const QString kResource = QStringLiteral(":/tarrow/american_spellings.json");

// 500 words of plain prose, one in ten an American spelling from the map.
QString sampleText()
{
    const Json map = json::decode(fileio::readAll(kResource).value());
    QStringList american;
    for (const auto& [key, value] : map.items())
        american << QString::fromStdString(key);
    const QStringList common = {"the",   "team", "will",   "meet", "after",
                                "lunch", "to",   "review", "our",  "plan"};
    QStringList words;
    for (int i = 0; i < 500; ++i)
        words << (i % 10 == 9 ? american[(i * 37) % american.size()] : common[i % common.size()]);
    return words.join(u' ');
}

void BM_ConvertCompiledOnce(benchmark::State& state)
{
    const auto& manager = LanguageConversionManager::shared();
    const QString text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.convertToBritish(text));
}

void BM_ConvertCompilingEachCall(benchmark::State& state)
{
    const Json map = json::decode(fileio::readAll(kResource).value());
    QList<std::pair<QString, QString>> pairs;
    for (const auto& [key, value] : map.items())
        pairs.append({QString::fromStdString(key), QString::fromStdString(value.get<std::string>())});
    const QString text = sampleText();
    for (auto _ : state) {
        QString out = text;
        for (const auto& [american, british] : pairs)
            out = LanguageConversionManager::replaceAll(out, LanguageConversionManager::patternFor(american),
                                                        british);
        benchmark::DoNotOptimize(out);
    }
}

} // namespace

BENCHMARK(BM_ConvertCompiledOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCompilingEachCall)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
