/*
 * Exercises FrameQueue, a fixed pool of frame buffers. Put copies a frame into a free buffer, Get
 * copies the oldest filled one out, and a data event stays set while filled frames wait. Allocate
 * must come first and succeeds only once. The fixture makes 16 buffers of 131072 bytes. The tests
 * cover a full queue, copying out, frames too big for a buffer or for the destination, the 16-byte
 * smallest buffer, and a producer thread feeding a consumer that waits on the event.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "stream/frame_queue.h"
#include "stream/frame_record.h"

namespace orvane::stream {
namespace {

constexpr uint32_t kVideoSize = 131072;

// A frame whose bytes and info say which one it is.
void Fill(FrameRecord* r, uint32_t length, uint8_t seed) {
  // Bytes and info come from the seed alone, so calling Fill again with the same length and seed
  // rebuilds the expected frame.
  for (uint32_t i = 0; i < length; ++i) r->data[i] = static_cast<uint8_t>(seed + i * 7);
  for (uint32_t i = 0; i < 32; ++i) r->info[i] = static_cast<uint8_t>(seed ^ (i * 13));
  r->length = length;
}

bool SameFrame(const FrameRecord& a, const FrameRecord& b) {
  // Only the first length bytes of data are compared, plus all 32 info bytes.
  return a.length == b.length && std::memcmp(a.data.get(), b.data.get(), a.length) == 0 &&
         std::memcmp(a.info, b.info, 32) == 0;
}

class FrameQueueTest : public ::testing::Test {
 protected:
  // Allocate returns 1 on success, so every test starts with all 16 buffers free.
  void SetUp() override { ASSERT_EQ(queue.Allocate(kVideoSize, 16), 1); }
  FrameQueue queue{"Default"};
  // One byte larger than a buffer, so the oversize test can build a frame that cannot fit.
  FrameRecord in{kVideoSize + 1};
  FrameRecord out{kVideoSize};
};

TEST_F(FrameQueueTest, FullQueueDropsTheNewFrameAndKeepsTheOldOnes) {
  for (int i = 0; i < 16; ++i) {
    Fill(&in, 100, static_cast<uint8_t>(i));
    ASSERT_EQ(queue.Put(in), 1) << i;
  }
  Fill(&in, 100, 99);
  // When no buffer is free, the new frame is dropped and Put returns 0; the 16 queued frames stay
  // as they were.
  EXPECT_EQ(queue.Put(in), 0) << "the 17th frame is dropped";
  EXPECT_TRUE(queue.GetDataEvent()->IsSet());
  EXPECT_EQ(queue.FilledCount(), 16u);

  ASSERT_NE(queue.Get(&out), 0);
  Fill(&in, 100, 0);
  EXPECT_TRUE(SameFrame(out, in)) << "the oldest frame leaves first, not overwritten";
  Fill(&in, 100, 16);
  // The freed buffer takes seed 16, which should come out last, after seeds 1..15.
  EXPECT_EQ(queue.Put(in), 1) << "one Get frees one buffer";
  for (int i = 1; i <= 16; ++i) {
    ASSERT_NE(queue.Get(&out), 0);
    Fill(&in, 100, static_cast<uint8_t>(i));
    EXPECT_TRUE(SameFrame(out, in)) << "order kept, frame " << i;
  }
  EXPECT_FALSE(queue.GetDataEvent()->IsSet());
}

TEST_F(FrameQueueTest, GetCopiesBytesInfoAndLengthAndTheEventFollowsTheFilledList) {
  Fill(&in, 5000, 3);
  ASSERT_EQ(queue.Put(in), 1);
  Fill(&in, 1, 4);
  ASSERT_EQ(queue.Put(in), 1);
  EXPECT_TRUE(queue.GetDataEvent()->IsSet());

  ASSERT_NE(queue.Get(&out), 0);
  Fill(&in, 5000, 3);
  EXPECT_TRUE(SameFrame(out, in));
  EXPECT_TRUE(queue.GetDataEvent()->IsSet()) << "one frame still waits";
  ASSERT_NE(queue.Get(&out), 0);
  EXPECT_EQ(out.length, 1u);
  EXPECT_FALSE(queue.GetDataEvent()->IsSet()) << "taking the last frame resets the event";

  out.length = 77;
  out.data[0] = 0xAB;
  // On an empty queue Get returns 0 and leaves the destination's length and bytes untouched.
  EXPECT_EQ(queue.Get(&out), 0);
  EXPECT_EQ(out.length, 77u) << "an empty queue changes nothing";
  EXPECT_EQ(out.data[0], 0xAB);
  EXPECT_EQ(queue.FreeCount(), 16u);
}

TEST_F(FrameQueueTest, OversizeFramesAreRefusedWithoutLosingBuffers) {
  Fill(&in, kVideoSize + 1, 1);
  // A hundred refused Puts must not use up buffers. Afterwards 16 frames of exactly the buffer
  // size still fit, and filled plus free still equals the pool size.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(queue.Put(in), 0);
  EXPECT_EQ(queue.FreeCount(), 16u);
  EXPECT_FALSE(queue.GetDataEvent()->IsSet());
  Fill(&in, kVideoSize, 2);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(queue.Put(in), 1) << i;
  EXPECT_EQ(queue.FilledCount() + queue.FreeCount(), queue.BufferCount());
}

TEST_F(FrameQueueTest, ADestinationTooSmallForTheFrameIsNotOverrun) {
  Fill(&in, 4096, 5);
  ASSERT_EQ(queue.Put(in), 1);
  Fill(&in, 10, 6);
  ASSERT_EQ(queue.Put(in), 1);
  FrameRecord small(4095);
  small.length = 0;
  // 4096 bytes do not fit a 4095-byte record. Get returns 0 and leaves length at 0, and the
  // frame's buffer goes back to the free list: 15 free, because the 10-byte frame is still queued.
  EXPECT_EQ(queue.Get(&small), 0) << "the frame cannot be handed over";
  EXPECT_EQ(small.length, 0u);
  EXPECT_EQ(queue.FreeCount(), 15u) << "its buffer went back to the pool";
  ASSERT_NE(queue.Get(&small), 0) << "the next frame fits";
  EXPECT_TRUE(SameFrame(small, in));
}

TEST(FrameQueue, SmallBuffersAreSixteenBytes) {
  FrameQueue q("Default");
  // Asking for 3 bytes gives 16-byte buffers, so a 16-byte frame fits and a 17-byte one is
  // refused.
  ASSERT_EQ(q.Allocate(3, 2), 1);
  EXPECT_EQ(q.BufferSize(), 16u);
  EXPECT_EQ(q.BufferCount(), 2u);
  FrameRecord r(17);
  Fill(&r, 16, 1);
  EXPECT_EQ(q.Put(r), 1);
  Fill(&r, 17, 1);
  EXPECT_EQ(q.Put(r), 0);
  EXPECT_EQ(q.Allocate(16, 4), 0) << "the pool is made once";
}

// One producer, one consumer: every frame arrives whole and in order, and none is both
// dropped and delivered.
TEST(FrameQueue, ProducerAndConsumerThreads) {
  FrameQueue q("Default");
  ASSERT_EQ(q.Allocate(4096, 16), 1);
  constexpr int kFrames = 2000;
  std::thread producer([&] {
    FrameRecord r(4096);
    for (int i = 0; i < kFrames; ++i) {
      Fill(&r, 1 + static_cast<uint32_t>(i * 37) % 4096, static_cast<uint8_t>(i));
      // A sequence number goes in the first info bytes, and lengths 1 + (i*37) % 4096 vary from
      // frame to frame. When the queue is full, the producer yields and tries again, so no frame
      // is dropped.
      std::memcpy(r.info, &i, sizeof i);
      while (q.Put(r) == 0) std::this_thread::yield();
    }
  });
  FrameRecord r(4096), expected(4096);
  int next = 0;
  while (next < kFrames) {
    // Waits up to 5 seconds for the data event. A timeout fails the test instead of hanging. Each
    // wake drains every waiting frame.
    ASSERT_NE(platform::WaitAny({q.GetDataEvent()}, 5000), platform::kWaitTimeout);
    while (q.Get(&r) != 0) {
      int seq;
      std::memcpy(&seq, r.info, sizeof seq);
      ASSERT_EQ(seq, next);
      Fill(&expected, 1 + static_cast<uint32_t>(next * 37) % 4096, static_cast<uint8_t>(next));
      ASSERT_EQ(r.length, expected.length);
      ASSERT_EQ(std::memcmp(r.data.get(), expected.data.get(), r.length), 0);
      ++next;
    }
  }
  producer.join();
  // Once all frames are taken, the event must be clear.
  EXPECT_FALSE(q.GetDataEvent()->IsSet());
}

}  // namespace
}  // namespace orvane::stream
