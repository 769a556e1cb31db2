/*
 * The frameless, skinned main window. It sets up a DesktopController that owns the scene and the
 * card work, a SceneInputGate that filters input before it reaches the scene, and a RenderHost
 * that draws the scene in the panel area. Button handlers either send actions to the scene or
 * start flows on the controller. The controller reports back through flowEnded, cardWorkEnded,
 * busyChanged and the gauge callback. ApplyPanels turns the scene's panel and stage state into
 * which panels and buttons are placed and shown; the timers, input and card-work endings all call
 * it. The controller and gate must be built before BuildSkin, and the render host must go before
 * the controller.
 */
#include "app/main_window.h"


#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include "app/config_dialog.h"
#include "app/progress_box.h"
#include "app/render/key_press.h"
#include "app/scan_panel_slide.h"
#include "core/scene/panels.h"
#include "core/scene/stage_machine.h"
#include "core/scene/window_skin.h"

namespace tq::app {
namespace {

// Every skinned button face is 92 by 30. Side-panel buttons sit 34 apart, which leaves a 4-pixel
// gap.
constexpr int kButtonWidth = 92;
constexpr int kButtonHeight = 30;
constexpr int kButtonStep = 34;
// Interval between scan panel slide steps.
constexpr int kSlideStepMs = 15;

// The render host and the still picture share this rectangle, so the still covers exactly the area
// where the scene is drawn.
const QRect kScenePanel(scene::kOutputPanelLeft, scene::kOutputPanelTop, scene::kOutputPanelWidth,
                        scene::kOutputPanelHeight);

}  // namespace

// pictures_folder_ and pictures_ are set from folders.pictures in the initializer list, before the
// body moves folders into the controller.
TMainForm::TMainForm(WorkingFolders folders, adapter::AdapterChoice adapter)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      pictures_folder_(folders.pictures),
      pictures_(QString::fromStdString(folders.pictures)) {
  setObjectName("TMainForm");
  setWindowTitle(QApplication::applicationName());
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(scene::kMainWindowWidth, scene::kMainWindowHeight);

  // The controller reports progress through this callback, which sets the gauge.
  controller_ = std::make_unique<DesktopController>(std::move(folders), adapter, this,
                                                    [this](int min, int max, int position) { SetGauge(min, max, position); });
  // The gate is given a busy test, so the scene can refuse input during card work. It passes the
  // scene's host requests through AfterSceneInput and reports icons that failed to load. BuildSkin
  // below hands the gate to the render host, so the gate must exist first.
  frame_source_ = std::make_unique<SceneInputGate>(
      controller_->scene(), [this] { return controller_->busy(); },
      [this](scene::HostRequests requests) { return AfterSceneInput(std::move(requests)); },
      [this](const std::vector<scene::IconLoadProblem>& problems) { ShowIconProblems(problems); });
  BuildSkin();
  // A message from the controller about something missing at start-up goes to the hint line.
  if (const std::string& absence = controller_->absenceAtStart(); !absence.empty()) {
    ShowHint(QString::fromStdString(absence));
  }
  UpdateUsbLabel(controller_->adapterPresent());
  connect(controller_.get(), &DesktopController::adapterPresenceChanged, this, &TMainForm::UpdateUsbLabel);
  connect(controller_.get(), &DesktopController::flowEnded, this, &TMainForm::ShowFlowOutcome);
  connect(controller_.get(), &DesktopController::cardWorkEnded, this, &TMainForm::AfterCardWork);
  // A close asked for during card work happens once the work has stopped at its safe point.
  connect(controller_.get(), &DesktopController::busyChanged, this, [this](bool busy) {
    // This acts only once the work has ended and a close was asked for while busy. Stopping a
    // running scene first keeps closeEvent from treating this close as "stop the scene" and
    // ignoring it.
    if (busy || !close_when_idle_) return;
    if (host_->IsRunning()) host_->Stop();
    close();
  });
  StartTimers();
}

TMainForm::~TMainForm() {
  // The render host is stopped and deleted before the controller is reset, because it draws from
  // the controller's scene.
  host_->Stop();
  delete host_;  // it draws from the scene, which goes with the controller
  host_ = nullptr;
  controller_.reset();
}

void TMainForm::AttachDialogs(DialogWindows windows, ToptForm* config) {
  // The dialogs are told which window is their parent before they go to the controller. config may
  // be null; ConfigClicked then does nothing.
  windows.main_window = this;
  controller_->AttachDialogs(windows);
  config_ = config;
  progress_box_ = windows.progress;
}

// A plain child widget used as a panel, named so tests can find it.
QWidget* TMainForm::AddPanel(const QString& name, QRect where) {
  auto* panel = new QWidget(this);
  panel->setObjectName(name);
  panel->setGeometry(where);
  return panel;
}

SkinButton* TMainForm::AddButton(QWidget* panel, const QString& name, const QString& caption, const QString& hint,
                                 QRect where, void (TMainForm::*handler)()) {
  static const QSize kFaceSize(kButtonWidth, kButtonHeight);
  // Both faces, up and pressed, are loaded through pictures_ at the button size and at this
  // window's device pixel ratio.
  auto* button = new SkinButton(caption, hint, pictures_.Load(scene::kSkinButtonFile, kFaceSize, QColor(0x28, 0x30, 0x78), devicePixelRatioF()),
                                pictures_.Load(scene::kSkinButtonDownFile, kFaceSize, QColor(0x10, 0x14, 0x40), devicePixelRatioF()),
                                panel);
  button->setObjectName(name);
  button->setGeometry(where);
  connect(button, &QPushButton::clicked, this, handler);
  // The hint appears on press, before clicked runs the handler, which may block in a dialog.
  connect(button, &QPushButton::pressed, this, [this, hint] { ShowHint(hint); });
  return button;
}

void TMainForm::BuildSkin() {
  face_ = pictures_.Load(scene::kSkinFaceFile, size(), QColor(0x14, 0x18, 0x44), devicePixelRatioF());
  const QPixmap mask = pictures_.Load(scene::kSkinMaskFile, size(), Qt::black);
  // The mask picture is reduced to one bit per pixel with threshold dithering, and it shapes the
  // frameless window's outline.
  setMask(QBitmap::fromImage(mask.toImage().convertToFormat(QImage::Format_MonoLSB, Qt::ThresholdDither)));

  // The render host reads frames from frame_source_, which the constructor has already built.
  host_ = new render::RenderHost(*frame_source_, pictures_folder_, this);
  host_->setObjectName("Panel3");
  host_->setGeometry(kScenePanel);
  connect(host_, &render::RenderHost::closeRequested, this, &QWidget::close);
  // After each input the host handles, the panels are brought in line with the new scene state.
  connect(host_, &render::RenderHost::inputHandled, this, &TMainForm::ApplyPanels);
  still_ = new QLabel(this);
  still_->setObjectName("Image1");
  still_->setGeometry(kScenePanel);
  still_->setScaledContents(true);
  still_->setPixmap(pictures_.Load(scene::kSkinStillFile, kScenePanel.size(), QColor(0x30, 0x00, 0x80), devicePixelRatioF()));
  // eventFilter turns clicks on the still picture into clicks on the scene panel.
  still_->installEventFilter(this);

  auto* moves = new QLabel("Move : Arrow( Up, Down, Left, Right) , Select : Enter ,  Quit : ESC", this);
  moves->setObjectName("moveLabel");
  moves->setGeometry(kScenePanel.left(), kScenePanel.bottom() + 4, 440, 16);
  QPalette light = moves->palette();
  light.setColor(QPalette::WindowText, QColor(0xC8, 0xD0, 0xFF));
  moves->setPalette(light);

  usb_label_ = new QLabel("USB", this);
  usb_label_->setObjectName("usbLabel");
  usb_label_->setGeometry(418, 18, 40, 20);
  QFont bold = usb_label_->font();
  bold.setBold(true);
  usb_label_->setFont(bold);
  QPalette green = usb_label_->palette();
  green.setColor(QPalette::WindowText, QColor(0x40, 0xFF, 0x70));
  usb_label_->setPalette(green);
  // The hidden check box follows adapter presence in UpdateUsbLabel, alongside the label's
  // visibility.
  usb_check_ = new QCheckBox(this);
  usb_check_->setObjectName("usbCheck");
  usb_check_->hide();

  const int side_left = scene::kSidePanelLeftAtStart;
  // Both side panels start hidden at the start position; ApplyPanels moves them and shows them
  // when the scene asks.
  icon_sel_panel_ = AddPanel("ICONSelPanel", QRect(side_left, kScenePanel.top(), scene::kSidePanelWidth, 5 * kButtonStep + 4));
  icon_panel_ = AddPanel("ICONPanel", QRect(side_left, kScenePanel.top(), scene::kSidePanelWidth, 3 * kButtonStep + 4));
  // Below the saver-list panel and level with the bottom of the scene: the card's own buttons.
  master_panel_ = AddPanel("MasterPanel", QRect(scene::kSidePanelLeftShown, 232, scene::kSidePanelWidth, 3 * kButtonStep + 4));
  scan_panel_ = AddPanel("SCANPanel", QRect(kScanPanelHomeLeft, 362, 472, 38));
  icon_sel_panel_->hide();
  icon_panel_->hide();

  // Slot i lies 4 + 34*i pixels down; slot 2, for example, is at y 72.
  auto slot = [](int i) { return QRect(4, 4 + i * kButtonStep, kButtonWidth, kButtonHeight); };
  MainButtons& b = buttons_;
  b.format_pc = AddButton(icon_sel_panel_, "FormatPCButton", "format card", "Format to PC standard function", slot(0),
                          &TMainForm::FormatPcClicked);
  b.erase = AddButton(icon_sel_panel_, "ERASEButton", "ERASE", "Card Erase", slot(1), &TMainForm::EraseClicked);
  b.load_saver = AddButton(icon_sel_panel_, "LoadSaverButton", "LOAD_SAVER", "download icon form PC", slot(2),
                           &TMainForm::LoadSaverClicked);
  b.prev = AddButton(icon_sel_panel_, "PREVButton", "PREV", "go to prev Page", slot(3), &TMainForm::PrevClicked);
  b.next = AddButton(icon_sel_panel_, "NextButton", "NEXT", "go to next page", slot(4), &TMainForm::NextClicked);
  b.edit = AddButton(icon_panel_, "EditButton", "EDIT", "edit icon file", slot(0), &TMainForm::EditClicked);
  b.backup = AddButton(icon_panel_, "BackupButton", "BACKUP", "backup icon to PC", slot(1), &TMainForm::BackupClicked);
  b.remove = AddButton(icon_panel_, "DeleteButton", "DELETE", "icon delete", slot(2), &TMainForm::DeleteClicked);
  b.write_ps1 = AddButton(master_panel_, "WritePs1Button", "write PS1 card", "Upload PS1 Files ", slot(0),
                          &TMainForm::WritePs1Clicked);
  b.read_ps1 = AddButton(master_panel_, "ReadPs1Button", "Read Ps1 ", "backup PS1 card to PC", slot(1),
                         &TMainForm::ReadPs1Clicked);
  // A PS2 card or SmartMedia card takes the same places: the scene shows one pair or the other.
  b.write_card_image = AddButton(master_panel_, "WriteCardImageButton", "write card",
                                 "write a .ps2 or .bin image over the whole card", slot(0),
                                 &TMainForm::WriteCardImageClicked);
  b.read_card_image = AddButton(master_panel_, "ReadCardImageButton", "read card",
                                "backup the whole card to a .ps2 or .bin image", slot(1),
                                &TMainForm::ReadCardImageClicked);
  b.check_card = AddButton(master_panel_, "CheckCardButton", "check card",
                           "check the card's file system and repair what is lost", slot(2),
                           &TMainForm::CheckCardClicked);

  // Bottom slot i lies at x = 4 + 93*i. The fifth button, at x 376 and 88 wide, ends at 464,
  // inside the 472-wide panel.
  auto bottom = [](int i) { return QRect(4 + i * 93, 4, 88, kButtonHeight); };
  b.scan = AddButton(scan_panel_, "SCANButton", "SCAN", "scan the Port", bottom(0), &TMainForm::ScanClicked);
  b.enter = AddButton(scan_panel_, "EnterButton", "enter", "chose the selected icon", bottom(1),
                      &TMainForm::EnterClicked);
  b.backward = AddButton(scan_panel_, "BackwardButton", "Backward", "backward", bottom(2),
                         &TMainForm::BackwardClicked);
  b.config = AddButton(scan_panel_, "configButton", "CONFIG", "configuration", bottom(3), &TMainForm::ConfigClicked);
  b.close = AddButton(scan_panel_, "CloseButton", "CLOSE", "Exit to Windows", bottom(4), &TMainForm::CloseClicked);

  hint_ = new QLabel(this);
  hint_->setObjectName("hint");
  hint_->setGeometry(kScenePanel.left(), 404, 438, 14);
  hint_->setPalette(light);
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName("CoolGauge1");
  gauge_->setGeometry(kScenePanel.left(), 420, 438, 10);
  gauge_->setTextVisible(false);
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  gauge_->setStyleSheet("QProgressBar { background: #101430; border: 1px solid #5060b0; }"
                        "QProgressBar::chunk { background: #40c0ff; }");
  // Run last, because it needs the prev and next buttons made above.
  UpdatePageButtons();
}

void TMainForm::StartTimers() {
  // The caption timer ticks the scene's caption alone. The stage timer also reapplies the panels,
  // since a stage change can show or hide them.
  connect(&timer1_, &QTimer::timeout, this, [this] { controller_->scene().OnCaptionTimer(); });
  connect(&timer2_, &QTimer::timeout, this, [this] {
    controller_->scene().OnStageTimer();
    ApplyPanels();
  });
  timer1_.start(scene::kCaptionTimerMs);
  timer2_.start(scene::kStageTimerMs);
}

// Finds any named button, skinned or not, among all descendants; an unknown name gives null.
QAbstractButton* TMainForm::button(const QString& name) const { return findChild<QAbstractButton*>(name); }

// ---- Card work ------------------------------------------------------------------------------------

void TMainForm::RunFlow(std::function<saves::FlowOutcome(saves::SaverSession&)> flow) {
  // The controller runs the flow as card work. Its ending returns through flowEnded and
  // cardWorkEnded.
  controller_->RunFlow(std::move(flow));
}

void TMainForm::ShowFlowOutcome(const saves::FlowOutcome& outcome) {
  // The latest outcome is kept whatever its end.
  last_outcome_ = outcome;
  // The dialogs gave the short text; the detail goes to the hint line.
  const bool went_wrong =
      outcome.end == saves::FlowOutcome::End::Failed || outcome.end == saves::FlowOutcome::End::Refused;
  if (went_wrong && !outcome.reason.empty()) ShowHint(QString::fromStdString(outcome.reason));
}

// Page buttons are refreshed first, because the work may have changed the saver list. A rebuilt
// list also gives the scene new requests for the host. cardWorkFinished is emitted last, once the
// window is up to date.
void TMainForm::AfterCardWork(bool savers_rebuilt) {
  UpdatePageButtons();
  if (savers_rebuilt) host_->Carry(controller_->scene().OnSaverListRebuilt());
  ApplyPanels();
  Q_EMIT cardWorkFinished();
}

scene::HostRequests TMainForm::AfterSceneInput(scene::HostRequests requests) {
  // When the scene's input chose a medium to open, the requests are held back inside the
  // completion of OpenMedium. The empty set returned now means the host does nothing until the
  // catalogue has been read. Without a medium, the requests pass through unchanged.
  if (const auto kind = controller_->snapshot().TakeMediumToOpen()) {
    // Opening a medium catalogues the card: card work, after which the page flies in.
    controller_->OpenMedium(*kind, [this, requests = std::move(requests)] {
      host_->Carry(requests);
      ApplyPanels();
    });
    ApplyPanels();
    return {};
  }
  return requests;
}

void TMainForm::SceneInput(scene::HostRequests requests) {
  // Used by the buttons: the scene's answer goes through the same interception as input handled by
  // the gate.
  host_->Carry(AfterSceneInput(std::move(requests)));
  ApplyPanels();
}

// ---- Panels, gauge, label -------------------------------------------------------------------------

void TMainForm::ApplyPanels() {
  // Reads the scene's state on every call, so it can be called at any time; every call sets every
  // panel and button it handles.
  const scene::SceneState& state = controller_->scene().state();
  const scene::PanelState& panels = state.panels;
  // A shown panel moves to the shown position and a hidden one goes back to its starting position.
  auto place = [](QWidget* panel, bool shown) {
    panel->move(shown ? scene::kSidePanelLeftShown : scene::kSidePanelLeftAtStart, panel->y());
    panel->setVisible(shown);
  };
  place(icon_sel_panel_, panels.saver_list_panel);
  place(icon_panel_, panels.saver_panel);
  buttons_.write_ps1->setVisible(panels.ps1_card_buttons);
  buttons_.read_ps1->setVisible(panels.ps1_card_buttons);
  // When a card offers both pairs, the PS1 pair wins.
  buttons_.write_card_image->setVisible(panels.card_image_buttons && !panels.ps1_card_buttons);
  buttons_.read_card_image->setVisible(panels.card_image_buttons && !panels.ps1_card_buttons);
  // The check acts on the card whose saves are shown: only once a medium is open.
  const scene::Stage stage = state.stage;
  // Every stage after the medium choice counts as open; only the fly-in and the choose-medium
  // stages do not.
  const bool medium_open = stage != scene::Stage::MediaFlyIn && stage != scene::Stage::ChooseMedium;
  buttons_.check_card->setVisible(medium_open && (panels.card_image_buttons || panels.ps1_card_buttons));
  buttons_.erase->setVisible(panels.card_format_buttons);
  buttons_.format_pc->setVisible(panels.card_format_buttons);
  // Paging buttons are visible only while saves are chosen. Whether they are enabled comes from
  // UpdatePageButtons.
  const bool page_shown = stage == scene::Stage::ChooseSave;
  buttons_.prev->setVisible(page_shown);
  buttons_.next->setVisible(page_shown);
}

void TMainForm::UpdatePageButtons() {
  const scene::PageButtons enabled = controller_->session().PageButtons();
  buttons_.prev->setEnabled(enabled.prev);
  buttons_.next->setEnabled(enabled.next);
}

// A maximum below the minimum is raised to it, and the position is clamped into range. For
// example, min 0, max -1 and position 5 give a 0..0 gauge at 0. repaint draws straight away
// instead of queuing an update.
void TMainForm::SetGauge(int min, int max, int position) {
  gauge_->setMinimum(min);
  gauge_->setMaximum(std::max(min, max));
  gauge_->setValue(std::clamp(position, min, std::max(min, max)));
  gauge_->repaint();
}

void TMainForm::UpdateUsbLabel(bool present) {
  usb_check_->setChecked(present);
  usb_label_->setVisible(present);
}

void TMainForm::ShowHint(const QString& line, const QString& whole) {
  // Text too wide for the line ends in an ellipsis.
  hint_->setText(hint_->fontMetrics().elidedText(line, Qt::ElideRight, hint_->width()));
  // The pointer resting on the line shows what the line had no room for.
  hint_->setToolTip(whole.isEmpty() && hint_->text() != line ? line : whole);
}

void TMainForm::ShowIconProblems(const std::vector<scene::IconLoadProblem>& problems) {
  if (problems.empty()) return;
  QStringList messages;
  for (const scene::IconLoadProblem& problem : problems) {
    // Each message gets the save's code as a prefix when its entry number matches a known saver.
    // The quoted path of that saver's icon file is cut from the text; only its first occurrence is
    // removed.
    std::string message = problem.message;
    std::string save;
    if (const auto saver = controller_->snapshot().Saver(problem.entry_number)) {
      save = saver->code + ": ";
      // The path of the icon's scratch copy means nothing to the user; the save's name says which.
      const std::string path = " \"" + saver->icon_file.string() + "\"";
      if (const auto at = message.find(path); at != std::string::npos) message.erase(at, path.size());
    }
    messages << QString::fromStdString(save + message);
  }
  // The line shows the first, the tool tip all of them.
  QString line = messages.front();
  // With three problems the line reads "(3 icons not shown) " followed by the first message. Every
  // message also goes to the log.
  if (messages.size() > 1) line = QString("(%1 icons not shown) ").arg(messages.size()) + line;
  ShowHint(line, messages.join("\n"));
  for (const QString& message : messages) qWarning("%s", qPrintable(message));
}

void TMainForm::SlideScanPanel() {
  // The positions are computed once from the panel's current x. The list and the step index sit in
  // shared pointers so every copy of the lambda moves the same counter. Each tick moves one step
  // and repaints, and the timer deletes itself on the tick after the last step.
  auto lefts = std::make_shared<std::vector<int>>(ScanPanelSlideLefts(scan_panel_->x()));
  auto* slide = new QTimer(this);
  auto next = std::make_shared<std::size_t>(0);
  connect(slide, &QTimer::timeout, this, [this, slide, lefts, next] {
    if (*next >= lefts->size()) {
      slide->deleteLater();
      return;
    }
    scan_panel_->move((*lefts)[(*next)++], scan_panel_->y());
    repaint();
  });
  slide->start(kSlideStepMs);
}

// ---- Buttons --------------------------------------------------------------------------------------

void TMainForm::ScanClicked() {
  if (controller_->busy()) return;
  // The host is stopped before the scan. On success the still picture is hidden for good, and the
  // detected card kinds go to the scene as byte codes. On failure only a message is shown.
  host_->Stop();
  controller_->Scan([this](const DesktopController::ScanResult& result) {
    if (!result) {
      controller_->dialogs().Inform(result.message());
      return;
    }
    std::vector<std::uint8_t> codes;
    for (link::DetectedCard card : *result) codes.push_back(static_cast<std::uint8_t>(card));
    still_->hide();
    host_->Carry(controller_->scene().OnMediaDetected(codes));
    ApplyPanels();
  });
}

void TMainForm::EnterClicked() {
  // Buttons do nothing during card work, like the scene's own input gate.
  if (!controller_->busy()) SceneInput(controller_->scene().Perform(scene::Action::Enter));
}

void TMainForm::BackwardClicked() {
  if (!controller_->busy()) SceneInput(controller_->scene().Perform(scene::Action::Return));
}

void TMainForm::NextClicked() {
  // Paging is ignored outside the stage where saves are chosen. The scene is told after the page
  // buttons are refreshed.
  if (controller_->busy() || controller_->scene().state().stage != scene::Stage::ChooseSave) return;
  controller_->NextPage();
  UpdatePageButtons();
  SceneInput(controller_->scene().OnPageMoved());
}

void TMainForm::PrevClicked() {
  if (controller_->busy() || controller_->scene().state().stage != scene::Stage::ChooseSave) return;
  // On the first page, PREV does nothing.
  if (controller_->session().saverList().PageStart <= 0) return;
  controller_->PrevPage();
  UpdatePageButtons();
  SceneInput(controller_->scene().OnPageMoved());
}

void TMainForm::ConfigClicked() {
  if (controller_->busy() || !config_) return;
  const link::LinkSettings settings = controller_->linkSettings();
  const double scale = controller_->windowScale();
  // Run returns false when the dialog is cancelled, and then nothing is kept. Link settings are
  // kept on every accept; any problem is reported but does not stop the scale step.
  if (!config_->Run(settings.port_base, settings.erase_delay, scale)) return;
  if (const std::string problem = controller_->KeepLinkSettings(link::LinkSettings{config_->portValue(), config_->delayValue()});
      !problem.empty()) {
    controller_->dialogs().Inform(problem);
  }
  // The scale is written only when it changed. It takes effect at the next start, because main
  // applies it before the application object exists.
  if (config_->scaleValue() == scale) return;
  if (!controller_->KeepWindowScale(config_->scaleValue())) {
    controller_->dialogs().Inform("The window scale could not be kept in " + controller_->windowSettingsPath() + ".");
  } else {
    controller_->dialogs().Inform("The window takes its new scale when the program starts again.");
  }
}

void TMainForm::CloseClicked() {
  if (controller_->busy()) return;
  // The scene is stopped before the reset. The window closes in the reset's completion, not here.
  host_->Stop();
  // The reset may wait out a transfer's time-out: it is card work, and the window closes after it.
  controller_->ResetAdapter([this] { close(); });
}

void TMainForm::LoadSaverClicked() {
  RunFlow([](saves::SaverSession& session) { return session.LoadSaver(); });
}
void TMainForm::BackupClicked() {
  RunFlow([](saves::SaverSession& session) { return session.Backup(); });
}
void TMainForm::DeleteClicked() {
  RunFlow([](saves::SaverSession& session) { return session.Delete(); });
}
void TMainForm::EditClicked() {
  RunFlow([](saves::SaverSession& session) { return session.Edit(); });
}
void TMainForm::EraseClicked() {
  RunFlow([](saves::SaverSession& session) { return session.Erase(); });
}
void TMainForm::FormatPcClicked() {
  // The model outlives the flow: the window destroys the controller, which waits for card work,
  // before its members go.
  RunFlow([model = &type_dialog_model_](saves::SaverSession& session) { return session.FormatToPc(*model); });
}
void TMainForm::ReadPs1Clicked() {
  RunFlow([](saves::SaverSession& session) { return session.ReadPs1Image(); });
}
void TMainForm::WritePs1Clicked() {
  RunFlow([](saves::SaverSession& session) { return session.WritePs1Image(); });
}
void TMainForm::ReadCardImageClicked() {
  RunFlow([](saves::SaverSession& session) { return session.ReadCardImage(); });
}
void TMainForm::CheckCardClicked() {
  RunFlow([](saves::SaverSession& session) { return session.CheckCard(); });
}
void TMainForm::WriteCardImageClicked() {
  // Every block is read back and compared, as tq image write does by default.
  RunFlow([](saves::SaverSession& session) { return session.WriteCardImage(cardimage::ImageWriteOptions{true}); });
}

// ---- Window events --------------------------------------------------------------------------------

void TMainForm::paintEvent(QPaintEvent*) {
  // Increments the paint counters, counting separately the paints during card work. The first
  // paint after the start time has been set records the delay and emits firstFrameShown once; -1
  // in first_frame_ms_ marks "not yet".
  QPainter painter(this);
  // At 1.5x the face drawn for 2x is brought down to the screen: smoothly, not pixel by pixel.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), face_);
  QFont title = painter.font();
  title.setBold(true);
  title.setPixelSize(15);
  painter.setFont(title);
  painter.setPen(QColor(0xE8, 0xEC, 0xFF));
  painter.drawText(QRect(24, 14, 380, 24), Qt::AlignLeft | Qt::AlignVCenter, windowTitle().trimmed());
  ++paints_;
  if (controller_->busy()) ++paints_during_card_work_;
  if (first_frame_ms_ < 0 && started_.isValid()) {
    first_frame_ms_ = started_.elapsed();
    Q_EMIT firstFrameShown(first_frame_ms_);
  }
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  // Esc during card work is the progress box's CANCEL, even where the box's own shortcut is not
  // heard (no window of the program is the active one).
  if (event->key() == Qt::Key_Escape && progress_box_ != nullptr && progress_box_->isVisible()) {
    progress_box_->RequestCancel();
    return;
  }
  // The scene's keys, when the window rather than the scene panel has the focus.
  const scene::KeyPress press = render::KeyPressOf(*event);
  // Keys the scene does not use go to the normal widget handling.
  if (press.key == scene::Key::Other) {
    QWidget::keyPressEvent(event);
    return;
  }
  host_->Carry(frame_source_->OnKey(press));
  ApplyPanels();
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  // Remembers where the window was grabbed, relative to its frame, so a frameless window can be
  // dragged by any point not taken by a child widget.
  drag_from_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TMainForm::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - drag_from_);
}

