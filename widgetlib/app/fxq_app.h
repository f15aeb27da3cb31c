// FXQuelmarApp: the program's application class over the toolkit's FXApp. It adds the program's
// extra fonts and colours, shared caches of PNG images and icons, its own settings registry, the
// keyboard-layout indicator, the error dialog for errors that escape a handler, context help and
// password requests (fxq_app_requests.cpp), and the bridge between worker threads and the GUI
// thread with the wait state and progress display (fxq_app_bridge.cpp, fxq_app_wait.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "common/error.h"
#include "common/mutex.h"
#include "common/services/credentials.h"
#include "processor/interface/ref.h"
#include "processor/interface/ref_object.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"

namespace Processor {
class Listener;
class Messenger;
class Progress;
class Thread;
struct ProgressInfo;
}  // namespace Processor

class rio_dir;
class FXQMessenger;
class FXQPasswordDialog;
class FXQProgressBase;
class FXQuelmarAppProgress;

class FXQuelmarApp : public FXApp {
    FXDECLARE(FXQuelmarApp)
public:
    // Base of the parameter objects that posted chores carry; the bridge deletes them.
    class choreParam {
    public:
        virtual ~choreParam() = default;
    };

    using HelpHandler = bool (*)(FXHelpRequest* request);
    using Function = int32_t (*)(void* argument);

    // Message ids of the application's own handlers.
    enum { ID_REFRESH_TIMER = 4, ID_EXECUTE_CHORE = 8 };
    // Resource indices of the program's fonts (8 to 13) and colours (15 to 18).
    enum {
        FONT_HELP_TITLE = 8,
        FONT_HELP_TITLE1 = 9,
        FONT_HELP_TITLE2 = 10,
        FONT_HELP_FIGURE = 11,
        FONT_CATEGORY_TITLE = 12,
        FONT_GROUP_TITLE = 13,
        COLOR_BANNER_GRADIENT1 = 15,
        COLOR_BANNER_GRADIENT2 = 16,
        COLOR_BANNER_TITLE = 17,
        COLOR_BANNER_TEXT = 18,
    };
    // Milliseconds a worker call runs before the wait window comes up.
    static constexpr uint32_t kRefreshMilliseconds = 5000;
    // Worker threads kept for reuse.
    static constexpr size_t kIdleWorkers = 3;

    explicit FXQuelmarApp(const FXString& name = FXString(), const FXString& vendor = FXString());
    ~FXQuelmarApp() override;

    void create() override;
    void destroy() override;
    int32_t run() override;
    void exit(int32_t code = 0) override;
    bool peekEvent() override;
    void runOneEvent() override;
    int32_t runModalFor(FXWindow* window) override;
    int32_t handleChore() override;
    void forgetWindow(FXWindow* window) override;
    FXRegistry* createRegistry() override;
    // Cached: `data` is the address of PNG data (`size` bytes), or with byName a NUL-terminated
    // file name in the resource archive. One resource per key, whatever the options.
    FXImage* createImage(const uint8_t* data, uint32_t size, uint32_t options,
                         bool byName) override;
    FXIcon* createIcon(const uint8_t* data, uint32_t size, uint32_t options, FXColor transparent,
                       bool byName) override;
    // Cached resources live until the application goes.
    void deleteResource(FXId* resource) override;
    bool hasHelp() override;
    // A request with kind bit 1 shows its popup text in a help popup at its point until the popup
    // is closed; any other goes to the help handler (false without one).
    bool showHelp(FXHelpRequest* request) override;
    bool getSystemColor(uint32_t index, FXColor& color) override;
    bool getSystemFont(uint32_t index, FXFontDesc& desc) override;
    // Also parks the posted chores (a second suspension keeps those parked already).
    void suspend() override;
    void resume() override;

