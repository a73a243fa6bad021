// The recording gate (a deprecated version is refused with a toast and a sound) and the undo toast
// of a cancelled dictation, down to tapping its Undo button.
#include "ToastFixture.h"
#include "overlay/NewGlobalShowToast.h"
#include "pipeline/notch/RecordingGate.h"
#include "support/TestHelpers.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {
// Captures every argument of one showToast call so tests can check each of them.
struct ShownToast
{
    QString title, text;
    NewBarToastType type;
    double seconds;
    ToastButtonView button;
};

class RecordingGateTest : public ::testing::Test
{
protected:
    // The gate gets four callbacks: a deprecation reader, a refusal-sound counter, a toast
    // recorder and an undo counter. Each reads or changes this fixture's fields when the gate
    // calls it.
    RecordingGate gate{{[this] { return deprecated; }, [this] { ++sounds; },
                        [this](const QString& title, const QString& text, NewBarToastType type,
                               double seconds, ToastButtonView button) {
                            toasts.push_back({title, text, type, seconds, button});
                        },
                        [this] { ++undos; }}};
    bool deprecated = false;
    int sounds = 0;
    int undos = 0;
    std::vector<ShownToast> toasts;
};
} // namespace

TEST_F(RecordingGateTest, ACurrentVersionPassesSilently)
{
    EXPECT_TRUE(gate.checkCanRecord());
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(sounds, 0);
}

// Each refused attempt adds exactly one 5-second error toast with no button, plus one sound. The
// counts therefore grow by one per attempt.
TEST_F(RecordingGateTest, ADeprecatedVersionIsRefusedWithOneToastAndOneSoundEachTime)
{
    deprecated = true;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_FALSE(gate.checkCanRecord());
        ASSERT_EQ(int(toasts.size()), attempt);
        const ShownToast& t = toasts.back();
        EXPECT_EQ(t.title, "Version Deprecated");
        EXPECT_EQ(t.text, "Tarrow cannot be used until updated. Please click 'New Update Available' in the "
                          "app to get the latest version.");
        EXPECT_EQ(t.type, NewBarToastType::error);
        EXPECT_EQ(t.seconds, 5.0);
        EXPECT_TRUE(t.button.isEmpty());
        EXPECT_EQ(sounds, attempt);
    }
    // The flag is read afresh: an update lifts the refusal.
    deprecated = false;
    EXPECT_TRUE(gate.checkCanRecord());
}

// Both titles give a 5-second warning toast whose button loads UndoButton.qml. Showing it never
// calls the undo callback.
TEST_F(RecordingGateTest, TheUndoToastOffersToProcessTheCancelledRecording)
{
    for (const QString& title :
         {QStringLiteral("Recording cancelled"), QStringLiteral("Transcription cancelled")}) {
        toasts.clear();
        gate.showUndoToast(title);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].title, title);
        EXPECT_EQ(toasts[0].text, "Not on accident? Tap to undo.");
        EXPECT_EQ(toasts[0].type, NewBarToastType::warning);
        EXPECT_EQ(toasts[0].seconds, 5.0);
        EXPECT_EQ(toasts[0].button.source, QUrl("qrc:/Tarrow/RecordingNotch/UndoButton.qml"));
    }
    EXPECT_EQ(undos, 0);
}

namespace {
// Uses ToastFixture's real toast presenter, unlike the callback-recording fixture above.
class UndoToastTest : public ToastFixture
{
};
} // namespace

// Two toasts are open. Clicking Undo in one calls the undo callback once and closes only that
// toast.
TEST_F(UndoToastTest, TappingUndoUndoesOnceAndClosesItsOwnToastOnly)
{
    int undos = 0;
    // An older toast is open too: only the one whose button was tapped closes.
    QPointer<NewToastPanel> other =
        toasts.presentToast(QStringLiteral("Copied"), QStringLiteral("Done"), NewBarToastType::success, 10);
    QPointer<NewToastPanel> undoToast =
        toasts.presentToast(QStringLiteral("Recording cancelled"), RecordingGate::kUndoText,
                            NewBarToastType::warning, 5, RecordingGate::undoButton([&undos] { ++undos; }));
    turn();
    QQuickItem* button = undoToast->content()->findChild<QQuickItem*>(QStringLiteral("undoButton"));
    ASSERT_NE(button, nullptr);
    auto* label = undoToast->content()->findChild<QQuickItem*>(QStringLiteral("undoLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), "Undo");
    ASSERT_TRUE(waitUntil([&] { return button->isVisible() && button->width() > 0; }));
    // invokeMethod on "clicked" emits the button's signal as a tap would.
    ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
    turn();
    EXPECT_EQ(undos, 1);
    EXPECT_TRUE(undoToast->isClosing());
    EXPECT_FALSE(other->isClosing());
}
