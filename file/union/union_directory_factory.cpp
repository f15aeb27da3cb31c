/*
 * Fills a member list from a vector, wraps it in one union object and registers that function with
 * the runtime.
 */
#include "file/union/union_directory_factory.h"

#include <new>

#include "common/services/root_directory.h"
#include "file/union/list_union_dir.h"
#include "file/union/union_dir_list.h"

rio_dir* make_list_union_dir(const std::vector<rio_dir*>& members) {
    union_dir_list* list = union_dir_list::create();
    if (list == nullptr) {
        return nullptr;
    }
    for (rio_dir* member : members) {
        if (!list->append(member)) {
            // Frees the nodes linked so far but not their directories, so the caller still owns
            // the earlier members too.
            list->abandon();
            return nullptr;
        }
    }
    auto* joined = new (std::nothrow) list_union_dir(list, nullptr);
    if (joined == nullptr) {
        list->abandon();
    }
    return joined;
}

void install_union_directory_factory() {
    Common::set_union_directory_factory(make_list_union_dir);
}
