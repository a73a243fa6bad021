#pragma once

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace tarrow::test {

// Real speech for the recogniser's tests: sentences spoken by festival's US English voice
// (cmu_us_slt_arctic_hts), as 16 kHz mono 16-bit audio. Each is made once and kept in `cacheDir`
// (tests running side by side write it atomically).
class SpokenSentences
{
public:
    explicit SpokenSentences(QString cacheDir) : m_dir(std::move(cacheDir)) {}

    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty() &&
               QFileInfo::exists(QStringLiteral("/usr/share/festival/voices/us/cmu_us_slt_arctic_hts"));
    }

    // The sentence as a 16 kHz mono WAV file; empty when it cannot be made.
    QString wav(const QString& text)
    {
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        const QString path = m_dir + QStringLiteral("/") + key + QStringLiteral(".wav");
        if (QFileInfo::exists(path)) return path;
        QDir().mkpath(m_dir);
        const QString spoken = path + QStringLiteral(".%1.tts.wav").arg(QCoreApplication::applicationPid());
        const QString converted = path + QStringLiteral(".%1.wav").arg(QCoreApplication::applicationPid());
        QProcess tts;
        tts.start(QStringLiteral("text2wave"),
                  {QStringLiteral("-eval"), QStringLiteral("(voice_cmu_us_slt_arctic_hts)"),
                   QStringLiteral("-o"), spoken});
        tts.write(text.toUtf8() + '\n');
        tts.closeWriteChannel();
        const bool said = tts.waitForFinished(60000) && tts.exitCode() == 0;
        const bool ok =
            said &&
            QProcess::execute(QStringLiteral("sox"),
                              {spoken, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                               QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                               QStringLiteral("-e"), QStringLiteral("signed-integer"), converted}) == 0;
        QFile::remove(spoken);
        if (!ok || !QFile::rename(converted, path)) {
            QFile::remove(converted);
            return QFileInfo::exists(path) ? path : QString();
        }
        return path;
    }

    // The sentence's samples; nullopt when they cannot be made.
    std::optional<std::vector<std::int16_t>> samples(const QString& text)
    {
        QFile file(wav(text));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = file.readAll();
        // The samples follow the "data" chunk's header.
        const qsizetype data = bytes.indexOf("data");
        if (data < 0 || bytes.size() < data + 8) return std::nullopt;
        std::vector<std::int16_t> out(std::size_t(bytes.size() - data - 8) / 2);
        std::memcpy(out.data(), bytes.constData() + data + 8, out.size() * 2);
        return out;
    }

private:
    QString m_dir;
};

// Words of a transcript, lower case, without punctuation.
inline QStringList wordsOf(const QString& text)
{
    QString plain = text.toLower();
    plain.remove(QRegularExpression(QStringLiteral("[^a-z0-9' ]")));
    return plain.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Word edits (substitutions, insertions, deletions) that turn `said` into `heard`.
inline int wordErrors(const QStringList& said, const QStringList& heard)
{
    std::vector<int> row(std::size_t(heard.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= said.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min(
                {above + 1, row[std::size_t(j - 1)] + 1, diagonal + (said[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The sentences the recogniser's tests speak.
inline const QStringList& dictatedSentences()
{
    static const QStringList sentences = {QStringLiteral("The weather is nice today."),
                                          QStringLiteral("Please send me the report by Friday."),
                                          QStringLiteral("I would like a cup of coffee."),
                                          QStringLiteral("We will meet at the office tomorrow morning."),
                                          QStringLiteral("Can you call me back later?"),
                                          QStringLiteral("Thank you for your help with the project.")};
    return sentences;
}

} // namespace tarrow::test
