// FXApp: the program's one application object, a thin face over its core (FXAppCore), which it
// makes in its constructor and deletes in its destructor. The program's own application class
// derives from it; the toolkit calls the virtual steps below, so the program's overrides run.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_resource_table.h"
#include "toolkit/core/fx_object.h"
#include "toolkit/paint/fx_color.h"
#include "toolkit/paint/fx_font_desc.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"

class FXId;
class FXImage;
class FXRegistry;
class FXVisual;
class FXTheme;
class FXCursor;
class FXIcon;
class FXWindow;
struct GrEvent;

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
class Collator;
U_NAMESPACE_END

// What a window asks the application's help to show: the shell's help (kind 0) or the help of
// one window's topic (kind 3, at the window's top-left corner on the screen).
struct FXHelpRequest {
    FXString text;
    uint32_t kind = 0;
    FXWindow* shell = nullptr;
    uint32_t topic = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint32_t windowTopic = 0;
    uint32_t reserved = 0;
    // The page markup a help popup shows (kind bit 1), NUL-terminated; null for none.
    const char16_t* popupText = nullptr;
};

class FXApp : public FXObject {
    FXDECLARE(FXApp)
public:
    enum { ID_QUIT = 0, ID_DUMP = 1 };

    explicit FXApp(const FXString& name = FXString(), const FXString& vendor = FXString());
    ~FXApp() override;
    FXApp(const FXApp&) = delete;
    FXApp& operator=(const FXApp&) = delete;

    FXAppCore* core() const { return core_; }
    const FXString& getAppName() const { return appName_; }
    const FXString& getVendorName() const { return vendorName_; }

    // Reads the toolkit's options (moving the others down, in order, and counting them), opens
    // the display, makes and reads the registry, the timing settings and the resources. Option
    // errors and a display that cannot be opened end the program with status 1.
    virtual void init(int32_t& argc, char** argv);
    virtual void create();
    // Saves the resources into the registry and writes it.
    virtual void destroy();
    virtual void detach();
    virtual int32_t run();
    virtual void stop(int32_t value = 0);
    virtual void exit(int32_t code = 0);
    virtual bool isInitialized() const;
    virtual bool peekEvent();
    virtual void runOneEvent();
    virtual bool runWhileEvents(FXWindow* window = nullptr);
    virtual int32_t runModalFor(FXWindow* window);
    // Asked before the loop blocks; a true answer skips the wait.
    virtual bool hasIdleWork();
    // Destroys and deletes the root window.
    virtual void deleteRootWindow();
    virtual int32_t dispatchEvent(const GrEvent& event);
    virtual int32_t handleTimeouts();
    virtual int32_t handleChore();
    virtual int32_t handleSignals();
    virtual void forgetWindow(FXWindow* window);
    virtual FXRegistry* createRegistry();
    // A new image from PNG data (`size` bytes) with the options; the flag says the data was
    // looked up by name. Null when no PNG decoder is built in.
    virtual FXImage* createImage(const uint8_t* data, uint32_t size, uint32_t options, bool byName);
    virtual FXIcon* createIcon(const uint8_t* data, uint32_t size, uint32_t options,
                               FXColor transparent, bool byName);
    // Destroys the resource and deletes it; null does nothing.
    virtual void deleteResource(FXId* resource);
    // The toolkit itself has no help to show; the program's application class does.
    virtual bool hasHelp();
    virtual bool showHelp(FXHelpRequest* request);
    virtual bool getSystemColor(uint32_t index, FXColor& color);
    virtual bool getSystemFont(uint32_t index, FXFontDesc& desc);
    virtual bool getSystemUnsigned(uint32_t index, uint32_t& value);
    virtual void suspend();
    virtual void resume();

