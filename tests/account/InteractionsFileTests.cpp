/*
 * Tests the local interactions file, which appends error-log records to a JSON array on disk. The
 * cases cover the order and encoding of stored records, moving an undecodable file aside instead
 * of overwriting it, appends from several threads at once, and an empty folder path. Each fixture
 * test works in its own temporary directory.
 */
#include "account/InteractionsFile.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tarrow;

namespace {

// The fixed midnight UTC timestamp makes the encoded number predictable. A fresh random id per
// call keeps records distinct.
ErrorLogEntry record(const QString& error)
{
    ErrorLogEntry e;
    e.id = QUuid::createUuid();
    e.sessionId = QStringLiteral("SESSION");
    e.timestamp = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    e.error = error;
    return e;
}

Json readArray(const QString& path)
{
    // Dereferences the read result, so the file must exist.
    return json::decode(*fileio::readAll(path));
}

class InteractionsFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Declared after dir, so it is built from a directory that already exists.
    InteractionsFile file{dir.path()};
};

} // namespace

TEST_F(InteractionsFileTest, AppendsInOrderWithNumericTimestampAndNoAbsentKeys)
{
    file.append(record(QStringLiteral("first")));
    file.append(record(QStringLiteral("second")));
    const Json stored = readArray(file.path());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["error"], "first");
    EXPECT_EQ(stored[1]["error"], "second");
    // 2026-01-01 is 788918400 s after 2001-01-01.
    EXPECT_TRUE(stored[0]["timestamp"].is_number());
    EXPECT_DOUBLE_EQ(stored[0]["timestamp"].get<double>(), 788918400.0);
    // Fields the record never set are left out of the stored object rather than written as null.
    EXPECT_FALSE(stored[0].contains("user_id"));
    EXPECT_FALSE(stored[0].contains("asr_text"));
    // The stored id must equal its own upper-cased form, so ids are written in uppercase.
    EXPECT_EQ(QString::fromStdString(stored[0]["id"].get<std::string>()),
              QString::fromStdString(stored[0]["id"].get<std::string>()).toUpper());
}

TEST_F(InteractionsFileTest, UndecodableFileIsMovedAsideNotOverwritten)
{
    // These cover an empty file, an object instead of an array, and an array whose element lacks
    // the record fields. Each must be treated as undecodable.
    for (const QByteArray& content :
         {QByteArray(), QByteArray("{\"a\":1}"), QByteArray("[{\"id\":\"x\"}]")}) {
        // Emptying the directory each round leaves only this round's aside file to match the
        // pattern.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        // An empty error string means the write succeeded.
        ASSERT_TRUE(fileio::writeAtomically(file.path(), content).isEmpty());
        file.append(record(QStringLiteral("new")));
        EXPECT_EQ(readArray(file.path()).size(), 1u) << content.constData();
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("interactions.json.corrupt-*")});
        ASSERT_EQ(aside.size(), 1) << content.constData();
        // The aside copy must keep the original bytes exactly.
        EXPECT_EQ(*fileio::readAll(QDir(dir.path()).filePath(aside.first())), content);
    }
}

TEST_F(InteractionsFileTest, ConcurrentAppendsLoseNothing)
{
    std::vector<std::thread> threads;
    // Four threads making ten appends each must leave 4 × 10 = 40 records.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i)
                file.append(record(QString::number(t * 10 + i)));
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(readArray(file.path()).size(), 40u);
}

TEST(InteractionsFile, NoDocumentsFolderDropsTheRecord)
{
    LogCapture log;
    // With no folder, append logs the failure and returns without writing.
    InteractionsFile(QString()).append(record(QStringLiteral("lost")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to get documents directory")));
}