void TMainForm::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Until the first SCAN the still picture covers the scene panel; a click on it is a click there.
  if (watched == still_ && event->type() == QEvent::MouseButtonPress) {
    const auto* click = static_cast<QMouseEvent*>(event);
    const QPoint at = click->position().toPoint();
    // Only left clicks reach the scene, but every press on the still is consumed and followed by
    // ApplyPanels.
    if (click->button() == Qt::LeftButton) host_->Carry(frame_source_->OnMouseDown(scene::PanelPoint{at.x(), at.y()}));
    ApplyPanels();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Card work must end before the window goes: the card could be left half written. It is asked to
  // stop at its next safe point (a block rewrite or a commit in progress is finished first), and
  // the window closes when it has.
  if (controller_->busy()) {
    close_when_idle_ = true;
    controller_->dialogs().progress().Cancel();
    event->ignore();
    return;
  }
  // The first close while the scene runs only stops the scene and keeps the window; a second close
  // gets past this.
  if (host_->IsRunning()) {
    host_->Stop();
    event->ignore();
    repaint();
    return;
  }
  // Full screen is left before the window is accepted for closing.
  host_->SetFullScreen(false);
  event->accept();
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The slide and the problem message happen only on the first showing.
  if (slid_) return;
  slid_ = true;
  // The scan panel slides in from the right edge the first time the window shows.
  scan_panel_->move(width(), scan_panel_->y());
  SlideScanPanel();
  if (!startupProblems().isEmpty()) {
    // The message box is queued for the event loop, so the window shows first instead of waiting
    // behind a modal box.
    QTimer::singleShot(0, this, [this] {
      QMessageBox::warning(this, QApplication::applicationName(), startupProblems().join("\n"));
    });
  }
}

}  // namespace tq::app
