// Fdisk::PSManager: turns a computer's disks into portions by running the partition-scheme
// drivers one after another, each on the result of the one before, and keeps each driver's
// result as a layer: the raw layer (whole disks) at the bottom, the head layer (every partition
// and free space the schemes found) at the top. Creating, deleting and changing a portion go to
// the driver that owns it and are committed at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/named_vars.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk {

class Computer;
class PSDriver;

class PSManager {
public:
    using Params = NamedVars::VarContainer;

    // Refresh modes.
    static constexpr int32_t kRefreshFull = 0;
    static constexpr int32_t kRefreshNone = 1;
    static constexpr int32_t kRefreshPartial = 2;  // after a disk was cleared
    // Passes of a full refresh before it gives up on layers that never settle.
    static constexpr int kMaxPasses = 32;

    PSManager(uint32_t stageId, uint32_t computerId);
    PSManager(const PSManager&) = delete;
    PSManager& operator=(const PSManager&) = delete;
    virtual ~PSManager();

    // Mode 0 rebuilds everything; mode 1 does nothing; mode 2 rebuilds the layers from the
    // drivers already present: a driver that fails to take the new raw layer has its disks
    // marked as a full refresh marks them, and the first such failure is thrown once the layers
    // are rebuilt; other modes throw 0x100BBC.
    void Refresh(int32_t mode);
    // Builds the layers again from what the drivers of the last refresh hold now, without
    // reading the disks: each driver's own portions, over the layer below it as that layer is
    // now, less what the driver took from below. Portion ids stay. Create, delete and change
    // do this once the driver has committed, so that the next step sees the change.
    void RebuildLayers();

    // Drops every layer, the disk errors, the drivers with their portions and the disks they
    // built: afterwards nothing of the manager views the computer's disks, which may then go.
    void Release();

    // No such layer: 0x101B5F.
    PortionMap& GetRawLayer();
    PortionMap& GetHeadLayer();
    PortionMap& GetLayer(uint32_t driverId);
    // Searches the layers in ascending driver id; none holds it: 0x101B5E.
    PSPortion& FindPortion(uint32_t portionId);

    CreateResult CreatePortion(const Params& params);
    [[nodiscard]] Error DeletePortion(const Params& params);
    [[nodiscard]] Error ChangePortion(const Params& params);

    // The scheme drivers in the order they ran (the raw driver is not among them).
    const std::vector<uint32_t>& GetOrder() const { return order_; }
    const std::map<uint32_t, PortionMap>& GetLayers() const { return layers_; }
    // Disks whose scheme data a driver could not read, with the driver's error. Nothing is
    // created, deleted or changed on them until a refresh reads them successfully.
    const std::map<uint32_t, Error>& GetDiskErrors() const { return diskErrors_; }
    // The first recorded error of the disks the portion lies on; empty when there is none.
    [[nodiscard]] Error GetDiskError(PSPortion& portion) const;
    // Disks that a driver read past a damaged copy of its scheme data, with what it found. They
    // can be changed as any other; the layer shows the warning to the user.
    const std::map<uint32_t, Error>& GetDiskWarnings() const { return diskWarnings_; }

private:
    Computer& GetComputer() const;
    void Clear();
    PortionMap& InsertLayer(uint32_t driverId, const PortionMap& portions);
    void RefreshFull();
    void RefreshPartial();
    // Records what the driver took from the layer below it and what it passes on itself.
    void NoteInput(const PSDriver& driver, const PortionMap& below);
    // The driver's layer over the layer below it as that is now.
    PortionMap LayerOver(const PSDriver& driver, const PortionMap& below);
    // Empties the layers and inserts the raw driver's current portions as the raw layer.
    PortionMap& StartLayers();
    // Puts the driver's layer over the current head, unless it shows just the raw layer.
    void StackLayer(PSDriver& driver);
    void CarryDriverErrors(const PSDriver& driver, const Error& result);
    void Cleanup();
    void SyncDriverDisks();

    uint32_t stageId_;
    uint32_t computerId_;
    std::map<uint32_t, PortionMap> layers_;
    std::vector<uint32_t> order_;
    std::optional<uint32_t> rawLayer_;
    std::optional<uint32_t> headLayer_;
    std::map<uint32_t, Error> diskErrors_;
    std::map<uint32_t, Error> diskWarnings_;
    // What each scheme driver did with the layer below it: the ids of the portions it replaced
    // by its own (a table's whole disk, a protective partition), the disks on which it replaced
    // free spaces, and the ids of the portions it passes on in its own output.
    struct Intake {
        std::set<uint32_t> consumed;
        std::set<uint32_t> freeDisks;
        std::set<uint32_t> passed;
    };
    std::map<uint32_t, Intake> intake_;
};

}  // namespace Fdisk
