// Tests of the settings model: loads, saves, files set aside, notifications.
#include "settings/preferences_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/temp_dir.h"
#include "counting_files.h"
#include "platform/headless/platform.h"
#include "settings/custom_phrases_tsv.h"

namespace vorn::app {
namespace {

namespace fs = std::filesystem;

// The phrase file the store writes on first start: a comment line, then three rows of rank 1;
// tests compare the written file against it byte for byte.
constexpr char kSample[] =
    "# code\ttext\trank\n"
    "yx\tvorn@example.com\t1\n"
    "dz\t北京市海淀区\t1\n"
    "vime\tVornInput Vorn输入法\t1\n";

// Stands in for the engine bridge and records what the store hands it.
struct FakeEngine : EngineSync {
  // Each call is recorded with its kind as a prefix, so tests check both the order of the calls
  // and the exact text the engine got.
  std::vector<std::string> calls;
  // Runs after the call is recorded, letting a test act from inside a bridge call, for instance by
  // destroying the store.
  std::function<void()> onCall;
  void applyConfigJSON(const std::string& json) override {
    calls.push_back("config:" + json);
    if (onCall) onCall();
  }
  void reloadCustomPhrases(const std::string& text) override {
    calls.push_back("phrases:" + text);
    if (onCall) onCall();
  }
};

// Members are built in declaration order: the temporary directory first, then the headless
// platform rooted in it, then the user directory's path inside it.
struct StoreTest : ::testing::Test {
  vorn::file::TempDir dir{"vorn_store"};
  platform::ScopedHeadlessPlatform platform{dir.path()};
  fs::path userDir = dir / "VornInput";
  std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();

  // Tests start with an existing user directory; MissingUserDirectoryIsNoFailure removes it to
  // cover the other case.
  StoreTest() { fs::create_directories(userDir); }

