/*
 * Checks FXDict and FXStringDict through their public calls. The first tests fix single rules of
 * keys, marks, array size, iteration and empty keys; RunAgainstModel then drives either class and
 * a std::map of case-folded keys through the same random steps and compares the two. The stream
 * tests compare saved bytes with a fixture, build other forms with Entry and Word, and check that
 * a refused load leaves the old contents in place. Data turns small numbers into pointers that are
 * compared but never followed.
 */
#include "toolkit/dict/fx_dict.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "toolkit/core/fx_hash.h"
#include "toolkit/dict/fx_string_dict.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::FatalMessage;
using ToolkitTesting::LoadStream;
using ToolkitTesting::S;
using ToolkitTesting::U8;
using ToolkitTesting::Word;

void* Data(uintptr_t id) {
    return reinterpret_cast<void*>(id);
}

// Every entry in use, by iteration: key -> (data, mark). Fails the test when an entry comes
// twice or the count disagrees.
std::map<std::string, std::pair<void*, bool>> Entries(const FXDict& dict) {
    std::map<std::string, std::pair<void*, bool>> entries;
    std::set<int32_t> seen;
    for (int32_t at = dict.first(); at < dict.size(); at = dict.next(at)) {
        EXPECT_TRUE(seen.insert(at).second) << at;
        entries[U8(dict.key(at))] = {dict.data(at), dict.mark(at)};
    }
    // Two entries with the same spelling share one place in the map, so the map would be smaller
    // than no() and this check would fail.
    EXPECT_EQ(static_cast<int32_t>(entries.size()), dict.no());
    return entries;
}

TEST(DictTest, KeysAreCaseInsensitiveAndKeepTheirSpelling) {
    FXDict dict;
    EXPECT_EQ(dict.size(), 4);
    EXPECT_EQ(dict.insert(S("Width"), Data(1)), Data(1));
    EXPECT_EQ(dict.find(S("WIDTH")), Data(1));
    EXPECT_EQ(dict.find(S("width")), Data(1));
    EXPECT_EQ(dict.find(S("Widths")), nullptr);
    EXPECT_EQ(U8(dict.key(dict.first())), "Width");
    // Keys that upper-case alike but do not fold alike stay apart, and each finds itself: a
    // dotless i is "I" in upper case but folds to itself.
    dict.insert(S("\xc4\xb1"), Data(2));
    EXPECT_EQ(dict.find(S("i")), nullptr);
    EXPECT_EQ(dict.find(S("I")), nullptr);
    EXPECT_EQ(dict.find(S("\xc4\xb1")), Data(2));
    // A sharp s and "SS" upper-case and fold alike.
    dict.insert(S("Stra\xc3\x9f"
                  "e"),
                Data(3));
    EXPECT_EQ(dict.find(S("STRASSE")), Data(3));
}

// insert leaves an existing entry alone and returns the data it kept. replace overwrites when the
// new mark is set or the old one is clear, and otherwise returns the old data. So "k", stored
// marked with 1, keeps 1 through insert 2 and the unmarked replace 3, and takes 4 because that
// comes marked; "u", stored unmarked, takes 6 marked and then refuses 7 unmarked.
TEST(DictTest, InsertKeepsAndReplaceHonoursTheMark) {
    FXDict dict;
    dict.insert(S("k"), Data(1), true);
    EXPECT_EQ(dict.insert(S("K"), Data(2), false), Data(1));
    // The map is searched for "k" although the call used "K": the first spelling must stay, as []
    // gives a null pointer and a false mark for a name it lacks.
    EXPECT_EQ(Entries(dict)["k"], std::make_pair(Data(1), true));
    EXPECT_EQ(dict.replace(S("K"), Data(3), false), Data(1));
    EXPECT_EQ(Entries(dict)["k"], std::make_pair(Data(1), true));
    EXPECT_EQ(dict.replace(S("K"), Data(4), true), Data(4));
    EXPECT_EQ(dict.replace(S("u"), Data(5), false), Data(5));
    EXPECT_EQ(dict.replace(S("u"), Data(6), true), Data(6));
    EXPECT_EQ(dict.replace(S("u"), Data(7), false), Data(6));
    EXPECT_EQ(Entries(dict)["u"], std::make_pair(Data(6), true));
}

