// Tests of the input controller over the headless platform and the tests' dictionary.
#include "input/input_controller.h"

#include <gtest/gtest.h>

#include "candidates/candidate_bar_view.h"
#include "input/input_menu.h"
#include "input_fixture.h"
#include "platform/registry.h"
#include "settings/vorn_app_config.h"

namespace vorn::app::test {
namespace {

using platform::Rect;
namespace flag = platform::modifier_flag;

class ControllerTest : public InputFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(launch(), 0);
    ASSERT_NE(server(), nullptr);
    client_ = connect();
    controller_ = controllerOf(client_);
    ASSERT_NE(controller_, nullptr);
  }
  void TearDown() override { controller_.reset(); }

  std::shared_ptr<platform::RecordingTextClient> client_;
  std::shared_ptr<VornInputController> controller_;
};

TEST_F(ControllerTest, TypesNihaoAndCommitsWithSpace) {
  server()->activate(client_);
  EXPECT_EQ(server()->log(), std::vector<std::string>{"activate"});  // a platform client: the base ran
  type(client_, "niha");
  EXPECT_EQ(press(client_, keyDown("o")), std::optional<bool>(true));
  EXPECT_EQ(client_->markedText(), "ni'hao");  // the engine shows the syllables apart
  EXPECT_EQ(client_->markedSelection(), (platform::TextRange{6, 0}));
  EXPECT_EQ(client_->caretUTF16(), 6);
  EXPECT_TRUE(controller_->hasMarkedText());

  // The window sits 6 points below the caret's line, at its left edge.
  platform::HeadlessPanel& window = candidateWindow();
  ASSERT_TRUE(window.isVisible());
  EXPECT_EQ(window.frame().minX(), 100);
  EXPECT_EQ(window.frame().maxY(), 500 - 6);
  EXPECT_EQ(VornCandidatePanel::shared()->lastResponse()->candidates.at(0).text, "你好");

  EXPECT_EQ(press(client_, keyDown("space")), std::optional<bool>(true));
  EXPECT_EQ(client_->document(), "你好");
  EXPECT_FALSE(client_->hasMarkedText());
  EXPECT_EQ(client_->caretUTF16(), 2);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(controller_->hasMarkedText());
  // The commit replaces the marked text without an extra empty mark.
  EXPECT_EQ(client_->log().back(), "insert 你好");
  EXPECT_EQ(client_->log()[client_->log().size() - 2].rfind("rect", 0), 0u);
  for (const auto& r : client_->replacementRanges()) EXPECT_EQ(r, platform::TextRange::none());

  // Key releases are never delivered; other keys pass through untouched.
  EXPECT_EQ(press(client_, keyUp("a")), std::nullopt);
  EXPECT_EQ(press(client_, keyDown("1")), std::optional<bool>(false));
  EXPECT_EQ(client_->document(), "你好");
}

TEST_F(ControllerTest, ShiftTapShowsTheBadgeForItsTime) {
  server()->activate(client_);
  shiftTap(client_);
  ASSERT_TRUE(controller_->lastResponse());
  EXPECT_FALSE(controller_->lastResponse()->isChineseMode);
  ASSERT_TRUE(badge().isVisible());
  EXPECT_EQ(badgeText(badge()), "英");
  // Above the caret line, 4 points to the right.
  EXPECT_EQ(badge().frame().minX(), 104);
  EXPECT_EQ(badge().frame().minY(), 518 + 8);
  platform_.mainLoop->advance(1.09);
  EXPECT_TRUE(badge().isVisible());
  platform_.mainLoop->advance(0.01);
  EXPECT_FALSE(badge().isVisible());
  // In English mode letters reach the client as they are.
  EXPECT_EQ(press(client_, keyDown("n")), std::optional<bool>(false));
  EXPECT_FALSE(client_->hasMarkedText());
}

TEST_F(ControllerTest, TheModeIndicatorFollowsEveryToggle) {
  EXPECT_EQ(controller_->modeIndicator(), std::optional<std::string>("中"));  // before any response
  server()->activate(client_);
  EXPECT_EQ(controller_->modeIndicator(), std::optional<std::string>("中"));
  shiftTap(client_);
  EXPECT_EQ(controller_->modeIndicator(), std::optional<std::string>("英"));
  controller_->toggleMode();  // the panel's indicator clicked
  EXPECT_EQ(controller_->modeIndicator(), std::optional<std::string>("中"));
  EXPECT_EQ(controller_->menu()->items[0].title, "切换到英文模式 (Shift)");
}

TEST_F(ControllerTest, BadgeSettingOffShowsNothing) {
  auto store = VornEngineBridge::shared()->preferences();
  store->config.modify([](VornAppConfig& c) { c.show_hud_badge = false; });
  shiftTap(client_);
  ASSERT_TRUE(controller_->lastResponse());
  EXPECT_EQ(controller_->lastResponse()->hudBadge, std::optional<std::string>("英"));
  EXPECT_FALSE(badge().isVisible());
  EXPECT_TRUE(badge().log().empty());
}

