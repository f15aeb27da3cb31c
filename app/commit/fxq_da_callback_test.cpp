// The wizards' callback over a recording delegate (a commit that notes every question and error
// it is given): what is asked here, what goes on to the delegate, and the lock question, which
// always reaches the delegate.
#include "app/commit/fxq_da_callback.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/catalog/message_catalog.h"
#include "processor/diskadm/da_commit.h"
#include "processor/interface/ref_object.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

constexpr uint64_t kTag = 0x7465737463616c6cull;

class RecordingCommit : public DaProcessor::CommitImpl {
public:
    struct Asked {
        uint32_t disk, operation;
        uint64_t sector;
    };
    uint32_t AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector, uint32_t) override {
        diskQuestions.push_back({diskId, operation, sector});
        return 5;
    }
    uint32_t AskVolumeLock(uint32_t partition, uint32_t flags, const char16_t*) override {
        lockQuestions.push_back({partition, flags, 0});
        return lockAnswer;
    }
    void OnOperationError(holder*, uint32_t, uint32_t kind, const Common::Error& error,
                          bool) override {
        errors.push_back({kind, error.GetCode(), 0});
    }
    std::vector<Asked> diskQuestions;
    std::vector<Asked> lockQuestions;
    std::vector<Asked> errors;
    uint32_t lockAnswer = 6;
};

struct Fixture {
    Fixture()
        : delegate(Processor::MakeObject<RecordingCommit>()),
          callback(Processor::MakeObject<FXQDravoCallback>(nullptr, delegate.Get())) {}
    Processor::ObjectRef<RecordingCommit> delegate;
    Processor::ObjectRef<FXQDravoCallback> callback;
};

// Without the wizard's request, and for every pair of operation and disk that is not a read of
// the source or a write of the destination, the question goes to the delegate unchanged (with
// the whole 64-bit sector).
TEST(FXQDravoCallback, OtherFailuresGoToTheDelegate) {
    struct Case {
        bool handle;
        uint32_t disk, operation;
    } const cases[] = {
        {false, 1, 2}, {false, 2, 3},  // no wizard request
        {true, 2, 2},                  // read on the destination
        {true, 1, 3},                  // write on the source
        {true, 3, 2},  {true, 3, 3},   // another disk
        {true, 1, 5},                  // a verify
    };
    for (const Case& c : cases) {
        Fixture f;
        f.callback->handleDeviceErrors = c.handle;
        f.callback->sourceDisk = 1;
        f.callback->destinationDisk = 2;
        const uint64_t sector = (uint64_t{1} << 33) + 7;
        EXPECT_EQ(f.callback->AskDiskError(c.disk, c.operation, sector, 0), 5u);
        ASSERT_EQ(f.delegate->diskQuestions.size(), 1u);
        EXPECT_EQ(f.delegate->diskQuestions[0].disk, c.disk);
        EXPECT_EQ(f.delegate->diskQuestions[0].operation, c.operation);
        EXPECT_EQ(f.delegate->diskQuestions[0].sector, sector);
    }
}

// A read failure on the source and a write failure on the destination are asked here, in the
// box with Cancel, Retry, Ignore and Ignore All, with the whole sector number; the box's answer
// maps onto the layer's, a closed box failing the transfer. The delegate is not asked.
TEST(FXQDravoCallback, SourceAndDestinationFailuresAreAskedInTheBox) {
    struct Case {
        uint32_t disk, operation, message, boxAnswer, answer;
    } const cases[] = {
        {1, 2, 685, FXQMessageBox::BUTTON_IGNORE, 2},
        {1, 2, 685, FXQMessageBox::BUTTON_IGNORE_ALL, 3},
        {2, 3, 675, FXQMessageBox::BUTTON_RETRY, 5},
        {2, 3, 675, FXQMessageBox::BUTTON_CANCEL, 1},
        {1, 2, 685, 0, 1},  // closed without a button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxAnswer);
        WidgetlibTesting::QuelmarOnScreen screen;
        screen.dialogs.boxAnswer = c.boxAnswer;
        Fixture f;
        f.callback->handleDeviceErrors = true;
        f.callback->sourceDisk = 1;
        f.callback->destinationDisk = 2;
        const uint64_t sector = 5000000000ull;
        EXPECT_EQ(f.callback->AskDiskError(c.disk, c.operation, sector, 0), c.answer);
        EXPECT_TRUE(f.delegate->diskQuestions.empty());
        ASSERT_EQ(screen.dialogs.requests.size(), 1u);
        const FXQMessageBox::Request& request = screen.dialogs.requests[0];
        EXPECT_EQ(request.options & FXQMessageBox::KIND_MASK, FXQMessageBox::KIND_ERROR);
        EXPECT_EQ(request.buttons, 0x1C2u);
        const std::string text = WidgetlibTesting::Narrow(request.text);
        const std::string pattern = WidgetlibTesting::Narrow(FXString(catalog_message(c.message)));
        EXPECT_EQ(text.substr(0, pattern.find("{0}")), pattern.substr(0, pattern.find("{0}")));
        // All ten digits of the sector, in whatever grouping the number format uses.
        std::string digits;
        for (char ch : text) {
            if (ch >= '0' && ch <= '9') {
                digits += ch;
            }
        }
        EXPECT_EQ(digits, "5000000000");
    }
}