    virtual FXString getHelpTitle();
    virtual bool isRunning() const { return running_; }
    virtual void setRunning(bool running) { running_ = running; }
    // The process-wide password handler, installed by create and removed by destroy: while it
    // is installed, network logons ask this application. An application made while another one
    // is installed takes over from it and gives the handler back on removal.
    virtual void installHandlers();
    virtual void removeHandlers();
    virtual FXWindow* showSplash();
    virtual FXWindow* createProgressDialog();
    // Asks the user for a user name and password to log on to the share's directory (proposed:
    // the user name to show, may be empty) and hands them to it in an "SPWD" control request;
    // true when the user gave them. Runs on the calling thread, which holds the GUI lock.
    virtual bool askPassword(rio_dir* directory, const char16_t* proposed);
    virtual bool updateProgress(const Processor::ProgressInfo& info);
    virtual FXColor getBannerColor();

    // Restarts the machine through the platform's power seam (under tests a recorder only
    // notes the request).
    virtual void reboot();
    // Shows the error in the error dialog; false when the user chose to quit.
    bool reportError(const Common::Error& error);
    void setHelp(const FXString& document, HelpHandler handler);
    Processor::Ref<Processor::Messenger> getMessenger();
    Processor::Ref<Processor::Progress> getProgress();
    // The cached icon by data address or by name (through the virtual createIcon).
    FXIcon* getSharedIcon(const void* key, uint32_t options, FXColor transparent, bool byName,
                          uint32_t size = 0);
    FXImage* getSharedImage(const void* key, uint32_t options, bool byName, uint32_t size = 0);
    // The keyboard indicator, when one was made.
    FXWindow* getKeyboardIndicator() const { return indicator_; }

    // The function given to the runtime as the credentials callback: askPassword of the
    // installed application, on the calling thread under the GUI lock. Callable from any thread.
    static bool passwordHandler(rio_dir* directory, const char16_t* proposed);

    // The thread bridge (fxq_app_bridge.cpp). Callable from any thread unless noted.
    void lock();
    void unlock(bool wake);
    bool isGuiThread() const;
    void wakeGui();
    // A thread other than the GUI thread runs a modal loop under the GUI lock (a message box
    // shown from a worker) between these two calls. The GUI thread, waiting for a wake-up, may
    // take the one meant for that loop and then block on the lock, so such a loop does not wait
    // for wake-ups: it looks for work every few milliseconds.
    void enterForeignLoop() { foreignLoops_.fetch_add(1); }
    void leaveForeignLoop() { foreignLoops_.fetch_sub(1); }
    void postChore(FXObject* target, uint32_t id, choreParam* param, void* data, bool replace);
    // Every chore of the target (id 0: with any id), posted or parked.
    void removePostedChores(FXObject* target, uint32_t id);
    bool executeAsync(Function function, void* argument);
    int32_t callLocked(Function function, void* argument);
    // GUI thread only: runs the function on a pooled worker while the GUI keeps handling
    // events; the function's Common::Error (or any other exception) is thrown here.
    int32_t runInWorker(Function function, void* argument);
    bool pumpEvents(FXWindow* window);

    // A member function of any object with up to two arguments, run by callLocked or by
    // runInWorker; the member's result comes back.
    template <class R, class C, class... P, class... A>
    R callLockedMember(C* object, R (C::*member)(P...), A&&... arguments);
    template <class R, class C, class... P, class... A>
    R runInWorkerMember(C* object, R (C::*member)(P...), A&&... arguments);

    // The wait state (fxq_app_wait.cpp).
    int32_t beginWait(int32_t count, FXWindow* window);
    int32_t endWait(int32_t force, FXWindow*& window);
    int32_t endWaitAndClose(int32_t count);
    int32_t beginWaitLocked();
    int32_t endWaitLocked(int32_t count);
    FXWindow* getWaitWindow() const { return waitWindow_; }
    int32_t getWaitCount() const { return waitCount_; }
    uint32_t getLastProgressMask() const { return lastProgressMask_; }
    bool hasRefreshTimer() const { return static_cast<bool>(refreshTimer_); }

