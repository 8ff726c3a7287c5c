// The lexicon page: the dictionaries' counters, and import, export and
// clearing of the user lexicon through the engine bridge. Its one channel
// to the user is the store's statusMessage, shown under the buttons and
// kept for the life of the process. The engine calls and the panels block
// the window until they return.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "preferences/preferences_page.h"
#include "preferences/window_platform.h"

namespace vorn::app {

class UserLexiconActions;

class LexiconSettingsView final : public PreferencesPage {
 public:
  static constexpr char exportFileName[] = "vorn_user_lexicon.tsv";
  // The file types the import offers (the engine decides the format).
  static const std::vector<std::string>& importExtensions();
  // Shown under the buttons.
  static constexpr char importFormatsNote[] = "可导入：搜狗细胞词库 .scel、Rime 词典 .yaml、词表 .tsv / .txt";
  static constexpr char engineMissing[] = "引擎未就绪";
  static constexpr char cleared[] = "已清空用户词库";
  static constexpr char clearFailed[] = "清空用户词库失败";
  static constexpr char exportedPrefix[] = "已导出至 ";
  static constexpr char exportFailedPrefix[] = "导出失败：";

  // `lexicon` none: as without an engine. The open and save panels and the
  // exported file go through `platform`.
  LexiconSettingsView(std::shared_ptr<PreferencesStore> store, std::shared_ptr<UserLexiconActions> lexicon,
                      PreferencesPlatform platform = PreferencesPlatform::installed())
      : PreferencesPage(std::move(store)), lexicon_(std::move(lexicon)), platform_(std::move(platform)) {}

  PreferencesTab tab() const override { return PreferencesTab::lexicon; }
  std::vector<Control> controls() override;
  // The page comes on screen: the counters are read again, so that words
  // learned since (by typing) show.
  void onAppear() override;

  // The five counter lines, as shown.
  std::vector<std::string> statisticsLines() const;

  // The open panel for one file of the import types; the bridge's line for
  // the import of the file chosen becomes the message. Cancelled: nothing.
  void pickAndImportFile();
  // The engine's export text, saved under a name from the save panel as
  // UTF-8, atomically. No text or a cancelled panel: nothing at all.
  void exportUserLexicon();
  // Resets the user lexicon and says how it went: cleared, failed, or no
  // engine to clear.
  void clearUserLexicon();

 private:
  std::shared_ptr<UserLexiconActions> lexicon_;
  PreferencesPlatform platform_;
};

}  // namespace vorn::app
