// Tests of the custom phrases page.
#include "preferences/custom_phrases_settings_view.h"

#include <gtest/gtest.h>

#include "preferences_fixture.h"
#include "settings/custom_phrases_tsv.h"

namespace vorn::app::test {
namespace {

const std::string kHeader = std::string(custom_phrases_tsv::kHeader) + "\n";

class PhrasesTest : public PreferencesFixture {
 protected:
  std::shared_ptr<CustomPhrasesSettingsView> openWith(const std::string& phrases) {
    open("", phrases);
    show(PreferencesTab::phrases);
    return page<CustomPhrasesSettingsView>();
  }
  void add(const std::string& code, const std::string& text) {
    auto p = page<CustomPhrasesSettingsView>();
    p->setCode(code);
    p->setText(text);
    p->addPhrase();
  }
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (const auto& e : *store_->customPhrases) out.push_back(e.code + "|" + e.text + "|" + std::to_string(e.rank));
    return out;
  }
};

TEST_F(PhrasesTest, AddCleansTheFieldsAndSaves) {
  auto p = openWith("# c\n");
  // Through the controls, as the window does.
  control(ControlKind::textField, "缩写 (如 yx)").setText("  MyAddr \n");
  control(ControlKind::textField, "上屏文本").setText("  Vorn Road 1 ");
  EXPECT_EQ(control(ControlKind::textField, "缩写 (如 yx)").width, 120);
  control(ControlKind::button, "添加").action();
  EXPECT_EQ(listed(), (std::vector<std::string>{"myaddr|Vorn Road 1|1"}));
  EXPECT_EQ(p->code(), "");
  EXPECT_EQ(p->text(), "");
  EXPECT_EQ(phraseSaves(), 1u);
  EXPECT_EQ(configSaves(), 0u);
  EXPECT_EQ(savedPhrases(), kHeader + "myaddr\tVorn Road 1\t1\n");
}

TEST_F(PhrasesTest, TheSameCodeTwiceKeepsBothWithTheirOwnIds) {
  openWith("# c\n");
  add("yx", "a@b.c");
  add("yx", "a@b.c");
  EXPECT_EQ(listed(), (std::vector<std::string>{"yx|a@b.c|1", "yx|a@b.c|1"}));
  EXPECT_NE((*store_->customPhrases)[0].id, (*store_->customPhrases)[1].id);
  EXPECT_EQ(savedPhrases(), kHeader + "yx\ta@b.c\t1\nyx\ta@b.c\t1\n");
}

// Refused: nothing added, nothing saved, both fields as typed. A code
// starting with "#" would be read back as a comment and lost.
TEST_F(PhrasesTest, EmptyOrCommentCodesAndEmptyTextsAreRefused) {
  const std::pair<std::string, std::string> refused[] = {
      {"   ", "text"}, {"yx", ""}, {"yx", " \n\t"}, {"", ""}, {"#yx", "text"}, {"  #YX", "text"}, {"\t#", "x"},
  };
  for (const auto& [code, text] : refused) {
    SCOPED_TRACE(code + "/" + text);
    auto p = openWith("# c\nold\tOld\t3\n");
    add(code, text);
    EXPECT_EQ(listed(), (std::vector<std::string>{"old|Old|3"}));
    EXPECT_EQ(p->code(), code);
    EXPECT_EQ(p->text(), text);
    EXPECT_EQ(phraseSaves(), 0u);
  }
}

// Tabs and line breaks become spaces before the entry is added, so the list
// shows what the file holds and what a restart reads back.
TEST_F(PhrasesTest, TabsAndLineBreaksBecomeSpacesInTheList) {
  openWith("# c\n");
  add("a\tB", "line one\nline\ttwo\r\nend");
  add("x#y", "#hash inside");  // a "#" after the first character is text like any other
  EXPECT_EQ(listed(), (std::vector<std::string>{"a b|line one line two  end|1", "x#y|#hash inside|1"}));
  const auto reread = custom_phrases_tsv::parse(savedPhrases());
  ASSERT_EQ(reread.size(), 2u);
  for (std::size_t i = 0; i < reread.size(); ++i) {
    EXPECT_EQ(reread[i].code, (*store_->customPhrases)[i].code);
    EXPECT_EQ(reread[i].text, (*store_->customPhrases)[i].text);
  }
}

TEST_F(PhrasesTest, DeletingKeepsTheOrderAndTheLastLeavesTheHeader) {
  auto p = openWith("# c\nAa\tfirst\t2\nbb\tsecond\t1\ncc\tthird\t5\n");
  // Read as stored, capitals included; written lower-cased.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Aa|first|2", "bb|second|1", "cc|third|5"}));
  const auto list = root_->controls();
  const auto deletes = findControls(list, ControlKind::button, "删除");
  ASSERT_EQ(deletes.size(), 3u);
  ASSERT_TRUE(deletes[1].row);
  EXPECT_EQ(deletes[1].row->children[0].label, "bb");
  EXPECT_EQ(deletes[1].row->children[0].width, 80);  // the code column
  EXPECT_EQ(deletes[1].row->children[0].textStyle, TextStyle::monospaced);
  EXPECT_EQ(deletes[1].row->children[1].label, "second");
  deletes[1].control->action();
  EXPECT_EQ(listed(), (std::vector<std::string>{"Aa|first|2", "cc|third|5"}));
  EXPECT_EQ(savedPhrases(), kHeader + "aa\tfirst\t2\ncc\tthird\t5\n");

  p->deletePhrase((*store_->customPhrases)[0].id);
  p->deletePhrase((*store_->customPhrases)[0].id);
  EXPECT_TRUE(store_->customPhrases->empty());
  EXPECT_EQ(savedPhrases(), kHeader);
  EXPECT_EQ(phraseSaves(), 3u);
  // An empty box: no rows.
  EXPECT_TRUE(root_->controls().at(2).children.empty());
}

}  // namespace
}  // namespace vorn::app::test
