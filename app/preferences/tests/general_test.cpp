// Tests of the general page.
#include "preferences/general_settings_view.h"

#include <gtest/gtest.h>

#include <limits>

#include "preferences_fixture.h"

namespace vorn::app::test {
namespace {

using Apps = std::vector<std::string>;

// Fixture for the general tab, opened from a config that holds only the English-mode app list and
// the page size.
class GeneralTest : public PreferencesFixture {
 protected:
  // The config is built with nlohmann::json, so any int64 page size, including both limits, is
  // stored exactly as given.
  std::shared_ptr<GeneralSettingsView> openWith(const Apps& apps, std::int64_t pageSize) {
    nlohmann::json j = {{"ascii_default_apps", apps}, {"page_size", pageSize}};
    open(j.dump());
    show(PreferencesTab::general);
    return page<GeneralSettingsView>();
  }
};

// Table-driven. Each case reopens the window from its own stored list and size, types into the
// entry field, runs one action and checks the list, the field, the size and the number of saves.
TEST_F(GeneralTest, ListEditsAndTheStepper) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  using Page = GeneralSettingsView;
  const auto add = [](Page& p) { p.addBundleId(); };
  const auto down = [](Page& p) { p.decrementPageSize(); };
  const auto up = [](Page& p) { p.incrementPageSize(); };
  // Holds the stored list and size, the typed text, the action, then the expected list, field
  // text, size and save count after the action.
  struct Case {
    const char* name;
    Apps stored;
    std::int64_t storedSize;
    std::string typed;
    std::function<void(Page&)> act;
    Apps apps;
    std::string field;
    std::int64_t size;
    std::size_t saves;  // an action that saves itself is saved again by the window
  };
  // Typed ids are trimmed, newline included, before adding, and the field is cleared. Duplicates
  // are judged after trimming and case-sensitively. A refused id leaves the field as typed.
  // Removal drops every exact match but keeps "A". The stepper stays within 5 to 9 and saves
  // nothing at a bound. A stored value outside that range is pulled into it: 100 becomes 9
  // whichever way it steps, 3 stepped up becomes 5, and the int64 limits give 9 and 5 without
  // overflowing.
  const Case cases[] = {
      {"trimmed", {"a"}, 7, "  com.x.Y \n", add, {"a", "com.x.Y"}, "", 7, 2},
      {"exact duplicate", {"com.x.Y"}, 7, "com.x.Y", add, {"com.x.Y"}, "com.x.Y", 7, 0},
      {"duplicate once trimmed", {"com.x.Y"}, 7, " com.x.Y\t", add, {"com.x.Y"}, " com.x.Y\t", 7, 0},
      {"another case", {"com.x.Y"}, 7, "COM.X.Y", add, {"com.x.Y", "COM.X.Y"}, "", 7, 2},
      {"spaces only", {"a"}, 7, "   ", add, {"a"}, "   ", 7, 0},
      {"removes every equal entry",
       {"a", "b", "a", "A"},
       7,
       "typed",
       [](Page& p) { p.removeBundleId("a"); },
       {"b", "A"},
       "typed",
       7,
       2},
      {"step down", {}, 7, "", down, {}, "", 6, 1},
      {"step up", {}, 7, "", up, {}, "", 8, 1},
      {"down at 5", {}, 5, "", down, {}, "", 5, 0},
      {"up at 9", {}, 9, "", up, {}, "", 9, 0},
      {"down from a stored 100", {}, 100, "", down, {}, "", 9, 1},
      {"up from a stored 100", {}, 100, "", up, {}, "", 9, 1},
      {"up from a stored 3", {}, 3, "", up, {}, "", 5, 1},
      {"up from the largest", {}, kMax, "", up, {}, "", 9, 1},
      {"down from the smallest", {}, kMin, "", down, {}, "", 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = openWith(c.stored, c.storedSize);
    // The field is filled before the action, because adding reads the typed id from it.
    p->setNewBundleId(c.typed);
    c.act(*p);
    EXPECT_EQ(p->asciiDefaultApps(), c.apps);
    EXPECT_EQ(p->newBundleId(), c.field);
    EXPECT_EQ(p->pageSize(), c.size);
    EXPECT_EQ(configSaves(), c.saves);
    // The saved config is inspected only when a save happened, and both keys must match the page
    // afterwards.
    if (c.saves > 0) {
      EXPECT_EQ(savedConfig()["ascii_default_apps"], nlohmann::json(c.apps));
      EXPECT_EQ(savedConfig()["page_size"], c.size);
    }
  }
}

// The label shows the stored size even outside 5 to 9, such as 100 or -3. Decrementing is off at
// or below 5, and incrementing is off at or above 9.
TEST_F(GeneralTest, TheStepperShowsTheStoredSizeAndWhichHalvesWork) {
  struct Case {
    std::int64_t stored;
    const char* label;
    bool canDown;
    bool canUp;
  };
  for (const Case& c : {Case{7, "每页候选词个数：7", true, true}, Case{5, "每页候选词个数：5", false, true},
                        Case{9, "每页候选词个数：9", true, false}, Case{100, "每页候选词个数：100", true, false},
                        Case{-3, "每页候选词个数：-3", false, true}}) {
    openWith({}, c.stored);
    const Control s = control(ControlKind::stepper, c.label);
    EXPECT_EQ(s.canDecrement, c.canDown) << c.stored;
    EXPECT_EQ(s.canIncrement, c.canUp) << c.stored;
  }
}

// Drives the page only through its controls. A known picker option is saved under
// shift_toggle_action. An unknown option changes nothing, so the save count stays at 1. Stepping
// up from the default 7 saves 8.
TEST_F(GeneralTest, ControlsReachTheStoreAndSaveAsTheWindowDoes) {
  open();
  show(PreferencesTab::general);
  const Control picker = control(ControlKind::picker, "按 Shift 切换中英文时");
  EXPECT_EQ(picker.options, (std::vector<PickerOption>{{"commit_raw_ascii", "上屏已输入英文并切换"},
                                                       {"commit_candidate", "上屏首候选中文并切换"},
                                                       {"discard_preedit", "清空未上屏字母并切换"}}));
  EXPECT_EQ(picker.selected, "commit_raw_ascii");
  picker.select("commit_candidate");
  EXPECT_EQ(savedConfig()["shift_toggle_action"], "commit_candidate");
  picker.select("no_such_option");
  EXPECT_EQ(configSaves(), 1u);

  control(ControlKind::stepper, "每页候选词个数：7").increment();
  EXPECT_EQ(savedConfig()["page_size"], 8);

  // Typing and pressing "添加" through the controls; the new row removes it.
  control(ControlKind::textField, "例如 org.gnome.Terminal").setText(" com.example.Editor ");
  EXPECT_EQ(control(ControlKind::textField, "例如 org.gnome.Terminal").text, " com.example.Editor ");
  control(ControlKind::button, "添加").action();
  EXPECT_EQ(control(ControlKind::textField, "例如 org.gnome.Terminal").text, "");
  const auto list = root_->controls();
  const auto removes = findControls(list, ControlKind::button, "移除");
  // There is one remove button per stored entry, and the new entry is appended, so the last
  // button's row belongs to it.
  ASSERT_EQ(removes.size(), store_->config->ascii_default_apps.size());
  const ControlMatch last = removes.back();
  ASSERT_TRUE(last.row);
  EXPECT_EQ(last.row->children.front().label, "com.example.Editor");
  EXPECT_EQ(last.row->children.front().textStyle, TextStyle::monospaced);
  // Pressing that row's remove button deletes the entry from the store and saves the shortened
  // list.
  last.control->action();
  EXPECT_EQ(std::count(store_->config->ascii_default_apps.begin(), store_->config->ascii_default_apps.end(),
                       "com.example.Editor"),
            0);
  EXPECT_EQ(savedConfig()["ascii_default_apps"], nlohmann::json(store_->config->ascii_default_apps));
}

// With no apps stored, the box holds a single row containing the text field followed by the add
// button.
TEST_F(GeneralTest, AnEmptyListShowsOnlyTheEntryRow) {
  openWith({}, 7);
  const auto list = root_->controls();
  ASSERT_EQ(list.size(), 3u);
  const Control& box = list[2];
  EXPECT_EQ(box.label, "分应用自动切换英文模式（应用 ID 或程序名）");
  ASSERT_EQ(box.children.size(), 1u);
  EXPECT_EQ(box.children[0].children.at(0).kind, ControlKind::textField);
  EXPECT_EQ(box.children[0].children.at(1).label, "添加");
}

// Files that could not be read: named where the user looks until the
// next save writes them.
TEST_F(GeneralTest, FilesThatCouldNotBeReadAreNamedUntilTheyAreSaved) {
  // The config holds a page size the reader cannot take, and the phrases text cannot be read in
  // full, so each file gets a warning note.
  open("{\"page_size\": \"nine\"}", "code\t\xFF\n");
  // Collects every text control that mentions ".bad". Each must be a warning caption with the
  // triangle symbol.
  const auto notes = [&] {
    std::vector<std::string> out;
    const std::vector<Control> list = root_->controls();
    for (const auto& m : findControls(list, ControlKind::text, [](const std::string& l) {
           return l.find(".bad") != std::string::npos;
         })) {
      EXPECT_EQ(m.control->textStyle, TextStyle::captionWarning);
      EXPECT_EQ(m.control->symbol, "exclamationmark.triangle.fill");
      out.push_back(m.control->label);
    }
    return out;
  };
  // Each note names the full path of the ".bad" copy inside the user directory.
  const std::string settingsNote = "无法读取设置文件 config.json，现按默认设置运行；下次保存设置时，原文件将另存为 " +
                                   (userDir_ / "config.json.bad").string();
  const std::string phrasesNote =
      "无法完整读取短语文件 custom_phrases.tsv，未读入的短语不在列表中；下次保存短语时，原文件将另存为 " +
      (userDir_ / "custom_phrases.tsv.bad").string();

  // The general tab shows both notes, the settings note first. The phrases tab shows only its own
  // note.
  show(PreferencesTab::general);
  EXPECT_EQ(notes(), (std::vector<std::string>{settingsNote, phrasesNote}));
  EXPECT_EQ(root_->controls().at(1).label, settingsNote);  // right under the heading
  root_->selectTab(PreferencesTab::phrases);
  EXPECT_EQ(notes(), std::vector<std::string>{phrasesNote});
  EXPECT_EQ(root_->controls().at(1).label, phrasesNote);

  // A phrase added: the phrase file is saved, kept aside first.
  control(ControlKind::textField, "缩写 (如 yx)").setText("yx");
  control(ControlKind::textField, "上屏文本").setText("游戏");
  control(ControlKind::button, "添加").action();
  EXPECT_TRUE(notes().empty());
  EXPECT_TRUE(std::filesystem::exists(userDir_ / "custom_phrases.tsv.bad"));
  root_->selectTab(PreferencesTab::general);
  EXPECT_EQ(notes(), std::vector<std::string>{settingsNote});

  // A setting changed: saved by the window, and the note goes.
  control(ControlKind::toggle, "切换中/英或简/繁时显示浮动提示徽标").setOn(false);
  EXPECT_TRUE(notes().empty());
  EXPECT_TRUE(std::filesystem::exists(userDir_ / "config.json.bad"));
  EXPECT_EQ(root_->controls().size(), 3u);
}

}  // namespace
}  // namespace vorn::app::test
