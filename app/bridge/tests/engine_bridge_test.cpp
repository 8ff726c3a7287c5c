// Tests of the application's only door to the input engine.
#include "bridge/engine_bridge.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/temp_dir.h"
#include "key_events.h"
#include "platform/files.h"
#include "platform/headless/platform.h"
#include "settings/vorn_app_config.h"

namespace vorn::app {
namespace {

namespace flag = platform::modifier_flag;

// Builds a headless platform rooted in a temporary directory, a bridge over it, and at most one
// session created on first use.
class BridgeTest : public ::testing::Test {
 protected:
  // platform_ can use tmp_.path() here because tmp_ is declared first and so is constructed first;
  // the dictionary is registered before SetUp, so create() finds it.
  explicit BridgeTest(bool withDictionary = true) : platform_(tmp_.path()) {
    if (withDictionary) platform_.bundle->setResource("system", "vdict", VORN_APP_TEST_DICT);
  }
  // Without arguments create() takes the installed services, which here are the scoped headless
  // platform's.
  void SetUp() override { bridge_ = VornEngineBridge::create(); }
  void TearDown() override {
    // The session is freed while the bridge and its engine still exist.
    if (session_) bridge_->destroySession(session_);
  }

  std::filesystem::path userDir() const { return platform_.paths->userDataDirectory() / "VornInput"; }
  std::string readFile(const std::filesystem::path& p) { return platform_.files->read(p).value_or("<missing>"); }

  // Stays null when the bridge has no engine.
  VornSession* session() {
    if (!session_) session_ = bridge_->createSession();
    return session_;
  }
  std::optional<IMEngineResponse> press(const platform::Event& e) { return bridge_->processNSEvent(e, session()); }
  // Gives the last commit seen while typing, or nullopt if none.
  std::optional<std::string> type(std::string_view text) {
    std::optional<std::string> commit;
    for (const auto& e : test::typing(text)) {
      auto r = press(e);
      if (r && r->commitText) commit = r->commitText;
    }
    return commit;
  }
  // Advances the headless main loop by heldSeconds between press and release; the mode test
  // expects 0.1 s to switch the mode and 0.5 s not to.
  void shiftTap(double heldSeconds) {
    press(test::flagsChanged(platform::key_code::shift, flag::shift));
    platform_.mainLoop->advance(heldSeconds);
    lastShiftUp_ = press(test::flagsChanged(platform::key_code::shift, 0));
  }

