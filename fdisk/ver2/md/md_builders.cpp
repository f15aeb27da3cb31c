/*
 * Fills two maps keyed by portion id from the arrays that RunBuild groups. The store builder
 * ignores array boundaries and gathers member portions and superblock sectors across every array.
 * The head builder collects one array's members between BeginArray and EndArray, then turns them
 * into a single portion. ArraySize supplies that portion's length, and a receiver bound to the
 * array record goes into its location to take the mapper's messages.
 */
#include "fdisk/ver2/md/md_builders.h"

#include <algorithm>
#include <limits>

#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/md/md_log.h"

namespace Fdisk::MD {

namespace {

constexpr uint64_t kTagNoMemberPortion = 0x4D44427569000001ull;

constexpr uint32_t kSectorBytes = 512;
// The MD driver's arrays count 512-byte sectors.
constexpr uint32_t kArraySectorSize = 512;

bool IsInSync(const MDSuperWrapper& superblock) {
    const uint32_t state = superblock.DiskState();
    // Faulty overrides everything else, and every bit of the active-sync mask must be set, so a
    // disk showing only part of the mask is not in sync.
    return (state & Super90Record::kStateFaulty) == 0 &&
           (state & Super90Record::kStateActiveSync) == Super90Record::kStateActiveSync;
}

}  // namespace

void SubDisksVisitor::Visit(MbrLocation& location) {
    diskId_ = location.GetDiskId();
    first_ = location.GetStart();
    length_ = location.GetSize();
}

void MDMessageReceiver::Receive(DM::Message* message) {
    if (message != nullptr)
        ((*array_).*operation_)(*message);
}

std::shared_ptr<MDLocation::MessageReceiver> MDMessageReceiver::Clone() const {
    // The copy points at the same record, so a message received through either receiver ends up in
    // one place.
    return std::make_shared<MDMessageReceiver>(array_, operation_);
}

uint64_t ArraySize(const MDArrayRecord& array) {
    const uint32_t level = array.Level();
    const uint64_t n = array.RaidDisks();
    // The members of one array use the same size; where a damaged or older member says more
    // than another, the smallest is what all of them hold.
    uint64_t s = array.ComponentSize();
    for (const MDMember& member : array.GetMembers())
        s = std::min(s, member.GetSuperblock().ComponentSize());
    uint64_t d = 0;
    switch (level) {
        case 0:
            d = n;
            break;
        case 1:
            // A mirror returns before the chunk size is looked at, so a chunk size of 0 does not
            // matter here.
            return s;
        case 4:
        case 5:
            // The count is unsigned: without the test, an array of 0 disks would wrap to a huge
            // number of data members instead of giving 0.
            d = n >= 1 ? n - 1 : 0;
            break;
        case 6:
            d = n >= 2 ? n - 2 : 0;
            break;
        default:
            return 0;
    }
    // A chunk size below 512 bytes also becomes 0 here and takes the same exit as a missing one.
    const uint64_t c = array.ChunkSize() / kSectorBytes;
    if (c == 0)
        return std::numeric_limits<uint64_t>::max();
    // md stripes whole chunks: each member gives its size cut down to whole chunks.
    const uint64_t perMember = s - s % c;
    // Dividing the maximum by d tests for overflow before the product is formed; d is checked
    // first because it can be 0.
    if (d != 0 && perMember > std::numeric_limits<uint64_t>::max() / d)
        return 0;
    // For example, RAID 5 over 3 disks with 1000-sector components and 64 KiB chunks: c is 128,
    // perMember is 1000 - 104 = 896, and the array has 896 * 2 = 1792 sectors.
    return perMember * d;
}

void StoreLayerBuilder::AddMember(const MDMember& member) {
    const uint32_t id = member.GetCandidate().portionId;
    const auto it = input_.find(id);
    // Such a member is left out quietly, while the head builder throws for a missing portion. The
    // disk is required because the superblock's place is worked out from it.
    if (it == input_.end() || member.GetDisk() == nullptr)
        return;
    store_.emplace(id, it->second);
    const uint64_t s = member.GetPosition().Offset(*member.GetDisk());
    context_.emplace(id, std::vector<uint64_t>{s, s + 1, s + 2, s + 3});
}

void HeadLayerBuilder::BeginArray(const std::shared_ptr<MDArrayRecord>&) {
    // Members of the previous array would otherwise appear in this one too. The output map is not
    // cleared, since it gathers the portions of all arrays.
    members_.clear();
    memberDisks_.clear();
    memberPortions_.clear();
}

void HeadLayerBuilder::AddMember(const MDMember& member) {
    const uint32_t id = member.GetCandidate().portionId;
    const auto it = input_.find(id);
    if (it == input_.end())
        throw Error(kTagNoMemberPortion, Codes::kNoMemberPortion,
                    "an MD array member's partition is not among the portions");
    // A new visitor for each member keeps a location that is not MBR at zeros, instead of showing
    // the values of the member before it.
    SubDisksVisitor visitor;
    it->second.GetLocation().Accept(visitor);
    const MDSuperWrapper& superblock = member.GetSuperblock();
    MDLocationMember entry;
    entry.role = superblock.RaidSlot();
    entry.portionId = id;
    entry.first = visitor.GetFirst();
    entry.length = visitor.GetLength();
    entry.diskId = visitor.GetDiskId();
    entry.dataOffset = superblock.DataOffset();
    entry.dataLength = superblock.ComponentSize();
    entry.inSync = IsInSync(superblock);
    members_.push_back(entry);
    memberDisks_.emplace(id, member.GetDisk());
    memberPortions_.emplace(id, it->second);
}

void HeadLayerBuilder::EndArray(const std::shared_ptr<MDArrayRecord>& array) {
    auto receiver = std::make_shared<MDMessageReceiver>(array);
    auto location = std::make_unique<MDLocation>(
        array->RaidDisks(), ArraySize(*array), array->ArrayUuid(), array->Level(), memberDisks_,
        members_, array->ChunkSize() / kSectorBytes, 0, kArraySectorSize, array->Layout(),
        std::move(receiver));
    // This has to come before the location is moved into the portion below.
    location->KeepMemberPortions(memberPortions_);
    PSPortion portion(driverId_, std::move(location), false, kViewFull);
    // The id is read first because the portion is moved from in the next statement.
    const uint32_t id = portion.GetId();
    output_.emplace(id, std::move(portion));
    Log("Device was built level = %d, devices = %d", static_cast<int>(array->Level()),
        static_cast<int>(members_.size()));
}

std::unique_ptr<StoreLayerBuilder> BuildStoreLayer(const PortionMap& portions) {
    // This builder copies the portions, so the result stays usable after the caller's map is gone;
    // the head builder only refers to them.
    auto builder = std::make_unique<StoreLayerBuilder>(portions);
    RunBuild(portions, *builder);
    return builder;
}

PortionMap BuildHeads(const PortionMap& portions, uint32_t driverId) {
    HeadLayerBuilder builder(portions, driverId);
    RunBuild(portions, builder);
    return builder.GetOutput();
}

}  // namespace Fdisk::MD
