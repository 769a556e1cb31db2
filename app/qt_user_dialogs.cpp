/*
 * Carries out the saver flows' dialogs with Qt widgets. Each public call wraps its widget work in
 * a lambda, hands it to OnUiThread and reads its answer from a local that starts as false or
 * empty, so a call whose work never runs returns that default. File dialogs go through
 * RunFileDialog: QtFilters builds the shown type list, RequestFilterIndex maps the picked entry
 * back to the request's 1-based filter, and WithDefaultExtension completes the name. Progress
 * reports reach SetGauge through the receiver set in the constructor; from another thread only the
 * newest values are kept and at most one redraw waits in the queue.
 */
#include "app/qt_user_dialogs.h"

#include <algorithm>
#include <cstdint>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "app/hex_editor_handoff.h"
#include "app/message_dialog.h"
#include "app/progress_box.h"
#include "app/smart_media_type_dialog.h"
#include "app/ui_thread_calls.h"
#include "core/saves/file_filters.h"

namespace tq::app {

// Only "\r\n" pairs are replaced; a lone "\r" stays as it is, so "A\r\nB" gives "A\nB".
QString DialogText(const std::string& text) {
  return QString::fromStdString(text).replace("\r\n", "\n");
}

namespace {

const QString kAllFiles = QStringLiteral("All files (*)");

// A description "Card image" with the pattern "*.bin" gives "Card image (*.bin)".
QString QtFilter(const saves::FileFilter& filter) {
  return QString::fromStdString(filter.description) + " (" + QString::fromStdString(filter.pattern) + ")";
}

}  // namespace

// With a readable filter and two format filters the list has four entries: readable, format 1,
// format 2, all files. Without it the list is just the format filters, so list position i+1 is
// format i.
QStringList QtFilters(const saves::FileDialogRequest& request) {
  QStringList filters;
  if (request.all_readable) filters << QtFilter(*request.all_readable);
  for (const saves::FileFilter& filter : request.filters) filters << QtFilter(filter);
  if (request.all_readable) filters << kAllFiles;
  return filters;
}

int RequestFilterIndex(const saves::FileDialogRequest& request, const QString& selected, const QString& path) {
  const QStringList shown = QtFilters(request);
  // The shown list is exactly the request's filters here, so an entry's position plus one is its
  // format index.
  if (!request.all_readable) return FilterIndexOf(shown, selected);
  // The readable filter stands first, so format filter i (1-based) is shown at position i.
  const qsizetype position = shown.indexOf(selected);
  // Position 0 is the readable filter and the last position is all files; neither is a format
  // filter, so the file's extension decides through FilterIndexFor.
  if (position >= 1 && position <= static_cast<qsizetype>(request.filters.size())) return static_cast<int>(position);
  return saves::FilterIndexFor(path.toStdString(), request);
}

int FilterIndexOf(const QStringList& filters, const QString& selected) {
  const qsizetype index = filters.indexOf(selected);
  // A text that is not in the list counts as the first filter.
  return index < 0 ? 1 : static_cast<int>(index) + 1;
}

QString WithDefaultExtension(const QString& path, const saves::FileDialogRequest& request, int filter_index) {
  // An empty path and a name that already has a suffix ("SAVE.psu") come back unchanged.
  if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
  // A name typed without an extension takes the one of the filter the user picked ("*.cbs" gives
  // ".cbs"), so the file is written in the format the user chose; the first filter keeps the
  // request's own default.
  if (filter_index > 1 && filter_index <= static_cast<int>(request.filters.size())) {
    const std::string& pattern = request.filters[static_cast<std::size_t>(filter_index - 1)].pattern;
    // Only a single plain extension qualifies: "*.psu" gives ".psu", while "*.psu;*.PSU", "*" and
    // "*.p?u" are passed over and the request's default extension is used instead.
    if (pattern.size() > 2 && pattern.rfind("*.", 0) == 0 && pattern.find_first_of(" ;*?", 1) == std::string::npos) {
      return path + QString::fromStdString(pattern.substr(1));
    }
  }
  // Without a default extension the bare name is returned, e.g. "/cards/SAVE".
  if (request.default_extension.empty()) return path;
  return path + QString::fromStdString(request.default_extension);
}

QtUserDialogs::QtUserDialogs(DialogWindows windows, UiThreadCalls& calls, std::function<void(int, int, int)> gauge)
    : windows_(windows), calls_(calls), gauge_(std::move(gauge)) {
  // The Progress member reports each step through SetGauge, which decides whether to draw at once
  // or post.
  progress_.SetReceiver([this](std::int64_t done, std::int64_t total) { SetGauge(done, total); });
}

void QtUserDialogs::SetWindows(DialogWindows windows) {
  // The old box's CANCEL is cut off first, so a replaced box no longer stops the work and passing
  // the same box twice does not connect it twice.
  if (windows_.progress) disconnect(windows_.progress, &TNotifybox::cancelRequested, this, nullptr);
  windows_ = windows;
  if (windows_.progress) {
    connect(windows_.progress, &TNotifybox::cancelRequested, this, [this] { progress_.Cancel(); });
  }
}

// Run's result is dropped; each caller relies on its own defaulted local instead.
void QtUserDialogs::OnUiThread(const std::function<void()>& work) { (void)calls_.Run(work); }

void QtUserDialogs::ShowProgress(const std::string& text) {
  // `text` is captured by reference; this relies on OnUiThread waiting for the work to finish.
  OnUiThread([&] { windows_.progress->ShowMessage(DialogText(text)); });
}

void QtUserDialogs::HideProgress() {
  OnUiThread([&] { windows_.progress->hide(); });
}

void QtUserDialogs::SetGauge(std::int64_t done, std::int64_t total) {
  // Totals are clamped to 0..INT32_MAX and the position to 0..max: done 150 of total 100 draws 100
  // of 100, and a negative total draws 0 of 0.
  const int max = static_cast<int>(std::clamp<std::int64_t>(total, 0, INT32_MAX));
  const int position = static_cast<int>(std::clamp<std::int64_t>(done, 0, max));
  gauge_min_ = 0;
  gauge_max_ = max;
  gauge_position_ = position;
  // On this object's thread the gauge is drawn directly; any other thread goes through PostGauge.
  if (QThread::currentThread() == thread()) {
    gauge_(0, max, position);
    return;
  }
  PostGauge();
}

void QtUserDialogs::PostGauge() {
  // When a redraw is already queued nothing more is posted: that pending call reads the atomics
  // when it runs, so it draws whatever values were stored last.
  if (gauge_posted_.exchange(true)) return;
  QMetaObject::invokeMethod(this, [this] {
    // The flag is cleared before drawing, so values stored from here on queue a new redraw.
    gauge_posted_ = false;
    gauge_(gauge_min_, gauge_max_, gauge_position_);
  }, Qt::QueuedConnection);
}

void QtUserDialogs::Inform(const std::string& text) {
  OnUiThread([&] { windows_.information->Inform(DialogText(text)); });
}

bool QtUserDialogs::Confirm(const std::string& text) {
  bool yes = false;
  OnUiThread([&] {
    yes = QMessageBox::question(windows_.main_window, QApplication::applicationName(), DialogText(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  });
  return yes;
}

bool QtUserDialogs::AskYesNo(saves::MessageKind kind, const std::string& text) {
  bool yes = false;
  OnUiThread([&] {
    // Any kind other than Warning shows the information icon.
    QMessageBox box(kind == saves::MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QApplication::applicationName(), DialogText(text), QMessageBox::Yes | QMessageBox::No,
                    windows_.main_window);
    // Esc or closing the box answers No.
    box.setEscapeButton(QMessageBox::No);
    yes = box.exec() == QMessageBox::Yes;
  });
  return yes;
}

void QtUserDialogs::ShowMessage(saves::MessageKind kind, const std::string& text) {
  OnUiThread([&] {
    QMessageBox box(kind == saves::MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QApplication::applicationName(), DialogText(text), QMessageBox::Ok, windows_.main_window);
    box.exec();
  });
}

void QtUserDialogs::Beep() {
  OnUiThread([] { QApplication::beep(); });
}

std::optional<saves::FileChoice> QtUserDialogs::RunFileDialog(const saves::FileDialogRequest& request, bool save) {
  std::optional<saves::FileChoice> choice;
  OnUiThread([&] {
    QFileDialog dialog(windows_.main_window);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the flows ask themselves
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only an existing file; saving accepts any name, new or not.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFilters(request);
    dialog.setNameFilters(filters);
    // "*.psu" also finds "SAVE.PSU": other tools and other systems write either case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // The request's own folder wins over the one set with SetDialogFolder; when both are empty the
    // dialog keeps Qt's starting folder.
    const std::string& folder = request.initial_folder.empty() ? dialog_folder_ : request.initial_folder;
    if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
    // Cancelling, or accepting with nothing selected, leaves `choice` empty.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString picked = dialog.selectedFiles().front();
    // The index is worked out from the name as picked, before an extension is added, so an
    // extension the user typed decides under the readable or all-files filter.
    const int filter_index = RequestFilterIndex(request, dialog.selectedNameFilter(), picked);
    const QString path = WithDefaultExtension(picked, request, filter_index);
    choice = saves::FileChoice{path.toStdString(), filter_index};
  });
  return choice;
}

std::optional<saves::FileChoice> QtUserDialogs::OpenFile(const saves::FileDialogRequest& request) {
  return RunFileDialog(request, false);
}

std::optional<saves::FileChoice> QtUserDialogs::SaveFile(const saves::FileDialogRequest& request) {
  return RunFileDialog(request, true);
}

void QtUserDialogs::ChooseSmartMediaType(saves::TPCformatDlg& dialog) {
  OnUiThread([&] { windows_.smart_media_type->Run(dialog); });
}

bool QtUserDialogs::EditInHexEditor(const std::string& path, const std::string& caption) {
  bool saved = false;
  // `saved` is true only when the editor's Edit returned true.
  OnUiThread([&] { saved = windows_.hex_editor->Edit(QString::fromStdString(path), QString::fromStdString(caption)); });
  return saved;
}

}  // namespace tq::app
