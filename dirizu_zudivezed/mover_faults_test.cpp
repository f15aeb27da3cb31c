// Move objects where a move cannot be done as asked: a name that would land elsewhere, a
// destination directory that cannot be made, a file of several names without room for a second
// copy; and the security data carried with copy security on (a value too long for the inode, so
// that the entry has an attribute block).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dirizu_zudivezed/control_requests.h"
#include "dirizu_zudivezed/mover_file.h"
#include "dirizu_zudivezed/testing/move_volumes.h"
#include "dirizu_zudivezed/testing/test_volumes.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

using RelocTesting::Fs;

// Fixture over two disk images. A test fills the tree, calls Make, runs movers between the two
// mounters, then closes both before host tools read the images directly.
class MoverFaults : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("mkfs.ext2");
        CORVALEN_REQUIRE_TOOL("debugfs");
        tree = box.File("tree");
        RelocTesting::Run("mkdir -p '" + tree + "'");
        source = box.File("source.img");
        destination = box.File("destination.img");
        volumes.AddImage(1, source);
        volumes.AddImage(2, destination);
    }

    // Only the source volume is given the tree, so a test writes its files before calling this;
    // the destination gets no tree. The default of 16 MiB holds two 7 MiB chunks.
    void Make(Fs from, Fs to, uint64_t sourceBytes = 16 << 20,
              uint64_t destinationBytes = 16 << 20) {
        RelocTesting::MakeVolume(from, source, sourceBytes, tree);
        RelocTesting::MakeVolume(to, destination, destinationBytes, "");
    }

    // Members are destroyed in reverse order: the mounters first, then the volumes, the sandbox
    // last. Declaring box lower would take the image files away while they can still be mounted.
    TestSupport::Sandbox box;
    RelocTesting::TestVolumes volumes;
    std::string tree;
    std::string source;
    std::string destination;
    // The numbers are those given to AddImage in SetUp: 1 is the source image, 2 the destination
    // image.
    Mounter from{1};
    Mounter to{2};
};

TEST_F(MoverFaults, NamesThatWouldLandElsewhereEndInState23AndCreateNothing) {
    RelocTesting::Run("cd '" + tree + "' && echo one > 'a\\b' && mkdir x && echo two > x/y");
    Make(Fs::kExt2, Fs::kFat);
    // Listing of the untouched destination, compared at the end to show that nothing at all was
    // created, not even under a shortened or split name.
    const std::string before = RelocTesting::Run("mdir -a -i '" + destination + "' ::/");
    // A name with the destination's separator: FAT would make "a" and put "b" in it.
    std::unique_ptr<MoverObjectBase> mover(
        create_move_object(&from, &to, UString(), u"a\\b", UString(), u"a\\b"));
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(RelocTesting::RunToEnd(*mover), kMoveDestinationFailed);
    // The last name needs its explicit length of 3; without it the string would stop at the NUL
    // and become the ordinary name "x".
    for (const UString& name :
         {UString(), UString(u"."), UString(u".."), UString(u"x/y"), UString(u"x\0y", 3)}) {
        // A destination state is expected even for names with no file behind them in the source.
        // MoverFile::start opens the source before it creates the destination file and reports a
        // failure there as kMoveSourceFailed.
        MoverFile file(&from, &to, UString(), name, UString(), name);
        EXPECT_EQ(RelocTesting::RunToEnd(file), kMoveDestinationFailed);
    }
    // The mover goes before the mounters close, because MoverFile's destructor can still open the
    // destination file to put held pieces back.
    mover.reset();
    from.close();
    to.close();
    EXPECT_EQ(RelocTesting::Run("mdir -a -i '" + destination + "' ::/"), before);
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kFat, destination));
    EXPECT_TRUE(RelocTesting::Exists(Fs::kExt2, source, "a\\b"));
    EXPECT_TRUE(RelocTesting::Exists(Fs::kExt2, source, "x/y"));
}

// The move ends inside MoverFile::start, after MoverObjectBase::start has already run, so whatever
// the beginning of a move did to the read-only bit must be undone on this path as well.
TEST_F(MoverFaults, AFailedMoveGivesTheSourceItsReadOnlyBitBack) {
    RelocTesting::Run("cd '" + tree + "' && echo kept > ro.txt");
    Make(Fs::kFat, Fs::kFat);
    RelocTesting::Run("mattrib -i '" + source + "' +r ::/ro.txt && echo x > '" +
                      box.File("blocker") + "' && mcopy -i '" + destination + "' '" +
                      box.File("blocker") + "' ::/blocker");
    // The destination directory is a file there: it cannot be made.
    std::unique_ptr<MoverObjectBase> mover(
        create_move_object(&from, &to, UString(), u"ro.txt", u"blocker\\", u"ro.txt"));
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(RelocTesting::RunToEnd(*mover), kMoveNoDestinationDirectory);
    mover.reset();
    from.close();
    to.close();
    const std::string attributes = RelocTesting::FatAttributes(source, "ro.txt");
    // Only the text ahead of "::" is searched, so an R in the printed file name cannot pass for
    // the attribute.
    EXPECT_NE(attributes.substr(0, attributes.find("::")).find('R'), std::string::npos)
        << attributes;
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kFat, source));
}

