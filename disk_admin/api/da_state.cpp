#include "disk_admin/api/da_state.h"

da_state& da_api_state() {
    static da_state state;
    return state;
}
