// Tests of the command-line registration of the input source.
#include "input/input_source_registrar.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "input/identity.h"
#include "platform/headless/platform.h"

namespace vorn::app {
namespace {

namespace property = platform::input_source_property;
using platform::ScriptedInputSource;

// Scripted source with bundle, source ID and enabled flag; the input mode property is set only
// when mode is non-empty.
std::shared_ptr<ScriptedInputSource> source(const std::string& id, const std::string& mode, bool enabled,
                                            const std::string& bundle = kBundleIdentifier) {
  std::map<std::string, platform::InputSourceValue, std::less<>> p{
      {property::bundleID, bundle}, {property::inputSourceID, id}, {property::isEnabled, enabled}};
  if (!mode.empty()) p.emplace(property::inputModeID, mode);
  return std::make_shared<ScriptedInputSource>(std::move(p));
}

// The system's order of selectable sources, as the loaded function gives it.
platform::InputSourceList* orderWithOwnSource() {
  // Each call allocates a new list with a foreign source followed by this input method's own
  // source.
  auto* list = new platform::InputSourceList;
  list->push_back(source("com.apple.keylayout.US", "", true, "com.apple"));
  list->push_back(source(kInputSourceIdentifier, "", true));
  return list;
}
platform::InputSourceList* orderWithoutIt() {
  auto* list = new platform::InputSourceList;
  list->push_back(source("com.apple.keylayout.US", "", true, "com.apple"));
  return list;
}
// Stands for the loaded function reporting no order at all.
platform::InputSourceList* noOrder() { return nullptr; }

platform::LibrarySymbol symbolOf(platform::InputSourceList* (*f)()) {
  // The function pointer is cast so the headless loader can hand it out as a library symbol.
  return reinterpret_cast<platform::LibrarySymbol>(f);
}

class RegistrarTest : public ::testing::Test {
 protected:
  void withOrder(platform::InputSourceList* (*f)(), const char* name = kSelectableSourcesSymbol) {
    // Registers f under name in the headless HIToolbox library; by default under the underscored
    // symbol.
    platform_.dynamicLoader->addLibrary(kHIToolboxPath, {{name, symbolOf(f)}});
  }
  // Runs with the installed services, the ones these tests inspect.
  std::int32_t run() { return InputSourceRegistrar::registerAndEnable("/Library/Input Methods/Vorn.app"); }
  const std::string& standardError() const { return platform_.process->standardError(); }
  platform::ScriptedInputSourceRegistry& registry() { return *platform_.inputSourceRegistry; }

