#include "disk_admin/api/da_operation_manager.h"

da_operation_manager& da_manager() {
    static da_operation_manager manager;
    return manager;
}

da_operation_state& da_operations() {
    return da_manager();
}

da_run_modes& da_manager_modes() {
    return da_manager();
}

da_held_holders& da_manager_holders() {
    return da_manager();
}
