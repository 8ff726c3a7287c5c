// The general page: the Shift-switch behaviour, candidates per page, the
// mode badge, and the applications that start in English.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "preferences/preferences_page.h"

namespace vorn::app {

class GeneralSettingsView final : public PreferencesPage {
 public:
  static constexpr std::int64_t minimumPageSize = 5;
  static constexpr std::int64_t maximumPageSize = 9;

  explicit GeneralSettingsView(std::shared_ptr<PreferencesStore> store) : PreferencesPage(std::move(store)) {}

  PreferencesTab tab() const override { return PreferencesTab::general; }
  std::vector<Control> controls() override;

  ShiftToggleOption shiftToggleAction() const;
  void setShiftToggleAction(ShiftToggleOption option);

  // The stored size, shown as stored even outside 5..9.
  std::int64_t pageSize() const;
  std::string pageSizeLabel() const;
  // A half of the stepper is enabled while the stored size lies beyond the
  // bound in its direction.
  bool canDecrementPageSize() const { return pageSize() > minimumPageSize; }
  bool canIncrementPageSize() const { return pageSize() < maximumPageSize; }
  void decrementPageSize();
  void incrementPageSize();
  // The stepper's result for one step from `stored`: always within 5..9.
  static std::int64_t steppedPageSize(std::int64_t stored, int delta);

  bool showHudBadge() const;
  void setShowHudBadge(bool on);

  const std::vector<std::string>& asciiDefaultApps() const;
  const std::string& newBundleId() const { return newBundleId_; }
  void setNewBundleId(std::string text) { newBundleId_ = std::move(text); }
  // "添加": appends the trimmed entry text unless it is empty or already
  // listed (exactly), saves, and empties the field; otherwise the field
  // keeps what was typed.
  void addBundleId();
  // "移除" of a row: removes every entry equal to `bundleId` and saves.
  void removeBundleId(const std::string& bundleId);

  // The warning line for a user file that failed to load (the store's
  // unreadableFiles): which file, that the window runs without it, and
  // where the next save keeps its bytes. Shown after a page's heading, here
  // for every such file, on the phrases page for the phrase file.
  static std::string unreadableFileText(const PreferencesStore& store, const std::filesystem::path& file);
  static Control unreadableFileNote(const PreferencesStore& store, const std::filesystem::path& file);

 private:
  std::string newBundleId_;
};

}  // namespace vorn::app
