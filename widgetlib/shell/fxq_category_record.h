// FXQCategoryRecord: one entry the shell window offers in its category view (a task, a place, a
// disk): a name (the entry's verb), a category number and named text attributes ("title",
// "help", "desc", the icon names, "group", "guid", and whatever the resource XML carries). The
// shell window owns its records; views and browsers name them by (name, number).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "toolkit/text/fx_string.h"

struct FXQCategoryRecord {
    std::string name;
    int32_t number = 0;
    std::map<std::string, FXString> attributes;
};
