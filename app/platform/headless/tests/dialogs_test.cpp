// Tests of the headless dialogs.
#include "platform/headless/dialogs.h"

#include <gtest/gtest.h>

#include "platform/headless/focus.h"

namespace vorn::app::platform {
namespace {

// Each panel kind consumes its own script in order; once the script is used up, a run answers
// nullopt as a cancel.
TEST(HeadlessModalPanels, AnswerFromTheScriptInOrderThenCancel) {
  HeadlessPanels panels;
  panels.answerOpenPanel("/tmp/a.tsv");
  // A scripted nullopt is a cancel that still uses up one slot of the save script.
  panels.answerSavePanel(std::nullopt);
  panels.answerSavePanel("/tmp/out.tsv");
  OpenPanelOptions open;
  open.allowedExtensions = {"scel", "tsv"};
  EXPECT_EQ(panels.runOpenPanel(open), std::filesystem::path("/tmp/a.tsv"));
  EXPECT_EQ(panels.runOpenPanel(open), std::nullopt);  // nothing scripted: cancelled
  SavePanelOptions save;
  save.nameFieldStringValue = "x.tsv";
  EXPECT_EQ(panels.runSavePanel(save), std::nullopt);
  EXPECT_EQ(panels.runSavePanel(save), std::filesystem::path("/tmp/out.tsv"));
  // Every run's options are recorded, including the cancelled second run.
  EXPECT_EQ(panels.openPanels(), (std::vector<OpenPanelOptions>{open, open}));
  EXPECT_EQ(panels.modalSavePanels().size(), 2u);
  // runSavePanel records into modalSavePanels, kept apart from savePanels.
  EXPECT_TRUE(panels.savePanels().empty());  // the modal ones are not the begun ones
}

// A responder whose willingness to take focus and to give it up can be switched, and which counts
// every request to resign.
class Field : public Responder {
 public:
  bool acceptsFirstResponder() const override { return accepts; }
  bool resignFirstResponder() override {
    ++resigned;
    return letGo;
  }
  bool accepts = true;
  bool letGo = true;
  int resigned = 0;
};

TEST(HeadlessFocusHost, AsksTheHolderToResignAndRefusesViewsThatDoNotAccept) {
  HeadlessFocusHost host;
  auto a = std::make_shared<Field>();
  auto b = std::make_shared<Field>();
  auto deaf = std::make_shared<Field>();
  deaf->accepts = false;
  EXPECT_TRUE(host.makeFirstResponder(a));
  // Making the current holder first responder again succeeds without asking it to resign.
  EXPECT_TRUE(host.makeFirstResponder(a));  // already there: nobody asked
  EXPECT_EQ(a->resigned, 0);
  EXPECT_FALSE(host.makeFirstResponder(deaf));
  EXPECT_EQ(host.firstResponder(), a);
  a->letGo = false;
  // The holder refuses to resign, so b is refused and a keeps focus.
  EXPECT_FALSE(host.makeFirstResponder(b));
  EXPECT_EQ(host.firstResponder(), a);
  a->letGo = true;
  EXPECT_TRUE(host.makeFirstResponder(nullptr));
  // Two resign requests: the refused one for b and the accepted one for nullptr.
  EXPECT_EQ(a->resigned, 2);
  EXPECT_EQ(host.firstResponder(), nullptr);
  // Five requests are recorded, including the repeat and the two refusals.
  EXPECT_EQ(host.requests().size(), 5u);
}

}  // namespace
}  // namespace vorn::app::platform