TEST_F(ControllerTest, CaretFallsBackToTheMouseThenToTheLastGoodRectangle) {
  platform_.mouse->setLocation({300, 400});
  client_->setCaretRect(Rect());  // the client never knows its caret...
  client_->scriptCaretRects({Rect(), Rect(700, 200, 0, 0), Rect(50, 600, 1, 20)});  // ...but once
  server()->activate(client_);
  platform::HeadlessPanel& window = candidateWindow();

  press(client_, keyDown("n"));  // empty: the mouse's 2 x 18
  EXPECT_FALSE(controller_->lastKnownCaretRect());
  EXPECT_EQ(window.frame().minX(), 300);
  EXPECT_EQ(window.frame().maxY(), 400 - 6);
  press(client_, keyDown("i"));  // zero-sized counts as empty too
  EXPECT_EQ(window.frame().minX(), 300);
  press(client_, keyDown("h"));  // a good one
  EXPECT_EQ(controller_->lastKnownCaretRect(), Rect(50, 600, 1, 20));
  EXPECT_EQ(window.frame().minX(), 50);
  press(client_, keyDown("a"));  // empty again: the last good one
  EXPECT_EQ(window.frame().minX(), 50);
  EXPECT_EQ(window.frame().maxY(), 600 - 6);
  // It survives a new activation.
  server()->deactivate(client_);
  server()->activate(client_);
  press(client_, keyDown("n"));
  EXPECT_EQ(window.frame().minX(), 50);
}

TEST_F(ControllerTest, MouseDownEndsTheCompositionAndAlwaysReachesTheClient) {
  server()->activate(client_);
  // Nothing marked: the window hides, the client hears nothing.
  platform::Event click;
  click.type = platform::EventType::leftMouseDown;
  client_->clearLog();
  EXPECT_EQ(press(client_, click), std::optional<bool>(false));
  EXPECT_TRUE(client_->log().empty());
  EXPECT_FALSE(candidateWindow().isVisible());

  // Marked: the letters as typed.
  type(client_, "nih");
  ASSERT_TRUE(candidateWindow().isVisible());
  EXPECT_EQ(press(client_, click), std::optional<bool>(false));
  EXPECT_EQ(client_->document(), "nih");
  EXPECT_FALSE(client_->hasMarkedText());
  EXPECT_FALSE(candidateWindow().isVisible());
  EXPECT_FALSE(controller_->hasMarkedText());

  // Marked, but the engine has nothing pending: the marked text is cleared.
  type(client_, "wo");
  ASSERT_TRUE(client_->hasMarkedText());
  (void)VornEngineBridge::shared()->deactivateSession(controller_->session());
  client_->clearLog();
  EXPECT_EQ(press(client_, click), std::optional<bool>(false));
  EXPECT_EQ(client_->log(), std::vector<std::string>{"mark  0"});
  EXPECT_EQ(client_->document(), "nih");
}

TEST_F(ControllerTest, DeactivationAndCommitFlushThePendingText) {
  server()->activate(client_);
  type(client_, "wo");
  server()->commitComposition(client_);
  EXPECT_EQ(client_->document(), "wo");
  EXPECT_FALSE(candidateWindow().isVisible());
  EXPECT_EQ(server()->log(), std::vector<std::string>{"activate"});  // commit does not deactivate

  type(client_, "ni");
  server()->deactivate(client_);
  EXPECT_EQ(client_->document(), "woni");
  EXPECT_FALSE(client_->hasMarkedText());
  EXPECT_EQ(server()->log(), (std::vector<std::string>{"activate", "deactivate"}));
  // Nothing pending and nothing marked: no write at all.
  client_->clearLog();
  server()->commitComposition(client_);
  EXPECT_TRUE(client_->log().empty());
}

