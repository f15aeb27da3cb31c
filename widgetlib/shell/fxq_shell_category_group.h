// FXQShellCategoryGroup: a category of the shell window's category view: an icon group with a
// caption, named by the string id the window files its entries under.
#pragma once

#include <cstdint>
#include <string>

#include "widgetlib/iconlist/fxq_icon_group.h"

class FXQShellCategoryGroup : public FXQIconGroup {
    FXDECLARE(FXQShellCategoryGroup)
public:
    FXQShellCategoryGroup(FXQIconList* list, int32_t key);
    ~FXQShellCategoryGroup() override = default;

    const std::string& getId() const { return id; }
    void setId(const std::string& value) { id = value; }

protected:
    FXQShellCategoryGroup() = default;

private:
    std::string id;
};
