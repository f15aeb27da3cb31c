/*
 * Turns a sector number into a cylinder, head and sector address, lets one mode move that address,
 * and turns it back into a number. Mover works through a reference on the local address in
 * AlignByLocus, and its steps build on each other: a sector step can carry into the head, and a
 * head step into the cylinder. The cylinder steps alone test the geometry's limits, so a move that
 * would leave it fails there and the false passes up. The caller's sector is written only after
 * success.
 */
#include "fdisk/ver2/align_by_locus.h"

namespace Fdisk {

namespace {

// The steps of the modes, each on an address of the geometry; a step that would leave the
// geometry answers false and may have changed the address (the caller drops it then).
class Mover {
public:
    Mover(Chs& address, const Geometry& geometry) : a_(address), g_(geometry) {}

    bool PreviousCylinder() {
        if (a_.cylinder == 0)
            return false;
        --a_.cylinder;
        return true;
    }
    bool NextCylinder() {
        // Also refuses to go up from an address that already lies above the highest cylinder.
        if (a_.cylinder >= g_.maxCylinder)
            return false;
        ++a_.cylinder;
        return true;
    }
    bool NextHead() {
        if (a_.head < g_.maxHead) {
            ++a_.head;
            return true;
        }
        // Wraps the head before trying the cylinder, so a failure on the last cylinder leaves the
        // head changed. With maxHead 254, head 254 of cylinder 0 becomes head 0 of cylinder 1.
        a_.head = 0;
        return NextCylinder();
    }
    bool PreviousHead() {
        if (a_.head > 0) {
            --a_.head;
            return true;
        }
        a_.head = g_.maxHead;
        return PreviousCylinder();
    }
    bool NextTrackStart() {
        // Sectors count from 1 within a track, unlike heads and cylinders, which start at 0.
        a_.sector = 1;
        return NextHead();
    }
    void ToCylinderStart() {
        a_.sector = 1;
        a_.head = 0;
    }
    void ToCylinderEnd() {
        a_.sector = g_.sectorsPerTrack;
        a_.head = g_.maxHead;
    }
    bool AtCylinderStart() const { return a_.sector == 1 && a_.head == 0; }
    bool AtCylinderEnd() const { return a_.sector == g_.sectorsPerTrack && a_.head == g_.maxHead; }
    bool AtTrackEnd() const { return a_.sector == g_.sectorsPerTrack; }

    bool Apply(AlignMode mode) {
        switch (mode) {
            case AlignMode::kNextCylinderStart:
                ToCylinderStart();
                return NextCylinder();
            case AlignMode::kThisCylinderStart:
                ToCylinderStart();
                return true;
            case AlignMode::kCylinderStartOrNext:
                return AtCylinderStart() || Apply(AlignMode::kNextCylinderStart);
            case AlignMode::kCylinderEndOrPrevious:
                if (AtCylinderEnd())
                    return true;
                if (!PreviousCylinder())
                    return false;
                ToCylinderEnd();
                return true;
            case AlignMode::kNextTrackStart:
                return NextTrackStart();
            case AlignMode::kCylinderStartOrNextTrack:
                return AtCylinderStart() || NextTrackStart();
            case AlignMode::kThisCylinderEnd:
                ToCylinderEnd();
                return true;
            case AlignMode::kTrackEndOrPrevious:
                if (AtTrackEnd())
                    return true;
                // With 63 sectors per track, sector 126 is head 2, sector 1; it steps back to head
                // 1, sector 63, which is number 125.
                if (!PreviousHead())
                    return false;
                a_.sector = g_.sectorsPerTrack;
                return true;
            case AlignMode::kPreviousCylinder:
                return PreviousCylinder();
            case AlignMode::kNextCylinder:
                return NextCylinder();
            case AlignMode::kNextHead:
                return NextHead();
            case AlignMode::kPreviousHead:
                return PreviousHead();
            case AlignMode::kNextSector:
                if (a_.sector < g_.sectorsPerTrack) {
                    ++a_.sector;
                    return true;
                }
                return NextTrackStart();
            case AlignMode::kCylinderStartBelow:
                // The cylinder step runs only at an exact cylinder start; from anywhere else this
                // cylinder's own start already lies below.
                if (AtCylinderStart() && !PreviousCylinder())
                    return false;
                ToCylinderStart();
                return true;
            default:
                return false;
        }
    }

private:
    Chs& a_;
    const Geometry& g_;
};

}  // namespace

bool AlignByLocus(AlignMode mode, uint64_t& sector, const Geometry& geometry) {
    if (geometry.sectorsPerTrack == 0 || mode > AlignMode::kLast)
        return false;
    Chs address = ChsFromLba(sector, geometry);
    if (!Mover(address, geometry).Apply(mode))
        return false;
    sector = LbaFromChs(address, geometry);
    return true;
}

}  // namespace Fdisk