    int32_t onRefreshTimeout(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChoreExecute(FXObject* sender, FXSelector selector, void* argument);

    // Threads now in the worker pool; for tests.
    size_t busyWorkerCount() const { return busyWorkers_.size(); }
    size_t idleWorkerCount() const { return idleWorkers_.size(); }
    // Chores now waiting (posted, declined and parked); for tests.
    size_t postedChoreCount() const;

protected:
    // Applies a record to the wait window (made when there is none), under the GUI lock.
    bool applyProgressInGui(const Processor::ProgressInfo& info);
    static void applyProgressTo(FXQProgressBase* view, FXWindow* window,
                                const Processor::ProgressInfo& info, bool show);
    void createWaitWindow();

private:
    struct PostedChore {
        FXObject* target = nullptr;
        uint32_t id = 0;
        choreParam* param = nullptr;
        void* data = nullptr;
    };
    struct Worker {
        std::unique_ptr<Processor::Thread> thread;
        Processor::ObjectRef<Processor::Listener> listener;
    };
    struct WorkerCall;
    template <class R, class C, class... P>
    struct MemberCall;

    FXWindow* activeOwner() const;
    void deleteWaitWindow();
    void removeRefreshTimer();
    static void dropChores(std::list<PostedChore>& chores, FXObject* target, uint32_t id);
    static int32_t workerCall(void* record);
    Worker takeWorker();
    static void stopWorker(Worker& worker);
    bool hasIdleWork() override;

    Common::CredentialsCallback previousPasswordHandler_ = nullptr;
    FXQuelmarApp* previousHandlerApp_ = nullptr;
    bool handlersInstalled_ = false;
    bool running_ = false;
    bool exiting_ = false;
    FXWindow* waitWindow_ = nullptr;
    int32_t waitCount_ = 0;
    uint32_t lastProgressMask_ = 0;
    std::map<const void*, FXImage*> imagesByData_;
    std::map<std::string, FXImage*> imagesByName_;
    std::map<const void*, FXIcon*> iconsByData_;
    std::map<std::string, FXIcon*> iconsByName_;
    FXTimer refreshTimer_;
    std::thread::id guiThread_;
    Common::Mutex* choreMutex_;
    std::deque<Worker> busyWorkers_;
    std::deque<Worker> idleWorkers_;
    FXString helpDocument_;
    HelpHandler helpHandler_ = nullptr;
    std::list<PostedChore> postedChores_;
    // Chores whose handler answered 0: they wait until the loop has waited for input or a
    // wake-up, so that a chore nobody takes does not keep the loop spinning.
    std::list<PostedChore> declinedChores_;
    bool declinedDue_ = false;
    std::list<PostedChore> parkedChores_;
    Processor::ObjectRef<FXQuelmarAppProgress> progress_;
    Processor::ObjectRef<FXQMessenger> messenger_;
    FXWindow* indicator_ = nullptr;
    std::atomic<int32_t> foreignLoops_{0};
};

// Typed calls: the record lives on the caller's stack while the runner calls the trampoline.
template <class R, class C, class... P>
struct FXQuelmarApp::MemberCall {
    C* object;
    R (C::*member)(P...);
    std::tuple<P...> arguments;
    R result{};
    static int32_t trampoline(void* record) {
        auto* call = static_cast<MemberCall*>(record);
        call->result = std::apply(
            [call](auto&&... values) { return (call->object->*(call->member))(values...); },
            call->arguments);
        return 0;
    }
};

template <class R, class C, class... P, class... A>
R FXQuelmarApp::callLockedMember(C* object, R (C::*member)(P...), A&&... arguments) {
    static_assert(sizeof...(P) <= 2);
    MemberCall<R, C, P...> call{object, member, {std::forward<A>(arguments)...}};
    (void)callLocked(&MemberCall<R, C, P...>::trampoline, &call);
    return call.result;
}

template <class R, class C, class... P, class... A>
R FXQuelmarApp::runInWorkerMember(C* object, R (C::*member)(P...), A&&... arguments) {
    static_assert(sizeof...(P) <= 2);
    MemberCall<R, C, P...> call{object, member, {std::forward<A>(arguments)...}};
    (void)runInWorker(&MemberCall<R, C, P...>::trampoline, &call);
    return call.result;
}
