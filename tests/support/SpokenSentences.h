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
#include <utility>
#include <vector>

namespace tarrow::test {

// Real speech for the recogniser's tests: sentences spoken by festival's US English voice
// (cmu_us_slt_arctic_hts), or another festival or flite voice, as 16 kHz mono 16-bit audio, at the
// voice's pace or slower. Each is made once and kept in `cacheDir` (tests running side by side
// write it atomically).
class SpokenSentences
{
public:
    struct Voice
    {
        QString program;  // text2wave or flite
        QString name;     // festival's voice_<name>, flite's -voice
        double tempo = 1; // under 1: slower, as sox's tempo effect stretches it
    };
    static Voice festival(QString name = QStringLiteral("cmu_us_slt_arctic_hts"), double tempo = 1)
    {
        return {QStringLiteral("text2wave"), std::move(name), tempo};
    }
    static Voice flite(QString name, double tempo = 1)
    {
        return {QStringLiteral("flite"), std::move(name), tempo};
    }

    explicit SpokenSentences(QString cacheDir, Voice voice = festival())
        : m_dir(std::move(cacheDir)), m_voice(std::move(voice))
    {
    }

    static bool available(const Voice& voice = festival())
    {
        if (QStandardPaths::findExecutable(voice.program).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            return false;
        if (voice.program != QStringLiteral("text2wave")) return true;
        for (const char* language : {"us", "english"})
            if (QFileInfo::exists(QStringLiteral("/usr/share/festival/voices/%1/%2")
                                      .arg(QLatin1String(language), voice.name)))
                return true;
        return false;
    }

    // The sentence as a 16 kHz mono WAV file; empty when it cannot be made.
    QString wav(const QString& text)
    {
        // The default voice's files keep the names they had.
        const bool defaultVoice = m_voice.program == QStringLiteral("text2wave") &&
                                  m_voice.name == festival().name && m_voice.tempo == 1;
        const QString said = defaultVoice ? text
                                          : QStringLiteral("%1 %2 %3 %4")
                                                .arg(m_voice.program, m_voice.name)
                                                .arg(m_voice.tempo)
                                                .arg(text);
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash(said.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        const QString path = m_dir + QStringLiteral("/") + key + QStringLiteral(".wav");
        if (QFileInfo::exists(path)) return path;
        QDir().mkpath(m_dir);
        const QString spoken = path + QStringLiteral(".%1.tts.wav").arg(QCoreApplication::applicationPid());
        const QString converted = path + QStringLiteral(".%1.wav").arg(QCoreApplication::applicationPid());
        QProcess tts;
        if (m_voice.program == QStringLiteral("flite")) {
            tts.start(m_voice.program, {QStringLiteral("-voice"), m_voice.name, QStringLiteral("-t"), text,
                                        QStringLiteral("-o"), spoken});
        } else {
            tts.start(m_voice.program,
                      {QStringLiteral("-eval"), QStringLiteral("(voice_%1)").arg(m_voice.name),
                       QStringLiteral("-o"), spoken});
            tts.write(text.toUtf8() + '\n');
        }
        tts.closeWriteChannel();
        const bool made = tts.waitForFinished(60000) && tts.exitCode() == 0;
        QStringList conversion =
            QStringLiteral("-r 16000 -c 1 -b 16 -e signed-integer").split(QLatin1Char(' '));
        conversion.prepend(spoken);
        conversion << converted;
        if (m_voice.tempo != 1) conversion << QStringLiteral("tempo") << QString::number(m_voice.tempo);
        // Other voices repeatably (sox's dither is otherwise random); the default one's as before.
        if (!defaultVoice) conversion.prepend(QStringLiteral("-R"));
        const bool ok = made && QProcess::execute(QStringLiteral("sox"), conversion) == 0;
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
    Voice m_voice;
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
