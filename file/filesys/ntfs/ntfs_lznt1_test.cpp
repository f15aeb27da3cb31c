// LZNT1 decoding against hand-built chunks: literals, back-references at the positions where
// the token's split narrows, stored chunks, the end of the data, malformed input, and outputs
// smaller than a chunk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_lznt1.h"

namespace {
namespace CORVALEN_UNIT {

using Bytes = std::vector<uint8_t>;

void Add16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void AddText(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}
// A compressed chunk with its header: the body given.
Bytes Chunk(const Bytes& body) {
    Bytes b;
    Add16(b, static_cast<uint16_t>(0xB000 | (body.size() + 2 - 3)));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
// Literals in groups of eight under flag bytes 0, then one token under flag 1.
Bytes LiteralsThenToken(const std::string& literals, uint16_t token) {
    Bytes body;
    size_t i = 0;
    for (; i + 8 <= literals.size(); i += 8) {
        body.push_back(0);
        AddText(body, literals.substr(i, 8));
    }
    const std::string rest = literals.substr(i);
    body.push_back(static_cast<uint8_t>(1u << rest.size()));
    AddText(body, rest);
    Add16(body, token);
    return Chunk(body);
}

std::string Decoded(const Bytes& data, size_t outSize) {
    std::vector<uint8_t> out(outSize, 0xEE);
    ntfs::lznt1::DecompressUnit(out.data(), out.size(), data.data(), data.size());
    return std::string(out.begin(), out.end());
}

std::string Zeros(size_t n) {
    return std::string(n, '\0');
}

struct Vector {
    const char* name;
    Bytes data;
    size_t outSize;
    std::string expected;  // its start; the rest of the output must be zeros
};

std::vector<Vector> Vectors() {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop";
    std::vector<Vector> v;
    {
        Bytes d;
        Add16(d, 0xB005);
        d.push_back(0);
        AddText(d, "abcde");
        v.push_back({"FiveLiteralsUnderAZeroFlag", d, 4096, "abcde"});
    }
    {
        Bytes d;
        Add16(d, 0x3FFF);
        for (int i = 0; i < 4096; ++i) {
            d.push_back(static_cast<uint8_t>('a' + i % 26));
        }
        std::string all(d.begin() + 2, d.end());
        v.push_back({"StoredChunkCopiedWhole", d, 8192, all});
        v.push_back({"StoredChunkCutToASmallerUnit", d, 1024, all.substr(0, 1024)});
        Bytes bad = d;
        bad[0] = 0xFE;
        v.push_back({"StoredChunkOfAWrongSizeStopsTheUnit", bad, 8192, ""});
    }
    v.push_back({"TokenAt16Uses12LengthBits",
                 LiteralsThenToken(alphabet.substr(0, 16), (15u << 12) | 2u), 4096,
                 alphabet.substr(0, 16) + alphabet.substr(0, 5)});
    v.push_back({"TokenAt17Uses11LengthBits",
                 LiteralsThenToken(alphabet.substr(0, 17), (16u << 11) | 1u), 4096,
                 alphabet.substr(0, 17) + alphabet.substr(0, 4)});
    v.push_back({"TokenAt33Uses10LengthBits",
                 LiteralsThenToken(alphabet.substr(0, 33), (32u << 10) | 0u), 4096,
                 alphabet.substr(0, 33) + alphabet.substr(0, 3)});
    v.push_back({"DisplacementOneRepeatsThePreviousByte", LiteralsThenToken("x", (0u << 12) | 7u),
                 4096, std::string(11, 'x')});
    v.push_back({"DisplacementBeyondTheOutputZeroesTheRest",
                 LiteralsThenToken("xy", (5u << 12) | 7u), 4096, "xy"});
    {
        // A token before any byte of the chunk.
        Bytes body{0x01};
        Add16(body, 0x0005);
        v.push_back({"TokenAtTheChunkStartZeroesIt", Chunk(body), 4096, ""});
    }
    {
        // Two chunks, then the end marker: the rest of the unit is zeros.
        Bytes d = LiteralsThenToken("12345678", (7u << 12) | 0u);
        Bytes second = LiteralsThenToken("abcdefgh", (7u << 12) | 0u);
        d.insert(d.end(), second.begin(), second.end());
        Add16(d, 0);
        AddText(d, "garbage after the end");
        v.push_back(
            {"TwoChunksThenTheEnd", d, 16384, "12345678123" + Zeros(4096 - 11) + "abcdefghabc"});
    }
    {
        // A long run that would run past an output smaller than a chunk.
        v.push_back({"ARunStopsAtASmallOutput", LiteralsThenToken("z", 0x0FFF), 512,
                     std::string(512, 'z')});
    }
    {
        // The data end inside a chunk header or a token.
        Bytes d = LiteralsThenToken("abc", 0x2000);
        d.resize(d.size() - 1);
        v.push_back({"ATruncatedTokenZeroesTheRest", d, 4096, "abc"});
        v.push_back({"OneByteOfDataIsNothing", Bytes{0x05}, 4096, ""});
    }
    return v;
}

class Lznt1Test : public ::testing::TestWithParam<Vector> {};

TEST_P(Lznt1Test, DecodesAsTheFormatSays) {
    const Vector& c = GetParam();
    const std::string got = Decoded(c.data, c.outSize);
    ASSERT_EQ(got.size(), c.outSize);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected);
    EXPECT_EQ(got.substr(c.expected.size()), Zeros(c.outSize - c.expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Vectors, Lznt1Test, ::testing::ValuesIn(Vectors()),
                         [](const ::testing::TestParamInfo<Vector>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace CORVALEN_UNIT
}  // namespace