// The array grows once count x 100 reaches size x 80. In 8 places, 6 entries give 600 against 640
// and fit, while the seventh gives 700 and doubles the array.
TEST(DictTest, GrowsAtEightyPercentAndShrinksAtTenPercent) {
    FXDict dict;
    // Size after each of 13 inserts: 4 becomes 8 at the fourth, 8 becomes 16 at the seventh,
    // 16 becomes 32 at the thirteenth.
    const int32_t sizes[] = {4, 4, 4, 8, 8, 8, 16, 16, 16, 16, 16, 16, 32};
    std::vector<std::string> keys;
    for (int32_t i = 0; i < 13; ++i) {
        keys.push_back("key" + std::to_string(i));
        dict.insert(S(keys.back().c_str()), Data(i + 1));
        EXPECT_EQ(dict.size(), sizes[i]) << "after insert " << i + 1;
    }
    for (int32_t i = 0; i < 13; ++i) {
        EXPECT_EQ(dict.find(S(keys[i].c_str())), Data(i + 1));
    }
    // 13 in 32: shrinking starts when the count falls to 3 (3 x 100 <= 32 x 10).
    for (int32_t i = 0; i < 10; ++i) {
        dict.remove(S(keys[i].c_str()));
        // Removes 1 to 9 leave 12 to 4 entries, and 4 x 100 is still above 320; the tenth leaves
        // 3, and 300 is not, so the array halves.
        EXPECT_EQ(dict.size(), i < 9 ? 32 : 16) << "after remove " << i + 1;
    }
    EXPECT_EQ(dict.no(), 3);
    for (int32_t i = 10; i < 13; ++i) {
        EXPECT_EQ(dict.find(S(keys[i].c_str())), Data(i + 1));
    }
}

// Clearing drops the array altogether, so the calls that follow meet a size of 0: find and remove
// have nothing to look through, and replace and insert must each start a new array of 4. The test
// clears twice to begin once with each of them.
TEST(DictTest, ClearedDictionariesStartAgain) {
    FXDict dict;
    dict.insert(S("a"), Data(1));
    dict.clear();
    EXPECT_EQ(dict.size(), 0);
    EXPECT_EQ(dict.no(), 0);
    EXPECT_EQ(dict.first(), 0);
    // 0 and -1 end a forward loop (at < size()) and a backward loop (at >= 0) before their first
    // step.
    EXPECT_EQ(dict.last(), -1);
    EXPECT_EQ(dict.find(S("a")), nullptr);
    dict.remove(S("a"));
    EXPECT_EQ(dict.replace(S("b"), Data(2)), Data(2));
    EXPECT_EQ(dict.size(), 4);
    dict.clear();
    EXPECT_EQ(dict.insert(S("c"), Data(3)), Data(3));
    EXPECT_EQ(dict.size(), 4);
    EXPECT_EQ(dict.find(S("c")), Data(3));
}

TEST(DictTest, PositionsVisitEntriesInUseBothWays) {
    FXDict dict;
    for (int i = 0; i < 6; ++i) {
        dict.insert(S(("k" + std::to_string(i)).c_str()), Data(i + 1));
    }
    dict.remove(S("k2"));
    std::vector<int32_t> forward;
    for (int32_t at = dict.first(); at < dict.size(); at = dict.next(at)) {
        forward.push_back(at);
    }
    std::vector<int32_t> backward;
    for (int32_t at = dict.last(); at >= 0; at = dict.prev(at)) {
        backward.insert(backward.begin(), at);
    }
    EXPECT_EQ(forward.size(), 5u);
    EXPECT_EQ(forward, backward);
    // Positions outside the array are answered and not fatal: an empty key, null data and a false
    // mark.
    EXPECT_EQ(dict.key(-1), FXString());
    EXPECT_EQ(dict.data(dict.size()), nullptr);
    EXPECT_FALSE(dict.mark(1000));
}

TEST(DictTest, EmptyKeysAreFatal) {
    ToolkitTesting::ScopedFatalCatcher catcher;
    FXDict dict;
    EXPECT_EQ(FatalMessage([&] { dict.insert(FXString(), nullptr); }),
              "FXDict::insert: NULL key argument.\n");
    EXPECT_EQ(FatalMessage([&] { dict.replace(FXString(), nullptr); }),
              "FXDict::replace: NULL key argument.\n");
    EXPECT_EQ(FatalMessage([&] { dict.remove(FXString()); }),
              "FXDict::remove: NULL key argument.\n");
    EXPECT_EQ(FatalMessage([&] { (void)dict.find(FXString()); }),
              "FXDict::find: NULL key argument.\n");
    EXPECT_EQ(dict.no(), 0);
}

// The model: case-folded key -> spelling, data and mark.
struct ModelEntry {
    // The spelling from the call that made the entry; a later replace in another spelling does not
    // change it.
    std::string key;
    uintptr_t data;
    bool mark;
};

