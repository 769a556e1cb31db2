#pragma once
// Where the crash tests cut a run that changes a card file: every change to the file (a page
// programmed, a block erased, a PS1 image written) passes here first. In a build with the tests,
// TQ_CARD_FILE_TRACE=FILE appends a line for each change to FILE, and TQ_CARD_FILE_KILL_AT=N kills
// the process with SIGKILL as change N begins, before it acts, as the virtual adapter's
// TQ_VIRTUAL_KILL_AT does for a card in the adapter. In other builds it does nothing.

namespace tq::cardfile {

// `what` names the change for the trace ("program", "erase", "image").
void BeforeCardFileChange(const char* what);

}  // namespace tq::cardfile
