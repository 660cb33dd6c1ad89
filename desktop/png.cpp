/*
 * Encodes RGBA pixels as a PNG in memory or to a file, and reads PNG files back into RGBA. Writing
 * to a file encodes in memory first, so a failed encoding never reaches the file. Each of the
 * three functions returns an empty string on success and a message otherwise.
 */
#include "desktop/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "fileio/output.h"

namespace rd::desk {

namespace {

/// libpng's failures as a message, not as its own line on standard error.
struct Encoding {
    std::string* png;
    std::string error;
};

void onError(png_structp png, png_const_charp message) {
    // libpng does not allow an error handler to return, so the message is stored first and the
    // jump then lands at the setjmp in encodePng.
    static_cast<Encoding*>(png_get_error_ptr(png))->error = std::string("libpng: ") + message;
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

}  // namespace

std::string encodePng(const Pixels& pixels, std::string& bytes) {
    bytes.clear();
    Encoding encoding{&bytes, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, since info is also null when png is.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "libpng: out of memory";
    }
    // Errors in the libpng calls below come back here with a nonzero result; bytes may then hold
    // part of a file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return encoding.error;
    }
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        [](png_structp) {});
    // Screenshots are written often by tests; a fast setting keeps them cheap.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height),
                 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) png_write_row(png, const_cast<png_bytep>(pixels.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return "";
}

std::string writePng(const std::string& path, const Pixels& pixels) {
    std::string bytes;
    if (std::string error = encodePng(pixels, bytes); !error.empty()) return error;
    return fileio::writeWholeFile(path, bytes);
}

std::string readPng(const std::string& path, Pixels& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return image.message;
    // Asking for this format makes libpng convert whatever the file holds to 8-bit RGBA. It must
    // be set before PNG_IMAGE_SIZE, which depends on it: 2 x 3 pixels need 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return image.message;
    return "";
}

}  // namespace rd::desk
