/*
 * Checks MD5 against the published RFC 1321 digests and against the system's md5sum, then that
 * finishing wipes the context. Digest runs the whole init, update and final sequence and returns
 * lower-case hex, the form md5sum prints, so results compare as strings. The md5sum comparison
 * needs that tool on the machine and a sandbox file for each length.
 */
#include "common/util/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

std::string Hex(const uint8_t* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 15];
    }
    return s;
}

// Digest of data fed in pieces of the given size (0: all at once).
std::string Digest(const std::vector<uint8_t>& data, size_t piece) {
    Common::Md5Context context;
    Common::md5_init(context);
    if (piece == 0) {
        // Empty data still makes one call, of length zero, for which md5_update copies nothing.
        Common::md5_update(context, data.data(), data.size());
    } else {
        for (size_t at = 0; at < data.size(); at += piece) {
            // The last piece is shorter when the size isn't a multiple of the piece.
            const size_t n = std::min(piece, data.size() - at);
            Common::md5_update(context, data.data() + at, n);
        }
    }
    uint8_t digest[16];
    Common::md5_final(context, digest);
    return Hex(digest, 16);
}

std::string Md5sumOf(const std::vector<uint8_t>& data) {
    TestSupport::Sandbox box;
    box.WriteFile("data", std::string(data.begin(), data.end()));
    std::string line;
    EXPECT_EQ(TestSupport::Shell("md5sum '" + box.File("data") + "'", &line), 0);
    // The line starts with the 32 hex digits of the digest; the file name after them is cut off.
    return line.substr(0, 32);
}

TEST(Md5, Rfc1321TestSuite) {
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        const std::string s = c.input;
        EXPECT_EQ(Digest(std::vector<uint8_t>(s.begin(), s.end()), 0), c.digest) << '"' << s << '"';
    }
}

// Lengths around the 56- and 64-byte padding boundaries and a larger block, fed whole and in odd
// pieces, against the system's md5sum.
TEST(Md5, MatchesMd5sumAcrossBlockBoundaries) {
    std::vector<uint8_t> data(300000);
    uint32_t seed = 12345;
    for (auto& b : data) {
        // A fixed seed gives the same bytes on each run. The byte is taken from bit 16 up because
        // the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245 + 12345;
        b = uint8_t(seed >> 16);
    }
    // 55 bytes are the most that fit in one block with padding and length, and 56 need a second;
    // 119 and 120 are the same edge one block later.
    for (size_t length : {size_t(55), size_t(56), size_t(57), size_t(63), size_t(64), size_t(65),
                          size_t(119), size_t(120), size_t(128), size_t(300000)}) {
        std::vector<uint8_t> part(data.begin(), data.begin() + length);
        const std::string expected = Md5sumOf(part);
        // Pieces of 1 and 7 go through the context's buffer, 64 avoids it, and 1000 mixes both
        // paths.
        for (size_t piece : {size_t(0), size_t(1), size_t(7), size_t(64), size_t(1000)}) {
            EXPECT_EQ(Digest(part, piece), expected) << "length " << length << " piece " << piece;
        }
    }
}

TEST(Md5, FinalClearsTheContext) {
    Common::Md5Context context;
    Common::md5_init(context);
    // Three bytes leave the count and the buffer nonzero, so the check below would notice if
    // either were not cleared.
    Common::md5_update(context, "abc", 3);
    uint8_t digest[16];
    Common::md5_final(context, digest);
    const auto* raw = reinterpret_cast<const uint8_t*>(&context);
    for (size_t i = 0; i < sizeof(context); ++i) {
        ASSERT_EQ(raw[i], 0) << "byte " << i;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
