#include "toolkit/widgets/fx_tree_list.h"

FXIMPLEMENT(FXTreeItem, FXObject, nullptr, 0)
FXIMPLEMENT(FXTreeList, FXScrollArea, nullptr, 0)
