// Status and mode, the failure rule, the end of a dictation, the junk and wake-phrase tests.
#include "pipeline/FailurePresentation.h"
#include "pipeline/PipelineError.h"
#include "pipeline/TranscriptPredicates.h"
#include "pipeline/TranscriptionPipeline.h"
#include "platform/backend/BackendError.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tarrow;

namespace {
// Runs five passes of the event loop, so queued calls get to run, along with any calls they queue
// in turn.
void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
} // namespace

TEST(TranscriptionStatusTest, EqualityComparesCaseAndErrorMessage)
{
    EXPECT_EQ(TranscriptionStatus::error("a"), TranscriptionStatus::error("a"));
    EXPECT_NE(TranscriptionStatus::error("a"), TranscriptionStatus::error("b"));
    // An error with an empty message still differs from idle: the case is compared as well as the
    // message.
    EXPECT_NE(TranscriptionStatus::error(""), TranscriptionStatus::idle());
    // Canonically equivalent messages are equal strings only once normalised; plain text equality.
    EXPECT_EQ(TranscriptionStatus::idle(), TranscriptionStatus::idle());
    const TranscriptionStatus others[] = {
        TranscriptionStatus::initializing(), TranscriptionStatus::recording(),
        TranscriptionStatus::transcribing(), TranscriptionStatus::completed()};
    // Idle is checked against each of the other four cases.
    for (const auto& s : others)
        EXPECT_NE(TranscriptionStatus::idle(), s) << s.description().toStdString();
}

TEST(FailurePresentationTest, FollowsTheOneFailureRule)
{
    std::vector<ToastRequest> shown;
    ToastFunction toast = [&](const ToastRequest& t) { shown.push_back(t); };

    // A PipelineError whose third argument is false shows no toast at all.
    presentFailure(std::make_exception_ptr(PipelineError(
                       "No Audio Detected", "Please check your microphone input settings.", false)),
                   toast);
    drainEvents();
    EXPECT_TRUE(shown.empty());

    // With the flag true, the error's own title and description go out as a 5-second error toast.
    presentFailure(
        std::make_exception_ptr(PipelineError("Audio File Error", "Failed to read audio file.", true)),
        toast);
    drainEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Audio File Error");
    EXPECT_EQ(shown[0].description, "Failed to read audio file.");
    EXPECT_EQ(shown[0].kind, ToastKind::error);
    EXPECT_EQ(shown[0].seconds, 5.0);

    // A time-out is no PipelineError: the generic title with the error's own text.
    presentFailure(std::make_exception_ptr(TimeoutError("transcribeAudio")), toast);
    drainEvents();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Transcription Error");
    EXPECT_EQ(shown[1].description, TimeoutError("x").localizedDescription());
}

// Analytics gets a kind a person can read and group by; a compiler's mangled type name (what
// typeid gives) is neither. The user's own texts (descriptions, server messages) stay out.
TEST(FailurePresentationTest, FailureKindNamesTheErrorTypeAndWhatSetsItApart)
{
    // Each kind names the error type plus its distinguishing fields. Server messages and
    // descriptions are never included, and a std::exception outside these types gives just
    // "std::exception".
    const std::vector<std::pair<std::exception_ptr, QString>> cases{
        {std::make_exception_ptr(PipelineError("No Audio Detected", "Check your microphone.")),
         R"(PipelineError(title: "No Audio Detected"))"},
        {std::make_exception_ptr(TimeoutError("transcribeAudio")),
         R"(TimeoutError(operation: "transcribeAudio"))"},
        {std::make_exception_ptr(NetworkError::serverError("quota exceeded for jane@example.com")),
         "NetworkError(kind: serverError)"},
        {std::make_exception_ptr(BackendError("/rest/v1/users", 403, "42501", "Permission denied")),
         R"(BackendError(status: 403, code: "42501"))"},
        {std::make_exception_ptr(DomainError("OCR", 3, "Unreadable")),
         R"(DomainError(domain: "OCR", code: 3))"},
        {std::make_exception_ptr(RuntimeError("No valid email found.")), "RuntimeError"},
        {std::make_exception_ptr(std::runtime_error("boom")), "std::exception"},
    };
    for (const auto& [error, expected] : cases) {
        try {
            // Rethrowing turns each exception_ptr back into a std::exception reference, which is
            // what failureKind takes.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            EXPECT_EQ(failureKind(e), expected);
        }
    }
}

