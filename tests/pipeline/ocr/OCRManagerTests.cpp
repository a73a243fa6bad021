// Screen text per dictation: each capture starts from nothing, text and names change together, and
// a slow earlier capture never writes into a later dictation.
#include "pipeline/ocr/OCRManager.h"
#include "platform/foundation/Logger.h"
#include "platform/ocr/OcrError.h"
#include "platform/ocr/RenderedText.h"
#include "platform/ocr/sim/SimScreenCapture.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

// Builds a white image 10 pixels high whose width is the only thing that varies. The fake
// recognisers read that width back, so the width decides what a capture returns: width 13 makes it
// throw, and width 7 returns text ending in "7".
QImage solid(int width)
{
    QImage image(width, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The members are built in the order they are declared: files uses dir's paths, and preferences
// uses files. Each test gets a new temporary directory, so switches written by one test never
// reach another.
class OCRManagerTest : public ::testing::Test
{
public:
    QTemporaryDir dir;
    AppFileManager files{{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")}};
    UserPreferences preferences{files};
    SimScreenCapture screen;

    // Both switches change in one update call. The tests below show that ocr decides whether the
    // screen is captured at all, and context decides whether names are extracted.
    void setSwitches(bool ocr, bool context)
    {
        preferences.update([&](Preferences& p) {
            p.ocrEnabled = ocr;
            p.contextAwareness = context;
        });
    }

    // Reads "text of width N" back from the fixture's width, or fails as asked.
    static QString fakeRecognizer(const QImage& image)
    {
        // Width 13 is the case "recognition fails" below. The log check there expects this error's
        // message.
        if (image.width() == 13)
            throw OcrError(QStringLiteral("OCRError"), 2, QStringLiteral("Failed to get text observations"));
        return QStringLiteral("Call Ida Berg about screen %1").arg(image.width());
    }
};

TEST_F(OCRManagerTest, RecognisesTheCapturedWindowAndKeepsItsNames)
{
    setSwitches(true, true);
    // With no third argument, the real recogniser reads an image drawn from text. The expected
    // glossary lists the two names in the order they appear in the text.
    OCRManager manager(preferences, screen); // the real recogniser
    const QImage fixture = renderedText({QStringLiteral("Reply to Oskar Nyberg in Lisbon")});
    screen.setImage(fixture);
    // captureScreenText hands back a QFuture. The current values are only read once it has
    // finished.
    manager.captureScreenText().waitForFinished();
    EXPECT_EQ(manager.currentOCRImage(), fixture);
    EXPECT_EQ(manager.currentOCRText(), QStringLiteral("Reply to Oskar Nyberg in Lisbon"));
    EXPECT_EQ(manager.currentOCRGlossary(), QStringList({"Oskar Nyberg", "Lisbon"}));
}

TEST_F(OCRManagerTest, WithoutContextAwarenessTheNamesAreEmpty)
{
    setSwitches(true, false);
    // With context awareness off the text is still recognised, but the glossary becomes an empty
    // list, not nullopt. A capture that stops early gives nullopt instead.
    OCRManager manager(preferences, screen, &fakeRecognizer);
    screen.setImage(solid(5));
    manager.captureScreenText().waitForFinished();
    EXPECT_EQ(manager.currentOCRText(), QStringLiteral("Call Ida Berg about screen 5"));
    EXPECT_EQ(manager.currentOCRGlossary(), QStringList());
}

// Each way a capture can stop early leaves nothing of the previous dictation behind.
TEST_F(OCRManagerTest, ACaptureThatStopsEarlyLeavesNoOldValues)
{
    // imageKept is true only when the image was captured and recognition then failed. screenAsked
    // is false only for "switch off", where the screen must not be captured at all.
    struct Stop
    {
        const char* what;
        std::function<void(OCRManagerTest&)> arrange;
        bool imageKept;
        const char* logged;
        bool screenAsked = true;
    };
    const std::vector<Stop> stops{
        {"switch off", [](OCRManagerTest& t) { t.setSwitches(false, true); }, false, nullptr, false},
        {"no access", [](OCRManagerTest& t) { t.screen.setAccess(false); }, false, nullptr},
        {"no window", [](OCRManagerTest& t) { t.screen.setImage(std::nullopt); }, false, nullptr},
        {"recognition fails", [](OCRManagerTest& t) { t.screen.setImage(solid(13)); }, true,
         "OCR Error: Failed to get text observations"},
    };
    // Each case resets both switches and access, then does a successful capture at width 7. That
    // leaves old text and names which the stopped capture has to clear.
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        setSwitches(true, true);
        screen.setAccess(true);
        OCRManager manager(preferences, screen, &fakeRecognizer);
        screen.setImage(solid(7));
        manager.captureScreenText().waitForFinished();
        ASSERT_EQ(manager.currentOCRGlossary(), QStringList({"Ida Berg"}));

        stop.arrange(*this);
        // The count is taken before the second capture, so the "switch off" case can show that no
        // capture happened.
        const int capturesBefore = screen.captureCount();
        // The log capture starts just before the second capture, so only that capture's lines are
        // searched.
        LogCapture log;
        manager.captureScreenText().waitForFinished();
        EXPECT_EQ(manager.currentOCRImage().has_value(), stop.imageKept);
        // Text and names are cleared in every case, even when the image is kept.
        EXPECT_EQ(manager.currentOCRText(), std::nullopt);
        EXPECT_EQ(manager.currentOCRGlossary(), std::nullopt);
        if (stop.logged) {
            EXPECT_TRUE(log.contains(QString::fromUtf8(stop.logged))) << log.lines().join('\n').toStdString();
        }
        if (!stop.screenAsked) {
            EXPECT_EQ(screen.captureCount(), capturesBefore);
        }
    }
}

TEST_F(OCRManagerTest, ASlowEarlierCaptureNeverOverwritesALaterOne)
{
    setSwitches(true, true);
    // entered signals that the first capture's recognition has started. release holds that
    // recognition until the second capture has finished, which forces the first result to arrive
    // last.
    QSemaphore entered, release;
    OCRManager manager(preferences, screen, [&](const QImage& image) {
        if (image.width() == 1) {
            entered.release();
            release.acquire(); // the first dictation's recognition is still running...
        }
        return QStringLiteral("Screen of Ida Berg %1").arg(image.width());
    });
    screen.setImage(solid(1));
    QFuture<void> first = manager.captureScreenText();
    // The timeout makes a recogniser that never starts fail the test instead of blocking it.
    ASSERT_TRUE(entered.tryAcquire(1, 10000));

    screen.setImage(solid(2)); // ...when the next dictation captures
    manager.captureScreenText().waitForFinished();
    release.release();
    first.waitForFinished();

    // Text and glossary are read together as one pair. Both must come from the second capture even
    // though the first capture finished later.
    const OCRManager::ScreenText pair = manager.currentScreenText();
    EXPECT_EQ(pair.text, QStringLiteral("Screen of Ida Berg 2"));
    EXPECT_EQ(pair.glossary, QStringList({"Ida Berg"}));
    EXPECT_EQ(manager.currentOCRImage()->width(), 2);
}

} // namespace