// Folding can change a key's length: a sharp s becomes "ss", so a sharp s, "ss" and "SS" are one
// key of the model.
std::string Folded(const std::string& key) {
    FXString folded = S(key.c_str());
    folded.unicodeString().foldCase();
    return U8(folded);
}

// Seeded runs of inserts, replaces and removes over a small alphabet of keys (letters in both
// cases, a sharp s, an e with acute) against a std::map of case-folded keys.
template <class Dict, class Value, class Read>
void RunAgainstModel(uint32_t seed, Value value, Read read) {
    // The ASSERT macros leave only this function, and need it to return void. The trace adds the
    // seed to each failure message, and mt19937 yields the same numbers everywhere, so a failing
    // run can be repeated from its seed.
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // The ten pieces fold to five (a, b, ss, e with acute, x), so one to three of them make at
    // most 5 + 25 + 125 = 155 different keys, and 3000 steps meet existing entries often.
    const std::vector<std::string> pieces = {"a",  "A",  "b",        "B",        "\xc3\x9f",
                                             "ss", "SS", "\xc3\xa9", "\xc3\x89", "x"};
    Dict dict;
    std::map<std::string, ModelEntry> model;
    for (int step = 0; step < 3000; ++step) {
        std::string key;
        const int length = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < length; ++i) {
            key += pieces[random() % pieces.size()];
        }
        const std::string folded = Folded(key);
        const uintptr_t id = static_cast<uintptr_t>(step) + 1;
        const bool mark = random() % 2 == 0;
        const auto found = model.find(folded);
        switch (random() % 4) {
            case 0: {
                const uintptr_t answer = read(dict.insert(S(key.c_str()), value(id), mark));
                if (found == model.end()) {
                    model[folded] = {key, id, mark};
                }
                ASSERT_EQ(answer, model[folded].data);
                break;
            }
            case 1:
            case 2: {
                const uintptr_t answer = read(dict.replace(S(key.c_str()), value(id), mark));
                if (found == model.end()) {
                    model[folded] = {key, id, mark};
                } else if (mark || !found->second.mark) {
                    // The model follows replace's rule: a marked entry gives way only to a marked
                    // one. The spelling stays as it was.
                    found->second.data = id;
                    found->second.mark = mark;
                }
                ASSERT_EQ(answer, model[folded].data);
                break;
            }
            default:
                // A mark does not protect an entry from removal, and removing a key that is not
                // there changes nothing.
                dict.remove(S(key.c_str()));
                model.erase(folded);
                break;
        }
        ASSERT_EQ(dict.no(), static_cast<int32_t>(model.size()));
        if (step % 100 == 0) {
            ASSERT_GE(dict.size(), 4);
            // 64-bit products cannot overflow, whatever 32-bit count and size come back.
            ASSERT_LT(int64_t{dict.no()} * 100, int64_t{dict.size()} * 80);
            std::map<std::string, ModelEntry> seen;
            for (int32_t at = dict.first(); at < dict.size(); at = dict.next(at)) {
                const std::string spelling = U8(dict.key(at));
                ASSERT_TRUE(seen.count(Folded(spelling)) == 0) << spelling;
                seen[Folded(spelling)] = {spelling, read(dict.data(at)), dict.mark(at)};
            }
            ASSERT_EQ(seen.size(), model.size());
            for (const auto& [folded, entry] : model) {
                ASSERT_EQ(seen[folded].key, entry.key);
                ASSERT_EQ(seen[folded].data, entry.data);
                ASSERT_EQ(seen[folded].mark, entry.mark);
                ASSERT_EQ(read(dict.find(S(entry.key.c_str()))), entry.data);
            }
        }
    }
}

TEST(DictTest, SeededRunsAgreeWithACaseFoldedModel) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        RunAgainstModel<FXDict>(
            seed, [](uintptr_t id) { return Data(id); },
            [](const void* data) { return reinterpret_cast<uintptr_t>(data); });
    }
}

// The same with texts: each stored copy holds its id in decimal; replaced and removed copies are
// freed (AddressSanitizer reports leaks and double frees).
TEST(StringDictTest, SeededRunsAgreeWithACaseFoldedModel) {
    std::vector<std::u16string> texts(3001);
    for (size_t id = 1; id < texts.size(); ++id) {
        const std::string digits = std::to_string(id);
        texts[id].assign(digits.begin(), digits.end());
    }
    for (uint32_t seed : {4u, 5u}) {
        RunAgainstModel<FXStringDict>(
            seed, [&](uintptr_t id) { return texts[id].c_str(); },
            [](const char16_t* text) {
                // Null has to be caught before stoul, which throws on a text without digits. Ids
                // start at 1, so 0 matches none of them.
                return text == nullptr ? uintptr_t{0} : std::stoul(U8(FXString(text)));
            });
    }
}

