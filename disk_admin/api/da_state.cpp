#include "disk_admin/api/da_state.h"

da_state& da_api_state() {
    static da_state state;
    return state;
}

da_operation_words& da_run_words() {
    return da_api_state();
}
