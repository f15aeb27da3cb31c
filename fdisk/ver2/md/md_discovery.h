// MD member discovery: the MBR partitions of type 0xFD become candidates, each candidate's
// superblock is looked for at the 0.90, 1.0, 1.1 and 1.2 places in that order, and candidates
// with a valid superblock are grouped into arrays by superblock identity. A build hands the
// arrays to a strategy (the builders of the array layers) array by array, member by member.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/md/md_array.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk::MD {

// Makes a member with a new empty superblock of class S and a position of class P.
class MDCandidateDiskFactory {
public:
    virtual ~MDCandidateDiskFactory() = default;
    virtual MDMember Create(const MDCandidate& candidate) const = 0;
};

template <typename S, typename P>
class MDCandidateDiskFactoryTemplate : public MDCandidateDiskFactory {
public:
    MDMember Create(const MDCandidate& candidate) const override {
        return MDMember(std::make_unique<S>(), std::make_unique<P>(), candidate);
    }
};

// The four factories in the order they are tried: 0.90, 1.0, 1.1, 1.2.
const std::vector<const MDCandidateDiskFactory*>& CandidateFactories();

// Enters each MBR partition of type 0xFD it visits into the candidate map, under the portion id
// the caller sets before the visit (an existing entry stays).
class FillDisksOnMbrVisitor : public LocationVisitor {
public:
    static constexpr uint32_t kMdPartitionType = 0xFD;

    explicit FillDisksOnMbrVisitor(CandidateMap& candidates) : candidates_(candidates) {}
    void SetPortionId(uint32_t portionId) { portionId_ = portionId; }

    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;

private:
    CandidateMap& candidates_;
    uint32_t portionId_ = 0;
};

CandidateMap CollectCandidates(const PortionMap& portions);

// Reads the member's superblock at its position and loads it. A read that fails, a member too
// small for the version, a record that does not validate, and one whose data would run past the
// member answer false.
bool ReadSuperblock(MDMember& member);

// Groups the candidates into the list's arrays (see the header comment).
void Group(MDArrayList& list, const CandidateMap& candidates);

class ProcessStrategy {
public:
    virtual ~ProcessStrategy() = default;
    virtual void BeginArray(const std::shared_ptr<MDArrayRecord>& array) {}
    virtual void AddMember(const MDMember& member) {}
    virtual void EndArray(const std::shared_ptr<MDArrayRecord>& array) {}
};

// Collects the candidates of the portions, groups them and runs the strategy over the arrays.
void RunBuild(const PortionMap& portions, ProcessStrategy& strategy);

}  // namespace Fdisk::MD
