// Tests of the lexicon page.
#include "preferences/lexicon_settings_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/temp_dir.h"
#include "bridge/engine_bridge.h"
#include "key_events.h"
#include "platform/headless/platform.h"
#include "preferences/preferences_root_view.h"

namespace vorn::app {
namespace {

// The lexicon page in a window over the engine bridge's settings, with or
// without the test dictionary (without it there is no engine).
class LexiconTest : public ::testing::Test {
 protected:
  // Runs the headless platform inside the temp directory. The test dictionary is registered as a
  // resource before the bridge is created; without it the bridge has no engine, as
  // LexiconWithoutEngine asserts. The window opens on the lexicon tab, over the bridge's own
  // preferences store.
  explicit LexiconTest(bool withDictionary = true) : platform_(dir_.path()) {
    if (withDictionary) platform_.bundle->setResource("system", "vdict", VORN_APP_TEST_DICT);
    bridge_ = VornEngineBridge::create();
    store_ = bridge_->preferences();
    root_ = PreferencesRootView::make(store_, PreferencesTab::lexicon, services());
  }
  // The bridge is handed to the window as its lexicon actions through a factory that returns the
  // same shared bridge each time.
  PreferencesServices services() {
    std::shared_ptr<UserLexiconActions> lexicon = bridge_;
    return {[lexicon] { return lexicon; }, nullptr};
  }

  // dynamic_pointer_cast yields null if the page on screen is not the lexicon view.
  std::shared_ptr<LexiconSettingsView> page() { return std::dynamic_pointer_cast<LexiconSettingsView>(root_->page()); }
  // Presses the button whose title begins with `title`.
  void press(std::string_view title) {
    const auto list = root_->controls();
    // Matching by prefix lets a test use a short title. Exactly one button must match, or the
    // ASSERT ends the helper without pressing anything.
    const auto found = findControls(list, ControlKind::button, [&](const std::string& l) { return l.starts_with(title); });
    ASSERT_EQ(found.size(), 1u) << title;
    found.front().control->action();
  }
  // The status line under the buttons, as shown; empty when absent.
  std::string shownStatus() {
    const auto list = root_->controls();
    // Takes the last text control; it counts as the status line only when styled secondary.
    const auto found = findControls(list, ControlKind::text, [](const std::string&) { return true; });
    const Control& last = *found.back().control;
    return last.textStyle == TextStyle::secondary ? last.label : "";
  }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = dir_.path() / name;
    // Binary mode writes the text's bytes without any newline translation.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // "<missing>" stands out from any real content when the platform cannot read the file.
  std::string read(const std::filesystem::path& p) { return platform_.files->read(p).value_or("<missing>"); }
  const DictionaryStats& stats() { return *store_->stats; }

