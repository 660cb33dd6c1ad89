#pragma once
// The label font's files read through SDL's file calls, which open a phone
// package's assets as well as plain files: the system's DejaVu files on a
// desktop, the copies packed with the game on Android.
#include "render/text_face.h"

namespace rd::desk {

/// The renderer's font source on every SDL platform.
gfx::FontFiles fontFilesThroughSdl();
/// A whole file through SDL_RWops; false when it cannot be opened or read.
bool readThroughSdl(const std::string& path, std::vector<unsigned char>& bytes);

}  // namespace rd::desk
