/*
 * Checks how AutoDictionaryCachePreferences loads its JSON cache from a directory. A missing file
 * is created as an empty object. A valid file is loaded and left as it was. A file that fails to
 * decode is renamed aside with a .corrupt- suffix and replaced by an empty object. Each test gets
 * a fresh temporary directory from the fixture, and LogCapture records log lines so the exact
 * messages can be compared.
 */
#include "glossary/AutoDictionaryCachePreferences.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {
class AutoDictionaryCacheTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The constructor gets dir.path() and is expected to read and write this file name inside it.
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("auto_dictionary_cache.json")); }
    void write(const QByteArray& bytes) { ASSERT_TRUE(fileio::writeAtomically(path(), bytes).isEmpty()); }
    // Matches the moved-aside copies. The undecodable-file test expects exactly one per case.
    QStringList asideFiles() const { return QDir(dir.path()).entryList({QStringLiteral("*.corrupt-*")}); }
};
} // namespace

TEST_F(AutoDictionaryCacheTest, MissingFileCreatesAnEmptyObject)
{
    LogCapture log;
    AutoDictionaryCachePreferences cache(dir.path());
    EXPECT_TRUE(cache.cachedWords().isEmpty());
    EXPECT_EQ(*fileio::readAll(path()), QByteArray("{}"));
    EXPECT_EQ(log.lines(),
              (QStringList{QStringLiteral("No existing auto-dictionary cache found, creating new cache file"),
                           QStringLiteral("Saved 0 words to auto-dictionary cache")}));
    // The threshold and window defaults hold even when no file existed.
    EXPECT_EQ(cache.occurrenceThreshold(), 2);
    EXPECT_DOUBLE_EQ(cache.timeWindowHours(), 24.0);
}

TEST_F(AutoDictionaryCacheTest, ValidFileLoadsWithoutRewrite)
{
    const QByteArray content =
        R"({"kubectl":{"word":"kubectl","occurrenceCount":3,"firstSeen":788918400.5,"lastSeen":788918500},
        "Zed":{"word":"Zed","occurrenceCount":1,"firstSeen":1,"lastSeen":2},
        "Ada":{"word":"Ada","occurrenceCount":2,"firstSeen":0,"lastSeen":0}})";
    write(content);
    LogCapture log;
    AutoDictionaryCachePreferences cache(dir.path());
    ASSERT_EQ(cache.cachedWords().size(), 3);
    const CachedWord& w = cache.cachedWords()[QStringLiteral("kubectl")];
    EXPECT_EQ(w.occurrenceCount, 3);
    // The .5 in firstSeen must come back as 500 milliseconds, so stored seconds are read with
    // their fraction.
    EXPECT_EQ(w.firstSeen, QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Loaded 3 cached words from auto-dictionary cache")});
    // Loading must not rewrite the file: the bytes, including key order and line breaks, stay as
    // written.
    EXPECT_EQ(*fileio::readAll(path()), content);
}

TEST_F(AutoDictionaryCacheTest, UndecodableFileIsMovedAsideAndReplacedByAnEmptyCache)
{
    const QByteArray cases[] = {
        R"({"a":{"word":"a","occurrenceCount":1,"firstSeen":1}})",                         // lacks lastSeen
        R"({"a":{"word":"a","occurrenceCount":1,"firstSeen":"2026-01-01","lastSeen":1}})", // date as text
        R"([{"word":"a"}])",                                                               // an array
        "not json",
    };
    for (const QByteArray& content : cases) {
        // Each case starts from an empty directory, so the count of one aside file refers to this
        // case only.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        write(content);
        AutoDictionaryCachePreferences cache(dir.path());
        EXPECT_TRUE(cache.cachedWords().isEmpty()) << content.constData();
        EXPECT_EQ(*fileio::readAll(path()), QByteArray("{}"));
        ASSERT_EQ(asideFiles().size(), 1) << content.constData();
        EXPECT_EQ(*fileio::readAll(QDir(dir.path()).filePath(asideFiles().first())), content);
    }
}
