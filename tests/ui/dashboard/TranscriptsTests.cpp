// The history model: pages of ten, store changes that keep the user's place, the re-transcription
// cooldown, copy, and which rows offer "Show more".
#include "DashboardFixture.h"
#include "platform/foundation/Errors.h"
#include "support/PoolGate.h"
#include "ui/dashboard/TranscriptText.h"
#include "ui/dashboard/TranscriptsViewModel.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QLocale>
#include <utility>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Each test builds a TranscriptsViewModel over the fixture's store, pasteboard, session and
// virtual clock, with callbacks that record re-transcription requests, toasts and error-log
// entries for the checks.
class TranscriptsTest : public DashboardTest
{
protected:
    std::unique_ptr<TranscriptsViewModel> make()
    {
        auto model = std::make_unique<TranscriptsViewModel>(
            TranscriptsViewModel::Services{*store, pasteboard, *session, clock,
                                           [this](TranscriptItem item) -> QCoro::Task<> {
                                               // The id is recorded before the first suspension, so
                                               // a request shows in requested as soon as
                                               // retranscribe returns.
                                               requested << item.id;
                                               // Suspends until the test lets it finish, like a real upload.
                                               while (!releaseRetranscription)
                                                   co_await clock.sleep(100);
                                               // Reached only after the loop ends: the 100 ms
                                               // sleeps run on the virtual clock, so a held request
                                               // stays suspended until the test clears
                                               // releaseRetranscription and advances the clock; it
                                               // then throws a TimeoutError if failRetranscription
                                               // is set.
                                               if (failRetranscription)
                                                   throw TimeoutError(QStringLiteral("retranscribe"));
                                           },
                                           [this](const ToastRequest& t) { toasts.push_back(t); },
                                           [this](ErrorLogEntry e) { errors.push_back(std::move(e)); }});
        // Lets the model take in the store's first list before the test looks at it.
        pump();
        return model;
    }

    QStringList toastTitles() const
    {
        QStringList out;
        for (const auto& t : toasts)
            out << t.title;
        return out;
    }

    // Ids passed to the re-transcription callback, in call order.
    QStringList requested;
    // True by default so a request finishes at once; the loading test sets it false to hold one
    // open.
    bool releaseRetranscription = true;
    bool failRetranscription = false;
    std::vector<ToastRequest> toasts;
    std::vector<ErrorLogEntry> errors;
};

TEST_F(TranscriptsTest, PagesOfTenUntilTheEnd)
{
    // Each case gives the stored count and, for each page, the expected paginatedCount and
    // hasMoreContent; the first pair is checked before any loadMoreContent.
    struct Case
    {
        int stored;
        std::vector<std::pair<int, bool>> pages;
    };
    // With 25 stored: 10 then 20 with more to come, then 25 with none, and a further load stays at
    // 25; exactly 10 stored fills one page and never reports more; an empty store shows nothing.
    const std::vector<Case> cases{
        {25, {{10, true}, {20, true}, {25, false}, {25, false}}},
        {10, {{10, false}, {10, false}}},
        {0, {{0, false}}},
    };
    for (const auto& c : cases) {
        // The folder is emptied for each case, so each starts from exactly c.stored files.
        QDir(folders.transcripts).removeRecursively();
        QDir().mkpath(folders.transcripts);
        writeTranscripts(c.stored);
        auto model = make();
        EXPECT_EQ(model->transcriptCount(), c.stored);
        for (size_t i = 0; i < c.pages.size(); ++i) {
            if (i > 0) model->loadMoreContent();
            EXPECT_EQ(model->paginatedCount(), c.pages[i].first) << c.stored << " page " << i;
            EXPECT_EQ(model->hasMoreContent(), c.pages[i].second) << c.stored << " page " << i;
        }
    }
}

// What the list view hears from the model: a reset would send a scrolled history back to its top.
struct RowSignals
{
    // Logs each row signal of the model as text, for take() to compare.
    explicit RowSignals(QAbstractItemModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { log << QStringLiteral("reset"); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             log << QStringLiteral("insert %1-%2").arg(first).arg(last);
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             log << QStringLiteral("remove %1-%2").arg(first).arg(last);
                         });
        QObject::connect(model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                             log << QStringLiteral("move %1 to %2").arg(first).arg(to);
                         });
        // Changes whose roles are exactly IsLastRole are left out; any other role list, an empty
        // one included, is logged.
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b, const QList<int>& roles) {
                             // The divider's move is bookkeeping, not a changed transcript.
                             if (roles != QList<int>{TranscriptListModel::IsLastRole})
                                 log << QStringLiteral("change %1-%2").arg(a.row()).arg(b.row());
                         });
    }
    // Returns the log so far and leaves it empty, so each check sees only the signals since the
    // previous one.
    QStringList take() { return std::exchange(log, {}); }
    QStringList log;
};

