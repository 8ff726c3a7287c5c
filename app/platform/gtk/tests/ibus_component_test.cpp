// Tests of the input method as IBus knows it.
#include "platform/gtk/ibus_component.h"

#include <ibus.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/files.h"

namespace vorn::app::platform {
namespace {

// Each test gets a directory of its own from mkdtemp, and TearDown removes it with everything
// written under it, so no test sees another test's files.
struct ComponentFileTest : ::testing::Test {
  std::filesystem::path root;
  void SetUp() override {
    char pattern[] = "/tmp/vorn-component-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // mkdtemp rewrites the XXXXXX in `pattern` itself, so the path is read from the array only
    // after the call has succeeded.
    root = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root); }
};

// Writes the component file, then reads it back with libibus's own parser, so the XML escaping of
// the description and the shell quoting of the executable are both checked against a real reader.
TEST_F(ComponentFileTest, IBusReadsBackTheInstalledFileWithAwkwardValuesIntact) {
  // A path with a blank and a quote, and XML's special characters.
  const std::filesystem::path exe = root / "my apps" / "it's" / "vorn-input";
  IBusEngineInfo info = vornEngineInfo("org.example.Vorn", exe);
  info.description = "<Chinese> & \"pinyin\"";
  PosixFiles files;
  const std::filesystem::path dir = userComponentDirectory(root / "share");
  EXPECT_EQ(dir, root / "share" / "ibus" / "component");
  std::filesystem::path written;
  // The result is false here on success; the unwritable-folder test expects true, so a true result
  // means an error. `written` receives the path of the file.
  ASSERT_FALSE(installComponentFile(files, dir, info, &written));
  EXPECT_EQ(written, dir / "vorn.xml");

  IBusComponent* component = ibus_component_new_from_file(written.c_str());
  ASSERT_NE(component, nullptr);
  EXPECT_STREQ(ibus_component_get_name(component), "org.example.Vorn");
  EXPECT_STREQ(ibus_component_get_description(component), "<Chinese> & \"pinyin\"");
  gchar** argv = nullptr;
  // g_shell_parse_argv splits the exec line as a shell would, so a path with a blank and an
  // apostrophe must come back as exactly one argument, followed by the flag.
  ASSERT_TRUE(g_shell_parse_argv(ibus_component_get_exec(component), nullptr, &argv, nullptr));
  ASSERT_EQ(g_strv_length(argv), 2u);
  EXPECT_EQ(argv[0], exe.string());
  EXPECT_STREQ(argv[1], "--ibus");
  g_strfreev(argv);

  GList* engines = ibus_component_get_engines(component);
  ASSERT_EQ(g_list_length(engines), 1u);
  auto* engine = IBUS_ENGINE_DESC(engines->data);
  EXPECT_STREQ(ibus_engine_desc_get_name(engine), "vorn");
  EXPECT_STREQ(ibus_engine_desc_get_longname(engine), "Vorn输入法");
  EXPECT_STREQ(ibus_engine_desc_get_language(engine), "zh_CN");
  EXPECT_STREQ(ibus_engine_desc_get_icon(engine), "input-keyboard");
  EXPECT_STREQ(ibus_engine_desc_get_layout(engine), "us");
  EXPECT_STREQ(ibus_engine_desc_get_symbol(engine), "中");
  // ibus-setup runs the engine's setup: the preferences window.
  ASSERT_TRUE(g_shell_parse_argv(ibus_engine_desc_get_setup(engine), nullptr, &argv, nullptr));
  ASSERT_EQ(g_strv_length(argv), 2u);
  EXPECT_EQ(argv[0], exe.string());
  EXPECT_STREQ(argv[1], "--preferences");
  g_strfreev(argv);
  g_list_free(engines);
  g_object_unref(component);
}

// A plain file is written where a folder is needed, so installing under blocker/component cannot
// create its directory and must report an error without leaving a vorn.xml.
TEST_F(ComponentFileTest, AnUnwritableFolderGivesItsErrorAndNoFile) {
  PosixFiles files;
  const std::filesystem::path blocker = root / "file";
  ASSERT_FALSE(files.writeFileAtomically(blocker, "x"));
  EXPECT_TRUE(installComponentFile(files, blocker / "component", vornEngineInfo("a.b", "/bin/true")));
  EXPECT_FALSE(std::filesystem::exists(blocker / "component" / "vorn.xml"));
}

// newIBusComponent builds the in-process component from the same info the file is written from, so
// exec and setup here must equal the file's: the executable path followed by --ibus or
// --preferences.
TEST(ComponentInfo, TheRunTimeComponentMatchesTheFile) {
  const IBusEngineInfo info = vornEngineInfo("org.example.Vorn", "/usr/bin/vorn-input");
  EXPECT_EQ(info.exec, "/usr/bin/vorn-input --ibus");
  IBusComponent* component = newIBusComponent(info);
  // The new component's floating reference is sunk, so the single unref below frees it.
  g_object_ref_sink(component);
  EXPECT_STREQ(ibus_component_get_name(component), "org.example.Vorn");
  EXPECT_STREQ(ibus_component_get_exec(component), "/usr/bin/vorn-input --ibus");
  GList* engines = ibus_component_get_engines(component);
  ASSERT_EQ(g_list_length(engines), 1u);
  EXPECT_STREQ(ibus_engine_desc_get_name(IBUS_ENGINE_DESC(engines->data)), "vorn");
  EXPECT_STREQ(ibus_engine_desc_get_setup(IBUS_ENGINE_DESC(engines->data)), "/usr/bin/vorn-input --preferences");
  g_list_free(engines);
  g_object_unref(component);
  // An empty string becomes a pair of quotes, so it still stays one argument when the line is
  // parsed.
  EXPECT_EQ(shellQuoted(""), "''");
  EXPECT_EQ(shellQuoted("a b"), "'a b'");
}

}  // namespace
}  // namespace vorn::app::platform
