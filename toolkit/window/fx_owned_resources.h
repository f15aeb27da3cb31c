// The fonts and icons a window holds are made and let go together with its surface: these
// create, or detach, each one of them that is set, in the order given.
#pragma once

template <class... Resource>
void FXCreateResources(Resource*... resources) {
    ((resources != nullptr ? resources->create() : void()), ...);
}

template <class... Resource>
void FXDetachResources(Resource*... resources) {
    ((resources != nullptr ? resources->detach() : void()), ...);
}
