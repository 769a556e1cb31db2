#pragma once
// The main window: borderless and shaped by the skin's mask, the scene panel with its timers, the
// skinned buttons in their panels, the progress gauge and the "USB" label: layout and wiring. What
// the buttons do is the desktop controller's (link, session, card worker, device poll, settings).
// Card work runs on the card thread; the window stays responsive meanwhile and ignores further
// buttons and keys until the work is over.

#include <memory>
#include <string>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include "app/desktop_controller.h"
#include "app/folder_choice.h"
#include "app/main_buttons.h"
#include "app/qt_user_dialogs.h"
#include "app/render/render_host.h"
#include "app/scene_input_gate.h"
#include "app/skin.h"
#include "core/saves/pc_format_dialog.h"
#include "adapter/adapter_selection.h"

namespace tq::app {

class ToptForm;

class TMainForm final : public QWidget {
  Q_OBJECT
 public:
  // Creation opens the link, loads the settings, prepares the working folders and cleans "tmp"; what
  // went wrong is kept for startupProblems().
  TMainForm(WorkingFolders folders, adapter::AdapterChoice adapter);
  ~TMainForm() override;

  // The dialogs are created after the main window; they are handed over once they exist.
  void AttachDialogs(DialogWindows windows, ToptForm* config);

  // What went wrong while the window was made ("Cannot create ...", a bad "RO2D.cfg", missing
  // pictures), shown in a message box once the window is on screen.
  const QStringList& startupProblems() const { return controller_->startupProblems(); }

  // ---- For the tests, which drive the window as a user does -------------------------------------
  // The button of that object name ("ERASEButton"); null when there is none.
  QAbstractButton* button(const QString& name) const;
  const MainButtons& buttons() const { return buttons_; }
  const scene::SceneState& sceneState() const { return controller_->scene().state(); }
  saves::SaverSession& session() { return controller_->session(); }
  const link::LinkStats& linkStats() const { return controller_->linkStats(); }
  bool cardWorkRunning() const { return controller_->busy(); }
  bool hostRunning() const { return host_->IsRunning(); }
  render::RenderHost* scenePanel() const { return host_; }
  QWidget* saverListPanel() const { return icon_sel_panel_; }
  QWidget* saverPanel() const { return icon_panel_; }
  QLabel* usbLabel() const { return usb_label_; }
  QProgressBar* gauge() const { return gauge_; }
  QLabel* hintLine() const { return hint_; }
  // How the last button's card work ended.
  const saves::FlowOutcome& lastOutcome() const { return last_outcome_; }
  // Paints of the window while card work ran: the window kept drawing.
  int paintsDuringCardWork() const { return paints_during_card_work_; }
  // Paints of the window since it was made.
  int paints() const { return paints_; }
  // Milliseconds from `since` to the first frame on screen; -1 until it is there.
  void MeasureFirstFrameFrom(QElapsedTimer since) { started_ = since; }
  qint64 firstFrameMs() const { return first_frame_ms_; }

 Q_SIGNALS:
  void firstFrameShown(qint64 ms);
  void cardWorkFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildSkin();
  QWidget* AddPanel(const QString& name, QRect where);
  SkinButton* AddButton(QWidget* panel, const QString& name, const QString& caption, const QString& hint,
                        QRect where, void (TMainForm::*handler)());
  void StartTimers();

  // Buttons.
  void ScanClicked();
  void EnterClicked();
  void BackwardClicked();
  void NextClicked();
  void PrevClicked();
  void ConfigClicked();
  void CloseClicked();
  void LoadSaverClicked();
  void BackupClicked();
  void DeleteClicked();
  void EditClicked();
  void EraseClicked();
  void FormatPcClicked();
  void ReadPs1Clicked();
  void WritePs1Clicked();
  void ReadCardImageClicked();
  void WriteCardImageClicked();
  void CheckCardClicked();

  // Runs a button's flow on the card thread; ignored while one runs. What went wrong beyond the
  // dialogs' short texts is shown in the hint line.
  void RunFlow(std::function<saves::FlowOutcome(saves::SaverSession&)> flow);
  void ShowFlowOutcome(const saves::FlowOutcome& outcome);
  // Back on this thread after card work: the page buttons, the scene, the panels.
  void AfterCardWork(bool savers_rebuilt);
  // The scene answered input: a medium to open becomes card work, after which the requests are
  // carried out. Returns the requests to carry out now.
  scene::HostRequests AfterSceneInput(scene::HostRequests requests);
  // Input that did not come through the render host (the window's keys, its buttons).
  void SceneInput(scene::HostRequests requests);
  void ApplyPanels();
  void UpdatePageButtons();
  void UpdateUsbLabel(bool present);
  // The hint line: `line`, cut to fit, and `whole` (else the line when cut) where the pointer rests.
  void ShowHint(const QString& line, const QString& whole = {});
  void ShowIconProblems(const std::vector<scene::IconLoadProblem>& problems);
  void SetGauge(int min, int max, int position);
  void SlideScanPanel();

  std::string pictures_folder_;
  // Made first and destroyed explicitly, after the scene panel that draws from its scene.
  std::unique_ptr<DesktopController> controller_;
  std::unique_ptr<SceneInputGate> frame_source_;
  saves::TPCformatDlg type_dialog_model_;
  ToptForm* config_ = nullptr;
  TNotifybox* progress_box_ = nullptr;

  SkinPictures pictures_;
  QPixmap face_;
  render::RenderHost* host_ = nullptr;  // the scene panel
  QLabel* still_ = nullptr;  // the static picture until the first SCAN
  QWidget* scan_panel_ = nullptr;
  QWidget* icon_sel_panel_ = nullptr;
  QWidget* icon_panel_ = nullptr;
  QWidget* master_panel_ = nullptr;
  MainButtons buttons_;
  QLabel* usb_label_ = nullptr;
  QCheckBox* usb_check_ = nullptr;  // hidden; mirrors the adapter-present flag
  QLabel* hint_ = nullptr;
  QProgressBar* gauge_ = nullptr;

  QTimer timer1_;  // captions, 1000 ms
  QTimer timer2_;  // stage machine, 200 ms

  QPoint drag_from_;
  bool dragging_ = false;
  bool slid_ = false;
  bool close_when_idle_ = false;  // the window was asked to close while card work ran
  int paints_during_card_work_ = 0;
  int paints_ = 0;
  saves::FlowOutcome last_outcome_;
  QElapsedTimer started_;
  qint64 first_frame_ms_ = -1;
};

}  // namespace tq::app