    int32_t onCmdQuit(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDump(FXObject* sender, FXSelector selector, void* argument);

    // Timers, chores and signals.
    FXTimer addTimeout(uint32_t milliseconds, FXObject* target, uint32_t id) {
        return core_->addTimeout(milliseconds, target, id);
    }
    FXTimer removeTimeout(FXTimer timer) { return core_->removeTimeout(timer); }
    FXChore addChore(FXObject* target, uint32_t id) { return core_->addChore(target, id); }
    FXChore removeChore(FXChore chore) { return core_->removeChore(chore); }
    void addSignal(int32_t sig, FXObject* target, uint32_t id, bool immediate = false,
                   int32_t flags = 0) {
        core_->addSignal(sig, target, id, immediate, flags);
    }
    void removeSignal(int32_t sig) { core_->removeSignal(sig); }
    bool isSuspended() const { return core_->isSuspended(); }
    // Call the virtual suspend only when not suspended, resume only when suspended.
    void suspendApp() {
        if (!isSuspended()) {
            suspend();
        }
    }
    void resumeApp() {
        if (isSuspended()) {
            resume();
        }
    }

    // The registry (null before init).
    FXRegistry* reg() const { return registry_; }
    FXTheme* getTheme() const { return core_->getTheme(); }
    // The default visual (options 0) and the second one (options 1), both with depth hint 32.
    FXVisual* getDefaultVisual() const { return defaultVisual_; }
    FXVisual* getMonoVisual() const { return monoVisual_; }

    // Timing settings; the setters write the value into section "SETTINGS" at once.
    uint32_t getTypingSpeed() const { return timings_.typingSpeed; }
    uint32_t getClickSpeed() const { return timings_.clickSpeed; }
    uint32_t getScrollSpeed() const { return timings_.scrollSpeed; }
    uint32_t getScrollDelay() const { return timings_.scrollDelay; }
    uint32_t getBlinkSpeed() const { return timings_.blinkSpeed; }
    uint32_t getAnimSpeed() const { return timings_.animSpeed; }
    uint32_t getMenuPause() const { return timings_.menuPause; }
    uint32_t getTipPause() const { return timings_.tipPause; }
    uint32_t getTipTime() const { return timings_.tipTime; }
    int32_t getDragDelta() const { return timings_.dragDelta; }
    int32_t getWheelLines() const { return timings_.wheelLines; }
    uint32_t getMaxColors() const { return timings_.maxColors; }
    void setTypingSpeed(uint32_t speed) { storeTiming(&Timings::typingSpeed, speed); }
    void setClickSpeed(uint32_t speed) { storeTiming(&Timings::clickSpeed, speed); }
    void setScrollSpeed(uint32_t speed) { storeTiming(&Timings::scrollSpeed, speed); }
    void setScrollDelay(uint32_t delay) { storeTiming(&Timings::scrollDelay, delay); }
    void setBlinkSpeed(uint32_t speed) { storeTiming(&Timings::blinkSpeed, speed); }
    void setAnimSpeed(uint32_t speed) { storeTiming(&Timings::animSpeed, speed); }
    void setMenuPause(uint32_t pause) { storeTiming(&Timings::menuPause, pause); }
    void setTipPause(uint32_t pause) { storeTiming(&Timings::tipPause, pause); }
    void setTipTime(uint32_t time) { storeTiming(&Timings::tipTime, time); }
    void setDragDelta(int32_t delta) { storeTiming(&Timings::dragDelta, delta); }
    void setWheelLines(int32_t lines) { storeTiming(&Timings::wheelLines, lines); }

    // Resources: fonts 0 normal, 1 bold, 2 italic, 3 menu, 4 menu bold (6: the whole family,
    // 7: the menu font); colours 0 base, 1 border, 2 hilite, 3 shadow, 5 back, 6 fore,
    // 7 selection back, 8 selection fore, 9 tooltip back, 10 tooltip fore, 11 grayed texture.
    FXResourceRef getFont(uint32_t index);
    FXResourceRef getNormalFont() { return getFont(0); }
    FXResourceRef getBoldFont() { return getFont(1); }
    void setFontDesc(uint32_t index, const FXFontDesc& desc, uint32_t flags = 0);
    FXResourceRef getColor(uint32_t index);
    FXColor getBaseColor() { return getColor(FX_COLOR_BASE).color(); }
    FXColor getBorderColor() { return getColor(FX_COLOR_BORDER).color(); }
    FXColor getHiliteColor() { return getColor(FX_COLOR_HILITE).color(); }
    FXColor getShadowColor() { return getColor(FX_COLOR_SHADOW).color(); }
    FXColor getBackColor() { return getColor(FX_COLOR_BACK).color(); }
    FXColor getForeColor() { return getColor(FX_COLOR_FORE).color(); }
    FXColor getSelbackColor() { return getColor(FX_COLOR_SELBACK).color(); }
    FXColor getSelforeColor() { return getColor(FX_COLOR_SELFORE).color(); }
    FXColor getTipbackColor() { return getColor(FX_COLOR_TIPBACK).color(); }
    FXColor getTipforeColor() { return getColor(FX_COLOR_TIPFORE).color(); }
    void setColor(uint32_t index, FXColor color, uint32_t flags = 0);
    // A shared holder of the value 0, whatever the index.
    FXResourceRef getUnsigned(uint32_t index);
    void registerResource(uint32_t kind, uint32_t index, const char* name);
    int64_t findFontResource(const char* name, bool create = false);
    int64_t findColorResource(const char* name, bool create = false);
    int64_t findUnsignedResource(const char* name, bool create = false);
    bool isFontDefault(uint32_t index);
    bool isColorDefault(uint32_t index);
    bool isUnsignedDefault(uint32_t index);
    void loadDefaultFont(uint32_t index);
    void loadDefaultColor(uint32_t index);
    void loadDefaultUnsigned(uint32_t index);
    // Every entry with the default mark takes its built-in default again.
    void reloadDefaults();
    FXResourceTable& resources() { return resources_; }

    // Images from PNG data, through the virtual createImage.
    FXImage* getImageByData(const uint8_t* data, uint32_t size, uint32_t options) {
        return createImage(data, size, options, false);
    }
    // Icons from PNG data, through the virtual createIcon.
    FXIcon* getIcon(const uint8_t* data, uint32_t size, uint32_t options, FXColor transparent) {
        return createIcon(data, size, options, transparent, false);
    }

    // The stock cursors by index (0 to 22), made with the application and created with it.
    FXCursor* getDefaultCursor(uint32_t index) const;
    void setDefaultCursor(uint32_t index, FXCursor* cursor);
    FXCursor* getWaitCursor() const { return waitCursor_; }
    void setWaitCursor(FXCursor* cursor);

    // The wait cursor's count (its top bit suppresses the cursor).
    int32_t beginWaitCursor(int32_t value = 1);
    int32_t endWaitCursor(int32_t mode = 0);
    bool waitCursorShown() const { return waitShown_; }

    // Made on first request for the default locale, then kept; a failed creation is remembered
    // (null) and not retried.
    icu::BreakIterator* getWordBreakIterator();
    icu::BreakIterator* getLineBreakIterator();
    icu::BreakIterator* getCharacterBreakIterator();
    icu::Collator* getCollator();

    // The bell on the console.
    void beep();
    // Restarts or powers off the machine; the program ends with status 1 when that returns.
    [[noreturn]] static void reboot();
    [[noreturn]] static void powerOff();

private:
    struct Timings {
        uint32_t typingSpeed = 800;
        uint32_t clickSpeed = 400;
        uint32_t scrollSpeed = 80;
        uint32_t scrollDelay = 600;
        uint32_t blinkSpeed = 500;
        uint32_t animSpeed = 1;
        uint32_t menuPause = 400;
        uint32_t tipPause = 800;
        uint32_t tipTime = 3000;
        int32_t dragDelta = 6;
        int32_t wheelLines = 1;
        uint32_t maxColors = 125;
    };
    template <class T>
    struct LazyObject {
        T* object = nullptr;
        bool tried = false;
    };

    void readOptions(int32_t& argc, char** argv, bool& defaultsOnly);
    void readTimings();
    void loadResource(FXResourceEntry& entry);
    // The built-in default of the entry under this key, by the entry's kind.
    void loadDefaultEntry(uint32_t key, const FXResourceEntry& entry);
    void saveResources();
    // A timing setting and its entry's name in section "SETTINGS".
    template <class T>
    struct TimingKey {
        T Timings::*field;
        const char16_t* key;
    };
    static const TimingKey<uint32_t> kUnsignedTimings[9];
    static const TimingKey<int32_t> kSignedTimings[2];
    // Stores a timing and writes it into section "SETTINGS" at once (made for uint32_t and
    // int32_t fields).
    template <class T>
    void storeTiming(T Timings::*field, T value);

    FXAppCore* core_;
    FXString appName_;
    FXString vendorName_;
    FXRegistry* registry_ = nullptr;
    // The root window made when the display opened (null when one was set before).
    FXWindow* madeRoot_ = nullptr;
    FXVisual* defaultVisual_;
    FXVisual* monoVisual_;
    Timings timings_;
    FXResourceTable resources_;
    bool maxColorsGiven_ = false;
    // Shows the cursor when the display is open, creating it first.
    void showCursor(FXCursor* cursor);

    static constexpr uint32_t kStockCursors = 23;
    FXCursor* cursors_[kStockCursors] = {};
    FXCursor* waitCursor_ = nullptr;
    int32_t waitCount_ = 0;
    bool waitCreated_ = false;
    bool waitShown_ = false;
    LazyObject<icu::BreakIterator> wordBreaks_;
    LazyObject<icu::BreakIterator> lineBreaks_;
    LazyObject<icu::BreakIterator> characterBreaks_;
    LazyObject<icu::Collator> collator_;
};