TEST(TranscriptionPipelineTest, FinishDictationIsQueuedAndResetsEveryMode)
{
    int hidden = 0, counted = 0;
    // A fresh pipeline for each mode. Its two callbacks are counted, and over the three modes each
    // runs once in total.
    for (auto mode : {TranscriptionMode::copilot, TranscriptionMode::handsFree, TranscriptionMode::normal}) {
        TranscriptionPipeline pipeline({[&] { ++hidden; }, [&] { ++counted; }});
        pipeline.setStatus(TranscriptionStatus::transcribing());
        pipeline.setMode(mode);
        pipeline.finishDictation();
        // finishDictation only queues its work: the status stays the same until events are
        // drained.
        EXPECT_EQ(pipeline.status(), TranscriptionStatus::transcribing()) << "must not run inline";
        drainEvents();
        EXPECT_EQ(pipeline.status(), TranscriptionStatus::completed());
        EXPECT_EQ(pipeline.mode(), TranscriptionMode::normal);
        // A dictation ends once: a second end of the same one changes nothing.
        pipeline.setMode(mode);
        pipeline.finishDictation();
        drainEvents();
        // The status is already completed here, so the second finish resets no mode and adds no
        // callback call.
        EXPECT_EQ(pipeline.mode(), mode);
    }
    EXPECT_EQ(hidden, 3);
    EXPECT_EQ(counted, 3);

    // Observers hear an assignment of the same value too.
    TranscriptionPipeline pipeline;
    int statusSignals = 0;
    QObject::connect(&pipeline, &TranscriptionPipeline::statusChanged, [&] { ++statusSignals; });
    pipeline.setStatus(TranscriptionStatus::completed());
    pipeline.setStatus(TranscriptionStatus::completed());
    EXPECT_EQ(statusSignals, 2);
}

// Only a bare "you", in any case and with at most one trailing space, is junk, along with text
// wrapped in asterisks. A leading space, a period or empty text makes it not junk.
TEST(TranscriptPredicatesTest, JunkTranscripts)
{
    struct Case
    {
        const char* text;
        bool junk;
    } cases[] = {
        {"you", true},       {"YoU", true},     {"you ", true},       {"you.", false}, {" you", false},
        {"you  ", false},    {"*music*", true}, {"**", true},         {"*", true},     {"*music", false},
        {" *music*", false}, {"", false},       {"Thank you", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isJunkTranscript(QString::fromUtf8(c.text)), c.junk) << c.text;
}

// Leading spaces and tabs are skipped, but newlines are not. Matching is a case-insensitive prefix
// over normalised text, with Cyrillic spellings included.
TEST(TranscriptPredicatesTest, WakePhraseCommands)
{
    struct Case
    {
        const char* text;
        bool command;
    } cases[] = {
        {"Hey Tarrow, open my mail", true},
        {"  hey, tarrow", true},
        {"hey tarrowing", true},    // a prefix match, no word boundary
        {"hey taro open it", true}, // one of the misrecognitions
        {"hey tarr", false},        // the text runs out first
        {"please hey tarrow", false},
        {"\nhey tarrow", false}, // line breaks are not trimmed
        {"\they tarrow", true},
        {"хей тарроу, открой почту", true},
        {"ХЕЙ ТАРРОУ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWakePhraseCommand(QString::fromUtf8(c.text)), c.command) << c.text;
    // Normalising trims the text, lowercases it and drops the comma.
    EXPECT_EQ(normalizeForWakePhrase(QStringLiteral("  Hey, Tarrow  ")), QStringLiteral("hey tarrow"));
    EXPECT_EQ(wakePhrases().size(), 11);
}

TEST(TranscriptPredicatesTest, WakePhraseComparesCanonicallyEquivalentCharacters)
{
    const QString composed = QStringLiteral("caf\u00e9 ok");
    const QString decomposed = QStringLiteral("cafe\u0301 ok");
    // A composed "é" matches its decomposed form, "e" followed by a combining accent.
    EXPECT_TRUE(startsWithWakePhrase(composed.left(4), decomposed));
    // "e" alone is not the whole character "é".
    EXPECT_FALSE(startsWithWakePhrase(QStringLiteral("cafe"), decomposed));
    // An empty phrase is a prefix of any text.
    EXPECT_TRUE(startsWithWakePhrase(QString(), QStringLiteral("anything")));
}
