#pragma once

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "preferences/AppFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tarrow::test {

// A private application folder, its settings files and the log lines a test causes.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override { fresh(); }

    // A new, empty application folder (table tests start each case with one).
    void fresh()
    {
        files.reset();
        dir = std::make_unique<QTemporaryDir>();
        files = std::make_unique<AppFileManager>(
            AppFileManager::Locations{dir->filePath("data"), dir->filePath("cache"), dir->filePath("tmp")});
    }

    QString path(const QString& name) { return files->preferencesFile(name); }
    void write(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(fileio::writeAtomically(path(name), bytes).isEmpty());
    }
    Json read(const QString& name) { return json::decode(fileio::readAll(path(name)).value_or("null")); }
    QByteArray raw(const QString& name) { return fileio::readAll(path(name)).value_or(QByteArray()); }
    QStringList aside(const QString& name)
    {
        return QDir(files->preferencesDirectory()).entryList({name + ".corrupt-*"}, QDir::Files);
    }
    // Every later save fails: a plain file takes the place of the "Preferences" folder (the tests
    // may run as root, for whom permission bits refuse nothing).
    void breakPreferencesFolder()
    {
        const QString folder = files->preferencesDirectory();
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    static void turn() { QCoreApplication::processEvents(); }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppFileManager> files;
    LogCapture log;
};

// Files a failing store test meets: damaged in each way a settings file can be.
inline const QList<QByteArray> kDamagedFiles = {
    QByteArray("{\"currentStep\": 4"), // truncated
    QByteArray("[1, 2]"),              // not an object
    QByteArray("\xff\xfe{}"),          // not UTF-8
    QByteArray(""),                    // empty
};

} // namespace tarrow::test