// With the source to change in the same run, its read failure offers Cancel and Retry only (a
// skip answered anyway fails the read); the destination's write failure still offers the skips.
TEST(FXQDravoCallback, ASourceThatIsToChangeOffersNoSkip) {
    struct Case {
        uint32_t disk, operation, boxAnswer, answer, buttons;
    } const cases[] = {
        {1, 2, FXQMessageBox::BUTTON_IGNORE, 1, 0x42},
        {1, 2, FXQMessageBox::BUTTON_IGNORE_ALL, 1, 0x42},
        {1, 2, FXQMessageBox::BUTTON_RETRY, 5, 0x42},
        {2, 3, FXQMessageBox::BUTTON_IGNORE, 2, 0x1C2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxAnswer);
        WidgetlibTesting::QuelmarOnScreen screen;
        screen.dialogs.boxAnswer = c.boxAnswer;
        Fixture f;
        f.callback->handleDeviceErrors = true;
        f.callback->sourceDisk = 1;
        f.callback->destinationDisk = 2;
        f.callback->sourceReadsWhole = true;
        EXPECT_EQ(f.callback->AskDiskError(c.disk, c.operation, 77, 0), c.answer);
        ASSERT_EQ(screen.dialogs.requests.size(), 1u);
        EXPECT_EQ(screen.dialogs.requests[0].buttons, c.buttons);
    }
}

// A volume that cannot be locked is asked about by the delegate, with or without the wizard's
// flags, and the delegate's answer is the answer.
TEST(FXQDravoCallback, LockQuestionReachesTheDelegate) {
    for (bool handle : {false, true}) {
        for (uint32_t answer : {1u, 5u, 6u}) {
            Fixture f;
            f.callback->handleDeviceErrors = handle;
            f.delegate->lockAnswer = answer;
            EXPECT_EQ(f.callback->AskVolumeLock(9, 3, u"in use"), answer);
            ASSERT_EQ(f.delegate->lockQuestions.size(), 1u);
            EXPECT_EQ(f.delegate->lockQuestions[0].disk, 9u);
            EXPECT_EQ(f.delegate->lockQuestions[0].operation, 3u);
        }
    }
}

// The layer's notice (kind 26) is passed on and not recorded; any other error is recorded and
// passed on.
TEST(FXQDravoCallback, ErrorsAreRecordedExceptTheNotice) {
    Fixture f;
    f.callback->OnOperationError(nullptr, 0, 26, Common::Error(kTag, 77, u"notice"), true);
    EXPECT_EQ(f.callback->lastErrorCode, 0u);
    f.callback->OnOperationError(nullptr, 0, 12, Common::Error(kTag, 0x70001, u"failed"), false);
    EXPECT_EQ(f.callback->lastErrorCode, 0x70001u);
    ASSERT_EQ(f.delegate->errors.size(), 2u);
    EXPECT_EQ(f.delegate->errors[0].disk, 26u);
    EXPECT_EQ(f.delegate->errors[0].operation, 77u);
    EXPECT_EQ(f.delegate->errors[1].operation, 0x70001u);
}

// The serializer: queues nothing; without an application Execute runs the function at once.
// Ids it does not answer give the null reference.
TEST(FXQDaCallback, SerializerAndInterfaces) {
    Fixture f;
    EXPECT_FALSE(f.callback->Post([](void*) { return 0; }, nullptr));
    int32_t seen = 0;
    EXPECT_EQ(f.callback->Execute(
                  [](void* argument) {
                      *static_cast<int32_t*>(argument) = 41;
                      return 42;
                  },
                  &seen),
              42);
    EXPECT_EQ(seen, 41);
    EXPECT_TRUE(f.callback->QueryInterface(Processor::Serializer::kInterfaceId));
    EXPECT_TRUE(f.callback->QueryInterface(DaProcessor::Commit::kInterfaceId));
    EXPECT_TRUE(f.callback->QueryInterface(DaProcessor::Callback::kInterfaceId));
    EXPECT_FALSE(f.callback->QueryInterface(0x12345678));
}

// The commit operations go to the delegate too.
TEST(FXQDaCallback, CommitOperationsGoToTheDelegate) {
    Fixture f;
    f.callback->SetLastErrorCode(0x1234);
    EXPECT_EQ(f.delegate->GetLastErrorCode(), 0x1234u);
    f.callback->Cancel();
    EXPECT_TRUE(f.delegate->IsCancelled());
}
}  // namespace CORVALEN_UNIT
}  // namespace
