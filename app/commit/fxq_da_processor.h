// FXQDaProcessor: runs operations of the user interface against the disk-administration layer,
// for one disk-administration browser, and gives the layer's create operation the file systems
// the user interface supports (DaFsManager). labelToLayer hands a wizard's volume label to the
// layer's open edit in the encoding of its file system.
#pragma once

#include <cstdint>
#include <memory>

#include "processor/diskadm_batch/fs_manager.h"
#include "toolkit/text/fx_string.h"

class FXQDaApp;
class FXQDaBrowser;
class FXWindow;
class FXQDaProcessor;

// The layer's file-system table; a code is supported exactly when the processor's application
// says so.
class DaFsManager : public DaProcessor::FsManager {
public:
    explicit DaFsManager(FXQDaProcessor* processor);

    bool IsAvailable(uint32_t code) override;
    // The same answer under the name the user interface asks it by.
    [[nodiscard]] bool IsSupported(uint32_t code) { return IsAvailable(code); }

private:
    FXQDaProcessor* processor_;
};

// ---- Until the user interface's operation processor exists, this class stands on its own: it
// keeps the application itself and offers its run step as runHeld. When the processor base comes,
// it becomes that base, and runHeld becomes the override of its run step. ----
class FXQDaProcessor {
public:
    FXQDaProcessor(FXQDaBrowser* browser, FXQDaApp* application);
    virtual ~FXQDaProcessor();
    FXQDaProcessor(const FXQDaProcessor&) = delete;
    FXQDaProcessor& operator=(const FXQDaProcessor&) = delete;

    // The manager is made on the first call (createFsManager's, or a DaFsManager) and kept.
    DaProcessor::FsManager* getFsManager();
    // The window that owns the processor's dialogs: the application's active window.
    virtual FXWindow* getOwnerWindow();
    // A manager of a derived processor's own; none here.
    virtual DaProcessor::FsManager* createFsManager();

    // Runs one operation with the layer's change notifications held for its duration, so that
    // the views see its changes once, at its end. Answers the operation's result.
    template <class Run>
    auto runHeld(Run&& run) {
        const NotificationHold hold;
        return run();
    }

    FXQDaBrowser* getBrowser() const { return browser_; }
    FXQDaApp* getApplication() const { return application_; }

private:
    // Holds the layer's notifications from construction to destruction.
    class NotificationHold {
    public:
        NotificationHold();
        ~NotificationHold();
        NotificationHold(const NotificationHold&) = delete;
        NotificationHold& operator=(const NotificationHold&) = delete;
    };

    FXQDaBrowser* browser_;
    FXQDaApp* application_;
    std::unique_ptr<DaProcessor::FsManager> fsManager_;
};

// Gives the label to the layer's open edit, encoded for the edit's file system (cut to what the
// file system's label field holds); the layer's answer, 0 without a command when the file system
// takes no label.
uint64_t labelToLayer(const FXString& label);
