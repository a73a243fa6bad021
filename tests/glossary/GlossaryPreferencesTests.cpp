/*
 * Checks GlossaryPreferences reading glossary.json. A missing file gets two default items, which
 * are written and then loaded the next time. A readable file is parsed tolerantly and not
 * rewritten. An undecodable one is moved aside as glossary.json.corrupt-* and replaced by the
 * defaults. The second constructor argument is nullptr throughout.
 */
#include "glossary/GlossaryPreferences.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {
class GlossaryPreferencesTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("glossary.json")); }
    void write(const QByteArray& bytes) { ASSERT_TRUE(fileio::writeAtomically(path(), bytes).isEmpty()); }
    QStringList asideFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("glossary.json.corrupt-*")});
    }
};
} // namespace

TEST_F(GlossaryPreferencesTest, MissingFileWritesTheTwoDefaultsWhichLoadNextTime)
{
    LogCapture log;
    {
        GlossaryPreferences store(dir.path(), nullptr);
        ASSERT_EQ(store.glossaryItems().size(), 2u);
        EXPECT_EQ(store.glossaryItems()[0].term, QStringLiteral("Tarrow"));
        EXPECT_EQ(store.glossaryItems()[1].term, QStringLiteral("Tarrow Rozaz"));
        EXPECT_NE(store.glossaryItems()[0].id, store.glossaryItems()[1].id);
        // The save is logged before the creation message, so the defaults are written during
        // construction.
        EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Saved 2 glossary items to file"),
                                            QStringLiteral("Created default glossary items")}));
    }
    const Json written = json::decode(*fileio::readAll(path()));
    // An item with no replacement omits the replacementTerm key instead of writing null.
    EXPECT_FALSE(written[0].contains("replacementTerm"));
    log.clear();
    GlossaryPreferences again(dir.path(), nullptr);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Loaded 2 glossary items from file")});
}

TEST_F(GlossaryPreferencesTest, ReadsTolerantlyAndDoesNotRewrite)
{
    const QByteArray content =
        R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","term":"kubectl","isEnabled":false},
        {"id":"0B3C2D8E-1111-4222-8333-944455556666","term":"gm","isEnabled":true,"tag":"Auto-Learned","isReplacement":true,"replacementTerm":"good morning"}])";
    write(content);
    GlossaryPreferences store(dir.path(), nullptr);
    ASSERT_EQ(store.glossaryItems().size(), 2u);
    const GlossaryItem& plain = store.glossaryItems()[0];
    // A missing tag, isReplacement or replacementTerm falls back to manual, false and empty. A
    // missing isEnabled instead makes the file undecodable, as the next test shows.
    EXPECT_EQ(plain.tag, GlossaryItemTag::manual);
    EXPECT_FALSE(plain.isReplacement);
    EXPECT_FALSE(plain.replacementTerm);
    EXPECT_FALSE(plain.isEnabled);
    EXPECT_EQ(store.glossaryItems()[1].tag, GlossaryItemTag::autoLearned);
    // Filling those fallbacks in memory must not rewrite the file.
    EXPECT_EQ(*fileio::readAll(path()), content);

    // An empty array is valid and loads zero items; it does not bring back the defaults.
    write("[]");
    LogCapture log;
    GlossaryPreferences empty(dir.path(), nullptr);
    EXPECT_TRUE(empty.glossaryItems().empty());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Loaded 0 glossary items from file")});
}

TEST_F(GlossaryPreferencesTest, UndecodableFileIsMovedAsideAndReplacedByTheDefaults)
{
    const QByteArray cases[] = {
        R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","term":"a"}])", // no isEnabled
        R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","term":"a","isEnabled":true,"tag":"Other"}])", // unknown
                                                                                                        // tag
        R"([{"id":"not-a-uuid","term":"a","isEnabled":true}])",
        "not json",
    };
    for (const QByteArray& content : cases) {
        // Wipe and recreate the directory so each case sees only its own aside file.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        write(content);
        GlossaryPreferences store(dir.path(), nullptr);
        EXPECT_EQ(store.glossaryItems().size(), 2u) << content.constData();
        ASSERT_EQ(asideFiles().size(), 1) << content.constData();
        EXPECT_EQ(*fileio::readAll(QDir(dir.path()).filePath(asideFiles().first())), content);
    }
}