  file::TempDir tmp_{"registrar"};
  platform::ScopedHeadlessPlatform platform_{tmp_.path()};
};

// A registration handed its own registry and standard error uses them, not
// the installed ones.
TEST_F(RegistrarTest, UsesTheServicesItIsHanded) {
  auto registry = std::make_shared<platform::ScriptedInputSourceRegistry>();
  // A failing register status, which the run reports on the handed process and answers with exit
  // code 1.
  registry->registerStatus = -50;
  auto process = std::make_shared<platform::HeadlessProcess>();
  InputSourceRegistrarServices services = InputSourceRegistrarServices::installed();
  services.registry = registry;
  services.process = process;
  EXPECT_EQ(InputSourceRegistrar::registerAndEnable("/opt/Vorn.app", services), 1);
  EXPECT_EQ(registry->log, std::vector<std::string>{"register /opt/Vorn.app"});
  EXPECT_EQ(process->standardError(), "TISRegisterInputSource failed for /opt/Vorn.app with OSStatus -50\n");
  // The installed registry and standard error stay untouched.
  EXPECT_TRUE(this->registry().log.empty());
  EXPECT_TRUE(standardError().empty());
}

TEST_F(RegistrarTest, EnablesTheOwnSourceFirstAndWarnsForFailedEnables) {
  auto modeA = source("org.vorn.inputmethod.pinyin.A", "com.apple.inputmethod.SCIM", false);
  auto own = source(kInputSourceIdentifier, "", false);
  auto modeB = source("org.vorn.inputmethod.pinyin.B", "mode.b", true);
  auto modeC = source("org.vorn.inputmethod.pinyin.C", "mode.c", false);
  auto foreign = source("com.other.im", "", false, "com.other");
  // This enable fails, yet the run still returns 0 and only warns.
  modeC->enableStatus = -50;
  registry().sources = {modeA, own, modeB, foreign, modeC};
  withOrder(orderWithOwnSource);

  EXPECT_EQ(run(), 0);
  // The own source is enabled first, then A and C in registry order; B is skipped as already
  // enabled and the foreign source as another bundle.
  EXPECT_EQ(registry().log, (std::vector<std::string>{"register /Library/Input Methods/Vorn.app", "list",
                                                      "enable org.vorn.inputmethod.pinyin",
                                                      "enable org.vorn.inputmethod.pinyin.A",
                                                      "enable org.vorn.inputmethod.pinyin.C"}));
  EXPECT_EQ(registry().lastFilter,
            (std::map<std::string, platform::InputSourceValue>{{property::bundleID, std::string(kBundleIdentifier)}}));
  EXPECT_TRUE(registry().lastIncludeAllInstalled);
  EXPECT_EQ(standardError(), "warn: TISEnableInputSource(org.vorn.inputmethod.pinyin.C) returned OSStatus -50\n");
  // The order pasteboard is cleared once per successful run.
  EXPECT_EQ(platform_.pasteboards->clearCount(kInputSourcesOrderPasteboard), 1);
  // Found under the underscored name, so there is a single lookup.
  EXPECT_EQ(platform_.dynamicLoader->lookups(), std::vector<std::string>{kSelectableSourcesSymbol});
}

TEST_F(RegistrarTest, EverythingEnabledAndVisiblePrintsNothing) {
  registry().sources = {source(kInputSourceIdentifier, "", true), source("org.vorn.inputmethod.pinyin.A", "m", true)};
  // Only the plain name is registered, so the lookup falls through to it.
  withOrder(orderWithOwnSource, kSelectableSourcesSymbolPlain);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(standardError(), "");
  EXPECT_EQ(registry().log, (std::vector<std::string>{"register /Library/Input Methods/Vorn.app", "list"}));
  // The underscored name first, then the plain one.
  EXPECT_EQ(platform_.dynamicLoader->lookups(),
            (std::vector<std::string>{kSelectableSourcesSymbol, kSelectableSourcesSymbolPlain}));
}

TEST_F(RegistrarTest, NotYetInTheOrderWarnsAndStillSucceeds) {
  for (auto order : {orderWithoutIt, noOrder}) {
    // A fresh process per pass, installed too because run() uses the installed services, gives
    // each pass an empty standard error.
    platform_.process = std::make_shared<platform::HeadlessProcess>();
    platform::installed().process = platform_.process;
    withOrder(order);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(standardError(), "warn: org.vorn.inputmethod.pinyin not yet visible in UI order cache\n");
  }
}

TEST_F(RegistrarTest, AFailedRegistrationIsTheOnlyFailure) {
  // With registration failing, nothing but "register" is logged and the pasteboard is not cleared.
  registry().registerStatus = -108;
  registry().sources = {source(kInputSourceIdentifier, "", false)};
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(standardError(), "TISRegisterInputSource failed for /Library/Input Methods/Vorn.app with OSStatus -108\n");
  EXPECT_EQ(registry().log.size(), 1u);
  EXPECT_EQ(platform_.pasteboards->clearCount(kInputSourcesOrderPasteboard), 0);
}

TEST_F(RegistrarTest, MissingListOrToolboxSkipSilently) {
  // With no list and no HIToolbox library registered, nothing is enabled and nothing is printed,
  // but the pasteboard is still cleared.
  registry().listFails = true;
  EXPECT_EQ(run(), 0);  // no HIToolbox at all
  EXPECT_EQ(standardError(), "");
  EXPECT_EQ(platform_.pasteboards->clearCount(kInputSourcesOrderPasteboard), 1);
  EXPECT_EQ(platform_.dynamicLoader->opened(), std::vector<std::string>{kHIToolboxPath});

  // A library lacking the function is skipped just as quietly.
  platform_.dynamicLoader->addLibrary(kHIToolboxPath, {{"SomethingElse", symbolOf(noOrder)}});
  EXPECT_EQ(run(), 0);  // the library without the function
  EXPECT_EQ(standardError(), "");
}

TEST(RegistrarProperties, WrongTypesReadAsEmpty) {
  ScriptedInputSource s({{"flag", std::string("true")}, {"name", true}, {"number", std::int64_t{1}}, {"ok", true}});
  // boolProperty is true only for a real boolean true; a "true" string, a number or a missing key
  // reads false, and stringProperty gives "" for a non-string.
  EXPECT_FALSE(InputSourceRegistrar::boolProperty(s, "flag"));
  EXPECT_FALSE(InputSourceRegistrar::boolProperty(s, "number"));
  EXPECT_FALSE(InputSourceRegistrar::boolProperty(s, "missing"));
  EXPECT_TRUE(InputSourceRegistrar::boolProperty(s, "ok"));
  EXPECT_EQ(InputSourceRegistrar::stringProperty(s, "name"), "");
  EXPECT_EQ(InputSourceRegistrar::stringProperty(s, "flag"), "true");
}

}  // namespace
}  // namespace vorn::app
