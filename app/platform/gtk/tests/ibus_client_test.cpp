// Tests of the pieces of the IBus engine that need no daemon.
#include "platform/gtk/ibus_client.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn::app::platform {
namespace {

TEST(IBusClient, ProgramNameIsWhatFollowsTheModulesPrefix) {
  EXPECT_EQ(programNameFromIBusClient("gtk3-im:gedit"), "gedit");
  EXPECT_EQ(programNameFromIBusClient("xim:org.example:odd"), "org.example:odd");
  EXPECT_EQ(programNameFromIBusClient("fake"), "");
  EXPECT_EQ(programNameFromIBusClient(""), "");
  EXPECT_EQ(programNameFromIBusClient("gtk3-im:"), "");
}

TEST(IBusClient, CaretOffsetsCountCharactersNotUtf16Units) {
  EXPECT_EQ(charactersInUtf16Prefix("ni'hao", 3), 3u);
  EXPECT_EQ(charactersInUtf16Prefix("你好ma", 2), 2u);
  EXPECT_EQ(charactersInUtf16Prefix("𠀀a", 2), 1u);  // one scalar outside the BMP is two units
  EXPECT_EQ(charactersInUtf16Prefix("𠀀a", 3), 2u);
  EXPECT_EQ(charactersInUtf16Prefix("abc", 99), 3u);
  EXPECT_EQ(charactersInUtf16Prefix("abc", -1), 0u);
  EXPECT_EQ(charactersInUtf16Prefix("a\xff" "b", 3), 3u);  // a stray byte counts once
}

TEST(IBusClient, TheCaretStaysWhereTheCompositionBeganWhileItShows) {
  CaretTracker t;
  EXPECT_TRUE(t.caret().isEmpty());
  t.cursorMoved(Rect(109, 101, 0, 20));
  EXPECT_EQ(t.caret(), Rect(109, 101, 1, 20));  // a zero-width caret is one unit wide
  t.markedTextShown(true);
  t.cursorMoved(Rect(117, 101, 0, 20));  // the client follows the preedit
  t.cursorMoved(Rect(0, 0, 0, 0));       // focus noise
  EXPECT_EQ(t.caret(), Rect(109, 101, 1, 20));
  t.markedTextShown(false);
  EXPECT_EQ(t.caret(), Rect(117, 101, 1, 20));
  // A composition that began before any report takes the first one.
  CaretTracker late;
  late.markedTextShown(true);
  late.cursorMoved(Rect(50, 60, 0, 18));
  late.cursorMoved(Rect(58, 60, 0, 18));
  EXPECT_EQ(late.caret(), Rect(50, 60, 1, 18));
}

struct Target final : ActionTarget {
  std::vector<std::string> ran;
  bool performAction(std::string_view action) override {
    ran.emplace_back(action);
    return true;
  }
};

TEST(IBusClient, MenuItemsBecomePropertiesAndTheirKeysFindThemAgain) {
  auto target = std::make_shared<Target>();
  Menu menu{"Vorn输入法", {}};
  menu.items.push_back(MenuItem{"切换到英文模式 (Shift)", "menuToggleInputMode", target, ""});
  menu.items.push_back(MenuItem::separatorItem());
  menu.items.push_back(MenuItem{"Vorn输入法偏好设置…", "menuOpenPreferences", target, ","});
  const auto props = menuProperties(menu);
  ASSERT_EQ(props.size(), 3u);
  EXPECT_EQ(props[0].key, "menu.0");
  EXPECT_EQ(props[0].label, "切换到英文模式 (Shift)");
  EXPECT_TRUE(props[1].separator);
  EXPECT_EQ(props[2].key, "menu.2");

  const MenuItem* item = menuItemForProperty(menu, "menu.2");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->perform());
  EXPECT_EQ(target->ran, (std::vector<std::string>{"menuOpenPreferences"}));
  for (const char* key : {"menu.1", "menu.3", "menu.", "menu.-1", "menu.1x", "other.0", "menu.99999999"}) {
    EXPECT_EQ(menuItemForProperty(menu, key), nullptr) << key;
  }
}

}  // namespace
}  // namespace vorn::app::platform

namespace vorn::app::platform {
namespace {

TEST(IBusClient, TheClientIsNamedByItsDesktopEntryWhereOneIsKnown) {
  const std::vector<DesktopEntryFacts> entries{
      {"org.gnome.TextEditor", "", "gnome-text-editor"},
      {"org.kde.konsole", "", "/usr/bin/konsole"},
      {"code", "Code", "/usr/share/code/code"},
      {"Alacritty", "Alacritty", "alacritty"},
      {"org.wezfurlong.wezterm", "org.wezfurlong.wezterm", "wezterm-gui"},
      {"gedit", "", "gedit"},
  };
  struct Case {
    const char* program;
    const char* identity;
  };
  const Case cases[] = {
      {"org.gnome.TextEditor", "org.gnome.TextEditor"},  // the program calls itself by its id
      {"gnome-text-editor", "org.gnome.TextEditor"},     // its executable
      {"konsole", "org.kde.konsole"},                    // an executable given as a path
      {"code", "code"},
      {"alacritty", "Alacritty"},                        // window class, ignoring case, before the executable
      {"wezterm-gui", "org.wezfurlong.wezterm"},
      {"gnome-terminal-server", "gnome-terminal-server"},  // no entry: the program name
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(clientIdentity(c.program, entries), c.identity) << c.program;
  EXPECT_EQ(clientIdentity("gedit", {}), "gedit");
}

}  // namespace
}  // namespace vorn::app::platform
