/*
 * Builds the windows in their fixed order, with the dialogs parented to the main window, then
 * hands them to it as one DialogWindows bundle plus CONFIG. The raw-pointer dialogs belong to the
 * main window as their Qt parent.
 */
#include "app/application.h"

namespace tq::app {

AppWindows::AppWindows(WorkingFolders folders, adapter::AdapterChoice adapter)
    : main_(std::make_unique<TMainForm>(std::move(folders), adapter)),
      smart_media_type_(new PCformatWindow(main_.get())),
      config_(new ToptForm(main_.get())),
      information_(new TV_MessageDlg(main_.get())),
      hex_editor_(std::make_unique<HexEditorHandoff>(main_.get())),
      progress_(new TNotifybox(main_.get())) {
  main_->AttachDialogs(DialogWindows{main_.get(), progress_, information_, smart_media_type_, hex_editor_.get()}, config_);
}

AppWindows::~AppWindows() = default;

}  // namespace tq::app
