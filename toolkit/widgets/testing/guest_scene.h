// The guest scenes' helpers for the scenes of the widget rooms above the toolkit (the start on
// the guest's root window, the black screen, the ready mark and the pointer's small steps); they
// live with the window room's scenes, where the toolkit's own guest checks take them.
#pragma once

#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/window/testing/guest_scene.h"