TEST_F(MoverFaults, AFileOfSeveralNamesWaitsForRoomInsteadOfGoingChunked) {
    RelocTesting::Run("cd '" + tree + "' && head -c " + std::to_string(10 << 20) +
                      " /dev/urandom > big && ln big big2");
    // The file has 10 MiB and the whole destination volume 6 MiB, less than one 7 MiB chunk, so
    // not even the first piece of a plain copy can be written in full.
    Make(Fs::kExt2, Fs::kExt2, 48 << 20, 6 << 20);
    const std::string md5 = RelocTesting::HostMd5(tree + "/big");
    std::unique_ptr<MoverObjectBase> mover(
        create_move_object(&from, &to, UString(), u"big", UString(), u"big"));
    ASSERT_NE(mover, nullptr);
    // plain_copy and no_room return true when they set kMoveDestinationFull. False together with
    // this state means that start saw the shortage and no data has been tried yet.
    EXPECT_FALSE(mover->step());
    EXPECT_EQ(mover->state(), kMoveDestinationFull);
    // The next attempt comes up short while the state is already kMoveDestinationFull; with a link
    // count of 2, plain_copy then gives up instead of setting chunked_.
    EXPECT_EQ(RelocTesting::RunToEnd(*mover), kMoveOutOfSpace);
    EXPECT_FALSE(dynamic_cast<MoverFile&>(*mover).chunked());
    mover.reset();
    from.close();
    to.close();
    // Both names share one set of data, so cutting the source through "big" would have damaged
    // "big2" too.
    for (const char* name : {"big", "big2"}) {
        EXPECT_EQ(RelocTesting::Md5Of(Fs::kExt2, source, name), md5) << name;
    }
    EXPECT_NE(RelocTesting::Ext2Stat(source, "big").find("Links: 2"), std::string::npos);
    // plain_copy removes its partial destination file before it gives up.
    EXPECT_FALSE(RelocTesting::Exists(Fs::kExt2, destination, "big"));
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kExt2, source));
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kExt2, destination));
}

TEST_F(MoverFaults, CopySecurityCarriesTheAttributeBlockAndNothingWithoutOne) {
    CORVALEN_REQUIRE_TOOL("setfattr");
    // The value is 400 letters b. The tree's own file system has to accept user attributes for
    // setfattr to work.
    RelocTesting::Run("cd '" + tree + "' && echo a > with && echo b > without && " +
                      "setfattr -n user.colour -v $(head -c 400 /dev/zero | tr '\\0' b) with");
    Make(Fs::kExt2, Fs::kExt2);
    for (const char16_t* name : {u"with", u"without"}) {
        std::unique_ptr<MoverObjectBase> mover(
            create_move_object(&from, &to, UString(), name, UString(), name));
        ASSERT_NE(mover, nullptr);
        mover->set_copy_security(true);
        EXPECT_EQ(RelocTesting::RunToEnd(*mover), kMoveDone);
        // The string_view makes this a comparison of characters; two plain pointers would compare
        // addresses.
        EXPECT_EQ(mover->captured().security == nullptr, name == std::u16string_view(u"without"));
    }
    from.close();
    to.close();
    EXPECT_NE(
        RelocTesting::Run("debugfs -R 'ea_list /with' '" + destination + "'").find("user.colour"),
        std::string::npos);
    EXPECT_EQ(
        RelocTesting::Run("debugfs -R 'ea_list /without' '" + destination + "'").find("user."),
        std::string::npos);
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kExt2, destination));
}

// An entry whose "GRSQ" answer is given by the test.
class AnsweringEntry : public i_dir::iterator {
public:
    AnsweringEntry(bool block, uint32_t length) : block_(block), length_(length) {}
    void next() override {}
    file_identifier* identifier() override { return nullptr; }
    const char16_t* name() override { return u"entry"; }
    int64_t size() override { return 0; }
    uint32_t type() override { return file_type_regular; }
    // Takes whatever request arrives as a GetSecurityRequest. The block travels as an integer and
    // belongs to the receiver, which must free it; it is 16 bytes long whatever length is
    // reported.
    void control(void* request) override {
        auto* query = static_cast<GetSecurityRequest*>(request);
        query->data = block_ ? reinterpret_cast<uintptr_t>(new uint8_t[16]) : 0;
        query->length = length_;
    }

private:
    bool block_;
    uint32_t length_;
};

// Makes read_from_source callable from the test, so that the snapshot can be checked without
// running a move.
class SnapshotProbe : public MoverObjectBase {
public:
    using MoverObjectBase::MoverObjectBase;
    using MoverObjectBase::read_from_source;
};

TEST_F(MoverFaults, ASecurityAnswerWithoutBlockOrLengthIsNoData) {
    Make(Fs::kExt2, Fs::kExt2);
    struct Answer {
        bool block;
        uint32_t length;
        bool kept;
    };
    // Only a block together with a nonzero length counts as data; each of the other three
    // combinations must leave the snapshot empty.
    for (const Answer& a : {Answer{true, 0, false}, Answer{false, 16, false},
                            Answer{false, 0, false}, Answer{true, 16, true}}) {
        SnapshotProbe probe(&from, &to, UString(), u"entry", UString(), u"entry");
        probe.set_copy_security(true);
        std::unique_ptr<rio_dir> root(from.open_directory(UString()));
        AnsweringEntry entry(a.block, a.length);
        probe.read_from_source(*root, entry);
        // A block that is no data is freed at once (the leak checker would tell otherwise).
        EXPECT_EQ(probe.captured().security != nullptr, a.kept);
        // For the answer without a block but with length 16 the length must read 0, or a reader
        // trusting it would go through a null pointer.
        EXPECT_EQ(probe.captured().security_length, a.kept ? a.length : 0u);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
