/*
 * Keeps one process-wide box function, which showAboutBox calls and setAboutBox swaps.
 */
#include "app/shell/fxq_about_box.h"

#include <utility>

namespace {

FXQAboutBoxFunction& installedBox() {
    static FXQAboutBoxFunction box;
    return box;
}

}  // namespace

int32_t showAboutBox(const FXQAboutBoxRequest& request) {
    // A copy, so the running box survives being replaced meanwhile.
    const FXQAboutBoxFunction box = installedBox();
    return box ? box(request) : 0;
}

FXQAboutBoxFunction setAboutBox(FXQAboutBoxFunction box) {
    return std::exchange(installedBox(), std::move(box));
}
