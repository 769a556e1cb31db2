// tq-mkclidoc SOURCE VERSION OUTDIR: writes tq's manual page (OUTDIR/tq.1, from the roff SOURCE with
// its placeholders filled) and its completions for bash (OUTDIR/tq), zsh (OUTDIR/_tq) and fish
// (OUTDIR/tq.fish), all from the command definitions tq parses with.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/command_line.h"
#include "tools/clidoc/cli_model.h"
#include "tools/clidoc/completions.h"
#include "tools/clidoc/man_page.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "tq-mkclidoc: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tq-mkclidoc SOURCE VERSION OUTDIR\n");
    return 2;
  }
  std::ifstream source_file(argv[1], std::ios::binary);
  if (!source_file) {
    std::fprintf(stderr, "tq-mkclidoc: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream source;
  source << source_file.rdbuf();
  const std::string folder = std::string(argv[3]) + "/";

  tq::cli::CommandLine command_line;
  const tq::tools::CliModel model = tq::tools::ModelOf(command_line.app(), "tq");
  bool written = WriteFile(folder + "tq.1", tq::tools::ManPage(model, source.str(), argv[2]));
  written = WriteFile(folder + "tq", tq::tools::BashCompletion(model)) && written;
  written = WriteFile(folder + "_tq", tq::tools::ZshCompletion(model)) && written;
  written = WriteFile(folder + "tq.fish", tq::tools::FishCompletion(model)) && written;
  return written ? 0 : 1;
}
