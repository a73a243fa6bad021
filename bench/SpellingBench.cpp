// American-to-British conversion of a 500-word text with the shipped map: the one pass over the
// words with a table lookup, beside running every pair's pattern (compiled once) over the whole
// text in turn, as the conversion once did.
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

void BM_ConvertOnePass(benchmark::State& state)
{
    const LanguageConversionManager manager(QStringLiteral(":/tarrow/american_spellings.json"));
    const QString text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.convertToBritish(text));
}

void BM_ConvertPatternByPattern(benchmark::State& state)
{
    const Json map = json::decode(fileio::readAll(kResource).value());
    QList<std::pair<QRegularExpression, QString>> pairs;
    for (const auto& [key, value] : map.items()) {
        QRegularExpression pattern = LanguageConversionManager::patternFor(QString::fromStdString(key));
        pattern.optimize();
        pairs.append({pattern, QString::fromStdString(value.get<std::string>())});
    }
    const QString text = sampleText();
    for (auto _ : state) {
        QString out = text;
        for (const auto& [pattern, british] : pairs)
            out = LanguageConversionManager::replaceAll(out, pattern, british);
        benchmark::DoNotOptimize(out);
    }
}

} // namespace

BENCHMARK(BM_ConvertOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPatternByPattern)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
