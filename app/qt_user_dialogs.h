#pragma once
// The saver flows' user dialogs in Qt windows. The flows run on the card thread; every call crosses
// to the user-interface thread and waits there for the answer (UiThreadCalls), so no widget is ever
// touched from the card thread. Called on the user-interface thread, it runs directly. Once the calls
// are given up (the window goes), nothing is shown and every question is answered "no" or "none".

#include <atomic>
#include <functional>

#include <QObject>
#include <QWidget>

#include "core/saves/user_dialogs.h"

namespace tq::app {

class TNotifybox;
class TV_MessageDlg;
class PCformatWindow;
class HexEditorHandoff;
class UiThreadCalls;

struct DialogWindows {
  QWidget* main_window = nullptr;
  TNotifybox* progress = nullptr;
  TV_MessageDlg* information = nullptr;
  PCformatWindow* smart_media_type = nullptr;
  HexEditorHandoff* hex_editor = nullptr;
};

class QtUserDialogs final : public QObject, public saves::UserDialogs {
  Q_OBJECT
 public:
  // `gauge` moves the main window's progress gauge; it runs on the user-interface thread.
  // File dialogs without a folder of their own start in `dialog_folder`.
  // `calls` carries the card thread's calls over; it outlives this object.
  QtUserDialogs(DialogWindows windows, UiThreadCalls& calls, std::function<void(int min, int max, int position)> gauge);
  // The windows are created after the main window that owns this object; they arrive here.
  // The progress box's CANCEL becomes a stop request of the work that runs.
  void SetWindows(DialogWindows windows);
  void SetDialogFolder(std::string folder) { dialog_folder_ = std::move(folder); }

  void ShowProgress(const std::string& text) override;
  void HideProgress() override;
  Progress& progress() override { return progress_; }
  void Inform(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  bool AskYesNo(saves::MessageKind kind, const std::string& text) override;
  void ShowMessage(saves::MessageKind kind, const std::string& text) override;
  void Beep() override;
  std::optional<saves::FileChoice> OpenFile(const saves::FileDialogRequest& request) override;
  std::optional<saves::FileChoice> SaveFile(const saves::FileDialogRequest& request) override;
  void ChooseSmartMediaType(saves::TPCformatDlg& dialog) override;
  bool EditInHexEditor(const std::string& path, const std::string& caption) override;

 private:
  // Runs `work` on the user-interface thread and returns when it is done, or at once when the calls
  // were given up.
  void OnUiThread(const std::function<void()>& work);
  std::optional<saves::FileChoice> RunFileDialog(const saves::FileDialogRequest& request, bool save);
  void SetGauge(std::int64_t done, std::int64_t total);
  void PostGauge();

  DialogWindows windows_;
  UiThreadCalls& calls_;
  std::string dialog_folder_;
  std::function<void(int, int, int)> gauge_;
  // The gauge's latest values: progress events come by the thousand, so only the newest is drawn.
  std::atomic<int> gauge_min_{0}, gauge_max_{0}, gauge_position_{0};
  std::atomic<bool> gauge_posted_{false};
  Progress progress_;
};

// The dialogs' texts break lines with "\r\n"; Qt wants "\n".
QString DialogText(const std::string& text);

// A file dialog's type list as Qt writes it ("PS2 SINGLE RECORD(.psu) (*.psu)"): the request's
// filter of every readable format first when it has one, then its format filters, then (with the
// readable one) all files. And back: the 1-based index of `selected` among them.
QStringList QtFilters(const saves::FileDialogRequest& request);
int FilterIndexOf(const QStringList& filters, const QString& selected);
// The request's format filter (1-based) a file `path` picked under the shown filter `selected`
// counts as: that filter itself, or under the readable or all-files filter the one its extension
// names.
int RequestFilterIndex(const saves::FileDialogRequest& request, const QString& selected, const QString& path);

// The chosen path with an extension added when the name has none: that of the chosen filter (1-based)
// when it is not the first and names one extension, else the request's default extension.
QString WithDefaultExtension(const QString& path, const saves::FileDialogRequest& request, int filter_index = 1);

}  // namespace tq::app
