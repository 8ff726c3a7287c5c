// The pinyin page.
#include "preferences/pinyin_settings_view.h"

namespace vorn::app {

PinyinSchemaOption PinyinSettingsView::pinyinSchema() const { return store_->config->pinyin_schema; }

// Goes through the same binding the picker in controls uses, so a call here and a choice in the
// picker take one path into the config.
void PinyinSettingsView::setPinyinSchema(PinyinSchemaOption schema) {
  configBinding(store_, &VornAppConfig::pinyin_schema).set(schema);
}

bool PinyinSettingsView::isFuzzyOn(std::uint32_t bit) const { return (store_->config->fuzzy_flags & bit) != 0; }

void PinyinSettingsView::setFuzzy(std::uint32_t bit, bool on) { fuzzyBinding(bit).set(on); }

// Holds the store weakly: a binding that outlives the store reads false and drops writes instead
// of keeping the store alive.
Binding<bool> PinyinSettingsView::fuzzyBinding(std::uint32_t bit) {
  std::weak_ptr<PreferencesStore> weak = store_;
  return {[weak, bit] {
            auto s = weak.lock();
            return s && (s->config->fuzzy_flags & bit) != 0;
          },
          [weak, bit](bool on) {
            auto s = weak.lock();
            if (!s) return;
            // The mask is applied inside updateConfig to the current flags. For example, flags
            // 0b101 with bit 0b100 turned off become 0b001.
            updateConfig(*s, [&](VornAppConfig& c) {
              if (on) {
                c.fuzzy_flags |= bit;
              } else {
                c.fuzzy_flags &= ~bit;
              }
            });
          }};
}

std::vector<Control> PinyinSettingsView::controls() {
  using namespace controls;
  std::vector<Control> fuzzy;
  // Adds one toggle per entry of kFuzzyOptions, laid out in rows of fuzzyColumns, so the twelve
  // entries fill four rows.
  for (const auto& option : kFuzzyOptions) fuzzy.push_back(toggle(std::string(option.label), fuzzyBinding(option.bit)));
  return {
      pageHeading(),
      groupBox("输入方案", {optionPicker("拼音方案", configBinding(store_, &VornAppConfig::pinyin_schema))}),
      groupBox("模糊音设置", {grid(fuzzyColumns, 10, std::move(fuzzy))}),
  };
}

std::vector<Control> SmartInputSettingsView::controls() {
  using namespace controls;
  std::vector<Control> toggles;
  // Each toggle binds directly to its bool field through the member pointer, in kSmartToggles
  // order.
  for (const auto& t : kSmartToggles) toggles.push_back(toggle(std::string(t.label), configBinding(store_, t.field)));
  return {pageHeading(), groupBox("效率与标点", std::move(toggles), 10)};
}

}  // namespace vorn::app
