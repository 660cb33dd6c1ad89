/*
 * Writes and reads Pixels as PNG files, returning a message on failure and an empty string on
 * success. Writing feeds libpng row by row, with its errors coming back through a setjmp point and
 * its structs freed before each return. Reading uses libpng's simplified interface, which needs no
 * jump and converts the picture to 8-bit RGBA.
 */
#include "desktop/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace rd::desk {

namespace {

struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

std::string writePng(const std::string& path, const Pixels& pixels) {
    File file{std::fopen(path.c_str(), "wb")};
    if (!file.f) return std::string("cannot write: ") + std::strerror(errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "libpng: out of memory";
    }
    // An error inside the libpng calls below jumps back here with a nonzero result. The file was
    // opened before this point, so returning still closes it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "libpng: write failed";
    }
    png_init_io(png, file.f);
    // Screenshots are written often by tests; a fast setting keeps them cheap.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height),
                 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) png_write_row(png, const_cast<png_bytep>(pixels.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Data may still sit in stdio's buffer, so a full disk can first show here; the destructor
    // ignores fclose's result.
    if (std::fflush(file.f) != 0) return std::string("cannot write: ") + std::strerror(errno);
    return "";
}

std::string readPng(const std::string& path, Pixels& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return image.message;
    // Asking for RGBA makes libpng give RGB files an opaque alpha.
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return image.message;
    return "";
}

}  // namespace rd::desk