QStringList idsOf(const TranscriptListModel& rows)
{
    QStringList ids;
    for (const auto& item : rows.items())
        ids << item.id;
    return ids;
}

// A new dictation, a re-transcription or a delete keeps every row the user has scrolled to and
// touches only the rows that changed; a list published again unchanged touches nothing.
TEST_F(TranscriptsTest, AStoreChangeKeepsTheLoadedRowsAndTouchesOnlyWhatChanged)
{
    // ids come back in display order, newest first, as the comparison with ids.mid below shows.
    const QStringList ids = writeTranscripts(30);
    auto model = make();
    // Two pages loaded, so the window holds 20 of the 30 rows.
    model->loadMoreContent();
    ASSERT_EQ(model->paginatedCount(), 20);
    RowSignals rows(model->paginatedTranscripts());
    int paginationSignals = 0;
    QObject::connect(model.get(), &TranscriptsViewModel::paginationChanged, [&] { ++paginationSignals; });

    // Reloading unchanged files must send no row signal and no pagination signal.
    reload();
    pump();
    EXPECT_EQ(rows.take(), QStringList{});
    EXPECT_EQ(paginationSignals, 0);

    // A new dictation comes in on top; the 20 rows below it stay.
    const QString newest = QStringLiteral("00000000-0000-4000-8000-999999999999");
    // 5000 is larger than every stored value, so the row lands at index 0 and the window grows to
    // 21.
    writeTranscript(newest, QStringLiteral("new one"), 5000.0);
    reload();
    pump();
    EXPECT_EQ(rows.take(), QStringList{QStringLiteral("insert 0-0")});
    EXPECT_EQ(model->transcriptCount(), 31);
    EXPECT_EQ(idsOf(*model->paginatedTranscripts()), QStringList{newest} + ids.mid(0, 20));
    EXPECT_TRUE(model->hasMoreContent());

    // A re-transcription rewrites one row in place.
    writeTranscript(ids[12], QStringLiteral("said again"), 1000.0 - 12);
    reload();
    pump();
    EXPECT_EQ(rows.take(), QStringList{QStringLiteral("change 13-13")});
    EXPECT_EQ(model->paginatedTranscripts()->items()[13].text, QStringLiteral("said again"));

    // A delete in the middle removes that row only; the next one below the loaded rows moves up.
    model->deleteTranscript(ids[5]);
    // The delete completes asynchronously, so the test waits for the count rather than checking at
    // once.
    ASSERT_TRUE(waitUntil([&] { return model->transcriptCount() == 30; }));
    EXPECT_EQ(rows.take(), (QStringList{QStringLiteral("remove 6-6"), QStringLiteral("insert 20-20")}));
    EXPECT_EQ(model->paginatedCount(), 21);

    // Older files that appear below the loaded rows (a migration) leave the rows alone and are
    // reached by scrolling.
    writeTranscript(QStringLiteral("00000000-0000-4000-8000-888888888888"), QStringLiteral("old"), 1.0);
    reload();
    pump();
    EXPECT_EQ(rows.take(), QStringList{});
    EXPECT_EQ(model->transcriptCount(), 31);
    // 21 + 10 reaches all 31 rows, leaving none to load.
    model->loadMoreContent();
    EXPECT_EQ(model->paginatedCount(), 31);
    EXPECT_FALSE(model->hasMoreContent());
}

// A date that changes moves its row rather than resetting the list; an emptied store empties it.
TEST_F(TranscriptsTest, AMovedRowIsMovedAndAnEmptiedStoreEmptiesTheList)
{
    const QStringList ids = writeTranscripts(4);
    auto model = make();
    RowSignals rows(model->paginatedTranscripts());
    // 2000 is above the other three values, so ids[2] moves from index 2 to the top.
    writeTranscript(ids[2], QStringLiteral("text 2"), 2000.0);
    reload();
    pump();
    // Moved, then its date shown anew.
    EXPECT_EQ(rows.take(), (QStringList{QStringLiteral("move 2 to 0"), QStringLiteral("change 0-0")}));
    EXPECT_EQ(idsOf(*model->paginatedTranscripts()), (QStringList{ids[2], ids[0], ids[1], ids[3]}));

    // Deleting the rows one by one must remove them without a reset, ending with zero rows and no
    // more content.
    for (const QString& id : ids)
        model->deleteTranscript(id);
    ASSERT_TRUE(waitUntil([&] { return model->transcriptCount() == 0; }));
    pump();
    EXPECT_EQ(model->paginatedCount(), 0);
    EXPECT_FALSE(model->hasMoreContent());
    EXPECT_FALSE(rows.take().contains(QStringLiteral("reset")));
}

