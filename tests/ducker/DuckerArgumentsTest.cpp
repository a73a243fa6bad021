/*
 * Checks the ducker's command line three ways. The built executable is run for each bad command
 * line and must print one exact line on standard error and exit with 1. Accepted command lines are
 * parsed in process through parseArguments, and appliedLevel is checked to keep levels within 0 to
 * 1.
 */
#include "DuckerArguments.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>

namespace tarrow::ducker {
namespace {

struct DuckerRun
{
    int exitCode;
    QString stdErr;
};

// A run that outlives 5 s is killed and reported as exit code -1 with "still running", so a hang
// fails both expectations instead of blocking the test.
DuckerRun runDucker(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TARROW_DUCKER_PATH), arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("still running")};
    }
    // Only standard error is kept, decoded as UTF-8; standard output is ignored.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// Every argument error: its own line on standard error, status 1, nothing ducked.
TEST(DuckerArguments, ErrorsPrintTheirLineAndExitWithOne)
{
    struct Case
    {
        QStringList args;
        QString line;
    };
    // The usage line names the program by the same path it was started from.
    const QString usage =
        QStringLiteral("Usage: " TARROW_DUCKER_PATH " -volume <float> -devices <comma-separated-integers>\n");
    // A trailing option word without a value gets its own message, while an unknown option such as
    // -x leaves devices missing.
    const QList<Case> cases = {
        {{"-volume", "0.5", "-devices"}, usage},
        {{}, usage},
        {{"-volume", "0.0", "-devices", "73"}, "Error: Invalid or missing -volume option\n"},
        {{"-devices", "73", "-volume", "0"}, "Error: Invalid or missing -volume option\n"},
        {{"-volume", "abc", "-devices", "73"}, "Error: Invalid or missing -volume option\n"},
        {{"-volume", "0.5", "-devices", "73", "-volume"}, "Error: -volume requires a float value\n"},
        {{"-volume", "0.5", "-devices", "73", "-devices"},
         "Error: -devices requires a comma-separated list of integers\n"},
        {{"-volume", "0.5", "-x", "1", "2"}, "Error: Invalid or missing -devices option\n"},
    };
    for (const Case& c : cases) {
        const DuckerRun run = runDucker(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.stdErr, c.line) << c.args.join(' ').toStdString();
    }
}

ParseResult parse(std::vector<const char*> words)
{
    // parseArguments expects argv[0] to be the program name, so one is put in front. Every pointer
    // refers to a string literal and stays valid.
    words.insert(words.begin(), "ducker");
    return parseArguments(int(words.size()), words.data());
}

TEST(DuckerArguments, AcceptedCommandLines)
{
    struct Case
    {
        std::vector<const char*> words;
        float level;
        std::vector<std::int64_t> devices;
    };
    // Device lists are read loosely: an empty list or an empty item becomes 0, trailing junk after
    // digits is dropped, and a space before a minus sign is allowed. Repeated -devices append, and
    // a repeated -volume keeps the last value.
    const std::vector<Case> cases = {
        {{"-volume", "0.05", "-devices", "73,81"}, 0.05f, {73, 81}},
        {{"-devices", "73", "-volume", "0.3"}, 0.3f, {73}},
        {{"-volume", "0", "-devices", "73"}, 0.0f, {73}},
        {{"-volume", "0.5", "-devices", ""}, 0.5f, {0}},
        {{"-volume", "0.5", "-devices", "1,,2"}, 0.5f, {1, 0, 2}},
        {{"-volume", "0.5", "-devices", "7x"}, 0.5f, {7}},
        {{"-volume", "0.5", "-devices", " -3"}, 0.5f, {-3}},
        {{"-volume", "0.5", "-devices", "1", "-devices", "2"}, 0.5f, {1, 2}},
        {{"-volume", "0.2", "-volume", "0.4", "-devices", "1"}, 0.4f, {1}},
        {{"-volume", "-devices", "-devices", "4"}, 0.0f, {}}, // the option word is taken as the value
    };
    for (const Case& c : cases) {
        const ParseResult r = parse(c.words);
        // An empty expected list marks a case that must fail. In the last case, -volume takes the
        // word -devices as its value.
        if (c.devices.empty()) {
            EXPECT_FALSE(r.ok);
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_FLOAT_EQ(r.arguments.level, c.level);
        EXPECT_EQ(r.arguments.devices, c.devices);
    }
}

// The level applied never raises a volume.
TEST(DuckerArguments, AppliedLevelStaysWithinZeroAndOne)
{
    EXPECT_EQ(appliedLevel(-0.5f), 0.0f);
    EXPECT_EQ(appliedLevel(3.0f), 1.0f);
    // NaN is not clamped to 0; it comes out as 1, the upper bound.
    EXPECT_EQ(appliedLevel(std::nanf("")), 1.0f);
    EXPECT_EQ(appliedLevel(0.05f), 0.05f);
}

} // namespace
} // namespace tarrow::ducker
