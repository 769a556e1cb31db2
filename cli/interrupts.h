#pragma once
// Ctrl-C, a closed terminal (SIGHUP) and a polite kill (SIGTERM) during card work. Dying on the spot
// could cut an erase block in half, so the handler only records the signal; the progress receiver of
// the terminal dialogs turns it into a stop request (core/common/progress.h), the card work stops at
// its next safe point (a save staged but not committed, a PS1 import before its directory, between
// the saves of a batch; a commit or a PS1 delete runs to its end), and tq says what was done.

namespace tq::cli {

// Installs the handlers of SIGINT, SIGTERM and SIGHUP.
void CatchStopSignals();
// A reader of tq's output that goes away (`tq ls | head -1`) is no reason to die: the signal would
// end tq before its scratch files are removed, or in the middle of card work. With SIGPIPE ignored a
// write to the closed pipe fails instead, the terminal stops printing, and the command runs to its end.
void IgnoreBrokenPipes();
// The last of those signals that arrived, 0 when none did.
int StopSignal();
// "SIGINT", "SIGTERM", "SIGHUP".
const char* StopSignalName(int signal);

}  // namespace tq::cli
