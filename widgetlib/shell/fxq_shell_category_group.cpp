/*
 * Defines an icon group without message handlers, named later through setId.
 */
#include "widgetlib/shell/fxq_shell_category_group.h"

FXIMPLEMENT(FXQShellCategoryGroup, FXQIconGroup, nullptr, 0)

FXQShellCategoryGroup::FXQShellCategoryGroup(FXQIconList* list, int32_t key)
    : FXQIconGroup(list, key, nullptr) {}
