// The custom phrases page.
#include "preferences/custom_phrases_settings_view.h"

#include "preferences/general_settings_view.h"
#include "settings/custom_phrases_tsv.h"

namespace vorn::app {

// The code and text are checked in the form the file will hold them, so input that this conversion
// leaves empty adds nothing; the early return leaves both fields as typed.
void CustomPhrasesSettingsView::addPhrase() {
  std::string code = custom_phrases_tsv::fileCode(code_);
  std::string text = custom_phrases_tsv::fileText(text_);
  if (code.empty() || text.empty() || code.front() == '#') return;
  // A local strong reference keeps the store alive through the modify and the save, even if the
  // page's own reference is dropped while they run.
  const std::shared_ptr<PreferencesStore> store = store_;
  store->customPhrases.modify(
      [&](std::vector<CustomPhraseEntry>& list) { list.emplace_back(std::move(code), std::move(text), 1); });
  store->saveCustomPhrases();
  // The fields are emptied only after the entry is in the list and saved.
  code_.clear();
  text_.clear();
}

void CustomPhrasesSettingsView::deletePhrase(const platform::Uuid& id) {
  const std::shared_ptr<PreferencesStore> store = store_;
  store->customPhrases.modify(
      [&](std::vector<CustomPhraseEntry>& list) { std::erase_if(list, [&](const auto& e) { return e.id == id; }); });
  store->saveCustomPhrases();
}

std::vector<Control> CustomPhrasesSettingsView::controls() {
  using namespace controls;
  std::vector<Control> rows;
  for (const auto& entry : phrases()) {
    // Each row holds the code in an 80-wide monospaced column, the phrase, a spacer that pushes
    // the button to the end, and a delete action bound to that entry's id.
    rows.push_back(row({controls::text(entry.code, TextStyle::monospaced, 80), controls::text(entry.text), spacer(),
                        button("删除", pageAction(&CustomPhrasesSettingsView::deletePhrase, entry.id))}));
  }
  std::vector<Control> page{pageHeading()};
  // Only the phrase file's note appears here; the general page shows one for every unreadable
  // file.
  for (const auto& file : *store_->unreadableFiles) {
    if (file == store_->customPhrasesPath()) page.push_back(GeneralSettingsView::unreadableFileNote(*store_, file));
  }
  page.push_back(
      groupBox("新增短语", {row({textField("缩写 (如 yx)", textBinding(&CustomPhrasesSettingsView::code_), 120),
                                 textField("上屏文本", textBinding(&CustomPhrasesSettingsView::text_)),
                                 button("添加", pageAction(&CustomPhrasesSettingsView::addPhrase))})}));
  page.push_back(groupBox("已配置短语", std::move(rows), 6));
  return page;
}

}  // namespace vorn::app
