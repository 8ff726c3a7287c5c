// Tests of the headless overlay windows' services.
#include "platform/headless/overlay_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::app::platform {
namespace {

// Only the addresses of these ints matter, used as distinct view identities; their values are
// never read.
const int kViewA = 0;
const int kViewB = 1;
const int kViewC = 2;

// Each popUpMenu call uses up one scripted index; index 2 is "b", since the separator takes index
// 1.
TEST(HeadlessOverlayUi, AnswersMenusFromItsScriptAndRecordsThem) {
  auto ui = std::make_shared<HeadlessOverlayUi>();
  const PopUpMenu menu{"截图", {PopUpMenuItem::item("a"), PopUpMenuItem::separator(), PopUpMenuItem::item("b")}};
  ui->answerNextMenu(2);
  ui->answerNextMenu(1);   // a separator cannot be chosen
  ui->answerNextMenu(7);   // nor an item that is not there
  EXPECT_EQ(ui->popUpMenu(&kViewA, menu, {3, 4}), 2u);
  // The separator's index answers nullopt but still uses up its script slot.
  EXPECT_EQ(ui->popUpMenu(&kViewA, menu, {3, 4}), std::nullopt);
  EXPECT_EQ(ui->popUpMenu(&kViewA, menu, {3, 4}), std::nullopt);
  EXPECT_EQ(ui->popUpMenu(&kViewB, menu, {5, 6}), std::nullopt);  // script used up: dismissed
  // All four calls are recorded, the dismissed ones included, each with its view, menu and
  // location.
  ASSERT_EQ(ui->menus().size(), 4u);
  EXPECT_EQ(ui->menus()[3].view, &kViewB);
  EXPECT_EQ(ui->menus()[3].menu, menu);
  EXPECT_EQ(ui->menus()[3].location, (Point{5, 6}));

  // No cursor at first; cursors() keeps every shape set, in order, while cursor() gives the last
  // one.
  EXPECT_FALSE(ui->cursor());
  ui->setCursor(CursorShape::openHand);
  ui->setCursor(CursorShape::crosshair);
  EXPECT_EQ(ui->cursor(), CursorShape::crosshair);
  EXPECT_EQ(ui->cursors(), (std::vector<CursorShape>{CursorShape::openHand, CursorShape::crosshair}));
}

TEST(HeadlessOverlayUi, FieldThatLosesTheKeysEndsItsEditingButRemovalIsQuiet) {
  auto ui = std::make_shared<HeadlessOverlayUi>();
  std::vector<std::string> log;
  TextFieldCallbacks callbacks;
  callbacks.action = [&] { log.push_back("action"); };
  callbacks.didEndEditing = [&] { log.push_back("end"); };
  callbacks.doCommand = [&](TextFieldCommand c) {
    log.push_back(c == TextFieldCommand::cancel ? "cancel" : "other");
    return c == TextFieldCommand::cancel;
  };
  TextFieldStyle style;
  style.frame = Rect(1, 2, 220, 26);
  // showTextField returns the same field that openTextField later finds for the view.
  auto shown = ui->showTextField(&kViewA, style, callbacks);
  auto field = ui->openTextField(&kViewA);
  ASSERT_EQ(field, shown);
  EXPECT_EQ(field->style(), style);
  EXPECT_FALSE(field->isFirstResponder());  // not until asked

  field->becomeFirstResponder();
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(ui->firstResponderField(&kViewA), field);
  // The field holding the keys does not make its view the first responder.
  EXPECT_FALSE(ui->viewIsFirstResponder(&kViewA));
  field->type("ab");
  field->type("c");
  EXPECT_EQ(field->text(), "abc");
  // Return calls action; escape goes through doCommand as cancel, which answers true, while other
  // answers false.
  field->pressReturn();
  EXPECT_TRUE(field->pressEscape());
  EXPECT_FALSE(field->sendCommand(TextFieldCommand::other));
  ui->makeFirstResponder(&kViewB);  // another window: this one keeps its field
  EXPECT_TRUE(field->isFirstResponder());
  // Handing the keys back to the view ends the field's editing, which logs "end" once.
  ui->makeFirstResponder(&kViewA);
  EXPECT_TRUE(ui->viewIsFirstResponder(&kViewA));
  EXPECT_EQ(log, (std::vector<std::string>{"action", "cancel", "other", "end"}));

  field->becomeFirstResponder();
  // Removing twice is harmless, and removal sends no end of editing even though the field had the
  // keys.
  field->remove();
  field->remove();
  EXPECT_TRUE(field->isRemoved());
  EXPECT_FALSE(ui->firstResponderField(&kViewA));
  EXPECT_FALSE(ui->openTextField(&kViewA));
  ui->makeFirstResponder(&kViewA);
  // After removal, typing, return and endEditing change neither the text nor the log.
  field->type("x");
  field->pressReturn();
  field->endEditing();
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(log.size(), 4u);  // nothing more reported

  // A view marked as not in a window cannot become first responder.
  ui->setInWindow(&kViewC, false);
  EXPECT_FALSE(ui->makeFirstResponder(&kViewC));
  EXPECT_FALSE(ui->viewIsFirstResponder(&kViewC));
}

TEST(HeadlessOverlayUi, OneOverlayWindowHasTheKeysAtATime) {
  auto ui = std::make_shared<HeadlessOverlayUi>();
  OverlayWindowStyle style;
  style.frame = Rect(0, 0, 100, 80);
  auto a = ui->makeOverlayWindow(style);
  style.frame = Rect(100, 0, 100, 80);
  auto b = ui->makeOverlayWindow(style);
  EXPECT_FALSE(a->isVisible());
  a->makeKeyAndOrderFront();
  EXPECT_TRUE(a->isKey());
  b->makeKeyAndOrderFront();
  EXPECT_TRUE(b->isKey());
  EXPECT_FALSE(a->isKey());
  // windows() keeps creation order, so index 1 is b.
  EXPECT_EQ(ui->keyWindow(), ui->windows()[1]);
  // Points convert into the window's own coordinates.
  EXPECT_EQ(b->convertFromScreen({130, 20}), (Point{30, 20}));
  // Ordering out the key window leaves none with the keys; a closed one
  // cannot take them back.
  b->close();
  // b's frame starts at x 100, so screen point (130, 20) becomes (30, 20); closing b then takes
  // the keys from it.
  EXPECT_FALSE(b->isKey());
  EXPECT_FALSE(ui->keyWindow());
  b->makeKey();
  EXPECT_FALSE(b->isKey());
  // makeKeyAndOrderFront logs front and key, and close logs out and close; the refused makeKey
  // adds nothing.
  EXPECT_EQ(ui->windows()[1]->log(), (std::vector<std::string>{"front", "key", "out", "close"}));
}

TEST(HeadlessOverlayUi, ChildViewsTakeClicksOnlyWhileShown) {
  struct Content final : PanelContent {
    Size fittingSize() override { return {10, 10}; }
    void draw(cairo_t*) override {}
    // Counts the click and always claims it.
    bool click(Point) override { return ++clicks > 0; }
    int clicks = 0;
  };
  auto ui = std::make_shared<HeadlessOverlayUi>();
  auto window = std::dynamic_pointer_cast<HeadlessOverlayWindow>(ui->makeOverlayWindow({}));
  auto content = std::make_shared<Content>();
  auto view = window->addChildView(content);
  auto child = window->childViews().at(0);
  // New child views start hidden.
  EXPECT_TRUE(view->isHidden());
  // A hidden child refuses the click before it reaches the content.
  EXPECT_FALSE(child->clickAt({1, 1}));
  view->setHidden(false);
  EXPECT_TRUE(child->clickAt({1, 1}));
  view->removeFromSuperview();
  // Once removed, the child refuses clicks and leaves the list, so the content saw exactly one
  // click.
  EXPECT_FALSE(child->clickAt({1, 1}));
  EXPECT_TRUE(window->childViews().empty());
  EXPECT_EQ(content->clicks, 1);
}

}  // namespace
}  // namespace vorn::app::platform