TEST(StringDictTest, StoresCopiesAndReplacesWithItsOwnText) {
    FXStringDict dict;
    char16_t text[] = u"first";
    const char16_t* stored = dict.insert(S("k"), text);
    ASSERT_NE(stored, text);
    text[0] = u'F';
    EXPECT_EQ(FXString(dict.find(S("k"))), FXString(u"first"));
    // Replacing an entry with its own text reads the text before the old copy is freed.
    EXPECT_EQ(FXString(dict.replace(S("k"), dict.find(S("k")))), FXString(u"first"));
    EXPECT_EQ(FXString(dict.insert(S("null"), nullptr)), FXString());
    EXPECT_STREQ(dict.getClassName(), "FXStringDict");
    EXPECT_TRUE(dict.isMemberOf(&FXDict::metaClass));
}

// The fixture's dictionary, made as its listing says.
void MakeFixtureDict(FXDict& dict) {
    dict.insert(S("Width"), Data(1), false);
    dict.insert(S("Height"), Data(2), true);
    dict.insert(S("X"), Data(3));
    dict.remove(S("X"));
}

std::string Saved(const FXDict& dict) {
    FXMemoryStream store;
    EXPECT_TRUE(store.open(nullptr, FXStreamSave));
    dict.save(store);
    // The position is read while the stream still holds the bytes; the result of Taken is then cut
    // to it, so that nothing beyond the last written byte is compared.
    const uint32_t written = store.position();
    std::string bytes = ToolkitTesting::Taken(store);
    bytes.resize(written);
    return bytes;
}

TEST(DictStreamTest, SaveEqualsTheFixtureWhichLoadReadsBack) {
    const std::string fixture = ToolkitTesting::HexFixture("toolkit/dict/testdata/string_dict.hex");
    // Hashes are part of the stored form, so these values are fixed: another hash function would
    // change the saved bytes.
    EXPECT_EQ(fxstrhash(u"Width"), 0x5BD988);
    EXPECT_EQ(fxstrhash(u"Height"), 0x4C9DBD4);
    EXPECT_EQ(fxstrhash(u"X"), 0x58);
    FXDict dict;
    MakeFixtureDict(dict);
    EXPECT_EQ(Saved(dict), fixture);

    for (FXDict* loaded :
         {static_cast<FXDict*>(new FXDict), static_cast<FXDict*>(new FXStringDict)}) {
        loaded->insert(S("old"), nullptr);
        LoadStream store(fixture);
        loaded->load(*store);
        EXPECT_EQ(store->status(), FXStreamOK);
        EXPECT_EQ(store->position(), fixture.size());
        EXPECT_EQ(loaded->size(), 4);
        EXPECT_EQ(loaded->no(), 2);
        EXPECT_EQ(U8(loaded->key(0)), "Width");
        EXPECT_FALSE(loaded->mark(0));
        EXPECT_EQ(U8(loaded->key(1)), "Height");
        EXPECT_TRUE(loaded->mark(1));
        // Data are not part of the stream, so loaded entries hold null until a replace gives them
        // some.
        EXPECT_EQ(loaded->data(0), nullptr);
        EXPECT_EQ(loaded->find(S("old")), nullptr);
        EXPECT_EQ(loaded->find(S("HEIGHT")), nullptr);  // the entry is there, with no data
        EXPECT_EQ(loaded->first(), 0);
        EXPECT_EQ(loaded->next(1), 4);
        EXPECT_EQ(Saved(*loaded), fixture);
        delete loaded;
    }
}

TEST(DictStreamTest, ACleredDictionaryIsStoredWithoutAnArrayAndLoadsBack) {
    FXDict dict;
    dict.clear();
    const std::string bytes = Saved(dict);
    EXPECT_EQ(bytes, Word(0) + Word(0));
    FXDict loaded;
    LoadStream store(bytes);
    loaded.load(*store);
    EXPECT_EQ(store->status(), FXStreamOK);
    EXPECT_EQ(loaded.size(), 0);
    EXPECT_EQ(loaded.insert(S("a"), Data(1)), Data(1));
}

