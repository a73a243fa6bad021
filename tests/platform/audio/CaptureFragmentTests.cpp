/*
 * Tests deliverFragment and streamEndLine together. Three reads go through one StreamAccount:
 * audio, then a hole given as a null pointer with a byte size, then audio again. A Timeline
 * callback rebuilds channel 0 of everything handed on, so the test can check that the hole came
 * out as zeros of exactly its length between the two stretches of audio.
 */
#include "platform/audio/linux/CaptureFragment.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tarrow;

namespace {

// Channel 0 of everything the I/O callback was handed, in order: the capture's timeline.
struct Timeline
{
    std::vector<float> samples;
    bool wholeFrames = true;

    // Expects one buffer per call and keeps channel 0 of each whole frame. It clears wholeFrames
    // for good once any byteSize is not a multiple of the frame size.
    static void callback(const AudioInputBuffer* buffers, quint32 count, void* self)
    {
        auto* t = static_cast<Timeline*>(self);
        ASSERT_EQ(count, 1u);
        const quint32 channels = buffers[0].channels;
        const size_t frameBytes = sizeof(float) * channels;
        t->wholeFrames = t->wholeFrames && buffers[0].byteSize % frameBytes == 0;
        const auto* data = static_cast<const float*>(buffers[0].data);
        for (size_t i = 0; i < buffers[0].byteSize / frameBytes; ++i)
            t->samples.push_back(data[i * channels]);
    }
};

} // namespace

// A hole in the stream becomes silence of exactly its length, so the audio after it keeps its
// time; the stream's end line counts it apart from the audio.
TEST(CaptureFragment, HoleBecomesSilenceOfItsExactLength)
{
    constexpr quint32 kChannels = 2;
    constexpr size_t kPieceFrames = 4800; // the backend's 100 ms of zeros at 48 kHz
    const std::vector<float> silence(kPieceFrames * kChannels, 0.0f);
    const size_t frameBytes = sizeof(float) * kChannels;
    // The hole sizes are below, equal to, one past, and three times plus 7 the 4800 frames of
    // `silence`.
    for (const size_t holeFrames : {size_t(1), kPieceFrames, kPieceFrames + 1, 3 * kPieceFrames + 7}) {
        SCOPED_TRACE(holeFrames);
        const std::vector<float> before(300 * kChannels, 0.5f), after(200 * kChannels, 0.25f);
        Timeline timeline;
        StreamAccount account;
        EXPECT_TRUE(deliverFragment(before.data(), before.size() * sizeof(float), kChannels, silence,
                                    Timeline::callback, &timeline, account));
        EXPECT_FALSE(deliverFragment(nullptr, holeFrames * frameBytes, kChannels, silence, Timeline::callback,
                                     &timeline, account));
        EXPECT_TRUE(deliverFragment(after.data(), after.size() * sizeof(float), kChannels, silence,
                                    Timeline::callback, &timeline, account));

        // For example, a 4801-frame hole gives 300 + 4801 + 200 = 5301 frames.
        ASSERT_EQ(timeline.samples.size(), 300 + holeFrames + 200);
        EXPECT_TRUE(timeline.wholeFrames);
        for (size_t i = 0; i < timeline.samples.size(); ++i) {
            const float expected = i < 300 ? 0.5f : i < 300 + holeFrames ? 0.0f : 0.25f;
            ASSERT_EQ(timeline.samples[i], expected) << "frame " << i;
        }
        // frames counts only the audio (300 + 200), holes are counted apart, and each of the three
        // calls counts as a read.
        EXPECT_EQ(account.frames, 500u);
        EXPECT_EQ(account.holeFrames, holeFrames);
        EXPECT_EQ(account.reads, 3u);
        EXPECT_EQ(streamEndLine(QStringLiteral("mic"), account, 12),
                  QStringLiteral("Capture stream on mic ended: 500 frames in 3 reads, %1 frames of holes as "
                                 "silence, first audio 12 ms after connecting")
                      .arg(holeFrames));
    }
}