  fs::path file(const std::string& name) const { return userDir / name; }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  // nullopt tells a missing file apart from an empty one, which matters where an empty phrase file
  // must stay empty.
  std::optional<std::string> contents(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Uses the installed services; the shared engine converts to the store's weak_ptr, so the
  // fixture alone owns it.
  std::unique_ptr<PreferencesStore> open() { return std::make_unique<PreferencesStore>(userDir, engine); }
  // Counts only this one notification name on the headless centre.
  std::size_t posts() const { return platform.notificationCenter->count(vornScreenshotConfigDidChange); }
};

// Flattens entries to code|text|rank so lists compare as readable strings; ids are left out.
std::vector<std::string> codes(const std::vector<CustomPhraseEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.code + "|" + e.text + "|" + std::to_string(e.rank));
  return out;
}

TEST_F(StoreTest, FirstStartWritesDefaultsAndTheSample) {
  auto store = open();
  const auto cfg = contents("config.json");
  ASSERT_TRUE(cfg);
  EXPECT_EQ(*cfg, *VornAppConfig().encode());
  // The default record encodes as an object with 26 keys.
  EXPECT_EQ(nlohmann::json::parse(*cfg).size(), 26u);
  EXPECT_EQ(contents("custom_phrases.tsv"), kSample);
  EXPECT_EQ(codes(*store->customPhrases),
            (std::vector<std::string>{"yx|vorn@example.com|1", "dz|北京市海淀区|1", "vime|VornInput Vorn输入法|1"}));
  EXPECT_EQ(*store->config, VornAppConfig());
  EXPECT_TRUE(store->statusMessage->empty());
  EXPECT_TRUE(store->unreadableFiles->empty());
  // Loading tells nobody.
  EXPECT_TRUE(engine->calls.empty());
  EXPECT_EQ(posts(), 0u);
}

// A record holding one key loads as the defaults with that key changed; neither file is rewritten,
// and a CRLF row without a rank reads with rank 1.
TEST_F(StoreTest, GoodFilesAreReadAndNotRewritten) {
  put("config.json", R"({"page_size":9})");
  put("custom_phrases.tsv", "abc\tdef\r\n");
  auto store = open();
  VornAppConfig want;
  want.page_size = 9;
  EXPECT_EQ(*store->config, want);
  EXPECT_EQ(contents("config.json"), R"({"page_size":9})");
  EXPECT_EQ(codes(*store->customPhrases), std::vector<std::string>{"abc|def|1"});
  EXPECT_EQ(contents("custom_phrases.tsv"), "abc\tdef\r\n");
}

// An empty phrase file is a valid empty list and is not replaced by the sample, while the missing
// config is written.
TEST_F(StoreTest, MissingConfigIsWrittenWhileExistingPhrasesAreKept) {
  put("custom_phrases.tsv", "");
  auto store = open();
  EXPECT_TRUE(contents("config.json"));
  EXPECT_EQ(contents("custom_phrases.tsv"), "");
  EXPECT_TRUE(store->customPhrases->empty());
}

TEST_F(StoreTest, ConfigThatFailsToLoadGivesDefaultsAndSurvivesTheFirstSave) {
  // Each input fails a different way: a string for a number, a float for an integer, a shortcut
  // without carbonModifiers, a negative key code, an unknown action, an array instead of an
  // object, a lone byte that is not UTF-8, and text that is not JSON.
  const std::string bad[] = {
      R"({"page_size":"9","candidate_theme":"ink_dark"})",
      R"({"page_size":7.0})",
      R"({"screenshot_shortcut":{"keyCode":0}})",
      R"({"screenshot_shortcut":{"keyCode":-1,"carbonModifiers":6144}})",
      R"({"screenshot_action":"print"})",
      R"([{"page_size":9}])",
      "{\"charset\":\"\xC3\"}",
      "not json",
  };
  for (const auto& bytes : bad) {
    SCOPED_TRACE(bytes);
    // Cleared each round so the copy lands on the first name, .bad, rather than .bad.2.
    fs::remove(file("config.json.bad"));
    put("config.json", bytes);
    auto store = open();
    EXPECT_EQ(*store->config, VornAppConfig());
    EXPECT_EQ(contents("config.json"), bytes);  // untouched at load
    EXPECT_FALSE(contents("config.json.bad"));
    // The file is reported from load onward, though nothing has been written yet.
    EXPECT_EQ(*store->unreadableFiles, std::vector<fs::path>{store->configPath()});

    store->config.modify([](VornAppConfig& c) { c.page_size = 5; });
    store->saveAndSyncConfig();
    EXPECT_EQ(contents("config.json.bad"), bytes);
    EXPECT_EQ(VornAppConfig::decode(*contents("config.json"))->page_size, 5);
    EXPECT_TRUE(store->unreadableFiles->empty());

    // Only once: later saves leave the kept file alone.
    store->config.modify([](VornAppConfig& c) { c.page_size = 6; });
    store->saveAndSyncConfig();
    EXPECT_EQ(contents("config.json.bad"), bytes);
    EXPECT_EQ(VornAppConfig::decode(*contents("config.json"))->page_size, 6);
  }
}

TEST_F(StoreTest, ASaveThatCannotKeepTheFailedFileLeavesItInPlace) {
  put("config.json", "{broken");
  // Every name a copy may take is taken: the copy cannot be made.
  fs::create_directory(file("config.json.bad"));
  // maxSetAsideCopies is 1000: with .bad and .bad.2 to .bad.1000 all taken as directories,
  // setAsidePath has no free name left.
  for (int n = 2; n <= PreferencesStore::maxSetAsideCopies; ++n) fs::create_directory(file("config.json.bad." + std::to_string(n)));
  auto store = open();
  int told = 0;
  const auto subscription = store->unreadableFiles.subscribe([&] { ++told; });
  store->saveAndSyncConfig();
  EXPECT_EQ(contents("config.json"), "{broken");
  EXPECT_EQ(*store->unreadableFiles, std::vector<fs::path>{store->configPath()});  // not saved yet
  // The engine and the observers hear of the save all the same.
  EXPECT_EQ(engine->calls, std::vector<std::string>{"config:" + *VornAppConfig().encode()});
  EXPECT_EQ(posts(), 1u);

  fs::remove(file("config.json.bad"));
  for (int n = 2; n <= PreferencesStore::maxSetAsideCopies; ++n) fs::remove(file("config.json.bad." + std::to_string(n)));
  store->saveAndSyncConfig();
  EXPECT_EQ(contents("config.json.bad"), "{broken");
  EXPECT_EQ(contents("config.json"), *VornAppConfig().encode());
  EXPECT_TRUE(store->unreadableFiles->empty());
  // Still 1: the list went from one path to empty once; the next save sets an equal empty list,
  // which notifies nobody.
  EXPECT_EQ(told, 1);
  store->saveAndSyncConfig();
  EXPECT_EQ(told, 1);
}

// Each file that failed to load is kept, however many come: a later one
// takes the next free name and never replaces an earlier copy.
TEST_F(StoreTest, EveryFileSetAsideIsKeptNoneReplaced) {
  put("config.json", "{first");
  auto first = open();
  // setAsidePath names the copy the next save will use before any copy exists.
  EXPECT_EQ(first->setAsidePath(first->configPath()), file("config.json.bad"));
  first->saveAndSyncConfig();
  EXPECT_EQ(contents("config.json.bad"), "{first");

  put("config.json", "{second");
  auto second = open();
  EXPECT_EQ(second->setAsidePath(second->configPath()), file("config.json.bad.2"));
  second->saveAndSyncConfig();
  EXPECT_EQ(contents("config.json.bad"), "{first");
  EXPECT_EQ(contents("config.json.bad.2"), "{second");

  // One not read at all is moved aside under the next name, as it is.
  fs::remove(file("config.json"));
  // A FIFO in the file's place is not read at load and is renamed rather than copied at the save,
  // so .bad.3 is itself a FIFO.
  ASSERT_EQ(::mkfifo(file("config.json").c_str(), 0600), 0);
  auto third = open();
  third->saveAndSyncConfig();
  EXPECT_TRUE(fs::is_fifo(file("config.json.bad.3")));
  EXPECT_EQ(contents("config.json.bad"), "{first");
  EXPECT_EQ(contents("config.json.bad.2"), "{second");

  // A gap is filled, and a phrase file numbers its own copies.
  fs::remove(file("config.json.bad.2"));
  put("config.json", "{fourth");
  // With .bad.2 removed, the fourth copy fills that gap instead of taking .bad.4.
  open()->saveAndSyncConfig();
  EXPECT_EQ(contents("config.json.bad.2"), "{fourth");
  put("custom_phrases.tsv", "no tab here\n");
  // An older .bad already exists for the phrase file, so its copy goes to
  // custom_phrases.tsv.bad.2, numbered apart from config.json's copies.
  put("custom_phrases.tsv.bad", "older");
  open()->saveCustomPhrases();
  EXPECT_EQ(contents("custom_phrases.tsv.bad"), "older");
  EXPECT_EQ(contents("custom_phrases.tsv.bad.2"), "no tab here\n");
}

// Saves killed halfway leave temporary files of the writer's naming; the
// next opening of the directory removes those that have not changed for ten
// minutes, and nothing else.
TEST_F(StoreTest, OpeningRemovesTemporaryFilesThatKilledSavesLeft) {
  // Backdates a file's modification time by the given minutes; the stale limit is ten minutes.
  const auto age = [this](const std::string& name, int minutes) {
    const auto when = fs::file_time_type::clock::now() - std::chrono::minutes(minutes);
    fs::last_write_time(file(name), when);
  };
  // The writer's naming: a dot, the target's file name, a dot and six letters or digits.
  const std::vector<std::string> stale = {".config.json.Ab12Cd", ".custom_phrases.tsv.x9Y8z7"};
  const std::vector<std::string> kept = {
      ".config.json.fresh1",     // a save under way in another process
      ".config.json.Ab12Cde",    // not the writer's naming: seven characters
      ".config.json.ab-12c",     // nor with a dash
      "config.json.Ab12Cd",      // nor without the leading dot
      ".other.json.Ab12Cd",      // another file's
      ".config.json.bad.Zz99Zz"  // a set-aside copy's own
  };
  for (const auto& name : stale) put(name, "half a save");
  for (const auto& name : kept) put(name, "not ours to remove");
  // Fits the naming and is old enough, but is no regular file, so it must stay.
  ASSERT_EQ(::mkfifo(file(".config.json.FiFo12").c_str(), 0600), 0);  // no regular file
  for (const auto& name : stale) age(name, 11);
  for (const auto& name : kept) {
    if (name != ".config.json.fresh1") age(name, 60);
  }
  // One minute old, under the ten-minute limit, as a save under way would be.
  age(".config.json.fresh1", 1);
  auto store = open();
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(file(name))) << name;
  for (const auto& name : kept) EXPECT_EQ(contents(name), "not ours to remove") << name;
  EXPECT_TRUE(fs::is_fifo(file(".config.json.FiFo12")));
}

TEST_F(StoreTest, PhrasesThatFailToLoadSurviveTheFirstSave) {
  // The bytes FF and FE never occur in UTF-8, so the whole file fails to load and the list stays
  // empty.
  const std::string notUtf8 = "abc\t\xFF\xFE\t2\n";
  put("custom_phrases.tsv", notUtf8);
  auto store = open();
  EXPECT_TRUE(store->customPhrases->empty());
  EXPECT_EQ(contents("custom_phrases.tsv"), notUtf8);
  EXPECT_EQ(*store->unreadableFiles, std::vector<fs::path>{store->customPhrasesPath()});
  store->saveAndSyncConfig();  // the settings' save leaves the phrase file's note
  EXPECT_EQ(store->unreadableFiles->size(), 1u);

  store->customPhrases.modify([](auto& list) { list.emplace_back("new", "新"); });
  store->saveCustomPhrases();
  EXPECT_EQ(contents("custom_phrases.tsv.bad"), notUtf8);
  // The new entry was given no rank and is written with rank 1 below the header line.
  EXPECT_EQ(contents("custom_phrases.tsv"), std::string(custom_phrases_tsv::kHeader) + "\nnew\t新\t1\n");
  EXPECT_TRUE(store->unreadableFiles->empty());
  store->saveCustomPhrases();
  EXPECT_EQ(contents("custom_phrases.tsv.bad"), notUtf8);
}

// Phrase lines the list cannot hold (no tab, an empty code or text) would
// be gone at the first save: the file is kept beside it first.
TEST_F(StoreTest, PhraseLinesThatAreNotReadBackSurviveTheFirstSave) {
  // A line without a tab, an empty text, and a text of only spaces including an ideographic space:
  // the list holds none of these, so each file is copied aside before the save drops them.
  const std::string withUnread[] = {
      "nh\t你好\t1\njust a line without a tab\n",
      "nh\t你好\t1\nempty\t\t2\n",
      "nh\t你好\t1\nblank\t \u3000 \t3\n",
  };
  for (const auto& bytes : withUnread) {
    SCOPED_TRACE(bytes);
    fs::remove(file("custom_phrases.tsv.bad"));
    put("custom_phrases.tsv", bytes);
    auto store = open();
    store->saveCustomPhrases();
    EXPECT_EQ(contents("custom_phrases.tsv.bad"), bytes);
    // Only the good row is written back.
    EXPECT_EQ(contents("custom_phrases.tsv"), std::string(custom_phrases_tsv::kHeader) + "\nnh\t你好\t1\n");
  }
  // Comments and blank lines are not phrases: nothing is kept for them.
  fs::remove(file("custom_phrases.tsv.bad"));
  // Comment, empty and whitespace-only lines are skipped without counting as lost content.
  put("custom_phrases.tsv", "# a comment\n\n  \nnh\t你好\t1\n");
  open()->saveCustomPhrases();
  EXPECT_FALSE(contents("custom_phrases.tsv.bad"));
}

// A settings or phrase file that is no regular file within its bound is
// not read (nothing waits on a FIFO) and is moved aside, as it is, before
// the first save writes a regular file in its place; a link's target is
// never written.
TEST_F(StoreTest, FilesOfTheWrongKindAreNotReadAndAreSetAsideAtTheFirstSave) {
  // A file outside the user directory; a link pointing at it must leave it reading "keep" after
  // the save.
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "keep";
  // Each kind builds the odd file at a path and names the file type its .bad copy must have after
  // the save, since such files are renamed as they are, not copied.
  const struct Kind {
    const char* name;
    std::function<bool(const fs::path&, std::uint64_t bound)> make;
    mode_t type;
  } kinds[] = {
      {"a FIFO", [](const fs::path& p, std::uint64_t) { return ::mkfifo(p.c_str(), 0600) == 0; }, S_IFIFO},
      {"a link", [&](const fs::path& p, std::uint64_t) { return ::symlink(victim.c_str(), p.c_str()) == 0; }, S_IFLNK},
      {"a file past its bound",
       [](const fs::path& p, std::uint64_t bound) {
         // O_EXCL makes creation fail if the name exists; ftruncate to bound + 1 yields a file one
         // byte past the limit without writing its bytes.
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
         const bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bound + 1)) == 0;
         if (fd >= 0) ::close(fd);
         return ok;
       },
       S_IFREG},
  };
  for (const std::string name : {"config.json", "custom_phrases.tsv"}) {
    const std::uint64_t bound =
        name == "config.json" ? PreferencesStore::maxConfigBytes : PreferencesStore::maxCustomPhrasesBytes;
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(name + " as " + kind.name);
      for (const char* f : {"config.json", "config.json.bad", "custom_phrases.tsv", "custom_phrases.tsv.bad"})
        fs::remove(file(f));
      ASSERT_TRUE(kind.make(file(name), bound));
      // Opened on another thread so that a load blocking on the file, such as opening a FIFO for
      // reading with no writer, cannot hang the test.
      auto pending = std::async(std::launch::async, [this] { return open(); });
      if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Opening the FIFO read-write without blocking supplies a writer, which lets a blocked
        // open for reading return so the thread can be joined.
        const int fd = ::open(file(name).c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        pending.wait();
        ADD_FAILURE() << "loading waited";
        continue;
      }
      auto store = pending.get();
      EXPECT_EQ(*store->config, VornAppConfig());
      if (name == "config.json") {
        store->config.modify([](VornAppConfig& c) { c.page_size = 5; });
        store->saveAndSyncConfig();
      } else {
        EXPECT_TRUE(store->customPhrases->empty());
        store->customPhrases.modify([](auto& list) { list.emplace_back("new", "新"); });
        store->saveCustomPhrases();
      }
      // lstat looks at a link itself, not its target, so the checks see the .bad copy and the new
      // file as they lie in the directory.
      struct stat st {};
      ASSERT_EQ(::lstat(file(name + ".bad").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, kind.type);
      ASSERT_EQ(::lstat(file(name).c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      // The new file holds a short record or phrase list, far below the oversized original.
      EXPECT_LT(st.st_size, 4096);
      std::ifstream in(victim);
      std::string kept;
      in >> kept;
      EXPECT_EQ(kept, "keep");
    }
  }
}

// The file bytes, the engine's text and the one post all come from a single save.
TEST_F(StoreTest, SaveWritesPassesTheSameBytesAndPosts) {
  auto store = open();
  store->config.modify([](VornAppConfig& c) { c.candidate_theme = CandidateThemeOption::warmPaper; });
  store->saveAndSyncConfig();
  const auto written = contents("config.json");
  ASSERT_TRUE(written);
  // The theme is written as its snake-case raw value.
  EXPECT_NE(written->find("\"warm_paper\""), std::string::npos);
  EXPECT_EQ(engine->calls, std::vector<std::string>{"config:" + *written});
  EXPECT_EQ(platform.notificationCenter->posts(), std::vector<std::string>{"VornScreenshotConfigDidChange"});
}

// A store handed its own files and notification centre reads, writes and
// posts through those, and through nothing installed.
TEST_F(StoreTest, AStoreHandedItsServicesUsesThoseAlone) {
  put("config.json", R"({"page_size":7})");
  // CountingFiles wraps the headless files and records every write per path.
  auto files = std::make_shared<test::CountingFiles>(platform.files);
  auto center = std::make_shared<platform::RecordingNotificationCenter>();
  platform::installed().files = nullptr;  // any use of the installed ones would stop the test
  platform::installed().notificationCenter = nullptr;
  PreferencesStore store(userDir, engine, PreferencesStoreServices{files, center});
  EXPECT_EQ(store.config->page_size, 7);
  // The valid config is not rewritten at load; the missing phrase file gets exactly the sample.
  EXPECT_EQ(files->writeCount(file("config.json")), 0u);
  EXPECT_EQ(files->writesTo(file("custom_phrases.tsv")), std::vector<std::string>{kSample});

  store.config.modify([](VornAppConfig& c) { c.page_size = 8; });
  store.saveAndSyncConfig();
  store.saveCustomPhrases();
  ASSERT_EQ(files->writeCount(file("config.json")), 1u);
  EXPECT_EQ(VornAppConfig::decode(files->writesTo(file("config.json"))[0])->page_size, 8);
  // Two writes: the sample at load and this save.
  EXPECT_EQ(files->writeCount(file("custom_phrases.tsv")), 2u);
  EXPECT_EQ(center->posts(), std::vector<std::string>{"VornScreenshotConfigDidChange"});
  // The installed centre saw nothing; the post went only to the one handed in.
  EXPECT_TRUE(platform.notificationCenter->posts().empty());
}

TEST_F(StoreTest, SaveThatCannotEncodeStillPosts) {
  auto store = open();
  const auto before = contents("config.json");
  // JSON has no NaN, so the record cannot be encoded: the file keeps its bytes and the engine is
  // not called, yet the post is made.
  store->config.modify([](VornAppConfig& c) { c.screenshot_ink_width = std::nan(""); });
  store->saveAndSyncConfig();
  EXPECT_EQ(contents("config.json"), before);
  EXPECT_TRUE(engine->calls.empty());
  EXPECT_EQ(posts(), 1u);

  // syncToEngine skips the record but still passes the phrases.
  store->syncToEngine();
  EXPECT_EQ(engine->calls, std::vector<std::string>{"phrases:" + store->serializedCustomPhrasesTSV()});
}

TEST_F(StoreTest, WithoutABridgeFilesAreStillWritten) {
  auto store = open();
  engine.reset();  // the store held it weakly
  store->config.modify([](VornAppConfig& c) { c.page_size = 3; });
  store->saveAndSyncConfig();
  // An empty list saves as the header line alone.
  store->customPhrases.set({});
  store->saveCustomPhrases();
  store->syncToEngine();
  EXPECT_EQ(VornAppConfig::decode(*contents("config.json"))->page_size, 3);
  EXPECT_EQ(contents("custom_phrases.tsv"), std::string(custom_phrases_tsv::kHeader) + "\n");
  // The post does not depend on the bridge.
  EXPECT_EQ(posts(), 1u);
}

TEST_F(StoreTest, SyncToEnginePassesBothTextsAndWritesNothing) {
  auto store = open();
  // Changed only in memory: syncToEngine passes it on but must not write it, so the file keeps the
  // bytes from load.
  store->config.modify([](VornAppConfig& c) { c.page_size = 4; });
  const auto before = contents("config.json");
  store->syncToEngine();
  ASSERT_EQ(engine->calls.size(), 2u);
  // The record goes first, then the phrases.
  EXPECT_EQ(engine->calls[0], "config:" + *store->config->encode());
  EXPECT_EQ(engine->calls[1], "phrases:" + store->serializedCustomPhrasesTSV());
  EXPECT_EQ(contents("config.json"), before);
  EXPECT_EQ(posts(), 0u);
}

TEST_F(StoreTest, SavingPhrasesWritesTheCleanedListButKeepsTheEntries) {
  auto store = open();
  // Cleaning trims and lowercases the code, drops a row with an empty code or blank text, and
  // turns tabs and line breaks (LF, CR, NEL, LS, PS, VT) into spaces; the rank -3 is kept.
  const std::vector<CustomPhraseEntry> list = {
      CustomPhraseEntry(" Abc ", " 文本 ", 2),
      CustomPhraseEntry("", "no code", 1),
      CustomPhraseEntry("x", "  ", 1),
      CustomPhraseEntry("ÀB\tC", "line1\nline2\r\xC2\x85tab\there\xE2\x80\xA8" "a\xE2\x80\xA9" "b\vc", -3),
  };
  store->customPhrases.set(list);
  store->saveCustomPhrases();
  // CR followed by NEL becomes two spaces, hence the double space after line2.
  const std::string want = std::string(custom_phrases_tsv::kHeader) +
                           "\n"
                           "abc\t文本\t2\n"
                           "àb c\tline1 line2  tab here a b c\t-3\n";
  EXPECT_EQ(contents("custom_phrases.tsv"), want);
  EXPECT_EQ(engine->calls, std::vector<std::string>{"phrases:" + want});
  // Cleaning touches only the written text; the list in memory keeps its raw entries.
  EXPECT_EQ(*store->customPhrases, list);
  EXPECT_EQ(posts(), 0u);
  // What was written reads back as the cleaned rows.
  EXPECT_EQ(codes(custom_phrases_tsv::parse(want)),
            (std::vector<std::string>{"abc|文本|2", "àb c|line1 line2  tab here a b c|-3"}));
}

TEST_F(StoreTest, ObservedFieldsNotifyOnChangeOnly) {
  auto store = open();
  int config = 0, phrases = 0, stats = 0, status = 0;
  auto s1 = store->config.subscribe([&] { ++config; });
  auto s2 = store->customPhrases.subscribe([&] { ++phrases; });
  auto s3 = store->stats.subscribe([&] { ++stats; });
  auto s4 = store->statusMessage.subscribe([&] { ++status; });

  // A copy equal to the current value notifies nobody.
  store->config.set(VornAppConfig(*store->config));
  EXPECT_EQ(config, 0);
  // modify notifies even when it changes nothing.
  store->config.modify([](VornAppConfig& c) { c.page_size = c.page_size; });
  EXPECT_EQ(config, 1);
  VornAppConfig changed = *store->config;
  changed.fuzzy_flags |= 0x4;
  store->config.set(changed);
  EXPECT_EQ(config, 2);

  store->customPhrases.set(std::vector<CustomPhraseEntry>(*store->customPhrases));
  EXPECT_EQ(phrases, 0);
  store->customPhrases.modify([](auto& list) { list.pop_back(); });
  EXPECT_EQ(phrases, 1);

  // stats notifies on every assignment, equal or not.
  store->stats.set(*store->stats);
  EXPECT_EQ(stats, 1);

  // An empty message equals the initial one and notifies nobody; only the first "已导入" changes the
  // value.
  store->statusMessage.set("");
  store->statusMessage.set("已导入");
  store->statusMessage.set("已导入");
  EXPECT_EQ(status, 1);
}

TEST_F(StoreTest, AnObserverMayDestroyTheStoreDuringASave) {
  auto store = open();
  // The observer destroys the store while saveAndSyncConfig is still running; the test expects the
  // call to return without further use of the store, so the post must be its last step.
  auto token = platform.notificationCenter->addObserver(vornScreenshotConfigDidChange,
                                                        [&](const std::string&) { store.reset(); });
  store->saveAndSyncConfig();
  EXPECT_EQ(store, nullptr);
  platform.notificationCenter->removeObserver(token);
}

TEST_F(StoreTest, TheBridgeMayDestroyTheStoreWhileSyncing) {
  auto store = open();
  // Resets at the first bridge call; both calls still arrive, so the phrase text reaches the
  // engine after the store is gone.
  engine->onCall = [&] { store.reset(); };
  store->syncToEngine();
  EXPECT_EQ(store, nullptr);
  EXPECT_EQ(engine->calls.size(), 2u);
}

TEST_F(StoreTest, MissingUserDirectoryIsNoFailure) {
  // Without the directory no write succeeds: the store runs on defaults and an empty list, not
  // even the sample, and its saves create no directory.
  fs::remove_all(userDir);
  auto store = open();
  EXPECT_EQ(*store->config, VornAppConfig());
  EXPECT_TRUE(store->customPhrases->empty());
  store->saveAndSyncConfig();
  store->saveCustomPhrases();
  EXPECT_FALSE(fs::exists(userDir));
  // The post is made though nothing was written.
  EXPECT_EQ(posts(), 1u);
}

TEST(CustomPhrasesTsv, ParsesRowsAndSkipsCommentsAndShortLines) {
  // Traced rows: a comment is skipped even after spaces; a missing, non-numeric, blank, lone
  // minus, space-led or out-of-range rank reads as 1; "+4" and "7" with trailing spaces parse;
  // extra columns are ignored; a line without a tab is dropped; a leading empty field is skipped,
  // shifting the row; int64 limits are kept; an empty text is kept; code and text keep their
  // spaces; LS splits n and o into two rows.
  const std::string text =
      "# comment\n"
      "   # note\n"
      "a\tA\n"
      "b\tB\tx\n"
      "c\tC\t-3\n"
      "d\tD\t 2\n"
      "e\tE\t+4\textra\tmore\n"
      "onlycode\n"
      "\tshifted\tS\t5\n"
      "f\tF\t9223372036854775807\n"
      "g\tG\t9223372036854775808\n"
      "h\tH\t-9223372036854775808\n"
      "i\t\t2\n"
      "j\tJ\t\n"
      "k\tK\t-\n"
      "  l m \t text with  spaces \t7  \r\n"
      "\r\n"
      "n\tN\xE2\x80\xA8o\tO\n";
  EXPECT_EQ(codes(custom_phrases_tsv::parse(text)), (std::vector<std::string>{
                                                        "a|A|1",
                                                        "b|B|1",
                                                        "c|C|-3",
                                                        "d|D|1",
                                                        "e|E|4",
                                                        "shifted|S|5",
                                                        "f|F|9223372036854775807",
                                                        "g|G|1",
                                                        "h|H|-9223372036854775808",
                                                        "i||2",
                                                        "j|J|1",
                                                        "k|K|1",
                                                        "l m | text with  spaces |7",
                                                        "n|N|1",
                                                        "o|O|1",
                                                    }));
}

TEST(CustomPhrasesTsv, LineEndsAndByteOrderMarkDoNotMatter) {
  // LF is the reference; CRLF, bare CR, a leading byte order mark and a missing final newline give
  // the same rows.
  const auto lf = codes(custom_phrases_tsv::parse("a\tA\t2\nb\tB\n"));
  EXPECT_EQ(codes(custom_phrases_tsv::parse("a\tA\t2\r\nb\tB\r\n")), lf);
  EXPECT_EQ(codes(custom_phrases_tsv::parse("\xEF\xBB\xBF" "a\tA\t2\rb\tB")), lf);
  EXPECT_EQ(codes(custom_phrases_tsv::parse(kSample)).size(), 3u);
  EXPECT_TRUE(custom_phrases_tsv::parse("").empty());
  const auto twice = custom_phrases_tsv::parse("a\tA\n");
  // Each parse assigns fresh ids, so the same line parsed twice gets different ids.
  EXPECT_NE(twice[0].id, custom_phrases_tsv::parse("a\tA\n")[0].id);
}

TEST(CustomPhrasesTsv, SerialisingAnEmptyListGivesTheHeaderOnly) {
  // kHeader carries no newline of its own; serialize adds it. An ill-formed byte becomes U+FFFD
  // (EF BF BD) and the code is lowercased, A to a.
  EXPECT_EQ(custom_phrases_tsv::serialize({}), "# VornInput Custom Phrases (code<TAB>text<TAB>rank)\n");
  // Ill-formed UTF-8 in memory never reaches the file.
  EXPECT_EQ(custom_phrases_tsv::serialize({CustomPhraseEntry("A\xFF", "t")}),
            std::string(custom_phrases_tsv::kHeader) + "\na\xEF\xBF\xBD\tt\t1\n");
}

}  // namespace
}  // namespace vorn::app
