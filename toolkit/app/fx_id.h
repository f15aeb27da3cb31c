// FXId, FXDrawable, FXDrawableCore and FXVisual: the toolkit objects that own something in the
// graphics layer. FXId knows the application and the graphics-layer handle ("created" means the
// handle is not null); FXDrawable adds a size and a core that keeps the visual, and is the base of
// windows and images; FXVisual describes the pixel format the screen runs in.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_object.h"

class FXApp;
class FXDrawable;
class FXVisual;
class GrContext;

class FXId : public FXObject {
    FXDECLARE_ABSTRACT(FXId)
public:
    FXApp* getApp() const { return app_; }
    void* getUserData() const { return data_; }
    void setUserData(void* data) { data_ = data; }
    // The graphics-layer handle; null while not created.
    void* id() const { return xid_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    // Marks the application reference destroyed (all bits set).
    ~FXId() override;
    virtual void create() {}
    virtual void detach() {}
    virtual void destroy() {}

protected:
    FXId() = default;
    explicit FXId(FXApp* app) : app_(app) {}
    // Keeps what create() made in the graphics layer as the handle; nothing made (null) ends the
    // program: the kind names what could not be created.
    void keepHandle(void* made, const char* kind);

    FXApp* app_ = nullptr;
    void* data_ = nullptr;
    void* xid_ = nullptr;
};

// The core of a drawable: its owner and visual. Window and image cores derive from it and hand
// out the drawing contexts the paint device asks for; this one gives none.
class FXDrawableCore {
public:
    explicit FXDrawableCore(FXDrawable* owner, FXVisual* visual = nullptr);
    // Takes the owner and visual of the other core.
    FXDrawableCore(FXDrawable* owner, const FXDrawableCore& other);
    virtual ~FXDrawableCore() = default;
    FXDrawableCore(const FXDrawableCore&) = delete;
    FXDrawableCore& operator=(const FXDrawableCore&) = delete;

    virtual GrContext* getContext() { return nullptr; }
    virtual void releaseContext(GrContext*) {}
    virtual int32_t query() { return 0; }

    FXDrawable* owner = nullptr;
    FXVisual* visual = nullptr;
};

class FXDrawable : public FXId {
    FXDECLARE_ABSTRACT(FXDrawable)
public:
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    FXDrawableCore* drawableCore() const { return core_; }
    FXVisual* getVisual() const { return core_->visual; }
    // Fatal once created. Null deletes the visual that was set; otherwise it is stored.
    void setVisual(FXVisual* visual);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    ~FXDrawable() override;
    // Creates (detaches) the visual.
    void create() override;
    void detach() override;
    void destroy() override {}
    // Stores the size, each at least 1.
    virtual void resize(int32_t w, int32_t h);

protected:
    FXDrawable();
    FXDrawable(FXApp* app, int32_t w, int32_t h);
    // Puts a derived core in place of the present one, which it deletes.
    void replaceCore(FXDrawableCore* core);

    int32_t width_ = 1;
    int32_t height_ = 1;
    FXDrawableCore* core_;
};

class FXVisual : public FXId {
    FXDECLARE(FXVisual)
public:
    FXVisual(FXApp* app, uint32_t options, uint32_t hint = 32);
    ~FXVisual() override;

    uint32_t getOptions() const { return options_; }
    uint32_t getDepthHint() const { return hint_; }
    uint32_t getDepth() const { return depth_; }
    uint32_t getMaxColors() const { return maxColors_; }
    // Fatal once created; at least 2.
    void setMaxColors(uint32_t count);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    // With the display open: created, depth from the screen mode.
    void create() override;
    void detach() override;
    void destroy() override;

protected:
    FXVisual();

private:
    struct Aux {
        FXVisual* visual;
    };
    uint32_t options_ = 0;
    uint32_t hint_ = 1;
    uint32_t depth_ = 0;
    uint32_t maxColors_ = 1000000;
    Aux* aux_;
};