// The store reads its folder off the main thread: until the list is there the page shows its
// loading state, never "no transcripts", and then the first page.
TEST_F(TranscriptsTest, TheLoadingStateLastsUntilTheFirstPageIsThere)
{
    writeTranscripts(25);
    // The store is made anew after the gate, so its first folder read starts while the gate is
    // closed; until gate.open() the model shows no rows.
    test::PoolGate gate;
    store = std::make_unique<LocalTranscriptSaver>(folders, clock, [](const ToastRequest&) {});
    auto model = make();
    EXPECT_TRUE(model->isLoadingMore());
    EXPECT_EQ(model->paginatedCount(), 0);
    // A load request during loading adds nothing.
    model->loadMoreContent();
    EXPECT_EQ(model->paginatedCount(), 0);

    gate.open();
    // Once the read finishes, the first page of 10 out of 25 arrives.
    ASSERT_TRUE(waitUntil([&] { return model->paginatedCount() == 10; }));
    EXPECT_FALSE(model->isLoadingMore());
    EXPECT_TRUE(model->hasMoreContent());
    EXPECT_EQ(model->transcriptCount(), 25);
}

TEST_F(TranscriptsTest, ACorruptFileIsSkippedAndNeverBlanksTheList)
{
    writeTranscripts(3);
    // A file named like a transcript but holding invalid JSON; only the three valid files are
    // listed.
    QFile bad(
        QDir(folders.transcripts).filePath(QStringLiteral("00000000-0000-4000-8000-777777777777.json")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{not json");
    bad.close();
    reload();
    auto model = make();
    EXPECT_EQ(model->paginatedCount(), 3);
}

TEST_F(TranscriptsTest, CooldownOfOneSecondBetweenAcceptedRequests)
{
    const QStringList ids = writeTranscripts(3);
    auto model = make();
    const auto items = model->transcripts();

    // Accepted at time 0. At 400 ms the next request is refused with 600 ms left, shown as 1
    // second; at 1000 ms a request is accepted again.
    model->retranscribe(items[0]);
    EXPECT_EQ(requested, QStringList{ids[0]});
    clock.advance(400);
    model->retranscribe(items[1]);
    // The cooldown toast is queued, so pump delivers it.
    pump();
    EXPECT_EQ(requested.size(), 1) << "refused by the cooldown";
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Retranscribe Cooldown"));
    // 0.6 s left: the wait is rounded up, never shown as 0.
    EXPECT_EQ(toasts[0].description, QStringLiteral("Please wait 1 seconds before retranscribing again"));

    clock.advance(600);
    model->retranscribe(items[1]);
    EXPECT_EQ(requested.size(), 2) << "1.0 s after the first accepted one";
}

TEST_F(TranscriptsTest, AMissingRecordingIsReportedLoggedAndDoesNotStartTheCooldown)
{
    // The second argument false writes the transcript without audio, which the find_if below
    // depends on.
    writeTranscripts(1, false);
    const QStringList withAudio = {QStringLiteral("00000000-0000-4000-8000-555555555555")};
    writeTranscript(withAudio[0], QStringLiteral("has audio"), 10.0);
    reload();
    auto model = make();
    const auto items = model->transcripts();
    const auto noAudio = std::find_if(items.begin(), items.end(), [](const auto& t) { return !t.audioURL; });
    ASSERT_NE(noAudio, items.end());

    // Refused for the missing file: one toast, one error-log entry, and no row left loading.
    model->retranscribe(*noAudio);
    pump();
    EXPECT_EQ(toastTitles(), QStringList{QStringLiteral("Unable to locate audio file")});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, QStringLiteral("Unable to locate the audio file in retranscribe"));
    EXPECT_FALSE(errors[0].userId.has_value()) << "nobody signed in";
    EXPECT_TRUE(model->loadingTranscriptIds().isEmpty());

    // Whichever of the two items has audio; it is accepted at once, so the refused attempt started
    // no cooldown.
    model->retranscribe(items[0].audioURL ? items[0] : items[1]);
    EXPECT_EQ(requested, withAudio) << "accepted right after";
}

TEST_F(TranscriptsTest, ARowLoadsWhileThePipelineWorksAndAFailureSaysWhy)
{
    writeTranscripts(2);
    auto model = make();
    const auto item = model->transcripts()[0];
    // Holds the request open and makes it fail once released.
    releaseRetranscription = false;
    failRetranscription = true;
    model->retranscribe(item);
    // Only the requested row reports LoadingRole while the request is held.
    EXPECT_TRUE(model->loadingTranscriptIds().contains(item.id));
    EXPECT_TRUE(model->paginatedTranscripts()
                    ->data(model->paginatedTranscripts()->index(0), TranscriptListModel::LoadingRole)
                    .toBool());
    EXPECT_FALSE(model->paginatedTranscripts()
                     ->data(model->paginatedTranscripts()->index(1), TranscriptListModel::LoadingRole)
                     .toBool());

    releaseRetranscription = true;
    // Advancing 100 ms wakes the sleep, the loop ends and the callback throws; pump lets the model
    // handle the failure.
    clock.advance(100);
    pump();
    EXPECT_FALSE(model->loadingTranscriptIds().contains(item.id));
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().title, QStringLiteral("Retranscription Error"));
    // The description wraps the thrown error's localized text in "Failed to transcribe (...)".
    EXPECT_EQ(toasts.back().description, QStringLiteral("Failed to transcribe (") +
                                             TimeoutError(QString()).localizedDescription() + ")");
}

TEST_F(TranscriptsTest, CopyPutsTheTextEvenTheFailureMarkerOnThePasteboard)
{
    auto model = make();
    model->copyToClipboard(transcriptionFailedMarker);
    // The failure marker is copied as it is, not replaced by a display text.
    EXPECT_EQ(pasteboard.string(), std::optional<QString>(transcriptionFailedMarker));
    EXPECT_TRUE(toasts.empty()) << "the toast is queued, not shown at once";
    pump();
    EXPECT_EQ(toastTitles(), QStringList{QStringLiteral("Copied to clipboard")});
}

TEST(TranscriptText, ShowMorePastOneHundredFiftyGraphemesOrALineFeed)
{
    // The limit counts grapheme clusters, not UTF-16 units: 150 family clusters are 1200 units yet
    // need no Show more, while 151 plain letters or 151 families do; a line feed does too, and the
    // failure marker and empty text do not.
    const QString family =
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one cluster, 8 units
    const QString accented = QStringLiteral("e\u0301");               // one cluster, 2 units
    const std::vector<std::pair<QString, bool>> cases{
        {QString(150, QLatin1Char('a')), false}, {QString(151, QLatin1Char('a')), true},
        {family.repeated(150), false},           {family.repeated(151), true},
        {accented.repeated(150), false},         {QStringLiteral("two\nlines"), true},
        {transcriptionFailedMarker, false},      {QString(), false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(needsShowMore(text), expected) << text.size();
    // The failure marker and empty text each get their own row kind.
    EXPECT_EQ(transcriptRowKind(transcriptionFailedMarker), TranscriptRowKind::failed);
    EXPECT_EQ(transcriptRowKind(QString()), TranscriptRowKind::silent);
}

TEST(TranscriptText, DateTextHasAFixedDateAndTheLocalesShortTimeWithoutSeconds)
{
    // 21:15:42; the seconds, 42, must not show in any locale.
    const QDateTime at(QDate(2001, 1, 1), QTime(21, 15, 42));
    EXPECT_EQ(transcriptDateText(at, QLocale::c()), QStringLiteral("Jan 1, 2001 at 21:15"))
        << "the C locale's short time has seconds";
    // The time follows the locale; the date pattern does not.
    const std::vector<std::pair<QLocale, QString>> cases{
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("9:15")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("21:15")},
    };
    // Each locale keeps the fixed "MMM d, yyyy" date pattern in its own language, then " at ",
    // then its short time: 9:15 on the US 12-hour clock, 21:15 for German.
    for (const auto& [locale, time] : cases) {
        const QString text = transcriptDateText(at, locale);
        EXPECT_FALSE(text.contains(QStringLiteral("42"))) << text.toStdString();
        EXPECT_TRUE(text.startsWith(locale.toString(at.date(), QStringLiteral("MMM d, yyyy")) + " at "))
            << text.toStdString();
        EXPECT_TRUE(text.contains(time)) << text.toStdString();
    }
}

} // namespace
