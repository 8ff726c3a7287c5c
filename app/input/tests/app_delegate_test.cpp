// Tests of the application's shell: start-up in a fixed order and the orderly end.
#include "input/app_delegate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "input/identity.h"
#include "input/input_source_registrar.h"
#include "input_fixture.h"

namespace vorn::app::test {
namespace {

// Records what existed when each step of start-up and shutdown ran.
class WitnessScreenshotService final : public ScreenshotService {
 public:
  // Returns a description of what is on disk at the moment it is called.
  std::function<std::string()> witness;
  std::vector<std::string> log;
  // Each entry carries the disk state, so the log shows whether the settings existed when the tool
  // started or stopped.
  void start() override { log.push_back("start " + witness()); }
  void stop() override { log.push_back("stop " + witness()); }
  void beginCapture() override {}
  std::optional<ScreenshotShortcut> effectiveShortcut() const override { return std::nullopt; }
};

// Logs the name, the ID and the disk state, then delegates to the headless kit, so the server that
// opens is still a working one.
class WitnessKit final : public platform::InputMethodKit {
 public:
  std::shared_ptr<platform::HeadlessInputMethodKit> inner;
  std::function<std::string()> witness;
  std::vector<std::string> log;
  std::shared_ptr<platform::InputMethodServer> openServer(const std::string& name, const std::string& id) override {
    log.push_back("open " + name + " " + id + " " + witness());
    return inner->openServer(name, id);
  }
};

class AppDelegateTest : public InputFixture {
 protected:
  AppDelegateTest() {
    // Returns "settings" or "no-settings" depending on config.json, then appends "+snapshot" when
    // user_lexicon.vusr exists. With both files present the result is "settings+snapshot".
    witness_ = [this] {
      const auto dir = platform_.paths->userDataDirectory() / "VornInput";
      std::string w = platform_.files->exists(dir / "config.json") ? "settings" : "no-settings";
      if (platform_.files->exists(dir / "user_lexicon.vusr")) w += "+snapshot";
      return w;
    };
    screenshotWitness_->witness = witness_;
    installScreenshotService(screenshotWitness_);
    kit_->inner = platform_.inputMethodKit;
    kit_->witness = witness_;
    // Replaces the installed kit so that the delegate's server opening passes through the witness.
    platform::installed().inputMethodKit = kit_;
  }
  std::function<std::string()> witness_;
  std::shared_ptr<WitnessScreenshotService> screenshotWitness_ = std::make_shared<WitnessScreenshotService>();
  std::shared_ptr<WitnessKit> kit_ = std::make_shared<WitnessKit>();
};

TEST_F(AppDelegateTest, LaunchOpensTheServerThenTheBridgeThenTheScreenshotTool) {
  EXPECT_EQ(launch(), 0);
  EXPECT_EQ(platform_.application->log(), std::vector<std::string>{"run"});
  EXPECT_EQ(platform_.application->delegate(), AppDelegate::shared());
  // The server opened before config.json existed, while the screenshot tool below started after it
  // did. This pins the start-up order.
  EXPECT_EQ(kit_->log, std::vector<std::string>{"open org.vorn.inputmethod_Connection org.vorn.inputmethod no-settings"});
  EXPECT_EQ(screenshotWitness_->log, std::vector<std::string>{"start settings"});
  EXPECT_EQ(AppDelegate::shared()->server(), server());
  EXPECT_TRUE(VornEngineBridge::shared()->hasEngine());
}

TEST_F(AppDelegateTest, ConnectionNameAndBundleIdentifierFallBacks) {
  struct Case {
    std::optional<platform::InfoValue> name;
    std::string bundleId;
    std::string opened;
  };
  // A string name is used as it is. A non-string name falls back to the default connection name,
  // and an empty bundle ID falls back to the default identifier. A missing name changes only the
  // connection name.
  const Case cases[] = {
      {std::string("Vorn_Custom"), "org.example.vorn", "open Vorn_Custom org.example.vorn"},
      {std::int64_t{7}, "", "open org.vorn.inputmethod_Connection org.vorn.inputmethod"},
      {std::nullopt, "org.example.vorn", "open org.vorn.inputmethod_Connection org.example.vorn"},
  };
  for (const auto& c : cases) {
    if (c.name) {
      platform_.bundle->setInfoValue(kConnectionNameInfoKey, *c.name);
    } else {
      platform_.bundle->removeInfoValue(kConnectionNameInfoKey);
    }
    platform_.bundle->setIdentifier(c.bundleId);
    // Clearing the log first means each case must open exactly one server.
    kit_->log.clear();
    AppDelegate::shared()->applicationDidFinishLaunching();
    ASSERT_EQ(kit_->log.size(), 1u);
    // rfind at position 0 is a starts-with check. The entry also ends with the witness text.
    EXPECT_EQ(kit_->log[0].rfind(c.opened, 0), 0u) << kit_->log[0];
  }
}

TEST_F(AppDelegateTest, UnderTheTestRunnerOnlyTheBridgeIsMade) {
  // An empty value still counts, so the variable only needs to be present.
  platform_.process->setEnvironmentValue(kTestConfigurationVariable, "");
  EXPECT_EQ(launch(), 0);
  EXPECT_TRUE(kit_->log.empty());
  EXPECT_EQ(AppDelegate::shared()->server(), nullptr);
  EXPECT_TRUE(screenshotWitness_->log.empty());
  // Under the test runner the settings are still written even though nothing else starts.
  EXPECT_NE(readUserFile("config.json"), "<missing>");
}

TEST_F(AppDelegateTest, TerminationStopsTheScreenshotToolThenFlushesTheLexicon) {
  EXPECT_EQ(launch(), 0);
  auto client = connect();
  server()->activate(client);
  type(client, "nihao ");
  EXPECT_EQ(client->document(), "你好");
  platform_.application->terminate();
  // The tool stops while the settings are still on disk. The lexicon snapshot is written during
  // termination.
  EXPECT_EQ(screenshotWitness_->log, (std::vector<std::string>{"start settings", "stop settings"}));
  EXPECT_EQ(witness_(), "settings+snapshot");
}

// An engine that cannot be created for a cause other than the held
// directory (here a FIFO in place of the log) is named on standard error and
// in a toast; keys then pass through.
TEST_F(AppDelegateTest, AnEngineThatCannotStartSaysWhyOnStandardErrorAndInAToast) {
  const auto dir = platform_.paths->userDataDirectory() / "VornInput";
  std::filesystem::create_directories(dir);
  // Succeeds only if the path was free. The FIFO then sits where the log file is expected.
  ASSERT_EQ(::mkfifo((dir / "user_lexicon.wal").c_str(), 0600), 0);
  std::vector<std::pair<std::string, double>> toasts;
  AppDelegateServices services = AppDelegateServices::installed();
  services.showToast = [&toasts](const std::string& text, double seconds) { toasts.emplace_back(text, seconds); };
  AppDelegate delegate(services);
  delegate.applicationDidFinishLaunching();
  EXPECT_FALSE(VornEngineBridge::shared()->hasEngine());
  const std::string err = platform_.process->standardError();
  EXPECT_NE(err.find("vorn-input: the input engine could not start: the user directory " + dir.string() +
                     ": user_lexicon.wal: not a regular file"),
            std::string::npos)
      << err;
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_NE(toasts[0].first.find("user_lexicon.wal: not a regular file"), std::string::npos) << toasts[0].first;
  // The toast duration is compared exactly with the constant.
  EXPECT_EQ(toasts[0].second, kEngineFailureToastSeconds);
  delegate.applicationWillTerminate();
  // Termination leaves the FIFO in place rather than replacing it.
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "user_lexicon.wal"));
}

