#pragma once
// PNG files through libpng: 8-bit RGBA rows, top row first.
#include <cstdint>
#include <string>
#include <vector>

#include "render/pixels.h"

namespace rd::desk {

using Pixels = gfx::Pixels;

/// Encodes `pixels` as a PNG file's bytes in `png`; returns "" or what went wrong.
std::string encodePng(const Pixels& pixels, std::string& png);
/// Writes `pixels` to `path` through the program's one writer (fileio/output.h):
/// complete or not at all; returns "" or what went wrong.
std::string writePng(const std::string& path, const Pixels& pixels);
/// Reads an 8-bit RGBA (or RGB) PNG; returns "" or what went wrong.
std::string readPng(const std::string& path, Pixels& out);

}  // namespace rd::desk