  // Declared before platform_, so the directory exists before the platform and is removed after
  // it.
  file::TempDir tmp_{"bridge"};
  platform::ScopedHeadlessPlatform platform_;
  std::shared_ptr<VornEngineBridge> bridge_;
  VornSession* session_ = nullptr;
  std::optional<IMEngineResponse> lastShiftUp_;
};

// The same fixture with no dictionary registered, so the bridge never starts an engine.
class BridgeWithoutDictionary : public BridgeTest {
 protected:
  BridgeWithoutDictionary() : BridgeTest(false) {}
};

// Without an engine every call gives its empty result, yet the settings store has already written
// its files into the user directory.
TEST_F(BridgeWithoutDictionary, EveryCallIsEmptyButSettingsExist) {
  EXPECT_FALSE(bridge_->hasEngine());
  EXPECT_EQ(bridge_->createSession(), nullptr);
  EXPECT_FALSE(bridge_->processNSEvent(test::keyDown("n"), nullptr));
  EXPECT_FALSE(bridge_->exportUserTSV());
  EXPECT_EQ(bridge_->importLexiconFile(tmp_.path() / "words.txt"), "引擎未就绪");
  EXPECT_FALSE(bridge_->resetUserDict());
  ASSERT_NE(bridge_->preferences(), nullptr);
  EXPECT_EQ(bridge_->userDir(), userDir());
  EXPECT_TRUE(platform_.files->exists(userDir() / "config.json"));
  EXPECT_TRUE(platform_.files->exists(userDir() / "custom_phrases.tsv"));
}

TEST_F(BridgeTest, CreatesTheEngineAndRefreshesStatistics) {
  ASSERT_TRUE(bridge_->hasEngine());
  const DictionaryStats& stats = bridge_->preferences()->stats.get();
  // The statistics were read during create(), so they are present without a refresh.
  EXPECT_GT(stats.systemEntries, 10);
  EXPECT_EQ(stats.customPhrases, 3);  // the sample file's phrases reached the engine
}

// A bridge handed its own paths and bundle keeps its user directory there
// and starts no engine without a dictionary among those resources.
TEST_F(BridgeTest, ABridgeUsesThePathsAndBundleItIsHanded) {
  file::TempDir other{"bridge_services"};
  VornEngineBridgeServices services = VornEngineBridgeServices::installed();
  // Only the paths and bundle are replaced; the other services stay the installed ones.
  services.paths = std::make_shared<platform::HeadlessPaths>(other.path());
  services.bundle = std::make_shared<platform::HeadlessBundle>();
  const auto bridge = VornEngineBridge::create(services);
  // The headless paths put the user data directory under home/.local/share of their root.
  EXPECT_EQ(bridge->userDir(), other.path() / "home" / ".local" / "share" / "VornInput");
  EXPECT_TRUE(platform_.files->exists(bridge->userDir()));
  // The empty headless bundle has no dictionary, so this bridge has no engine, while the fixture's
  // bridge keeps its own.
  EXPECT_FALSE(bridge->hasEngine());
  EXPECT_TRUE(bridge_->hasEngine());
}

TEST_F(BridgeTest, TypesAndCommits) {
  auto r = press(test::keyDown("n"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->consumed);
  EXPECT_EQ(r->preeditText, "n");
  type("ihao");
  r = press(test::keyDown("space"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->commitText, std::optional<std::string>("你好"));
  EXPECT_TRUE(r->preeditText.empty());
  // Even with an engine, a null session gives nothing.
  EXPECT_EQ(bridge_->processNSEvent(test::keyDown("n"), nullptr), std::nullopt);
}

TEST_F(BridgeTest, CandidatesCarryPageIndices) {
  type("ha");
  auto r = press(test::keyDown("o"));
  ASSERT_TRUE(r);
  ASSERT_GE(r->candidates.size(), 2u);
  // Each id equals its position on the page.
  for (std::size_t i = 0; i < r->candidates.size(); ++i) EXPECT_EQ(r->candidates[i].id, static_cast<std::int64_t>(i));
  const std::string second = r->candidates[1].text;
  // Selecting index 1 commits the second candidate's text.
  r = bridge_->selectCandidate(session(), 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->commitText, std::optional<std::string>(second));
}

TEST_F(BridgeTest, ShiftTapSwitchesInputModeOnlyWhenQuick) {
  shiftTap(0.1);
  ASSERT_TRUE(lastShiftUp_);
  EXPECT_FALSE(lastShiftUp_->isChineseMode);
  EXPECT_EQ(lastShiftUp_->hudBadge, std::optional<std::string>("英"));
  shiftTap(0.5);  // held too long: no switch back
  ASSERT_TRUE(lastShiftUp_);
  EXPECT_FALSE(lastShiftUp_->isChineseMode);
  EXPECT_FALSE(lastShiftUp_->hudBadge);
}

TEST_F(BridgeTest, KeyboardCharsetToggleIsStoredAndSurvivesOtherSavesAndARestart) {
  // Control+Shift+F toggles the charset through the key path, where persistModes stores the new
  // mode.
  auto r = press(test::keyDown("f", flag::control | flag::shift));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isTraditional);
  EXPECT_EQ(bridge_->preferences()->config->charset, "traditional");
  // Another setting saved later keeps the toggled charset.
  bridge_->preferences()->config.modify([](VornAppConfig& c) { c.page_size = 5; });
  bridge_->preferences()->saveAndSyncConfig();
  // Read back from disk to show the later save kept the toggled charset.
  auto saved = VornAppConfig::decode(readFile(userDir() / "config.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->charset, "traditional");
  EXPECT_EQ(saved->page_size, 5);

  bridge_->destroySession(session_);
  session_ = nullptr;
  bridge_.reset();  // a restart: the old engine lets go of the user directory first
  // The new bridge reads the saved settings from the same user directory.
  bridge_ = VornEngineBridge::create();
  EXPECT_EQ(bridge_->preferences()->config->charset, "traditional");
  type("zhongguo");
  r = press(test::keyDown("space"));
  ASSERT_TRUE(r);
  // The stored traditional charset reaches the restarted engine, so the commit comes out in
  // traditional characters.
  EXPECT_EQ(r->commitText, std::optional<std::string>("中國"));
}

// Each menu toggle saves its mode and posts one change notification.
TEST_F(BridgeTest, MenuTogglesPersistAndPost) {
  auto& center = *platform_.notificationCenter;
  const auto before = center.count(vornScreenshotConfigDidChange);
  auto r = bridge_->togglePunctuation(session());
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->isChinesePunct);
  EXPECT_EQ(bridge_->preferences()->config->punctuation_mode, "english");
  EXPECT_EQ(center.count(vornScreenshotConfigDidChange), before + 1);
  r = bridge_->toggleCharset(session());
  ASSERT_TRUE(r);
  EXPECT_EQ(bridge_->preferences()->config->charset, "traditional");
  auto saved = VornAppConfig::decode(readFile(userDir() / "config.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->punctuation_mode, "english");
  EXPECT_EQ(saved->charset, "traditional");
  // A key that changes neither mode saves nothing.
  const auto posts = center.count(vornScreenshotConfigDidChange);
  // An ordinary key repeats the current modes, so persistModes returns early.
  press(test::keyDown("n"));
  EXPECT_EQ(center.count(vornScreenshotConfigDidChange), posts);
}

TEST(ImportStatusLine, Answers) {
  const std::filesystem::path path = "/home/u/词库.scel";
  struct Case {
    const char* answer;
    const char* line;
  };
  // Each case pairs an engine answer with the expected line: a title and a count, a missing title,
  // a non-string title with a string count, a fractional count, failures with and without an
  // error, a non-boolean ok, and answers that are not objects.
  const Case cases[] = {
      {R"({"ok":true,"title":"网络流行语","importedCount":12,"category":"x"})", "已导入《网络流行语》共 12 条词条"},
      {R"({"ok":true,"importedCount":12})", "已导入《词库.scel》共 12 条词条"},
      {R"({"ok":true,"title":7,"importedCount":"12"})", "已导入《词库.scel》共 0 条词条"},
      {R"({"ok":true,"importedCount":1.5})", "已导入《词库.scel》共 0 条词条"},
      {R"({"ok":false,"error":"文件格式错误"})", "导入失败：文件格式错误"},
      {R"({"ok":false})", "导入失败：未知错误"},
      {R"({"ok":"true","error":3})", "导入失败：未知错误"},
      {R"([1,2])", "[1,2]"},
      {"not json", "not json"},
  };
  for (const auto& c : cases) EXPECT_EQ(importStatusLine(c.answer, path), c.line) << c.answer;
}

TEST_F(BridgeTest, ImportsAWordListAndExportsTheLexicon) {
  const auto list = tmp_.path() / "mine.txt";
  std::ofstream(list) << "测试词\tce shi ci\t100\n好好\thao hao\t80\n";
  const auto before = bridge_->preferences()->stats->userWords;
  const std::string line = bridge_->importLexiconFile(list);
  EXPECT_EQ(line.rfind("已导入《", 0), 0u) << line;
  EXPECT_NE(line.find("共 2 条词条"), std::string::npos) << line;
  EXPECT_GT(bridge_->preferences()->stats->userWords, before);
  const auto exported = bridge_->exportUserTSV();
  ASSERT_TRUE(exported);
  EXPECT_NE(exported->find("测试词"), std::string::npos);
  // The engine refuses a path that is not UTF-8 with no answer at all.
  EXPECT_EQ(bridge_->importLexiconFile(tmp_.path() / "bad\xff.txt"), "导入失败");
  EXPECT_TRUE(bridge_->resetUserDict());
  EXPECT_EQ(bridge_->preferences()->stats->userWords, 0);
}

TEST_F(BridgeTest, ImportTimestampBeforeNineteenSeventyIsZero) {
  // One day before 1970, which the import sends as time 0; the import still succeeds.
  platform_.clock->setMillisecondsSince1970(-86'400'000);
  const auto list = tmp_.path() / "old.txt";
  std::ofstream(list) << "测试词\tce shi ci\t100\n";
  EXPECT_NE(bridge_->importLexiconFile(list).find("共 1 条词条"), std::string::npos);
  EXPECT_EQ(engineTimestamp(-1), 0u);
  EXPECT_EQ(engineTimestamp(5), 5u);
}

TEST_F(BridgeTest, DeactivationHandsBackPendingText) {
  type("nihao");
  // The pending composition comes back as typed.
  EXPECT_EQ(bridge_->deactivateSession(session()), std::optional<std::string>("nihao"));
  EXPECT_FALSE(bridge_->deactivateSession(nullptr));
  // Activation with an empty bundle id gives a result in Chinese mode.
  auto r = bridge_->activateSession(session(), "");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isChineseMode);
}

TEST_F(BridgeTest, ConfigureForTestingReplacesEngineAndStore) {
  const auto other = tmp_.path() / "other";
  // The store moves to the new directory, while userDir() keeps the fixture's.
  bridge_->configureForTesting(VORN_APP_TEST_DICT, other);
  EXPECT_TRUE(bridge_->hasEngine());
  EXPECT_EQ(bridge_->userDir(), userDir());
  EXPECT_EQ(bridge_->preferences()->userDir(), other);
  EXPECT_TRUE(platform_.files->exists(other / "config.json"));
  // A missing dictionary leaves the bridge with no engine after the old one is freed.
  bridge_->configureForTesting(tmp_.path() / "missing.vdict", other);
  EXPECT_FALSE(bridge_->hasEngine());
}

}  // namespace
}  // namespace vorn::app

namespace vorn::app {
namespace {

// Another engine holds the user directory: the bridge says so once, waits,
// and starts its engine (with the settings pushed) when the other one ends.
TEST(BridgeUserDirectory, WaitsForAnotherEngineAndStartsWhenTheDirectoryIsFree) {
  file::TempDir tmp{"bridge-busy"};
  platform::ScopedHeadlessPlatform platform(tmp.path());
  platform.bundle->setResource("system", "vdict", VORN_APP_TEST_DICT);
  const auto userDir = platform.paths->userDataDirectory() / "VornInput";
  std::filesystem::create_directories(userDir);
  // A second engine opened directly over the same directory takes its lock first.
  VornEngine* other = vorn_engine_new(VORN_APP_TEST_DICT, userDir.c_str());
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(isDirectoryLockedElsewhere(userDir));

  // The bridge finds the directory locked, so it starts waiting instead of recording a failure.
  const auto bridge = VornEngineBridge::create();
  EXPECT_FALSE(bridge->hasEngine());
  EXPECT_TRUE(bridge->isWaitingForUserDirectory());
  EXPECT_EQ(platform.process->standardError(), "vorn-input: the user directory " + userDir.string() +
                                                   " is in use by another engine; Chinese input starts once it is free\n");
  // Five retry periods pass while the directory stays held.
  platform.mainLoop->advance(5 * VornEngineBridge::kUserDirectoryRetrySeconds);
  EXPECT_FALSE(bridge->hasEngine());  // still held: no second line either
  EXPECT_EQ(std::count(platform.process->standardError().begin(), platform.process->standardError().end(), '\n'), 1);

  // Freeing the other engine releases its lock.
  vorn_engine_free(other);
  EXPECT_FALSE(isDirectoryLockedElsewhere(userDir));
  // One more period lets the retry timer start the engine.
  platform.mainLoop->advance(VornEngineBridge::kUserDirectoryRetrySeconds);
  ASSERT_TRUE(bridge->hasEngine());
  EXPECT_FALSE(bridge->isWaitingForUserDirectory());
  EXPECT_NE(platform.process->standardError().find("is free again; the engine started\n"), std::string::npos);
  // The statistics were read once the engine started.
  EXPECT_GT(bridge->preferences()->stats->systemEntries, 0);
  // The new engine types.
  VornSession* session = bridge->createSession();
  std::optional<std::string> commit;
  // The trailing space commits the composition.
  for (const auto& e : test::typing("nihao ")) {
    if (auto r = bridge->processNSEvent(e, session); r && r->commitText) commit = r->commitText;
  }
  EXPECT_EQ(commit, "你好");
  bridge->destroySession(session);
}

TEST(BridgeUserDirectory, AFreeOrMissingDirectoryIsNotLocked) {
  file::TempDir tmp{"bridge-lock"};
  EXPECT_FALSE(isDirectoryLockedElsewhere(tmp.path()));
  // A path that cannot be opened counts as not locked.
  EXPECT_FALSE(isDirectoryLockedElsewhere(tmp.path() / "missing"));
}

}  // namespace
}  // namespace vorn::app
