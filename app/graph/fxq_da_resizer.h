// FXQDaResizer: places and sizes the partition of a pending create or resize operation by
// dragging a box along a track. The track is the free area the operation may use, the box the
// partition as the disk-administration layer has resolved it, drawn as the partition's block of
// the disk graph. Each drag step goes to the layer at once as a start or size command; the box
// then follows the layer's resolved start and size (alignment may make it jump).
//
// The follow box counts in units of whole sectors: an area longer than its commands' range is
// counted in units of several sectors (the fewest that fit), and every value written to the
// layer is scaled back to sectors.
#pragma once

#include <cstdint>
#include <memory>

#include "app/graph/fxq_da_base_graph_view.h"
#include "widgetlib/widgets/fxq_follow_box.h"

class FXComposite;
class FXQDaBrowserItem;

class FXQDaResizer : public FXQFollowBox, public FXQDaBaseGraphView {
    FXDECLARE(FXQDaResizer)
public:
    // Change-mask groups of the update: the edited space, then the geometry and colour.
    static constexpr uint32_t CHANGE_SPACE = 0x11;
    static constexpr uint32_t CHANGE_GEOMETRY = 0x500;
    static constexpr uint32_t CHANGE_ALL = 0x411;
    // The most units the follow box counts (its int commands carry 32-bit values).
    static constexpr uint64_t kMaxUnits = 0x7FFFFFFF;

    FXQDaResizer(FXComposite* parent, FXObject* target = nullptr, uint32_t selector = 0,
                 uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                 int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                 int32_t padbottom = 0);
    ~FXQDaResizer() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    // The update hook: follows the edited space and the layer's resolved placement.
    void sendUpdate(uint32_t mask) override;

    // The drag steps, in follow-box units: the box's start moved, its end moved, a new length,
    // and the release (the start written once more from the box).
    bool setLower(uint64_t position) override;
    bool setUpper(uint64_t end) override;
    void setBoxLength(uint64_t length) override;
    bool endDrag() override;
    void drawBox(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) override;

    // The fewest sectors a unit that keep the area within kMaxUnits.
    static uint64_t unitFor(uint64_t areaSectors);

    uint64_t getSectorsPerUnit() const { return sectorsPerUnit; }
    const FXQDaBrowserItem* getSpace() const { return space.get(); }
    FXColor getBoxColor() const { return boxColor; }
    FXImage* getCachedPicture() const { return cachedPicture; }

protected:
    FXQDaResizer() = default;

private:
    // After a step: with a valid operation the box follows the layer and the answer is true.
    bool followIfValid();
    void dropPicture();

    uint64_t sectorsPerUnit = 1;
    std::unique_ptr<FXQDaBrowserItem> space;
    FXImage* cachedPicture = nullptr;
    FXColor boxColor = 0;
};
