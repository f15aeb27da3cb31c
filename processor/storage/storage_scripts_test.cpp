/*
 * Checks what scripts are handed by comparing recorded pairs and element names with the expected
 * lists, in order. Command lines go through ArgvScriptProcessor, while elements built by hand go
 * straight to Process. A TraceRecorder has to be alive before the failing call, or its message is
 * missed. The process identity is shared by the whole process, so a test that sets it leaves its
 * value behind for tests that run later in the same process.
 */
#include "processor/storage/storage_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "processor/storage/storage_identity.h"
#include "processor/testing/trace_recorder.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using Processor::String;
using TestSupport::U8;

// Records every pair and answers with a fixed result, or an error for one name.
class RecordingPairs : public Processor::PairProcessor {
public:
    int ProcessPair(const std::string& name, const String& value) override {
        pairs.emplace_back(name, U8(value));
        // The pair is recorded before the answer is chosen, so the failing pair shows up in the
        // list too. The normal answer is "not taken" because "taken" would stop the processing at
        // the first pair.
        return name == failOn ? Processor::kScriptError : Processor::kScriptNotTaken;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    // A name that no test uses, so nothing fails until a test sets another one. An empty string
    // would not do here, since plain values arrive with an empty name.
    std::string failOn = "\x01";
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Walk(std::vector<const char*> args, bool* result = nullptr) {
    // The walk starts after the program name, so slot 0 has to be filled or the first real
    // argument would be skipped.
    args.insert(args.begin(), "corvalen");
    RecordingPairs script;
    const bool ok = Processor::ArgvScriptProcessor(script, int(args.size()), args.data());
    if (result != nullptr) {
        *result = ok;
    }
    return script.pairs;
}

TEST(ArgvScripts, OptionFormsGiveTheSamePair) {
    const char* guid = "01234567-89AB-CDEF-0123-456789ABCDEF";
    const std::string slash = std::string("/process_guid:") + guid;
    // These quotes are part of the argument itself, as no shell is there to strip them; the
    // expected pair has none, so the walk must remove them.
    const std::string quoted = std::string("--process_guid:\"") + guid + "\"";
    const Pairs expected = {{"process_guid", guid}};
    EXPECT_EQ(Walk({slash.c_str()}), expected);
    EXPECT_EQ(Walk({"-process_guid:", guid}), expected);
    EXPECT_EQ(Walk({quoted.c_str()}), expected);
}

TEST(ArgvScripts, LoneOptionsPlainValuesAndPendingOptions) {
    EXPECT_EQ(Walk({"-verbose", "--level:3"}), (Pairs{{"verbose", ""}, {"level", "3"}}));
    EXPECT_EQ(Walk({"plain"}), (Pairs{{"", "plain"}}));
    // "-a:" waits for a value, but the next argument is an option of its own, so "a" is given out
    // empty and "-b:2" is still read as a pair.
    EXPECT_EQ(Walk({"-a:", "-b:2"}), (Pairs{{"a", ""}, {"b", "2"}}));
    EXPECT_EQ(Walk({"-last:"}), (Pairs{{"last", ""}}));
    // Only the first colon separates name and value; later ones stay in the value.
    EXPECT_EQ(Walk({"-time:12:30"}), (Pairs{{"time", "12:30"}}));
    // Quotes also come off a value that stands in its own argument, and the two UTF-8 bytes C3 A9
    // must survive the conversion to UTF-16 and back.
    EXPECT_EQ(Walk({"-name:", "\"Disk \xC3\xA9\""}), (Pairs{{"name", "Disk \xC3\xA9"}}));
    EXPECT_EQ(Walk({}), Pairs{});
}

TEST(ArgvScripts, AnErrorEndsTheWalkWithATrace) {
    Processor::Testing::TraceRecorder recorder(1);
    std::vector<const char*> args = {"corvalen", "-good:1", "-bad:2", "-never:3"};
    RecordingPairs script;
    script.failOn = "bad";
    EXPECT_FALSE(Processor::ArgvScriptProcessor(script, int(args.size()), args.data()));
    // "never" is absent: the walk ends at the failing pair and does not offer the rest.
    EXPECT_EQ(script.pairs, (Pairs{{"good", "1"}, {"bad", "2"}}));
    // Without this flag the test would pass when no message matches, as the text check inside the
    // loop would not run.
    bool sawPairFailure = false;
    for (const auto& m : recorder.messages()) {
        if (m.level == 3 && m.category == 1 && m.code == 100) {
            EXPECT_EQ(U8(m.text), "Failed to process pair bad:2");
            sawPairFailure = true;
        }
    }
    EXPECT_TRUE(sawPairFailure);
}

TEST(ArgvScripts, ProcessGuidPairSetsTheIdentity) {
    Processor::PairProcessGUID script;
    std::vector<const char*> args = {
        "corvalen", "/process_guid:ABCDEF01-2345-6789-ABCD-EF0123456789", "-other:1"};
    // "-other:1" is not for this script, and a pair that nobody takes does not make the walk fail.
    EXPECT_TRUE(Processor::ArgvScriptProcessor(script, int(args.size()), args.data()));
    EXPECT_EQ(U8(Processor::process_guid_text()), "ABCDEF01-2345-6789-ABCD-EF0123456789");
}

// A sub-script that takes elements named "take" and fails those named "bad".
class NamedScript : public Processor::Script {
public:
    // The list belongs to the test and must outlive the script, which is why the tests declare the
    // lists before the scripts.
    explicit NamedScript(std::vector<std::string>* seen) : seen_(seen) {}
    int Process(const XmlNode& element) override {
        seen_->push_back(element.name);
        if (element.name == "take") {
            return Processor::kScriptTaken;
        }
        return element.name == "bad" ? Processor::kScriptError : Processor::kScriptNotTaken;
    }
    bool Finish() override { return finish; }
    bool finish = true;

private:
    std::vector<std::string>* seen_;
};

TEST(BaseScript, OffersElementsToSubScriptsInOrder) {
    Processor::Testing::TraceRecorder recorder(1);
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::vector<std::unique_ptr<Processor::Script>> subs;
    subs.push_back(std::make_unique<NamedScript>(&first));
    // The plain pointer is kept to change the script later; the object itself is owned by the list
    // and then by base, so the pointer is good only while base lives.
    auto* secondScript = new NamedScript(&second);
    subs.push_back(std::unique_ptr<Processor::Script>(secondScript));
    auto inner = std::make_unique<Processor::BaseScript>();
    Processor::BaseScript* innerPtr = inner.get();
    subs.push_back(std::move(inner));
    Processor::BaseScript base(std::move(subs));
    // Taking over the list also links a nested BaseScript to its new parent.
    EXPECT_EQ(innerPtr->GetParent(), &base);

    EXPECT_EQ(base.Process(XmlNode("take")), Processor::kScriptTaken);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_TRUE(second.empty()) << "the first sub-script took it";
    // "other" passes all three sub-scripts, so the nested one without sub-scripts must answer "not
    // taken" as well.
    EXPECT_EQ(base.Process(XmlNode("other")), Processor::kScriptNotTaken);
    // One element, not two: "take" did not get this far.
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(base.Process(XmlNode("bad")), Processor::kScriptError);
    ASSERT_FALSE(recorder.messages().empty());
    EXPECT_EQ(U8(recorder.messages().back().text), "Failed to parse tag: bad");
    EXPECT_EQ(recorder.messages().back().category, 100u);

    EXPECT_TRUE(base.Finish());
    // A single incomplete sub-script makes the whole script incomplete, although the other two
    // still report true.
    secondScript->finish = false;
    EXPECT_FALSE(base.Finish());
}

TEST(PairProcessor, OffersAttributesThenTexts) {
    RecordingPairs script;
    XmlNode element("entry");
    element.setAttr("size", "10");
    element.texts[0] = u"body";
    EXPECT_EQ(script.Process(element), Processor::kScriptNotTaken);
    EXPECT_EQ(script.pairs, (Pairs{{"size", "10"}, {"", "body"}}));

    // Created only now, so that the one message counted below comes from the failing call.
    Processor::Testing::TraceRecorder recorder(1);
    script.failOn = "size";
    EXPECT_EQ(script.Process(element), Processor::kScriptError);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_NE(U8(recorder.messages()[0].text).find("\"10\""), std::string::npos);
}

TEST(ProcessIdentity, LayoutAndTakeOver) {
    // Repeated because a single text might by chance hold no letter digit and so say nothing about
    // upper case.
    for (int i = 0; i < 20; ++i) {
        String made;
        Processor::make_process_guid(made);
        EXPECT_TRUE(Processor::is_guid_text(made)) << U8(made);
        const std::string s = U8(made);
        EXPECT_EQ(s.find_first_of("abcdef"), std::string::npos) << "upper-case digits: " << s;
    }
    const String first = Processor::process_guid_text();
    EXPECT_TRUE(Processor::is_guid_text(first));
    EXPECT_EQ(Processor::process_guid_text(), first) << "made once per process";
    // The setter takes the text as it is, without checking its shape.
    Processor::set_process_guid_text(String(u"not checked"));
    EXPECT_EQ(U8(Processor::process_guid_text()), "not checked");
}

// Each false case breaks one rule. The second keeps the full length of 36 and only moves a hyphen,
// so a length check alone would let it through; the next two have 35 and 37 characters.
TEST(ProcessIdentity, GuidTextShape) {
    const struct {
        const char16_t* text;
        bool ok;
    } cases[] = {
        {u"01234567-89ab-CDEF-0123-456789ABCDEF", true},
        {u"012345678-9ab-CDEF-0123-456789ABCDEF", false},  // hyphen at 9 instead of 8
        {u"01234567-89ab-CDEF-0123-456789ABCDE", false},
        {u"01234567-89ab-CDEF-0123-456789ABCDEF0", false},
        {u"0123456G-89ab-CDEF-0123-456789ABCDEF", false},
        {u"01234567-89ab-CDEF-0123+456789ABCDEF", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Processor::is_guid_text(icu::UnicodeString(c.text)), c.ok)
            << U8(icu::UnicodeString(c.text));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
