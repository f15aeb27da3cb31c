#include "common/rendezvous.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/deadline.h"
#include "common/testing/waiters.h"

namespace Common {
namespace {
namespace CORVALEN_UNIT {

using Testing::Eventually;
using Testing::FinishesInTime;

// Each body runs with a deadline: a side that is never woken shows as a hang.

TEST(RendezvousTest, SenderStaysBlockedUntilItsBufferIsTaken) {
    EXPECT_TRUE(FinishesInTime([] {
        Rendezvous channel;
        std::atomic<bool> senderDone{false};
        bool senderOpen = false;
        uint32_t sent = 0;
        std::thread sender([&] {
            char data[10];
            std::memcpy(data, "0123456789", 10);
            senderOpen = channel.Transfer(Rendezvous::kSender, data, 10, sent);
            senderDone = true;
        });
        // The sender posts its buffer first.
        EXPECT_TRUE(Eventually([&] { return channel.Waiting(Rendezvous::kSender) == 1; }));
        char buffer[4];
        uint32_t moved = 0;
        EXPECT_TRUE(channel.Transfer(Rendezvous::kReceiver, buffer, 4, moved));
        EXPECT_EQ(moved, 4u);
        EXPECT_EQ(std::string(buffer, 4), "0123");
        // Part of its buffer is left: the sender still waits.
        EXPECT_EQ(channel.Waiting(Rendezvous::kSender), 1);
        EXPECT_FALSE(senderDone.load());
        EXPECT_TRUE(channel.Transfer(Rendezvous::kReceiver, buffer, 4, moved));
        EXPECT_EQ(std::string(buffer, moved), "4567");
        EXPECT_EQ(channel.Waiting(Rendezvous::kSender), 1);
        EXPECT_FALSE(senderDone.load());
        EXPECT_TRUE(channel.Transfer(Rendezvous::kReceiver, buffer, 2, moved));
        EXPECT_EQ(std::string(buffer, moved), "89");
        sender.join();
        EXPECT_TRUE(senderOpen);
        EXPECT_EQ(sent, 10u);
    }));
}

TEST(RendezvousTest, ReceiverWaitingWhenSenderMeetsGetsFalseWithWhatCameBefore) {
    EXPECT_TRUE(FinishesInTime([] {
        Rendezvous channel;
        bool open = true;
        uint32_t moved = 99;
        std::string received(16, '\0');
        std::thread receiver(
            [&] { open = channel.Transfer(Rendezvous::kReceiver, received.data(), 16, moved); });
        EXPECT_TRUE(Eventually([&] { return channel.Waiting(Rendezvous::kReceiver) == 1; }));
        uint32_t sent = 0;
        EXPECT_TRUE(channel.Transfer(Rendezvous::kSender, const_cast<char*>("abc"), 3, sent));
        EXPECT_EQ(sent, 3u);
        channel.Meet(Rendezvous::kSender);
        receiver.join();
        EXPECT_FALSE(open);
        EXPECT_EQ(moved, 3u);
        EXPECT_EQ(received.substr(0, 3), "abc");
        // The stream stays closed: later calls return at once.
        char byte;
        EXPECT_FALSE(channel.Transfer(Rendezvous::kReceiver, &byte, 1, moved));
        EXPECT_EQ(moved, 0u);
        channel.Meet(Rendezvous::kReceiver);
    }));
}

TEST(RendezvousTest, MeetOnBothSidesReturnsOnBoth) {
    EXPECT_TRUE(FinishesInTime([] {
        Rendezvous channel;
        std::thread other([&] { channel.Meet(Rendezvous::kSender); });
        channel.Meet(Rendezvous::kReceiver);
        other.join();
    }));
}

TEST(RendezvousTest, SenderArrivingAfterReceiverClosedGetsFalse) {
    EXPECT_TRUE(FinishesInTime([] {
        Rendezvous channel;
        std::thread receiver([&] { channel.Meet(Rendezvous::kReceiver); });
        EXPECT_TRUE(Eventually([&] { return channel.Waiting(Rendezvous::kReceiver) == 1; }));
        uint32_t moved = 7;
        EXPECT_FALSE(channel.Transfer(Rendezvous::kSender, const_cast<char*>("x"), 1, moved));
        EXPECT_EQ(moved, 0u);
        receiver.join();
    }));
}

TEST(RendezvousTest, StreamOfManyPiecesArrivesWhole) {
    EXPECT_TRUE(FinishesInTime([] {
        // Random-sized pieces on both sides; the bytes arrive in order and complete.
        std::vector<uint8_t> source(200000);
        std::iota(source.begin(), source.end(), 0);
        Rendezvous channel;
        std::thread sender([&] {
            size_t at = 0;
            uint32_t piece = 1;
            while (at < source.size()) {
                const uint32_t n = std::min<uint32_t>(piece, source.size() - at);
                uint32_t moved = 0;
                if (!channel.Transfer(Rendezvous::kSender, source.data() + at, n, moved)) {
                    break;
                }
                at += moved;
                piece = piece * 7 % 5003 + 1;
            }
            channel.Meet(Rendezvous::kSender);
        });
        std::vector<uint8_t> received;
        uint32_t piece = 3;
        for (;;) {
            std::vector<uint8_t> buffer(piece);
            uint32_t moved = 0;
            const bool open = channel.Transfer(Rendezvous::kReceiver, buffer.data(), piece, moved);
            received.insert(received.end(), buffer.begin(), buffer.begin() + moved);
            if (!open) {
                break;
            }
            piece = piece * 13 % 4099 + 1;
        }
        sender.join();
        EXPECT_EQ(received, source);
    }));
}

// A sequence of streams: each ends with EndStream on whichever side stops first, and the next
// one follows on the same channel; a Meet then closes it for good.
TEST(RendezvousTest, StreamsFollowEachOtherUntilAMeet) {
    EXPECT_TRUE(FinishesInTime([] {
        Rendezvous channel;
        std::thread sender([&] {
            uint32_t moved = 0;
            // First stream: the sender ends it.
            EXPECT_TRUE(channel.Transfer(Rendezvous::kSender, const_cast<char*>("one"), 3, moved));
            channel.EndStream(Rendezvous::kSender);
            // Second stream: the receiver stops reading after two bytes; the rest is refused.
            EXPECT_TRUE(channel.Transfer(Rendezvous::kSender, const_cast<char*>("tw"), 2, moved));
            EXPECT_FALSE(channel.Transfer(Rendezvous::kSender, const_cast<char*>("o"), 1, moved));
            // Third stream, ended on both sides at once.
            EXPECT_TRUE(channel.Transfer(Rendezvous::kSender, const_cast<char*>("3"), 1, moved));
            channel.EndStream(Rendezvous::kSender);
            channel.Meet(Rendezvous::kSender);
        });
        char buffer[8] = {};
        uint32_t moved = 0;
        EXPECT_FALSE(channel.Transfer(Rendezvous::kReceiver, buffer, 8, moved));
        EXPECT_EQ(std::string(buffer, moved), "one");
        EXPECT_TRUE(channel.Transfer(Rendezvous::kReceiver, buffer, 2, moved));
        EXPECT_EQ(std::string(buffer, 2), "tw");
        channel.EndStream(Rendezvous::kReceiver);
        EXPECT_TRUE(channel.Transfer(Rendezvous::kReceiver, buffer, 1, moved));
        EXPECT_EQ(buffer[0], '3');
        channel.EndStream(Rendezvous::kReceiver);
        EXPECT_FALSE(channel.Transfer(Rendezvous::kReceiver, buffer, 1, moved));
        EXPECT_EQ(moved, 0u);
        sender.join();
        // Closed for good: both calls return at once.
        EXPECT_FALSE(channel.Transfer(Rendezvous::kReceiver, buffer, 1, moved));
        channel.EndStream(Rendezvous::kSender);
    }));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Common
