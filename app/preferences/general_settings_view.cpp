// The general page.
#include "preferences/general_settings_view.h"

#include <algorithm>

#include "platform/unicode_text.h"

namespace vorn::app {

ShiftToggleOption GeneralSettingsView::shiftToggleAction() const { return store_->config->shift_toggle_action; }

void GeneralSettingsView::setShiftToggleAction(ShiftToggleOption option) {
  // The change goes through the same config binding that the page's picker uses.
  configBinding(store_, &VornAppConfig::shift_toggle_action).set(option);
}

std::int64_t GeneralSettingsView::pageSize() const { return store_->config->page_size; }

// A stored 7 gives "每页候选词个数：7"; a stored size outside 5..9 is shown as it is.
std::string GeneralSettingsView::pageSizeLabel() const { return "每页候选词个数：" + std::to_string(pageSize()); }

std::int64_t GeneralSettingsView::steppedPageSize(std::int64_t stored, int delta) {
  // Brought next to the range first, so that no stored value overflows.
  const std::int64_t near = std::clamp(stored, minimumPageSize - 1, maximumPageSize + 1);
  // Worked through: stored 100 with -1 clamps to 10, then 9; stored 2 with +1 clamps to 4, then 5;
  // stored 7 with -1 gives 6.
  return std::clamp(near + delta, minimumPageSize, maximumPageSize);
}

void GeneralSettingsView::decrementPageSize() {
  // The step starts from the size as stored now, not from the label that was shown.
  configBinding(store_, &VornAppConfig::page_size).set(steppedPageSize(pageSize(), -1));
}

void GeneralSettingsView::incrementPageSize() {
  configBinding(store_, &VornAppConfig::page_size).set(steppedPageSize(pageSize(), +1));
}

bool GeneralSettingsView::showHudBadge() const { return store_->config->show_hud_badge; }

void GeneralSettingsView::setShowHudBadge(bool on) { configBinding(store_, &VornAppConfig::show_hud_badge).set(on); }

const std::vector<std::string>& GeneralSettingsView::asciiDefaultApps() const {
  return store_->config->ascii_default_apps;
}

void GeneralSettingsView::addBundleId() {
  // Only whitespace and line breaks at the ends are trimmed; case is kept, so the duplicate check
  // below compares exactly.
  const std::string entry(platform::text::trimWhitespaceAndLineBreaks(newBundleId_));
  if (entry.empty()) return;
  const auto& apps = asciiDefaultApps();
  // A duplicate returns before any save, so the field keeps its text, just as for an empty entry.
  if (std::find(apps.begin(), apps.end(), entry) != apps.end()) return;
  // The store may be left by everything that runs on the way: keep it.
  const std::shared_ptr<PreferencesStore> store = store_;
  updateConfig(*store, [&](VornAppConfig& c) { c.ascii_default_apps.push_back(entry); });
  // The field is cleared only after the config has been changed, saved and synced.
  store->saveAndSyncConfig();
  newBundleId_.clear();
}

void GeneralSettingsView::removeBundleId(const std::string& bundleId) {
  const std::shared_ptr<PreferencesStore> store = store_;
  // Every entry equal to the id is removed; an id that is not listed changes nothing, but the
  // config is still saved and synced.
  updateConfig(*store, [&](VornAppConfig& c) { std::erase(c.ascii_default_apps, bundleId); });
  store->saveAndSyncConfig();
}

std::string GeneralSettingsView::unreadableFileText(const PreferencesStore& store, const std::filesystem::path& file) {
  // This is the path the next save moves the unreadable file to, quoted in the warning so the user
  // can find the kept bytes.
  const std::filesystem::path kept = store.setAsidePath(file);
  const std::string name = file.filename().string();
  // The phrase file gets its own wording because its partly read list still shows; any other file
  // is reported as settings running on defaults.
  if (file == store.customPhrasesPath()) {
    return "无法完整读取短语文件 " + name + "，未读入的短语不在列表中；下次保存短语时，原文件将另存为 " + kept.string();
  }
  return "无法读取设置文件 " + name + "，现按默认设置运行；下次保存设置时，原文件将另存为 " + kept.string();
}

Control GeneralSettingsView::unreadableFileNote(const PreferencesStore& store, const std::filesystem::path& file) {
  return controls::symbolText("exclamationmark.triangle.fill", SymbolTint::orange, unreadableFileText(store, file),
                              TextStyle::captionWarning);
}

std::vector<Control> GeneralSettingsView::controls() {
  using namespace controls;
  std::vector<Control> apps;
  // Each listed application becomes a row whose remove action is bound to that id.
  for (const auto& id : asciiDefaultApps()) {
    apps.push_back(row({text(id, TextStyle::monospaced), spacer(),
                        button("移除", pageAction(&GeneralSettingsView::removeBundleId, id))}));
  }
  // The entry field and its add button come last, after all the listed applications.
  apps.push_back(row({textField("例如 org.gnome.Terminal", textBinding(&GeneralSettingsView::newBundleId_)),
                      button("添加", pageAction(&GeneralSettingsView::addBundleId))}));

  std::vector<Control> page{pageHeading()};
  // Every unreadable file gets a note here, the phrase file included.
  for (const auto& file : *store_->unreadableFiles) page.push_back(unreadableFileNote(*store_, file));
  page.push_back(
      groupBox("输入与切换",
               {optionPicker("按 Shift 切换中英文时", configBinding(store_, &VornAppConfig::shift_toggle_action)),
                stepper(pageSizeLabel(), canDecrementPageSize(), canIncrementPageSize(),
                        pageAction(&GeneralSettingsView::decrementPageSize),
                        pageAction(&GeneralSettingsView::incrementPageSize)),
                toggle("切换中/英或简/繁时显示浮动提示徽标", configBinding(store_, &VornAppConfig::show_hud_badge))},
               12));
  page.push_back(groupBox("分应用自动切换英文模式（应用 ID 或程序名）", std::move(apps), 8));
  return page;
}

}  // namespace vorn::app
