// The pasteboard backends: several types at once, the change counter, and the desktop
// clipboard's naming of marker types.
#include "platform/pasteboard/linux/QtPasteboard.h"
#include "platform/pasteboard/sim/SimPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

// Four entries in a fixed order, with png last, so mid(0, 3) is the content without png. The
// concealed entry has empty data. The PNG bytes are given with an explicit length of 6.
const PasteboardContent kMixed{{PasteboardType::plainText, "héllo"},
                               {PasteboardType::transient, QByteArray(1, '\x01')},
                               {PasteboardType::concealed, {}},
                               {PasteboardType::png, QByteArray("\x89PNG\r\n", 6)}};

// Each setContent and copyFromOtherApp call adds one to the change count, so there are 2 after
// both.
TEST(SimPasteboardTest, CountsEveryChangeAndCanFailOrHideData)
{
    SimPasteboard board;
    int changes = 0;
    QObject::connect(&board, &Pasteboard::changed, [&] { ++changes; });
    EXPECT_TRUE(board.setContent(kMixed));
    EXPECT_EQ(board.content(), kMixed);
    board.copyFromOtherApp({{PasteboardType::plainText, "other"}});
    EXPECT_EQ(board.changeCount(), 2);
    EXPECT_EQ(changes, 2);

    // Makes only the next write fail. That failed write still counts as a change, which gives a
    // total of 3.
    board.failNextWrites(1);
    EXPECT_FALSE(board.setContent(kMixed));
    EXPECT_TRUE(board.types().isEmpty()) << "a failed write leaves a cleared pasteboard";
    EXPECT_EQ(board.changeCount(), 3);

    // After this write, png is marked unreadable, and content() returns only the first three
    // entries.
    board.setContent(kMixed);
    board.setUnreadable(PasteboardType::png);
    EXPECT_EQ(board.content(), kMixed.mid(0, 3))
        << "types whose data cannot be read are not part of the content";
}

TEST(QtPasteboardTest, MarkerTypesTravelAsCustomMimeTypes)
{
    struct Case
    {
        QString type;
        QString mime;
    };
    const Case cases[] = {
        {PasteboardType::plainText, "text/plain"},
        {PasteboardType::png, "image/png"},
        {PasteboardType::transient, "application/x-org.nspasteboard.TransientType"},
        {PasteboardType::securityTransient, "application/x-com.apple.security.transient"},
        {PasteboardType::passwordManagerHint, "x-kde-passwordManagerHint"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QtPasteboard::mimeForType(c.type), c.mime);
        // Each listed type must map to its MIME name and back again.
        EXPECT_EQ(QtPasteboard::typeForMime(c.mime), c.type);
    }
    // An unlisted MIME name comes back as a type of the same name. X11 bookkeeping names such as
    // TARGETS give no type.
    EXPECT_EQ(QtPasteboard::typeForMime("application/x-qt-image"), "application/x-qt-image");
    EXPECT_EQ(QtPasteboard::typeForMime("TARGETS"), std::nullopt)
        << "X11 bookkeeping targets are not content";
}

TEST(QtPasteboardTest, WritesAllTypesAndCountsOtherWriters)
{
    QtPasteboard board;
    // The counter is read first rather than assumed to be zero.
    const qint64 start = board.changeCount();
    ASSERT_TRUE(board.setContent(kMixed));
    EXPECT_EQ(board.content(), kMixed);
    EXPECT_EQ(board.changeCount(), start + 1);

    // The clipboard takes ownership of this QMimeData. A write by another writer must still raise
    // the count by one.
    auto* other = new QMimeData;
    other->setText(QStringLiteral("someone else"));
    QGuiApplication::clipboard()->setMimeData(other);
    EXPECT_EQ(board.changeCount(), start + 2);
    EXPECT_EQ(board.string(), QStringLiteral("someone else"));
}

} // namespace
