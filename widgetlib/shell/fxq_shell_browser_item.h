// FXQShellBrowserItem: an item of the shell browser. It names a category record of the shell
// window by the record's name and category number; it contains nothing, so two items relate
// only by being the same (same number, same name byte by byte).
#pragma once

#include <cstdint>
#include <string>

#include "widgetlib/browser/fxq_browser_item.h"

class FXQShellBrowserItem : public FXQBrowserItem {
    FXDECLARE_ABSTRACT(FXQShellBrowserItem)
public:
    FXQShellBrowserItem(const std::string& name, int32_t number);
    FXQShellBrowserItem(const FXQShellBrowserItem& other) = default;
    FXQShellBrowserItem& operator=(const FXQShellBrowserItem& other) = default;
    ~FXQShellBrowserItem() override = default;

    // 1 for a shell browser item of the same number and name, else 0.
    int32_t compare(const FXQBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;

    std::string name;
    int32_t number = 0;
};
