// The lexicon page.
#include "preferences/lexicon_settings_view.h"

#include <cinttypes>
#include <cstdio>

#include "bridge/user_lexicon_actions.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace vorn::app {

namespace {

// Formats through PRId64 so the conversion matches std::int64_t on every platform; 32 bytes hold
// the longest value, the 20 characters of the minimum with its sign, plus the terminator.
std::string decimal(std::int64_t n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%" PRId64, n);
  return buffer;
}

}  // namespace

// Built once on the first call; the returned reference stays valid for the rest of the process, so
// callers may keep it.
const std::vector<std::string>& LexiconSettingsView::importExtensions() {
  static const std::vector<std::string> extensions{"scel", "yaml", "tsv", "txt"};
  return extensions;
}

// Reads the counters the store holds at this moment; the user-words line also folds in the commit
// count, so six counters make five lines.
std::vector<std::string> LexiconSettingsView::statisticsLines() const {
  const DictionaryStats& s = *store_->stats;
  return {
      "系统词库词条数：" + decimal(s.systemEntries),
      "系统 Bigram 搭配：" + decimal(s.systemBigrams),
      "用户自学习词条：" + decimal(s.userWords) + "（累计上屏 " + decimal(s.userCommits) + " 次）",
      "用户上下文 Bigram：" + decimal(s.userBigrams),
      "自定义短语数：" + decimal(s.customPhrases),
  };
}

// Without a lexicon nothing is refreshed and the page shows the counters it already had.
void LexiconSettingsView::onAppear() {
  // The new counters redraw the window: keep the lexicon for the call.
  if (const auto lexicon = lexicon_) lexicon->refreshStats();
}

void LexiconSettingsView::pickAndImportFile() {
  platform::OpenPanelOptions options;
  options.allowedExtensions = importExtensions();
  const auto file = platform_.panels->runOpenPanel(options);
  if (!file) return;
  // The import refreshes the counters, which redraws the window: keep the
  // store and the lexicon for the whole action.
  const auto store = store_;
  const auto lexicon = lexicon_;
  // Without a lexicon the message becomes engineMissing; otherwise the bridge's returned string is
  // shown as it is, whether the import worked or not.
  store->statusMessage.set(lexicon ? lexicon->importLexiconFile(*file) : std::string(engineMissing));
}

void LexiconSettingsView::exportUserLexicon() {
  const auto lexicon = lexicon_;
  // The export text is fetched before the save panel opens, so with no engine or no text the panel
  // never appears.
  const auto text = lexicon ? lexicon->exportUserTSV() : std::nullopt;
  if (!text) return;
  platform::SavePanelOptions options;
  options.nameFieldStringValue = exportFileName;
  const auto file = platform_.panels->runSavePanel(options);
  if (!file) return;
  const auto store = store_;
  // A non-empty error_code means the write failed; the message is then exportFailedPrefix followed
  // by the system's description of that error.
  if (const std::error_code ec = platform_.files->writeFileAtomically(*file, *text)) {
    store->statusMessage.set(exportFailedPrefix + ec.message());
    return;
  }
  // Only the chosen file's name, not its folder, goes into the message: exportedPrefix followed by
  // vorn_user_lexicon.tsv if the suggested name was kept.
  store->statusMessage.set(exportedPrefix + file->filename().string());
}

void LexiconSettingsView::clearUserLexicon() {
  const auto store = store_;
  const auto lexicon = lexicon_;
  // Unlike import and export, hasEngine is checked here, so a bridge without an engine gives
  // engineMissing instead of calling resetUserDict.
  if (!lexicon || !lexicon->hasEngine()) {
    store->statusMessage.set(engineMissing);
    return;
  }
  store->statusMessage.set(lexicon->resetUserDict() ? cleared : clearFailed);
}

std::vector<Control> LexiconSettingsView::controls() {
  using namespace controls;
  std::vector<Control> lines;
  // Each counter line becomes one plain text control, in the order statisticsLines returns.
  for (auto& line : statisticsLines()) lines.push_back(controls::text(std::move(line)));
  Control buttons =
      row({button("导入搜狗 .scel / Rime .yaml / .tsv 词库…", pageAction(&LexiconSettingsView::pickAndImportFile)),
           button("导出用户词库 (.tsv)…", pageAction(&LexiconSettingsView::exportUserLexicon)),
           button("清空用户自学习记录", pageAction(&LexiconSettingsView::clearUserLexicon), true,
                  ButtonRole::destructive)});
  buttons.spacing = 12;
  // The import button's title may be shortened to fit its row: the
  // formats it takes are named again in full beneath.
  std::vector<Control> actions{std::move(buttons), controls::text(importFormatsNote, TextStyle::captionSecondary)};
  // The status line is added only after some action has set a non-empty message.
  if (!store_->statusMessage->empty()) actions.push_back(controls::text(*store_->statusMessage, TextStyle::secondary));
  return {
      pageHeading(),
      groupBox("本地词库统计（纯本地存储，零云端上传）", std::move(lines), 6),
      groupBox("导入与备份", std::move(actions), 10),
  };
}

}  // namespace vorn::app
