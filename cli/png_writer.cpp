#include "cli/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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

  // Beside the target, so the finished file moves into place with a rename on the same file system;
  // the process number keeps two runs writing the same name apart.
  const fs::path target(path);
  const std::string temporary =
      (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".tq-partial"))
          .string();
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return CannotWrite(path, std::strerror(errno));
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (!file) {
    const std::string why = std::strerror(errno);
    ::close(descriptor);
    fs::remove(temporary, error);
    return CannotWrite(path, why);
  }

  PngFailure failure;
  const bool encoded = EncodePng(file, rgb.data(), width, height, failure);
  // libpng's own flush ignores errors, so a full disk shows only here.
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const std::string flush_problem = flushed ? "" : std::strerror(errno);
  const bool closed = std::fclose(file) == 0;
  const std::string close_problem = closed ? "" : std::strerror(errno);
  if (!encoded || !flushed || !closed) {
    fs::remove(temporary, error);
    return CannotWrite(path, !encoded ? failure.text : !flushed ? flush_problem : close_problem);
  }
  fs::rename(temporary, target, error);
  if (error) {
    const std::string why = error.message();
    fs::remove(temporary, error);
    return CannotWrite(path, why);
  }
  return {};
}

}  // namespace tq::cli
