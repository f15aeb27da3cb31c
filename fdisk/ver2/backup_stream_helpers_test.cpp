/*
 * Checks the type record's length rule and zero fill, the mapping from random bytes to name
 * characters, and the meeting of two threads at the end of a hand-over. The record and name tests
 * compare against values worked out by hand. The thread test forces each arrival order in turn by
 * polling until the first side is waiting, while a watchdog thread bounds the time it may take.
 */
#include "fdisk/ver2/backup_stream_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

// Puts the word together from single bytes, low byte first, so the result does not depend on the
// host's byte order or on the record's alignment.
uint32_t WordAt(const uint8_t* record, size_t offset) {
    return static_cast<uint32_t>(record[offset]) | static_cast<uint32_t>(record[offset + 1]) << 8 |
           static_cast<uint32_t>(record[offset + 2]) << 16 |
           static_cast<uint32_t>(record[offset + 3]) << 24;
}

TEST(BackupStreamHelpers, TypeRecordLengths) {
    struct Case {
        int32_t type;
        uint32_t textLength;
        uint32_t length;
    };
    // Only type 5 counts its text: 10 units give 2 * 10 + 24 = 44 bytes, while type 1 stays at 28
    // despite its 7.
    const Case cases[] = {{1, 7, 28},  {2, 0, 28}, {5, 0, 24}, {5, 10, 44}, {5, 1, 26},
                          {0, 10, 20}, {3, 0, 20}, {6, 5, 20}, {-1, 9, 20}, {4, 0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.textLength));
        auto record = alloc_type_record(c.type, c.textLength);
        ASSERT_TRUE(record);
        EXPECT_EQ(WordAt(record.get(), 0), c.length);
        // The cast back to signed matters for type -1, which is stored as 0xFFFFFFFF.
        EXPECT_EQ(static_cast<int32_t>(WordAt(record.get(), 4)), c.type);
        for (size_t i = 8; i < c.length; ++i)
            ASSERT_EQ(record[i], 0) << "byte " << i;
    }
}

TEST(BackupStreamHelpers, TypeRecordLengthMustFitItsWord) {
    // 2 * n + 24 above 32 bits: no record, rather than a short one the caller overfills.
    EXPECT_FALSE(alloc_type_record(5, 0xFFFFFFFFu));
    // In 32-bit arithmetic this length would wrap to 24 and look valid. The refusal comes before
    // the allocation, so none of these calls asks for gigabytes.
    EXPECT_FALSE(alloc_type_record(5, 0x80000000u));
    EXPECT_FALSE(alloc_type_record(5, 0x7FFFFFF4u));  // exactly 2^32, the first that does not fit
    // Other types ignore the text length.
    auto record = alloc_type_record(1, 0xFFFFFFFFu);
    ASSERT_TRUE(record);
    EXPECT_EQ(WordAt(record.get(), 0), 28u);
}

// Stops at the first zero unit, so the name must be terminated; the narrowing cast keeps only
// ASCII intact.
std::string Narrow(const char16_t* name) {
    std::string text;
    for (; *name != 0; ++name)
        text.push_back(static_cast<char>(*name));
    return text;
}

TEST(BackupStreamHelpers, TempNameMapsLowFiveBits) {
    // Pairs such as 0x00 and 0x20, or 0x1F and 0xFF, differ only in the upper three bits and must
    // give the same character. 0x2B is 43, and 43 & 0x1F = 11 picks 'B'.
    const uint8_t bytes[8] = {0x00, 0x1F, 0x20, 0xFF, 0x0A, 0x2B, 0x09, 0xE5};
    char16_t name[14];
    // A guard unit just past the 13 that the function may write.
    name[13] = u'#';
    make_temp_name(name, [&](void* buffer, size_t count) {
        ASSERT_EQ(count, 8u);
        std::memcpy(buffer, bytes, 8);
    });
    EXPECT_EQ(Narrow(name), "0V0VAB95.TMP");
    EXPECT_EQ(name[12], 0);
    EXPECT_EQ(name[13], u'#');
}

TEST(BackupStreamHelpers, TempNamesOverManyDraws) {
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    std::set<char> seen;
    for (int draw = 0; draw < 2000; ++draw) {
        char16_t name[13];
        make_temp_name(name);
        const std::string text = Narrow(name);
        // Checked first because substr(8) below throws on a text shorter than eight characters.
        ASSERT_EQ(text.size(), 12u);
        ASSERT_EQ(text.substr(8), ".TMP");
        for (size_t i = 0; i < 8; ++i) {
            ASSERT_NE(alphabet.find(text[i]), std::string::npos) << text;
            seen.insert(text[i]);
        }
    }
    // A given character is missed with probability (31/32)^16000, about e^-508, so real random
    // bytes do not make this fail by chance.
    EXPECT_EQ(seen.size(), 32u);  // 16000 draws reach every character
}

// Aborts the process when a finish does not return in time, so that a lost wake-up fails the
// test instead of hanging it.
class Watchdog {
public:
    Watchdog() {
        thread_ = std::thread([this] {
            // 200 naps of 100 ms give a limit of about 20 seconds. The flag is looked at between
            // naps, so the destructor can take up to one nap longer.
            for (int i = 0; i < 200 && !done_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done_) {
                std::fputs("backup side finish did not return\n", stderr);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        // Must be set before the join; otherwise the join would wait out the limit and the thread
        // would abort the process.
        done_ = true;
        thread_.join();
    }

private:
    // Initialised before the constructor body starts the thread that reads it, and atomic because
    // two threads use it.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Returns once a thread is seen waiting on the given side, which fixes the order of arrival. The
// loop has no limit of its own and relies on the caller's watchdog.
void WaitUntilWaiting(const Common::Rendezvous& rendezvous, int side) {
    while (rendezvous.Waiting(side) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(BackupStreamHelpers, SidesFinishInEitherOrder) {
    for (bool readerFirst : {true, false}) {
        SCOPED_TRACE(readerFirst ? "reader first" : "writer first");
        // Made anew in each round, so each order gets the full time limit.
        Watchdog watchdog;
        Common::Rendezvous rendezvous;
        BackupStreamSide reader{&rendezvous, true};
        BackupStreamSide writer{&rendezvous, true};
        std::thread producer;
        if (readerFirst) {
            // The reader needs a thread of its own here: arriving first, it blocks until the
            // writer comes, and the test thread still has to start that writer.
            std::thread consumer([&] { finish_reader_side(reader); });
            WaitUntilWaiting(rendezvous, Common::Rendezvous::kReceiver);
            producer = std::thread([&] { finish_writer_side(writer); });
            consumer.join();
        } else {
            producer = std::thread([&] { finish_writer_side(writer); });
            WaitUntilWaiting(rendezvous, Common::Rendezvous::kSender);
            finish_reader_side(reader);
        }
        producer.join();
        // The flags are plain bools written by the finishing threads, so they are read only after
        // the joins.
        EXPECT_FALSE(reader.meeting);
        EXPECT_FALSE(writer.meeting);
        // A second finish does not touch the rendezvous at all.
        reader.rendezvous = nullptr;
        writer.rendezvous = nullptr;
        finish_reader_side(reader);
        finish_writer_side(writer);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
