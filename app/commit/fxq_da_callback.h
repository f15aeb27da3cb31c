// FXQDaCallback: the user interface's receiver of the disk-administration layer's callbacks
// while pending operations run. It passes every callback and every commit operation, unchanged,
// to its delegate, the application's commit (whose dialogs ask the general questions), and runs
// each callback under the application's GUI lock: the layer finds the serializer interface on it
// and makes every call through Execute, so questions raised on the worker thread that runs the
// operations may build and run their dialogs there.
//
// FXQDravoCallback is the receiver of the task wizards: it asks read failures on the wizard's
// source disk and write failures on its destination disk itself, and with handleDeviceErrors an
// operation error ends the program. A volume that cannot be locked is asked about by the
// delegate (the lock dialog), never answered unasked: going on without the lock would write a
// volume that is in use.
#pragma once

#include <cstdint>

#include "processor/diskadm/da_commit.h"
#include "processor/listener/serializer.h"

class FXQDaApp;

class FXQDaCallback : public DaProcessor::CommitDelegator, public Processor::Serializer {
public:
    // The application's commit is the delegate.
    explicit FXQDaCallback(FXQDaApp* application);
    // Another delegate (a test's, or a commit of a caller's own); may be null.
    FXQDaCallback(FXQDaApp* application, DaProcessor::Commit* delegate);

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;

    // Runs the function on the calling thread while it holds the application's GUI lock.
    int32_t Execute(Function function, void* argument) override;
    // Queues nothing: false.
    bool Post(Function function, void* argument) override;

    FXQDaApp* application;
    // Set by the wizard on the GUI thread before the operations start; read by the worker.
    uint32_t lastErrorCode = 0;
    bool handleDeviceErrors = false;
    // The disks of the task, as the layer names them in its questions (0: none).
    uint32_t sourceDisk = 0;
    uint32_t destinationDisk = 0;
    // The source is to change in the same run (laid out anew or wiped): a sector of it that
    // cannot be read may not be skipped, as the run is the last chance to read it.
    bool sourceReadsWhole = false;

protected:
    // The delegators' references to the delegate go with them.
    ~FXQDaCallback() override;
};

class FXQDravoCallback : public FXQDaCallback {
public:
    explicit FXQDravoCallback(FXQDaApp* application);
    FXQDravoCallback(FXQDaApp* application, DaProcessor::Commit* delegate);

    // Operation 2 on the source disk and 3 on the destination disk, with handleDeviceErrors:
    // messages 685 and 675 with Cancel, Retry, Ignore and Ignore All, answered 1, 5, 2 and 3
    // (1 when the box is closed); with sourceReadsWhole a source read offers no Ignore.
    // Everything else goes to the delegate.
    uint32_t AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector,
                          uint32_t code) override;
    // Passed to the delegate.
    uint32_t AskVolumeLock(uint32_t partition, uint32_t flags, const char16_t* text) override;
    // Kind 26 is the layer's own notice and only passed on. Otherwise, with handleDeviceErrors,
    // message 227 and the power-off; without, the code goes to lastErrorCode. Then the delegate.
    void OnOperationError(holder* origin, uint32_t partition, uint32_t kind,
                          const Common::Error& error, bool reportedOnly) override;

protected:
    ~FXQDravoCallback() override = default;
};