// A client that keeps its marked text itself when the composition is ended
// from outside (as IBus clients keep a preedit shown for committing) holds
// the composition as it showed, once: the controller only ends its session
// (its pending text would come twice, or reach the client focused next).
TEST_F(ControllerTest, ClientsThatKeepTheirMarkedTextGetNoSecondCopy) {
  client_->setCommitsMarkedTextItself(true);
  server()->activate(client_);
  struct Case {
    const char* name;
    void (platform::HeadlessInputMethodServer::*end)(const std::shared_ptr<platform::ClientObject>&);
  };
  const Case cases[] = {{"deactivation", &platform::HeadlessInputMethodServer::deactivate},
                        {"commit request", &platform::HeadlessInputMethodServer::commitComposition}};
  std::string kept;
  for (const Case& c : cases) {
    type(client_, "ceshi");
    ASSERT_TRUE(client_->hasMarkedText()) << c.name;
    const std::string shown = client_->markedText();
    client_->clearLog();
    ((*server()).*c.end)(client_);
    kept += shown;
    EXPECT_EQ(client_->log(), std::vector<std::string>{"keep " + shown}) << c.name;
    EXPECT_EQ(client_->document(), kept) << c.name;
    EXPECT_FALSE(controller_->hasMarkedText()) << c.name;
    EXPECT_FALSE(candidateWindow().isVisible()) << c.name;
    // The composition is over: typing goes on with a new one.
    type(client_, "b");
    EXPECT_EQ(client_->markedText(), "b") << c.name;
    press(client_, keyDown("escape"));
    ASSERT_FALSE(client_->hasMarkedText()) << c.name;
  }

  // Nothing marked, nothing pending: nothing is written.
  client_->clearLog();
  server()->deactivate(client_);
  EXPECT_TRUE(client_->log().empty());
}

TEST_F(ControllerTest, ACandidateClickCommitsIntoTheCurrentClient) {
  server()->activate(client_);
  type(client_, "hao");
  auto layout = layoutOf(candidateWindow());
  const auto cells = layout->find(bar_part::cell);
  ASSERT_GE(cells.size(), 2u);
  const std::string second = VornCandidatePanel::shared()->lastResponse()->candidates[1].text;
  const Rect cell = cells[1]->frame;
  layout.reset();
  EXPECT_TRUE(candidateWindow().clickAt({cell.midX(), cell.midY()}));
  EXPECT_EQ(client_->document(), second);
  EXPECT_FALSE(candidateWindow().isVisible());
}

// The controller goes away while its candidates show (the client
// disconnects). The window hides with it, and the callbacks still stored
// in the window's view do nothing.
TEST_F(ControllerTest, DestroyedWhileItsCandidatesShowHidesTheWindowAndSilencesTheCallbacks) {
  server()->activate(client_);
  type(client_, "hao");
  platform::HeadlessPanel& window = candidateWindow();
  ASSERT_TRUE(window.isVisible());
  const auto content = window.content();
  auto layout = layoutOf(window);
  const Rect first = layout->find(bar_part::cell)[0]->frame;
  layout.reset();

  std::weak_ptr<VornInputController> weak = controller_;
  controller_.reset();
  server()->disconnect(client_);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(window.isVisible());
  client_->clearLog();
  EXPECT_TRUE(content->click({first.midX(), first.midY()}));  // the button is there; its controller is not
  EXPECT_TRUE(client_->log().empty());
  EXPECT_FALSE(window.isVisible());

  // Another controller's candidates are not taken down by this one's end.
  auto other = connect();
  server()->activate(other);
  type(other, "ni");
  auto third = connect();
  server()->disconnect(third);
  EXPECT_TRUE(window.isVisible());
}

// A sender that is its own VornTextClient is written to directly, and the
// base activation is left out.
class OwnClient final : public VornTextClient {
 public:
  void vornInsertText(const std::string& text) override { log.push_back("insert " + text); }
  void vornSetMarkedText(const std::string& text, std::int64_t caret) override {
    log.push_back("mark " + text + " " + std::to_string(caret));
  }
  std::optional<Rect> vornCaretRect() override { return Rect(10, 20, 2, 18); }
  std::string vornBundleIdentifier() override { return "com.example.terminal"; }
  std::vector<std::string> log;
};

// A controller handed its own collaborators uses them and leaves the
// shared candidate window and the installed services alone.
TEST_F(ControllerTest, ItsServicesAreTheOnesItIsHanded) {
  auto window = std::make_shared<VornCandidatePanel>(platform::panelFactory().makePanel(VornCandidatePanel::panelStyle()));
  auto screenshot = std::make_shared<RecordingScreenshotService>();
  auto preferences = std::make_shared<RecordingPreferencesService>();
  InputControllerServices services = InputControllerServices::installed();
  services.candidateWindow = [window] { return window; };
  services.screenshot = [screenshot] { return screenshot; };
  services.preferencesWindow = [preferences] { return preferences; };
  auto own = std::make_shared<OwnClient>();
  clients_.push_back(own);
  auto controller = std::make_shared<VornInputController>(server(), own, services);

  controller->activateServer(own);
  for (const auto& e : typing("ni")) controller->handle(&e, own);
  EXPECT_TRUE(panelOf(window->panel()).isVisible());
  EXPECT_EQ(window->currentFrame().minX(), 10);
  EXPECT_FALSE(candidateWindow().isVisible());
  ASSERT_TRUE(controller->performAction(menu_action::screenshot));
  ASSERT_TRUE(controller->performAction(menu_action::openPreferences));
  EXPECT_EQ(screenshot->log, std::vector<std::string>{"beginCapture"});
  EXPECT_EQ(preferences->shown, std::vector<PreferencesTab>{PreferencesTab::general});
  EXPECT_EQ(screenshot_->log, std::vector<std::string>{"start"});  // the launch's only
  EXPECT_TRUE(preferences_->shown.empty());

  controller.reset();  // its candidates still show: it takes its window down
  EXPECT_FALSE(panelOf(window->panel()).isVisible());
}

