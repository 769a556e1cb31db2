#include "cli/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/formats/pc_file.h"

namespace tq::cli {
namespace fs = std::filesystem;

namespace {

// libpng reports a failure through a callback that must not return; the text waits here for the
// caller. Only plain data lives here because the callback leaves through longjmp.
struct PngFailure {
  char text[256] = "";
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->text, sizeof failure->text, "%s", message ? message : "unknown libpng error");
  png_longjmp(png, 1);
}

// Warnings are about ancillary details (none of which this writer sets) and never spoil the picture.
void OnPngWarning(png_structp, png_const_charp) {}

// Encodes the picture into `file`. Nothing here may own a resource across the setjmp, since a libpng
// failure jumps back to it past every frame in between; the two libpng structures are created before
// it and freed on both ways out.
bool EncodePng(std::FILE* file, const std::uint8_t* rgb, int width, int height, PngFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(failure.text, sizeof failure.text, "libpng could not start (out of memory?)");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(failure.text, sizeof failure.text, "libpng could not start (out of memory?)");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) png_write_row(png, rgb + static_cast<std::size_t>(y) * row_bytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

Failure<PngError> CannotWrite(const std::string& path, const std::string& why) {
  return Fail(PngError::Failed, "cannot write the PNG file '" + path + "': " + why);
}

}  // namespace

Status<PngError> WriteRgbPng(const std::string& path, std::span<const std::uint8_t> rgb, int width, int height) {
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    return CannotWrite(path, "the picture's size does not match its pixels");
  }
  std::error_code error;
  if (fs::is_directory(path, error)) return CannotWrite(path, "it is a folder");

  // Encoded in memory, then written as a whole through the staged files every PC file of ours goes
  // through: a failed or killed run never leaves half a picture, nor a temporary file beside it.
  char* encoded_bytes = nullptr;
  std::size_t encoded_size = 0;
  std::FILE* memory = ::open_memstream(&encoded_bytes, &encoded_size);
  if (!memory) return CannotWrite(path, std::strerror(errno));
  PngFailure failure;
  const bool encoded = EncodePng(memory, rgb.data(), width, height, failure);
  const bool closed = std::fclose(memory) == 0;
  const std::unique_ptr<char, decltype(&std::free)> owned(encoded_bytes, &std::free);
  if (!encoded) return CannotWrite(path, failure.text);
  if (!closed) return CannotWrite(path, "out of memory");
  const auto written = formats::WriteFileAtomically(
      path, Bytes(reinterpret_cast<const std::uint8_t*>(owned.get()), encoded_size));
  if (!written) return CannotWrite(path, written.message());
  return {};
}

}  // namespace tq::cli
