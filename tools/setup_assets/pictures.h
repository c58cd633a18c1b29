#pragma once
// The installer's pictures: its program icon and the frames of the waiting animation.

#include "tools/setup_assets/ico_file.h"

namespace setupassets {

// A carton with an arrow pointing into it.
Picture ProgramIcon();

// Frame 0..8 of the animation for a removable source drive: a diskette whose label fills line
// by line while its drive light is on (frames 7 and 8 alternate at the end).
Picture DisketteFrame(int frame);

// Frame 0..1 for any other drive: a drive box whose light blinks.
Picture DriveFrame(int frame);

}  // namespace setupassets
