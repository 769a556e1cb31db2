// tq-mkdemosaves DIR: writes the demo saves into DIR/ps2 (".psu") and DIR/ps1 (".ps1").

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/demosaves/demo_saves.h"

namespace {

// Uses the error_code form so creating the folder never throws; a folder that could not be made
// shows up as the first save failing to write. Stops at the first save it cannot write.
bool WriteAll(const std::filesystem::path& folder, const std::vector<tq::tools::DemoSave>& saves) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const auto& save : saves) {
    const std::filesystem::path path = folder / save.file_name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(save.bytes.data()), static_cast<std::streamsize>(save.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "tq-mkdemosaves: cannot write %s\n", path.string().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tq-mkdemosaves DIR\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // With &&, the PS1 saves are neither built nor written when a PS2 write fails.
  const bool ok = WriteAll(folder / "ps2", tq::tools::MakePs2DemoSaves()) &&
                  WriteAll(folder / "ps1", tq::tools::MakePs1DemoSaves());
  return ok ? 0 : 1;
}
