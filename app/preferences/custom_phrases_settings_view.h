// The custom phrases page: a code and a text field with "添加", and the
// list of phrases, each with "删除". Every change of the list is saved at
// once to custom_phrases.tsv and handed to the engine.
#pragma once

#include <string>
#include <vector>

#include "platform/uuid.h"
#include "preferences/preferences_page.h"

namespace vorn::app {

class CustomPhrasesSettingsView final : public PreferencesPage {
 public:
  explicit CustomPhrasesSettingsView(std::shared_ptr<PreferencesStore> store) : PreferencesPage(std::move(store)) {}

  PreferencesTab tab() const override { return PreferencesTab::phrases; }
  std::vector<Control> controls() override;

  const std::string& code() const { return code_; }
  void setCode(std::string code) { code_ = std::move(code); }
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const std::vector<CustomPhraseEntry>& phrases() const { return *store_->customPhrases; }

  // "添加": appends the code and text as the file will hold them (trimmed,
  // tabs and line breaks as spaces, the code lower-cased) with a fresh id
  // and rank 1, saves, and empties both fields. An empty code or text, or
  // a code starting with "#" (the file would read it back as a comment),
  // adds nothing and keeps both fields.
  void addPhrase();
  // "删除" of a row: removes the entry with `id` and saves.
  void deletePhrase(const platform::Uuid& id);

 private:
  std::string code_;
  std::string text_;
};

}  // namespace vorn::app