TEST_F(ControllerTest, OwnClientsAreUsedAsTheyAreWithoutTheBaseActivation) {
  auto own = std::make_shared<OwnClient>();
  clients_.push_back(own);
  server()->connect(own);
  server()->activate(own);
  type(own, "ni");
  server()->deactivate(own);
  EXPECT_TRUE(server()->log().empty());
  EXPECT_EQ(own->log, (std::vector<std::string>{"mark n 1", "mark ni 2", "insert ni"}));
  EXPECT_EQ(candidateWindow().frame().minX(), 10);
}

TEST_F(ControllerTest, ClientsListedAsEnglishStartInEnglish) {
  auto store = VornEngineBridge::shared()->preferences();
  store->config.modify([](VornAppConfig& c) { c.ascii_default_apps = {"com.example.terminal"}; });
  store->saveAndSyncConfig();
  client_->setBundleIdentifier("com.example.terminal");
  server()->activate(client_);
  ASSERT_TRUE(controller_->lastResponse());
  EXPECT_FALSE(controller_->lastResponse()->isChineseMode);
  EXPECT_EQ(controller_->menu()->items[0].title, "切换到中文模式 (Shift)");
  // Activation writes nothing and shows nothing.
  EXPECT_TRUE(client_->log().empty());
  EXPECT_TRUE(badge().log().empty());
  EXPECT_EQ(press(client_, keyDown("n")), std::optional<bool>(false));
}

TEST_F(ControllerTest, SendersThatAreNoClientChangeOnlyTheControllersState) {
  auto stranger = std::make_shared<platform::ClientObject>();
  clients_.push_back(stranger);
  server()->connect(stranger);
  auto controller = controllerOf(stranger);
  server()->activate(stranger);
  type(stranger, "ni");
  EXPECT_TRUE(controller->hasMarkedText());
  EXPECT_TRUE(candidateWindow().isVisible());
  EXPECT_EQ(controller->handle(nullptr, stranger), false);
  server()->deactivate(stranger);
  EXPECT_FALSE(controller->hasMarkedText());
  EXPECT_FALSE(candidateWindow().isVisible());
}

TEST(TextInputClientAdapter, KeepsTheCaretInsideTheMarkedText) {
  auto raw = std::make_shared<platform::RecordingTextClient>(std::nullopt);
  TextInputClientAdapter adapter(raw);
  struct Case {
    std::string text;
    std::int64_t caret;
    std::int64_t sent;
  };
  const Case cases[] = {
      {"nihao", 5, 5}, {"nihao", 9, 5}, {"nihao", -3, 0}, {"你好", 7, 2}, {"\xF0\xA0\x80\x80" "a", 9, 3}, {"", 4, 0},
  };
  for (const auto& c : cases) {
    adapter.vornSetMarkedText(c.text, c.caret);
    EXPECT_EQ(raw->markedSelection(), (platform::TextRange{c.sent, 0})) << c.text << " " << c.caret;
  }
  EXPECT_EQ(adapter.vornBundleIdentifier(), "");
  raw->setCaretRect(Rect(1, 2, 0, 18));
  EXPECT_FALSE(adapter.vornCaretRect());
  raw->setCaretRect(Rect(1, 2, 2, 18));
  EXPECT_EQ(adapter.vornCaretRect(), Rect(1, 2, 2, 18));
  EXPECT_EQ(raw->log().back(), "rect 0");
  EXPECT_EQ(resolveClient(nullptr), nullptr);
  EXPECT_EQ(resolveClient(std::make_shared<platform::ClientObject>()), nullptr);
}

class ControllerWithoutEngine : public InputFixture {
 protected:
  ControllerWithoutEngine() : InputFixture(false) {}
};

TEST_F(ControllerWithoutEngine, PassesEveryKeyThroughAndKeepsItsMenu) {
  ASSERT_EQ(launch(), 0);
  auto client = connect();
  auto controller = controllerOf(client);
  EXPECT_EQ(controller->session(), nullptr);
  server()->activate(client);
  EXPECT_EQ(press(client, keyDown("n")), std::optional<bool>(false));
  shiftTap(client);
  server()->deactivate(client);
  EXPECT_TRUE(client->log().empty());
  EXPECT_FALSE(candidateWindow().isVisible());
  EXPECT_EQ(controller->menu()->items[0].title, "切换到英文模式 (Shift)");
}

}  // namespace
}  // namespace vorn::app::test
