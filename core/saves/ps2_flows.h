#pragma once
// The saver operations on a PS2 card or a SmartMedia card holding a PS2 card image. Each talks to
// the user through the session's dialogs and leaves the adapter idle when it has used it.

namespace tq::saves {

class SaverSession;

// LOAD_SAVER: creates a saver from a ".psu" / ".psd" file, after asking before it replaces a saver
// of the same name.
void LoadPs2Saver(SaverSession& session);
// BACKUP: writes the chosen saver to a ".psu" file.
void BackupPs2Saver(SaverSession& session);
// DELETE: removes the chosen saver after asking.
void DeletePs2Saver(SaverSession& session);
// EDIT: hands a copy of the chosen saver to the hex editor and writes a saved copy back in its
// place.
void EditPs2Saver(SaverSession& session);

}  // namespace tq::saves
