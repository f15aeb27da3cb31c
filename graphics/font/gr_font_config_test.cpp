// The font configuration on small fonts.xml files: substitutions, face definitions, switches by
// size and weight, the font type, and the warnings on standard error.
#include "graphics/font/gr_font_config.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/xml/xml_parse.h"
#include "graphics/font/gr_font.h"
#include "graphics/font/gr_font_qmf.h"
#include "graphics/font/qmf_font.h"
#include "graphics/font/testing/served_files.h"

namespace {
namespace CORVALEN_UNIT {

using namespace font_testing;

// The file starts out as the face name, as in GrCreateFont, so a test can tell whether a rule
// replaced it.
GrFontDesc Request(const char* face, int32_t size = 12, int32_t weight = 400) {
    GrFontDesc r;
    r.face = face;
    r.file = face;
    r.size = size;
    r.weight = weight;
    return r;
}

// The configuration outlives a single test because it is held in a static, so TearDown frees it.
// The container is served in SetUp for the tests that go on to make real fonts with GrCreateFont.
class FontConfig : public ::testing::Test {
protected:
    void SetUp() override { served_.serve(kGrFontContainerName, BuiltContainer()); }
    void TearDown() override { GrFreeFontConfig(); }

    // Loads the text as the configuration found among the resources.
    void Load(const std::string& xml) {
        served_.serve("fonts.xml", xml);
        ::testing::internal::CaptureStderr();
        // The load returns true even after a parse error, so the empty error output and
        // GrFontConfigLoaded are what prove that the XML was accepted. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_TRUE(GrLoadFontConfig());
        const std::string errors = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(errors, "");
        ASSERT_TRUE(GrFontConfigLoaded());
    }

    // Applies the configuration to the request; returns the result and what went to stderr.
    std::string Apply(GrFontDesc& request, bool expected = true) {
        // The copy is taken before the rewrite, so both descriptions start out equal, as they do
        // in GrCreateFont.
        const GrFontDesc asked = request;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(GrApplyFontSubstitution(request, asked), expected) << asked.face;
        return ::testing::internal::GetCapturedStderr();
    }

