// The input controller: one per client connection of the input-method server.
#include "input/input_controller.h"

#include "candidates/candidate_panel.h"
#include "candidates/status_hud_panel.h"
#include "input/input_menu.h"
#include "input/services.h"
#include "platform/mouse.h"
#include "platform/registry.h"

namespace vorn::app {

// Each closure fetches its object when called, so a controller always reaches the current
// candidate window, badge panel and services rather than ones captured at construction.
InputControllerServices InputControllerServices::installed() {
  InputControllerServices s;
  s.bridge = [] { return VornEngineBridge::shared(); };
  s.candidateWindow = [] { return VornCandidatePanel::shared(); };
  s.showBadge = [](const std::string& badge, platform::Rect anchor, double seconds) {
    StatusHUDPanel::shared()->show(badge, anchor, seconds);
  };
  s.mouseLocation = [] { return platform::mouse().location(); };
  s.screenshot = [] { return screenshotService(); };
  s.preferencesWindow = [] { return preferencesService(); };
  return s;
}

// Each controller the factory makes holds the server only weakly.
void VornInputController::registerClass() {
  platform::registerInputControllerClass(
      className, [](std::weak_ptr<platform::InputMethodServer> server,
                    const std::shared_ptr<platform::ClientObject>& client) -> std::shared_ptr<platform::InputController> {
        return std::make_shared<VornInputController>(std::move(server), client);
      });
}

// bridge_ is initialised from services_, so services_ must stay declared before bridge_ in the
// class.
VornInputController::VornInputController(std::weak_ptr<platform::InputMethodServer> server,
                                         const std::shared_ptr<platform::ClientObject>& client,
                                         InputControllerServices services)
    : InputController(std::move(server), client),
      services_(std::move(services)),
      bridge_(services_.bridge()),
      currentClientObj_(client) {
  sessionPtr_ = bridge_->createSession();
}

// The window is hidden only when releaseOwner reports that this controller still owned it. A
// controller going away therefore leaves alone candidates another controller has since put up.
VornInputController::~VornInputController() {
  if (const auto window = candidateWindow_.lock(); window && window->releaseOwner(this)) window->hide();
  bridge_->destroySession(sessionPtr_);
}

// Creates nothing while a session exists, so repeated calls never make a second one.
bool VornInputController::ensureSession() {
  if (sessionPtr_ == nullptr && bridge_->hasEngine()) sessionPtr_ = bridge_->createSession();
  return sessionPtr_ != nullptr;
}

std::uint64_t VornInputController::recognizedEvents(const std::shared_ptr<platform::ClientObject>&) {
  return kRecognizedEvents;
}

// Senders of the program's own text-client type bypass the platform's activation. The marked-text
// flag is cleared on every activation. The bundle identifier is empty when the sender resolves to
// no client. lastResponse_ changes only when the bridge returns a response.
void VornInputController::activateServer(const std::shared_ptr<platform::ClientObject>& sender) {
  if (!std::dynamic_pointer_cast<VornTextClient>(sender)) InputController::activateServer(sender);
  hasMarkedText_ = false;
  currentClientObj_ = sender;
  const auto client = resolveClient(sender);
  const std::string bundleId = client ? client->vornBundleIdentifier() : std::string();
  ensureSession();
  if (sessionPtr_ == nullptr) return;
  if (auto response = bridge_->activateSession(sessionPtr_, bundleId)) lastResponse_ = std::move(response);
}

// The composition is flushed for every sender first; only senders not of the program's own
// text-client type are then passed on to the platform.
void VornInputController::deactivateServer(const std::shared_ptr<platform::ClientObject>& sender) {
  flushComposition(sender);
  if (!std::dynamic_pointer_cast<VornTextClient>(sender)) InputController::deactivateServer(sender);
}

void VornInputController::commitComposition(const std::shared_ptr<platform::ClientObject>& sender) {
  flushComposition(sender);
}

// When the sender resolves to no client, the last current client is used. The session is
// deactivated in every case. A client that commits marked text itself keeps it. Otherwise
// non-empty pending text is inserted, and otherwise leftover marked text is blanked. Example:
// marked text showing, pending "你", ordinary client, so "你" is inserted.
void VornInputController::flushComposition(const std::shared_ptr<platform::ClientObject>& sender) {
  auto client = resolveClient(sender);
  if (!client) client = resolveClient(currentClientObj_.lock());
  const auto pending = bridge_->deactivateSession(sessionPtr_);
  if (hasMarkedText_ && client && client->vornCommitsMarkedTextItself()) {
    hasMarkedText_ = false;
  } else if (pending && !pending->empty()) {
    if (client) client->vornInsertText(*pending);
    hasMarkedText_ = false;
  } else if (hasMarkedText_) {
    if (client) client->vornSetMarkedText("", 0);
    hasMarkedText_ = false;
  }
  hideCandidateWindow();
}

// A null event is not consumed. Every event makes its sender the current client, so later
// candidate clicks and menu actions act on it.
bool VornInputController::handle(const platform::Event* event, const std::shared_ptr<platform::ClientObject>& sender) {
  if (event == nullptr) return false;
  currentClientObj_ = sender;
  // A left click ends the composition like flushComposition, but the session is deactivated only
  // while marked text shows. It has no self-committing case and no fallback client. The click is
  // never consumed, so it still reaches the client.
  if (event->type == platform::EventType::leftMouseDown) {
    if (hasMarkedText_) {
      const auto client = resolveClient(sender);
      const auto pending = bridge_->deactivateSession(sessionPtr_);
      if (client) {
        if (pending && !pending->empty()) {
          client->vornInsertText(*pending);
        } else {
          client->vornSetMarkedText("", 0);
        }
      }
      hasMarkedText_ = false;
    }
    hideCandidateWindow();
    return false;
  }
  // A controller made before the engine existed gets its session here and activates it before the
  // event is processed.
  if (sessionPtr_ == nullptr && ensureSession()) {
    const auto client = resolveClient(sender);
    if (auto activated = bridge_->activateSession(sessionPtr_, client ? client->vornBundleIdentifier() : std::string())) {
      lastResponse_ = std::move(activated);
    }
  }
  // A missing response means the event is not consumed and nothing is written back.
  const auto response = bridge_->processNSEvent(*event, sessionPtr_);
  if (!response) return false;
  applyResponse(*response, resolveClient(sender));
  return response->consumed;
}

void VornInputController::applyResponse(const IMEngineResponse& response,
                                        const std::shared_ptr<VornTextClient>& client) {
  // The commit is applied before the preedit, so one response can both commit text and start a new
  // composition. hasMarkedText_ then ends true.
  lastResponse_ = response;
  if (response.commitText && !response.commitText->empty()) {
    if (client) client->vornInsertText(*response.commitText);
    hasMarkedText_ = false;
  }
  if (!response.preeditText.empty()) {
    if (client) client->vornSetMarkedText(response.preeditText, response.preeditCaretUTF16);
    hasMarkedText_ = true;
    const platform::Rect rect = caretRect(client);
    std::weak_ptr<VornInputController> weak =
        std::static_pointer_cast<VornInputController>(shared_from_this());
    const auto window = services_.candidateWindow();
    // Ownership is claimed before the update, so this controller's later releaseOwner, in hide or
    // destruction, finds itself the owner.
    window->setOwner(this);
    candidateWindow_ = window;
    // Both callbacks go through applyToCurrentClient, so a click acts on whichever client is
    // current when clicked, not necessarily the one the candidates were shown for.
    window->update(
        response, rect,
        [weak](std::int64_t indexInPage) {
          if (auto self = weak.lock()) self->applyToCurrentClient(self->bridge_->selectCandidate(self->sessionPtr_, indexInPage));
        },
        [weak](bool forward) {
          if (auto self = weak.lock()) self->applyToCurrentClient(self->bridge_->stepPage(self->sessionPtr_, forward));
        });
  } else {
    // An empty preedit blanks the client's marked text only if some was showing, then hides the
    // window.
    if (hasMarkedText_ && client) client->vornSetMarkedText("", 0);
    hasMarkedText_ = false;
    hideCandidateWindow();
  }
  if (response.hudBadge) {
    const auto& preferences = bridge_->preferences();
    // The badge shows when there are no preferences or when they enable it, at the same caret
    // fallback as the candidates.
    if (!preferences || preferences->config->show_hud_badge) {
      services_.showBadge(*response.hudBadge, caretRect(client), kBadgeDuration);
    }
  }
}

void VornInputController::applyToCurrentClient(const std::optional<IMEngineResponse>& response) {
  if (response) applyResponse(*response, resolveClient(currentClientObj_.lock()));
}

// Only non-empty client rectangles are remembered, so one empty read keeps the previous good
// caret. With no good caret ever seen, a mouse at (500, 300) gives the rectangle (500, 300, 2,
// 18).
platform::Rect VornInputController::caretRect(const std::shared_ptr<VornTextClient>& client) {
  if (client) {
    if (const auto r = client->vornCaretRect(); r && !r->isEmpty()) {
      lastKnownCaretRect_ = *r;
      return *r;
    }
  }
  if (lastKnownCaretRect_ && !lastKnownCaretRect_->isEmpty()) return *lastKnownCaretRect_;
  const platform::Point mouse = services_.mouseLocation();
  return platform::Rect(mouse.x, mouse.y, 2, 18);
}

// Unlike the destructor, this hides the window whoever owns it.
void VornInputController::hideCandidateWindow() {
  const auto window = services_.candidateWindow();
  window->releaseOwner(this);
  window->hide();
}

std::optional<std::string> VornInputController::modeIndicator() {
  const bool chinese = !lastResponse_ || lastResponse_->isChineseMode;
  return std::string(chinese ? "中" : "英");
}

// Without a response, the three mode flags keep InputMenuState's defaults. Without preferences,
// orientation and the screenshot switch keep theirs.
std::shared_ptr<platform::Menu> VornInputController::menu() {
  InputMenuState state;
  if (lastResponse_) {
    state.isChineseMode = lastResponse_->isChineseMode;
    state.isChinesePunct = lastResponse_->isChinesePunct;
    state.isTraditional = lastResponse_->isTraditional;
  }
  if (const auto& preferences = bridge_->preferences()) {
    state.orientation = preferences->config->candidate_orientation;
    state.screenshotEnabled = preferences->config->screenshot_enabled;
  }
  state.screenshotShortcut = services_.screenshot()->effectiveShortcut();
  return buildInputMenu(state, std::static_pointer_cast<platform::ActionTarget>(shared_from_this()));
}

// A linear scan of the seven names; an unknown action runs nothing and returns false.
bool VornInputController::performAction(std::string_view action) {
  using Action = void (VornInputController::*)();
  static constexpr std::pair<std::string_view, Action> actions[] = {
      {menu_action::toggleInputMode, &VornInputController::menuToggleInputMode},
      {menu_action::toggleCharset, &VornInputController::menuToggleCharset},
      {menu_action::togglePunctuation, &VornInputController::menuTogglePunctuation},
      {menu_action::toggleOrientation, &VornInputController::menuToggleOrientation},
      {menu_action::screenshot, &VornInputController::menuScreenshot},
      {menu_action::importLexicon, &VornInputController::menuImportLexicon},
      {menu_action::openPreferences, &VornInputController::menuOpenPreferences},
  };
  for (const auto& [name, method] : actions) {
    if (name == action) {
      (this->*method)();
      return true;
    }
  }
  return false;
}

// Each toggle's response goes to the current client, so preedit, candidates and badge update as
// after a key press.
void VornInputController::menuToggleInputMode() { applyToCurrentClient(bridge_->toggleInputMode(sessionPtr_)); }

void VornInputController::menuToggleCharset() { applyToCurrentClient(bridge_->toggleCharset(sessionPtr_)); }

void VornInputController::menuTogglePunctuation() { applyToCurrentClient(bridge_->togglePunctuation(sessionPtr_)); }

// Changes the preferences, not the session: vertical becomes horizontal, and any other value
// becomes vertical. The change is saved, and no response is applied.
void VornInputController::menuToggleOrientation() {
  const auto& preferences = bridge_->preferences();
  if (!preferences) return;
  preferences->config.modify([](VornAppConfig& c) {
    c.candidate_orientation = c.candidate_orientation == CandidateOrientationOption::vertical
                                  ? CandidateOrientationOption::horizontal
                                  : CandidateOrientationOption::vertical;
  });
  preferences->saveAndSyncConfig();
}

void VornInputController::menuScreenshot() { services_.screenshot()->beginCapture(); }

// Both entries open the same preferences window, on different tabs.
void VornInputController::menuImportLexicon() { services_.preferencesWindow()->show(PreferencesTab::lexicon); }

void VornInputController::menuOpenPreferences() { services_.preferencesWindow()->show(PreferencesTab::general); }

}  // namespace vorn::app