class AppDelegateWithoutEngine : public InputFixture {
 protected:
  // The false argument gives a launch in which the bridge has no engine.
  AppDelegateWithoutEngine() : InputFixture(false) {}
};

TEST_F(AppDelegateWithoutEngine, ServesAndTerminatesWithoutAnEngine) {
  EXPECT_EQ(launch(), 0);
  EXPECT_FALSE(VornEngineBridge::shared()->hasEngine());
  auto client = connect();
  // Without an engine, letters pass through to the client.
  EXPECT_EQ(press(client, keyDown("n")), std::optional<bool>(false));
  platform_.application->terminate();
  // The fixture's recording service still hears both start and stop.
  EXPECT_EQ(screenshot_->log, (std::vector<std::string>{"start", "stop"}));
}

TEST_F(AppDelegateTest, TheRegistrationSwitchAnywhereRunsOnlyTheRegistration) {
  platform_.bundle->setBundlePath("/Library/Input Methods/Vorn.app");
  platform_.process->setArguments({"vorn-input", "-v", "--register-input-source", "--other"});
  EXPECT_EQ(launch(), 0);
  // Registration uses the bundle's path as it is, spaces included.
  EXPECT_EQ(platform_.inputSourceRegistry->log.front(), "register /Library/Input Methods/Vorn.app");
  EXPECT_TRUE(platform_.application->log().empty());
  EXPECT_EQ(platform_.application->delegate(), nullptr);
  EXPECT_EQ(readUserFile("config.json"), "<missing>");
  EXPECT_TRUE(screenshotWitness_->log.empty());

  // A negative status makes registration fail, so the launch must return 1 and print one line.
  platform_.inputSourceRegistry->registerStatus = -1;
  platform_.process->setArguments({"--register-input-source"});  // the program name counts too
  EXPECT_EQ(launch(), 1);
  EXPECT_EQ(platform_.process->standardError(),
            "TISRegisterInputSource failed for /Library/Input Methods/Vorn.app with OSStatus -1\n");
  // Only an exact argument counts.
  platform_.process->setArguments({"vorn-input", "--register-input-source=1"});
  // An argument that only starts with the switch is no match, so the application runs normally.
  EXPECT_EQ(launch(), 0);
  EXPECT_EQ(platform_.application->log(), std::vector<std::string>{"run"});
}

// A delegate handed its own collaborators uses them, not the installed ones.
TEST_F(AppDelegateTest, TheDelegatesUseTheServicesTheyAreHanded) {
  auto screenshot = std::make_shared<RecordingScreenshotService>();
  auto preferences = std::make_shared<RecordingPreferencesService>();
  AppDelegateServices services = AppDelegateServices::installed();
  services.screenshot = [screenshot] { return screenshot; };
  services.preferencesWindow = [preferences] { return preferences; };

  // This delegate opens its handed window on the general tab at launch. The fixture's window is
  // left untouched.
  PreferencesAppDelegate alone(services);
  alone.applicationDidFinishLaunching();
  EXPECT_EQ(preferences->shown, std::vector<PreferencesTab>{PreferencesTab::general});
  EXPECT_TRUE(preferences_->shown.empty());

  AppDelegate delegate(services);
  delegate.applicationDidFinishLaunching();
  delegate.applicationWillTerminate();
  EXPECT_EQ(screenshot->log, (std::vector<std::string>{"start", "stop"}));
  EXPECT_TRUE(screenshotWitness_->log.empty());
  // The server is still opened once, through the witness kit.
  EXPECT_EQ(kit_->log.size(), 1u);
}

}  // namespace
}  // namespace vorn::app::test