    ServedFiles served_;
};

TEST_F(FontConfig, WithoutAFileRequestsPassUnchanged) {
    ASSERT_TRUE(GrLoadFontConfig());
    EXPECT_FALSE(GrFontConfigLoaded());
    // One open means that the search got past the working directory and asked the resource opener
    // once.
    EXPECT_EQ(served_.opens("fonts.xml"), 1);
    GrFontDesc r = Request("Roman");
    EXPECT_EQ(Apply(r, false), "GRAPHAPI: Warning! Face \"Roman\" is not found\r\n");
    EXPECT_EQ(r.face, "Roman");
    // GrCreateFont does not consult a configuration that is not there: no warning.
    ::testing::internal::CaptureStderr();
    std::unique_ptr<GrFont> font = GrCreateFont("Roman", 12, false, 700, true, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(font->isValid());
}

// The expected position comes from parsing the same text directly, so the test holds whatever way
// the parser counts lines and columns. The text breaks at </fnt>, which does not close <font>.
TEST_F(FontConfig, ParseErrorIsReportedWithTheReadersPosition) {
    const std::string xml = "<fonts>\n  <font face=\"Roman\">\n  </fnt>\n</fonts>\n";
    XmlRoot root;
    MemoryXmlInput input(xml);
    int line = 0;
    int column = 0;
    ASSERT_FALSE(XmlParse(root, input, line, column));
    served_.serve("fonts.xml", xml);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(GrLoadFontConfig());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "GRAPHAPI: filed to parse substitutes line:" + std::to_string(line) +
                  " column:" + std::to_string(column) + "\n");
    EXPECT_FALSE(GrFontConfigLoaded());
    // The built-in font type is registered all the same.
    ::testing::internal::CaptureStderr();
    std::unique_ptr<GrFont> font = GrCreateFont("Roman", 12, false, 400, true, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(font->isValid());
}

// An empty face and a missing one must both match every request, the empty face included. For
// "Helvetica" the rule's switch has no case, so its default sets the face to "Roman"; the second
// pass then finds Roman's definition and adds the metrics, which shows the order of the two
// passes.
TEST_F(FontConfig, SubstitutionForEveryFaceRunsBeforeTheDefinitions) {
    for (const char* match : {"face=\"\"", ""}) {
        Load(std::string("<fonts><substitute><font ") + match +
             "><switch by=\"size\"><default><font face=\"Roman\"/></default></switch></font>"
             "</substitute>"
             "<font face=\"Roman\" metrics=\"roman.m\"/></fonts>");
        for (const char* face : {"Helvetica", "Courier", ""}) {
            GrFontDesc r = Request(face);
            EXPECT_EQ(Apply(r), "");
            EXPECT_EQ(r.face, "Roman");
            EXPECT_EQ(r.metrics, "roman.m");
        }
    }
}

// "Helvetica" passes over the Arial rule, takes size 9 from the second and stops, so neither 11
// nor 13 is applied. "Times" matches no named rule in the first block and ends at the rule without
// a face, size 13; the 99 of the second block is not reached. Of the two Helvetica definitions the
// first gives the metrics.
TEST_F(FontConfig, OnlyTheFirstMatchingSubstitutionOfTheFirstSubstituteCounts) {
    Load(R"(<fonts>
      <substitute>
        <font face="Arial" size="7"/>
        <font face="Helvetica" size="9" file="first"/>
        <font face="Helvetica" size="11" file="second"/>
        <font size="13"/>
      </substitute>
      <substitute><font face="Times" size="99"/></substitute>
      <font face="Helvetica" metrics="h"/>
      <font face="Times" metrics="t"/>
      <font face="Helvetica" metrics="later"/>
    </fonts>)");
    GrFontDesc helvetica = Request("Helvetica");
    EXPECT_EQ(Apply(helvetica), "");
    EXPECT_EQ(helvetica.size, 9);
    EXPECT_EQ(helvetica.file, "first");
    EXPECT_EQ(helvetica.metrics, "h");
    GrFontDesc times = Request("Times");
    EXPECT_EQ(Apply(times), "");
    EXPECT_EQ(times.size, 13);  // the face-less rule of the first substitute
    EXPECT_EQ(times.metrics, "t");
}

// Size 12 makes the key "12" and picks the case; size 10 has no case and takes the default. The
// empty default of "Plain" is chosen too but holds no font element, so the unusual weight 555
// comes through untouched.
TEST_F(FontConfig, SwitchBySizeChoosesTheCaseOrTheDefault) {
    Load(R"(<fonts>
      <font face="Roman"><switch by="size">
        <case value="12"><font weight="bold"/></case>
        <default><font file="small"/></default>
      </switch></font>
      <font face="Plain"><switch by="size">
        <case value="12"><font weight="bold"/></case>
        <default/>
      </switch></font>
    </fonts>)");
    GrFontDesc twelve = Request("Roman", 12);
    EXPECT_EQ(Apply(twelve), "");
    EXPECT_EQ(twelve.weight, 700);
    EXPECT_EQ(twelve.file, "Roman");
    GrFontDesc ten = Request("Roman", 10);
    EXPECT_EQ(Apply(ten), "");
    EXPECT_EQ(ten.weight, 400);
    EXPECT_EQ(ten.file, "small");
    GrFontDesc plain = Request("Plain", 10, 555);
    EXPECT_EQ(Apply(plain), "");
    EXPECT_EQ(plain.weight, 555);
    EXPECT_EQ(plain.file, "Plain");
}

// The children named x and y show that a case is found by its value and not by its element name.
// Weights 600 and 601 stand on the two sides of the regular/bold boundary.
TEST_F(FontConfig, SwitchByWeightAndTheOrderOfItsCases) {
    Load(R"(<fonts>
      <font face="Roman"><switch by="weight">
        <x value="regular"><font file="r"/></x>
        <y value="bold"><font file="b"/></y>
      </switch></font>
      <font face="Early"><switch by="weight">
        <default><font file="d"/></default>
        <y value="bold"><font file="b"/></y>
      </switch></font>
      <font face="Other"><switch by="colour">
        <case value=""><font file="empty"/></case>
        <default><font file="d"/></default>
      </switch></font>
    </fonts>)");
    const struct {
        const char* face;
        int32_t weight;
        const char* file;
    } cases[] = {
        {"Roman", 600, "r"}, {"Roman", 601, "b"},
        {"Roman", 100, "r"}, {"Early", 700, "d"},  // a default before the matching case wins
        {"Other", 400, "d"},  // a switch by something else matches only its default
    };
    for (const auto& c : cases) {
        GrFontDesc r = Request(c.face, 12, c.weight);
        EXPECT_EQ(Apply(r), "");
        EXPECT_EQ(r.file, c.file) << c.face << " " << c.weight;
    }
}

// The outer attributes set size 14, weight 400 and type ft, and "colour" is ignored. The size
// switch then sees 14, although 10 was asked, and its font overwrites all three: type qmf, weight
// 700 and size 0.
TEST_F(FontConfig, RuleAttributesSetTheRequest) {
    Load(R"(<fonts>
      <font face="Roman" file="roman.qmf" metrics="m" size="14" weight="Bold" type="ft"
            colour="red">
        <switch by="size"><case value="14"><font type="qmf" weight="bold" size="x"/></case>
        </switch>
      </font>
      <font face="Loud" weight="bold" type="tt"/>
    </fonts>)");
    GrFontDesc r = Request("Roman", 10, 700);
    // A value that neither "ft" nor "qmf" produces, so a type left alone can be told from one that
    // was set.
    r.type = 5;
    EXPECT_EQ(Apply(r), "");
    EXPECT_EQ(r.file, "roman.qmf");
    EXPECT_EQ(r.metrics, "m");
    // size="14" came first, so the switch (on the request being rewritten) saw 14.
    EXPECT_EQ(r.size, 0);  // then "x" parsed as a decimal number
    EXPECT_EQ(r.weight, 700);
    EXPECT_EQ(r.type, kGrFontTypeQMF);
    GrFontDesc loud = Request("Loud");
    loud.type = 5;
    EXPECT_EQ(Apply(loud), "");
    EXPECT_EQ(loud.weight, 700);
    EXPECT_EQ(loud.type, 5);  // an unknown type name leaves the type
    // "Bold" with a capital letter is not "bold".
    Load(R"(<fonts><font face="Roman" weight="Bold"/></fonts>)");
    GrFontDesc capital = Request("Roman", 12, 700);
    EXPECT_EQ(Apply(capital), "");
    EXPECT_EQ(capital.weight, 400);
}

// The substitution matches and sets the weight but leaves the face as "Arial", for which only the
// second pass finds no definition. The unknown attribute face2 is skipped.
TEST_F(FontConfig, FaceWithoutDefinitionIsOnlyAWarning) {
    Load(R"(<fonts><substitute><font face="Arial" face2="x" weight="bold"/></substitute>
            <font face="Roman"/></fonts>)");
    GrFontDesc r = Request("Arial");
    EXPECT_EQ(Apply(r, false), "GRAPHAPI: Warning! Face \"Arial\" is not found\r\n");
    EXPECT_EQ(r.weight, 700);  // the substitution was applied all the same
    ::testing::internal::CaptureStderr();
    std::unique_ptr<GrFont> font = GrCreateFont("Arial", 12, false, 400, true, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "GRAPHAPI: Warning! Face \"Arial\" is not found\r\n");
    ASSERT_TRUE(font->isValid());
    // Weight 400 was asked, so a bold font proves that GrCreateFont used the rewritten request in
    // spite of the false result.
    EXPECT_EQ(dynamic_cast<GrFontQMF&>(*font).font()->faceName(), u"Roman Bold");
}

// No factory is registered for type ft, so GrCreateFont falls back to the request as asked. The
// weight "bold" of the same rule is lost with it: the font is "Roman", not "Roman Bold".
TEST_F(FontConfig, TypeFtFallsBackToTheBuiltInFontOfTheUnchangedRequest) {
    Load(R"(<fonts><font face="Roman" type="ft" weight="bold"/></fonts>)");
    ::testing::internal::CaptureStderr();
    std::unique_ptr<GrFont> font = GrCreateFont("Roman", 12, false, 400, true, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "GRAPHAPI: Warning! Unknown font type 1\r\n");
    ASSERT_TRUE(font->isValid());
    EXPECT_EQ(dynamic_cast<GrFontQMF&>(*font).font()->faceName(), u"Roman");
    EXPECT_EQ(font->textWidth8("ab", 2), font->textWidth16(u"ab", 2));
    // A rewrite that stays with the built-in type is used.
    Load(R"(<fonts><font face="Roman" type="qmf" weight="bold"/></fonts>)");
    ::testing::internal::CaptureStderr();
    std::unique_ptr<GrFont> bold = GrCreateFont("Roman", 12, false, 400, true, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dynamic_cast<GrFontQMF&>(*bold).font()->faceName(), u"Roman Bold");
}

// The working directory's fonts.xml comes before the resources'. The working directory object is
// fixed at its first use, so this runs again in a child process started in a sandbox that holds
// the file; only the child runs the body.
constexpr const char* kChildDir = "CORVALEN_FONT_CONFIG_DIR";

TEST_F(FontConfig, TheWorkingDirectoryComesFirst) {
    // The variable is set only for the child, so it separates the two roles of this body: with it
    // the checks run, without it the sandbox is built and the child started.
    if (const char* dir = std::getenv(kChildDir)) {
        ASSERT_EQ(std::filesystem::current_path(), std::filesystem::path(dir));
        served_.serve("fonts.xml", R"(<fonts><font face="Roman" file="resources"/></fonts>)");
        ASSERT_TRUE(GrLoadFontConfig());
        GrFontDesc r = Request("Roman");
        EXPECT_EQ(Apply(r), "");
        EXPECT_EQ(r.file, "working directory");
        // The file in the working directory was found, so the resource opener was not asked at
        // all.
        EXPECT_EQ(served_.opens("fonts.xml"), 0);
        return;
    }
    // The process id in the name keeps test processes running at the same time out of each other's
    // directories.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("corvalen_fonts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the child can read it.
    std::ofstream(dir / "fonts.xml") << R"(<fonts><font face="Roman" file="working directory"/>
</fonts>)";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Limits the child to this one test.
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A bare fork would inherit the working directory object if an earlier test had already made
    // it. Executing the program again starts with fresh statics, after the directory has been
    // changed.
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0 || ::setenv(kChildDir, dir.c_str(), 1) != 0) {
            ::_exit(3);
        }
        // Names the running program by an absolute path, which still works after chdir; a relative
        // program path would not.
        char exe[] = "/proc/self/exe";
        // execv needs a list ended by a null pointer. It does not write to the strings, so casting
        // away const is harmless here.
        std::vector<char*> argv{exe, const_cast<char*>(filter.c_str()), nullptr};
        ::execv(exe, argv.data());
        ::_exit(4);
    }
    int status = 0;
    // The child must have ended before its directory is removed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status));
    // A gtest program exits with 0 only when its tests passed, so the child's failed expectations
    // show up here.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed in its child process";
}

}  // namespace CORVALEN_UNIT
}  // namespace
