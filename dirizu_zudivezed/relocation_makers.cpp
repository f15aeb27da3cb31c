// Installs the split and the merge as the operation manager's makers when the program starts
// (the library is linked whole, so this file is part of every program that links it).
#include "dirizu_zudivezed/merge.h"
#include "dirizu_zudivezed/split.h"

namespace dirizu_zudivezed {
namespace {

const bool installed = [] {
    (void)da_relocation_makers_slot().Set(RelocationMakers{&make_merge, &make_split});
    return true;
}();

}  // namespace
}  // namespace dirizu_zudivezed
