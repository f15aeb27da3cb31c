// The wizard's handling of device errors: with handleDeviceErrors a failed device transfer in the
// error's chain shows message 227 (the error's text quoted) and powers the machine off once, with
// status 1; any other error is only recorded and passed on, and the program goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/commit/fxq_da_callback.h"
#include "app/fxq_da_app.h"
#include "common/catalog/message_catalog.h"
#include "fdisk/ver2/error.h"
#include "platform/power.h"
#include "processor/diskadm/da_commit.h"
#include "processor/diskadm/partition_names.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;

constexpr uint64_t kTag = 0x6465766963656572ull;

class RecordingCommit : public DaProcessor::CommitImpl {
public:
    void OnOperationError(holder*, uint32_t, uint32_t, const Common::Error& error, bool) override {
        codes.push_back(error.GetCode());
    }
    std::vector<uint32_t> codes;
};

// A copy that failed because the device refused a sector, as the image disks report it.
Common::Error TransferFailure() {
    Common::Error device(kTag + 1, Fdisk::Codes::kIoRefused);
    device.SetSystemCause(EIO);
    Common::Error copy(kTag, 0x70001, u"Copy <b>failed</b>");
    copy.SetCause(device);
    return copy;
}

// The callback handling device errors over a recording delegate, on a screen whose boxes are
// recorded, with power-offs recorded too.
struct DeviceErrors : ::testing::Test {
    void SetUp() override { callback->handleDeviceErrors = true; }
    WidgetlibTesting::QuelmarOnScreen screen;
    Platform::PowerRecorder recorder;
    Platform::ScopedPowerSeam seam{recorder};
    Processor::ObjectRef<RecordingCommit> delegate = Processor::MakeObject<RecordingCommit>();
    Processor::ObjectRef<FXQDravoCallback> callback =
        Processor::MakeObject<FXQDravoCallback>(nullptr, delegate.Get());
};

TEST_F(DeviceErrors, OnlyAFailedDeviceTransferPowersOff) {
    EXPECT_TRUE(FXQDaApp::isDeviceTransferError(TransferFailure()));
    EXPECT_TRUE(FXQDaApp::isDeviceTransferError(Common::Error(kTag, Fdisk::Codes::kIoRefused)));
    EXPECT_FALSE(FXQDaApp::isDeviceTransferError(Common::Error()));

    // An error of the operation itself: recorded, passed on, no box, no power-off.
    const Common::Error plain(kTag, 0x70005, u"The partition does not fit");
    EXPECT_FALSE(FXQDaApp::isDeviceTransferError(plain));
    callback->OnOperationError(nullptr, 0, 12, plain, false);
    EXPECT_EQ(callback->lastErrorCode, 0x70005u);
    EXPECT_EQ(delegate->codes, std::vector<uint32_t>{0x70005u});
    EXPECT_TRUE(screen.dialogs.requests.empty());
    EXPECT_TRUE(recorder.Actions().empty());

    // A failed transfer: message 227 with the code and the quoted text, then one power-off.
    int status = -1;
    try {
        callback->OnOperationError(nullptr, 0, 12, TransferFailure(), false);
    } catch (const Platform::PowerRecorder::ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(recorder.Actions(),
              std::vector<Platform::PowerAction>{Platform::PowerAction::kPowerOff});
    ASSERT_EQ(screen.dialogs.requests.size(), 1u);
    const std::string text = Narrow(screen.dialogs.requests.front().text);
    // The code, whatever the grouping of the number format.
    std::string ungrouped;
    for (char c : text) {
        if (c != ',') {
            ungrouped.push_back(c);
        }
    }
    EXPECT_NE(ungrouped.find(std::to_string(0x70001)), std::string::npos) << text;
    const std::u16string wide(screen.dialogs.requests.front().text.text());
    EXPECT_NE(wide.find(u"\uF800Copy <b>failed</b>\uF800"), std::u16string::npos) << text;
}

// A failed transfer whose error carries only its code: the box tells the layer's sentence for the
// code, not an empty quotation.
TEST_F(DeviceErrors, AnErrorWithoutTextShowsTheLayersTextForItsCode) {
    const Common::Error bare(kTag, Fdisk::Codes::kIoRefused);
    ASSERT_TRUE(bare.GetMessage().empty());
    Processor::String known;
    ASSERT_GT(DaProcessor::GetErrorText(known, bare), 0);
    std::string sentence;
    known.toUTF8String(sentence);
    try {
        callback->OnOperationError(nullptr, 0, 12, bare, false);
    } catch (const Platform::PowerRecorder::ProcessEnded&) {
    }
    ASSERT_EQ(screen.dialogs.requests.size(), 1u);
    const std::string text = Narrow(screen.dialogs.requests.front().text);
    EXPECT_NE(text.find(sentence), std::string::npos) << text;
    const std::u16string wide(screen.dialogs.requests.front().text.text());
    EXPECT_EQ(wide.find(u"\uF800\uF800"), std::u16string::npos) << "an empty quotation: " << text;
}

}  // namespace CORVALEN_UNIT
}  // namespace
