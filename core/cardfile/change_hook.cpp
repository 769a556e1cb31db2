/*
 * Counts the changes made to a card file so that, in a build with test hooks, a run can be traced
 * or killed at a chosen change; in other builds the call does nothing.
 */
#include "core/cardfile/change_hook.h"

#ifdef TQ_TEST_HOOKS
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

namespace tq::cardfile {

#ifdef TQ_TEST_HOOKS
namespace {

struct ChangeHook {
  long long kill_at = 0;
  const char* trace = nullptr;
  long long changes = 0;
};

ChangeHook& Hook() {
  // The environment is read once, on the first call. Change N is the Nth call, counted from 1, and
  // the trace file is opened and closed again on each call.
  static ChangeHook hook = [] {
    ChangeHook made;
    if (const char* at = std::getenv("TQ_CARD_FILE_KILL_AT"); at && *at) made.kill_at = std::atoll(at);
    if (const char* trace = std::getenv("TQ_CARD_FILE_TRACE"); trace && *trace) made.trace = trace;
    return made;
  }();
  return hook;
}

}  // namespace

void BeforeCardFileChange(const char* what) {
  ChangeHook& hook = Hook();
  ++hook.changes;
  if (hook.kill_at > 0 && hook.changes == hook.kill_at) std::raise(SIGKILL);
  if (hook.trace != nullptr) {
    if (std::FILE* trace = std::fopen(hook.trace, "a")) {
      std::fprintf(trace, "%s\n", what);
      std::fclose(trace);
    }
  }
}
#else
void BeforeCardFileChange(const char*) {}
#endif

}  // namespace tq::cardfile
