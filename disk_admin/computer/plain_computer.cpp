#include "disk_admin/computer/plain_computer.h"

#include "disk_admin/holder/holder_operations.h"

void plain_computer::destroy() {
    if (!keeps_tables())
        delete_all_holders(*this);
    before_destroy();
    da_computer::destroy();
}
