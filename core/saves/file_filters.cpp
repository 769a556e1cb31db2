/*
 * Builds the type lists of the file dialogs from a request's filters. AddPatterns splits
 * blank-separated patterns and keeps each one once, and AllReadableFilter joins the request's
 * patterns and the extra ones into a single filter. FilterIndexFor maps a path's extension back to
 * the filter whose whole pattern is "*" plus that extension.
 */
#include "core/saves/file_filters.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <vector>

namespace tq::saves {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void AddPatterns(const std::string& patterns, std::vector<std::string>& into) {
  std::istringstream words(patterns);
  std::string pattern;
  while (words >> pattern) {
    // Comparison is in lower case, so "*.MEM" met after "*.mem" adds nothing and the first
    // spelling stays.
    const bool known = std::any_of(into.begin(), into.end(),
                                   [&](const std::string& other) { return Lower(other) == Lower(pattern); });
    if (!known) into.push_back(pattern);
  }
}

}  // namespace

FileFilter AllReadableFilter(std::string description, const FileDialogRequest& request, const std::string& more) {
  std::vector<std::string> patterns;
  for (const FileFilter& filter : request.filters) AddPatterns(filter.pattern, patterns);
  AddPatterns(more, patterns);
  std::string joined;
  for (const std::string& pattern : patterns) joined += (joined.empty() ? "" : " ") + pattern;
  return FileFilter{std::move(description), std::move(joined)};
}

int FilterIndexFor(const std::string& path, const FileDialogRequest& request) {
  const std::string extension = Lower(std::filesystem::path(path).extension().string());
  // A path with no extension, such as "card", falls back to filter 1 without scanning. A filter
  // holding several patterns never matches, since its whole pattern is compared.
  if (extension.empty()) return 1;
  for (std::size_t i = 0; i < request.filters.size(); ++i) {
    if (Lower(request.filters[i].pattern) == "*" + extension) return static_cast<int>(i + 1);
  }
  return 1;
}

}  // namespace tq::saves
