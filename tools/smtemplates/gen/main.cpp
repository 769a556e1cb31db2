// tq-mksmtemplates OUTDIR: writes the SmartMedia format templates (pcf4M.bin ... pcf32M.bin) into
// OUTDIR. Run by the build so that the templates are made from source rather than kept as binaries.

#include <cstdio>

#include "tools/smtemplates/sm_template_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argc > 0 ? argv[0] : "tq-mksmtemplates");
    return 2;
  }
  const tq::smtemplates::TemplateStatus status = tq::smtemplates::WriteAllTemplates(argv[1]);
  if (!status) {
    std::fprintf(stderr, "tq-mksmtemplates: %s\n", status.message().c_str());
    return 1;
  }
  return 0;
}
