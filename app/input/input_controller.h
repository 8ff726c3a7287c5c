// The input controller: one per client connection of the input-method
// server. It passes the client's key presses, modifier changes and mouse
// presses through the engine bridge to its own engine session and writes
// the outcome back: committed text, marked text with its caret, the
// candidate window at the client's caret and the status badge. It also
// builds the input-source menu and runs its actions.
//
// Its collaborators come in one services record: installed() is the
// production wiring; tests may build their own. Main thread only. The
// candidate window's click callbacks hold the controller weakly and do nothing once it is gone; a controller destroyed
// while its candidates are on screen takes the window down with it, so no
// stale candidates stay behind for a client that went away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "bridge/engine_bridge.h"
#include "bridge/response.h"
#include "input/services.h"
#include "input/text_client.h"
#include "platform/geometry.h"
#include "platform/input_method.h"

namespace vorn::app {

class VornCandidatePanel;

struct InputControllerServices {
  // The engine bridge, asked once when a controller is made.
  std::function<std::shared_ptr<VornEngineBridge>()> bridge;
  // The candidate window, asked at every update and hide.
  std::function<std::shared_ptr<VornCandidatePanel>()> candidateWindow;
  // Shows a mode badge next to a rectangle for some seconds.
  std::function<void(const std::string&, platform::Rect, double)> showBadge;
  // Where the mouse is, the caret's last fallback.
  std::function<platform::Point()> mouseLocation;
  // The menu's two neighbours, asked at every use.
  std::function<std::shared_ptr<ScreenshotService>()> screenshot;
  std::function<std::shared_ptr<PreferencesService>()> preferencesWindow;

  // The shared bridge, candidate window and status badge, the installed
  // mouse and the installed screenshot and preferences services.
  static InputControllerServices installed();
};

class VornInputController final : public platform::InputController {
 public:
  // The class name the server creates controllers by.
  static constexpr char className[] = "VornInputController";
  // Registers the class with the platform under className.
  static void registerClass();

  // Key presses, modifier changes and left mouse presses.
  static constexpr std::uint64_t kRecognizedEvents = platform::eventMask(platform::EventType::keyDown) |
                                                     platform::eventMask(platform::EventType::flagsChanged) |
                                                     platform::eventMask(platform::EventType::leftMouseDown);
  // How long a mode badge stays, in seconds.
  static constexpr double kBadgeDuration = 1.1;

  // Creates the controller's session (none without an engine; a controller
  // made while the engine waited for its user directory gets its session
  // on its next activation or event).
  VornInputController(std::weak_ptr<platform::InputMethodServer> server,
                      const std::shared_ptr<platform::ClientObject>& client,
                      InputControllerServices services = InputControllerServices::installed());
  ~VornInputController() override;

  std::uint64_t recognizedEvents(const std::shared_ptr<platform::ClientObject>& sender) override;
  void activateServer(const std::shared_ptr<platform::ClientObject>& sender) override;
  void deactivateServer(const std::shared_ptr<platform::ClientObject>& sender) override;
  void commitComposition(const std::shared_ptr<platform::ClientObject>& sender) override;
  bool handle(const platform::Event* event, const std::shared_ptr<platform::ClientObject>& sender) override;
  std::shared_ptr<platform::Menu> menu() override;
  // "中" in Chinese mode (also before any response), "英" in English mode.
  std::optional<std::string> modeIndicator() override;
  void toggleMode() override { menuToggleInputMode(); }
  bool performAction(std::string_view action) override;

  // The menu's actions.
  void menuToggleInputMode();
  void menuToggleCharset();
  void menuTogglePunctuation();
  void menuToggleOrientation();
  void menuScreenshot();
  void menuImportLexicon();
  void menuOpenPreferences();

  VornSession* session() const { return sessionPtr_; }
  const std::optional<IMEngineResponse>& lastResponse() const { return lastResponse_; }
  bool hasMarkedText() const { return hasMarkedText_; }
  const std::optional<platform::Rect>& lastKnownCaretRect() const { return lastKnownCaretRect_; }

 private:
  // Creates the session when there is none and the engine exists now;
  // whether there is one.
  bool ensureSession();
  // Ends the composition: the engine's pending text is inserted, or marked
  // text is cleared; the candidate window hides. A client that keeps its
  // marked text itself when the composition is ended from outside gets
  // neither: it already holds the text, where it was typed.
  void flushComposition(const std::shared_ptr<platform::ClientObject>& sender);
  void applyResponse(const IMEngineResponse& response, const std::shared_ptr<VornTextClient>& client);
  // Applies a response of a menu action or a click to the current client.
  void applyToCurrentClient(const std::optional<IMEngineResponse>& response);
  // The client's caret rectangle, else the last good one, else 2 x 18 at
  // the mouse.
  platform::Rect caretRect(const std::shared_ptr<VornTextClient>& client);
  void hideCandidateWindow();

  InputControllerServices services_;
  // The bridge whose engine made the session; it outlives the session.
  std::shared_ptr<VornEngineBridge> bridge_;
  // The candidate window this controller last filled; it hides the window
  // when it goes while the window still shows its candidates.
  std::weak_ptr<VornCandidatePanel> candidateWindow_;
  VornSession* sessionPtr_ = nullptr;
  std::weak_ptr<platform::ClientObject> currentClientObj_;
  std::optional<IMEngineResponse> lastResponse_;
  bool hasMarkedText_ = false;
  std::optional<platform::Rect> lastKnownCaretRect_;
};

}  // namespace vorn::app
