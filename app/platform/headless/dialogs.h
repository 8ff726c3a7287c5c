// Dialogs for tests. A save panel begun stays open, holding its
// completion, until the test answers it; modal panels and alerts are
// answered from a script. Everything shown is recorded.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/dialogs.h"

namespace vorn::app::platform {

class HeadlessPanels final : public Panels {
 public:
  void beginSavePanel(const SavePanelOptions& options, SavePanelCompletion completion) override {
    shown_.push_back(options);
    pending_.push_back(std::move(completion));
  }
  std::optional<std::filesystem::path> runOpenPanel(const OpenPanelOptions& options) override {
    openPanels_.push_back(options);
    return nextAnswer(openAnswers_);
  }
  std::optional<std::filesystem::path> runSavePanel(const SavePanelOptions& options) override {
    modalSavePanels_.push_back(options);
    return nextAnswer(saveAnswers_);
  }
  // The answer of the next modal open or save panel (none: cancelled);
  // without a scripted answer a modal panel is cancelled.
  void answerOpenPanel(std::optional<std::filesystem::path> file) { openAnswers_.push_back(std::move(file)); }
  void answerSavePanel(std::optional<std::filesystem::path> file) { saveAnswers_.push_back(std::move(file)); }
  // The options of every modal panel run, in order.
  const std::vector<OpenPanelOptions>& openPanels() const { return openPanels_; }
  const std::vector<SavePanelOptions>& modalSavePanels() const { return modalSavePanels_; }

  // The options of every save panel begun, in order.
  const std::vector<SavePanelOptions>& savePanels() const { return shown_; }
  // How many save panels are open.
  std::size_t openCount() const { return pending_.size(); }
  // Closes the oldest open panel with `file` (none: cancelled) and runs its
  // completion. False when no panel is open.
  bool completeSavePanel(std::optional<std::filesystem::path> file) {
    if (pending_.empty()) return false;
    auto completion = std::move(pending_.front());
    pending_.pop_front();
    if (completion) completion(std::move(file));
    return true;
  }

 private:
  using Answers = std::deque<std::optional<std::filesystem::path>>;
  static std::optional<std::filesystem::path> nextAnswer(Answers& answers) {
    if (answers.empty()) return std::nullopt;
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }

  std::vector<SavePanelOptions> shown_;
  std::deque<SavePanelCompletion> pending_;
  std::vector<OpenPanelOptions> openPanels_;
  std::vector<SavePanelOptions> modalSavePanels_;
  Answers openAnswers_;
  Answers saveAnswers_;
};

class ScriptedAlerts final : public AlertService {
 public:
  // Answers the next alert with the button `index`; without a scripted
  // answer an alert is answered with its last button.
  void answerNext(std::size_t index) { answers_.push_back(index); }
  std::size_t runModal(const Alert& alert) override {
    shown_.push_back(alert);
    std::size_t answer = alert.buttons.empty() ? 0 : alert.buttons.size() - 1;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    return answer;
  }
  const std::vector<Alert>& shown() const { return shown_; }

 private:
  std::deque<std::size_t> answers_;
  std::vector<Alert> shown_;
};

}  // namespace vorn::app::platform