// Builds one stored place: the hash and, when that is 0 or more, the key's length in UTF-16 units,
// the mark byte and the units, low byte first. A negative hash stands for a place not in use and
// has nothing after it. Keys must be ASCII, as each char becomes one unit: "a" takes 4 + 4 + 1 + 2
// = 11 bytes.
std::string Entry(int32_t hash, const std::string& key = "", uint8_t mark = 0) {
    std::string bytes = Word(static_cast<uint32_t>(hash));
    if (hash >= 0) {
        bytes += Word(static_cast<uint32_t>(key.size())) + std::string(1, static_cast<char>(mark));
        for (char c : key) {
            bytes += std::string{c, 0};
        }
    }
    return bytes;
}

TEST(DictStreamTest, DamagedFormsLeaveTheDictionaryAsItWas) {
    const int32_t a = fxstrhash(u"a");
    const std::string four = Entry(a, "a") + Entry(-1) + Entry(-1) + Entry(-2);
    struct Case {
        const char* what;
        std::string bytes;
        FXStreamStatus status;
    };
    // FXStreamFormat is expected where a value itself is impossible, FXStreamEnd where the bytes
    // run out. 0x40000000 is a power of two and so has the form of a size, but the data end long
    // before. The cut at 20 leaves 8 bytes of size and count, 11 of the first entry and one byte
    // of the next hash.
    const Case cases[] = {
        {"size 1, whose probe step would divide by 0", Word(1) + Word(0) + Entry(-1),
         FXStreamFormat},
        {"size 2", Word(2) + Word(0) + Entry(-1) + Entry(-1), FXStreamFormat},
        {"size 6, no power of two", Word(6) + Word(0) + four + Entry(-1) + Entry(-1),
         FXStreamFormat},
        {"negative size", Word(static_cast<uint32_t>(-4)) + Word(0), FXStreamFormat},
        {"size 0 with a count", Word(0) + Word(1), FXStreamFormat},
        {"size beyond the data", Word(0x40000000) + Word(1) + four, FXStreamEnd},
        {"count above the entries in use", Word(4) + Word(2) + four, FXStreamFormat},
        {"count below the entries in use", Word(4) + Word(0) + four, FXStreamFormat},
        {"hash -3", Word(4) + Word(0) + Entry(-3) + Entry(-1) + Entry(-1) + Entry(-1),
         FXStreamFormat},
        {"hash beyond 28 bits", Word(4) + Word(1) + Word(0x10000000) + four.substr(4),
         FXStreamFormat},
        {"negative key length",
         Word(4) + Word(1) + Word(a) + Word(static_cast<uint32_t>(-1)) + std::string(1, '\0'),
         FXStreamFormat},
        {"key longer than the data", Word(4) + Word(1) + Word(a) + Word(100) + std::string(3, 'x'),
         FXStreamEnd},
        {"cut in the middle", (Word(4) + Word(1) + four).substr(0, 20), FXStreamEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old entry has a mark and its own text, so a load that dropped the contents before it
        // failed would show below.
        FXStringDict dict;
        dict.insert(S("kept"), u"value", true);
        LoadStream store(c.bytes);
        dict.load(*store);
        EXPECT_EQ(store->status(), c.status);
        EXPECT_EQ(dict.size(), 4);
        EXPECT_EQ(dict.no(), 1);
        EXPECT_EQ(FXString(dict.find(S("KEPT"))), FXString(u"value"));
    }
}

// A loaded array may have every entry in use; inserting still finds room.
TEST(DictStreamTest, AFullLoadedArrayStillTakesInserts) {
    // Inserts would have grown the array at the fourth entry, so they never leave four entries in
    // four places; a stream can. With every place taken, a search for a new key has no gap to stop
    // at.
    std::string bytes = Word(4) + Word(4);
    for (const char* key : {"a", "b", "c", "d"}) {
        const std::u16string units(key, key + 1);
        bytes += Entry(fxstrhash(units.c_str()), key);
    }
    FXDict dict;
    LoadStream store(bytes);
    dict.load(*store);
    ASSERT_EQ(store->status(), FXStreamOK);
    ASSERT_EQ(dict.no(), 4);
    EXPECT_EQ(dict.insert(S("e"), Data(5)), Data(5));
    EXPECT_EQ(dict.no(), 5);
    EXPECT_EQ(dict.find(S("e")), Data(5));
    // The loaded entries carry mark 0, so an unmarked replace goes through.
    EXPECT_EQ(dict.replace(S("b"), Data(2)), Data(2));
    EXPECT_EQ(dict.find(S("B")), Data(2));
}

}  // namespace CORVALEN_UNIT
}  // namespace