  // dir_ must stay declared before platform_: members are built in declaration order, and
  // platform_ is built from dir_.path().
  vorn::file::TempDir dir_{"vorn_lexicon"};
  platform::ScopedHeadlessPlatform platform_;
  std::shared_ptr<VornEngineBridge> bridge_;
  std::shared_ptr<PreferencesStore> store_;
  std::shared_ptr<PreferencesRootView> root_;
};

class LexiconWithoutEngine : public LexiconTest {
 protected:
  LexiconWithoutEngine() : LexiconTest(false) {}
};

// With no engine, export opens no save panel and sets no message. Import and clear both report
// that the engine is not ready.
TEST_F(LexiconWithoutEngine, ImportSaysSoExportDoesNothingClearSaysNotReady) {
  ASSERT_FALSE(bridge_->hasEngine());
  press("导出用户词库");
  EXPECT_TRUE(platform_.panels->modalSavePanels().empty());
  EXPECT_EQ(*store_->statusMessage, "");
  EXPECT_EQ(shownStatus(), "");

  platform_.panels->answerOpenPanel(write("words.tsv", "测试\tce shi\n"));
  press("导入");
  EXPECT_EQ(shownStatus(), "引擎未就绪");

  // The message is reset first, so the later check sees what clear itself reported.
  store_->statusMessage.set("");
  press("清空");
  EXPECT_EQ(shownStatus(), "引擎未就绪");  // not "cleared": nothing was
}

TEST_F(LexiconWithoutEngine, NoLexiconAtAllBehavesAsNoEngine) {
  // A root made without services has no lexicon actions at all, yet every button must act as it
  // does without an engine.
  root_ = PreferencesRootView::make(store_, PreferencesTab::lexicon);
  platform_.panels->answerOpenPanel(write("words.tsv", "测试\tce shi\n"));
  press("导入");
  EXPECT_EQ(shownStatus(), "引擎未就绪");
  store_->statusMessage.set("");
  press("导出");
  press("清空");
  EXPECT_EQ(shownStatus(), "引擎未就绪");
  EXPECT_TRUE(platform_.panels->modalSavePanels().empty());
}

// The open panel accepts one file of four extensions and no folders. The status names the file
// without its extension and counts two entries, one per line of the file. The engine's user word
// count rises by the same 2.
TEST_F(LexiconTest, ImportOffersTheFourTypesAndShowsTheEnginesLineWithRisingCounters) {
  ASSERT_TRUE(bridge_->hasEngine());
  const DictionaryStats before = stats();
  platform_.panels->answerOpenPanel(write("my words.tsv", "测试词\tce shi ci\t5\n单词本\tdan ci ben\t3\n"));
  press("导入搜狗 .scel / Rime .yaml / .tsv 词库…");
  ASSERT_EQ(platform_.panels->openPanels().size(), 1u);
  const auto& options = platform_.panels->openPanels()[0];
  EXPECT_EQ(options.allowedExtensions, (std::vector<std::string>{"scel", "yaml", "tsv", "txt"}));
  EXPECT_FALSE(options.allowsMultipleSelection);
  EXPECT_FALSE(options.canChooseDirectories);
  // The button's title may be shortened on screen; the note under the
  // buttons names every type offered.
  const auto notes = findControls(root_->controls(), ControlKind::text, LexiconSettingsView::importFormatsNote);
  ASSERT_EQ(notes.size(), 1u);
  // Each allowed extension must appear with its leading dot in the note under the buttons.
  for (const auto& extension : options.allowedExtensions) {
    EXPECT_NE(std::string(LexiconSettingsView::importFormatsNote).find("." + extension), std::string::npos) << extension;
  }
  EXPECT_EQ(shownStatus(), "已导入《my words》共 2 条词条");
  EXPECT_EQ(stats().userWords, before.userWords + 2);

  // A cancelled open panel changes nothing.
  press("导入");
  EXPECT_EQ(shownStatus(), "已导入《my words》共 2 条词条");
}

// The save panel suggests vorn_user_lexicon.tsv. The written file must equal the engine's export
// text, which begins with its header line and holds the imported word. The status names only the
// file name.
TEST_F(LexiconTest, ExportWritesTheEnginesTextAndNamesTheFile) {
  platform_.panels->answerOpenPanel(write("w.tsv", "测试词\tce shi ci\t5\n"));
  press("导入");
  const auto target = dir_.path() / "out" / "mine.tsv";
  // The folder is created first so the write can succeed.
  std::filesystem::create_directories(target.parent_path());
  platform_.panels->answerSavePanel(target);
  press("导出用户词库 (.tsv)…");
  ASSERT_EQ(platform_.panels->modalSavePanels().size(), 1u);
  EXPECT_EQ(platform_.panels->modalSavePanels()[0].nameFieldStringValue, "vorn_user_lexicon.tsv");
  EXPECT_EQ(read(target), *bridge_->exportUserTSV());
  EXPECT_TRUE(read(target).starts_with("# VornInput User Lexicon Export\n"));
  EXPECT_NE(read(target).find("测试词\t"), std::string::npos);
  EXPECT_EQ(shownStatus(), "已导出至 mine.tsv");
}

TEST_F(LexiconTest, CancelledOrFailedExportWritesNoFileAndNoSuccess) {
  // Cancelled: no file anywhere, the message as it was.
  auto files = [&] {
    std::vector<std::filesystem::path> all;
    // Directory iteration order is unspecified, so the listing is sorted before comparing
    // snapshots.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) all.push_back(e.path());
    std::sort(all.begin(), all.end());
    return all;
  };
  store_->statusMessage.set("earlier");
  const auto before = files();
  press("导出");
  // The save panel opens even when the lexicon is empty, and cancelling it keeps the earlier
  // status and writes no file.
  EXPECT_EQ(platform_.panels->modalSavePanels().size(), 1u);  // even an empty lexicon is offered
  EXPECT_EQ(shownStatus(), "earlier");
  EXPECT_EQ(files(), before);

  // A file where the folder should be.
  const auto blocker = write("not-a-folder", "x");
  platform_.panels->answerSavePanel(blocker / "vorn_user_lexicon.tsv");
  press("导出");
  EXPECT_TRUE(shownStatus().starts_with("导出失败：")) << shownStatus();
  EXPECT_GT(shownStatus().size(), std::string("导出失败：").size());  // with the reason
  EXPECT_EQ(read(blocker), "x");
}

// Each clear reports success, including the second one on an already empty lexicon. It zeroes the
// user words, commits and bigrams but leaves the system entries.
TEST_F(LexiconTest, ClearingTwiceSaysSoBothTimesAndZeroesTheUserCounters) {
  platform_.panels->answerOpenPanel(write("w.tsv", "测试词\tce shi ci\t5\n"));
  press("导入");
  ASSERT_GT(stats().userWords, 0);
  for (int i = 0; i < 2; ++i) {
    press("清空用户自学习记录");
    EXPECT_EQ(shownStatus(), "已清空用户词库");
    EXPECT_EQ(stats().userWords, 0);
    EXPECT_EQ(stats().userCommits, 0);
    EXPECT_EQ(stats().userBigrams, 0);
  }
  EXPECT_GT(stats().systemEntries, 0);
}

// The engine learns from every commit without a word to the settings
// model: the page reads the counters whenever it comes on screen.
TEST_F(LexiconTest, CountersAreReadAgainWheneverThePageComesOnScreen) {
  // Types the pinyin followed by a space the given number of times in a fresh session, requiring
  // each key to be handled, then destroys the session.
  const auto commit = [this](std::string_view pinyin, int times) {
    VornSession* session = bridge_->createSession();
    ASSERT_NE(session, nullptr);
    for (int i = 0; i < times; ++i) {
      for (const auto& key : test::typing(std::string(pinyin) + " ")) ASSERT_TRUE(bridge_->processNSEvent(key, session));
    }
    bridge_->destroySession(session);
  };
  const DictionaryStats atStart = stats();
  // Index 2 of the statistics lines is the user-word line, which also shows the commit total.
  const auto line = [this] { return page()->statisticsLines()[2]; };
  EXPECT_EQ(line(), "用户自学习词条：" + std::to_string(atStart.userWords) + "（累计上屏 " +
                        std::to_string(atStart.userCommits) + " 次）");

  // 4 plus 3 commits is 7, but the store's counters stay put until the page comes on screen again.
  // The word count is checked only as at least 2 more.
  commit("nihao", 4);
  commit("women", 3);
  ASSERT_EQ(stats().userCommits, atStart.userCommits);  // nobody asked yet
  root_->selectTab(PreferencesTab::general);
  root_->selectTab(PreferencesTab::lexicon);
  EXPECT_EQ(stats().userCommits, atStart.userCommits + 7);
  EXPECT_GE(stats().userWords, atStart.userWords + 2);
  EXPECT_EQ(line(), "用户自学习词条：" + std::to_string(stats().userWords) + "（累计上屏 " +
                        std::to_string(atStart.userCommits + 7) + " 次）");

  commit("zhongguo", 1);
  // pageAppeared refreshes the counters just as a tab switch does, which brings the commit total
  // to atStart plus 8.
  root_->pageAppeared();  // the window shown again on this page
  EXPECT_EQ(stats().userCommits, atStart.userCommits + 8);
}

// The status message lives in the store, not in the page, so switching tabs away and back keeps
// it.
TEST_F(LexiconTest, TheMessageSurvivesATabSwitch) {
  platform_.panels->answerOpenPanel(write("w.tsv", "测试词\tce shi ci\t5\n"));
  press("导入");
  const std::string message = shownStatus();
  ASSERT_FALSE(message.empty());
  root_->selectTab(PreferencesTab::general);
  root_->selectTab(PreferencesTab::lexicon);
  EXPECT_EQ(shownStatus(), message);
}

// An engine that answers the reset with false.
class RefusingLexicon final : public UserLexiconActions {
 public:
  bool hasEngine() const override { return true; }
  std::string importLexiconFile(const std::filesystem::path&) override { return ""; }
  std::optional<std::string> exportUserTSV() override { return "# header\n"; }
  // The reset returns false, and the page must turn that into a failure status.
  bool resetUserDict() override { return false; }
  void refreshStats() override {}
};

TEST_F(LexiconWithoutEngine, AResetTheEngineRefusesIsReportedAsFailed) {
  auto refusing = std::make_shared<RefusingLexicon>();
  root_ = PreferencesRootView::make(store_, PreferencesTab::lexicon, {[refusing] { return refusing; }, nullptr});
  press("清空");
  EXPECT_EQ(shownStatus(), "清空用户词库失败");
}

struct StatsCase {
  DictionaryStats stats;
  std::vector<std::string> lines;
};

// The seven DictionaryStats fields are set by position, and only five lines come out of them. The
// sixth field never appears: 6 and 99 are not shown. Values such as 9000000000000 and -1 are
// printed unchanged.
TEST_F(LexiconWithoutEngine, StatisticsLines) {
  const StatsCase cases[] = {
      {{}, {"系统词库词条数：0", "系统 Bigram 搭配：0", "用户自学习词条：0（累计上屏 0 次）", "用户上下文 Bigram：0",
            "自定义短语数：0"}},
      {{1, 2, 3, 4, 5, 6, 7}, {"系统词库词条数：1", "系统 Bigram 搭配：2", "用户自学习词条：3（累计上屏 4 次）",
                               "用户上下文 Bigram：5", "自定义短语数：7"}},
      {{9000000000000, -1, 12, 345, 0, 99, 0},
       {"系统词库词条数：9000000000000", "系统 Bigram 搭配：-1", "用户自学习词条：12（累计上屏 345 次）",
        "用户上下文 Bigram：0", "自定义短语数：0"}},
  };
  for (const auto& c : cases) {
    // Setting the store's stats changes both the page's lines and the rebuilt controls, without
    // reopening the window.
    store_->stats.set(c.stats);
    EXPECT_EQ(page()->statisticsLines(), c.lines);
    const auto list = root_->controls();
    std::vector<std::string> shown;
    for (const auto& m : findControls(list, ControlKind::text, [](const std::string&) { return true; })) {
      shown.push_back(m.control->label);
    }
    // The counters, then the note on the import formats; no status line
    // while the message is empty.
    std::vector<std::string> expected = c.lines;
    expected.push_back(LexiconSettingsView::importFormatsNote);
    EXPECT_EQ(shown, expected);
  }
}

}  // namespace
}  // namespace vorn::app
