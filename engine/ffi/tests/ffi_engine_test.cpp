// Engine functions through the shared library: settings JSON, statistics
// JSON, importing word lists by their extension, export, flush, reset,
// custom phrases, and learning kept across engines over one directory.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <cstdint>
#include <string>
#include <vector>

#include "dict/system_dict.h"
#include "ffi_test_util.h"

namespace vorn::ffi_test {
namespace {

// The fixed time argument given to every import in these tests, so each import sees the same clock
// value.
constexpr std::uint64_t kNow = 1'700'000'000'000;

// Each test gets one engine over the tiny system dictionary, with a user directory inside its own
// temporary directory. A test can call close and open in its body to restart the engine over the
// same directory.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { close(); }

  // When this runs from SetUp, a fatal failure ends SetUp and gtest skips the test body. When a
  // test body calls it, only this helper returns, and the body carries on with a null engine.
  void open() {
    engine = vorn_engine_new(tiny_dict_path().c_str(), user_dir().c_str());
    ASSERT_NE(engine, nullptr);
  }
  // The handle is set to null so that the close in TearDown, after a test has already closed,
  // passes NULL, which the null-argument table shows does nothing.
  void close() {
    vorn_engine_free(engine);
    engine = nullptr;
  }
  // Every open in one test uses this same path, so a reopened engine sees the files that the
  // previous engine left behind.
  std::string user_dir() const { return dir.str("user"); }
  bool user_file_exists(std::string_view name) const { return fs::exists(fs::path(user_dir()) / name); }

  // Types the letters in a fresh session; the candidates of the first page.
  std::vector<std::string> candidates_for(std::string_view letters) {
    // Each call opens and frees its own session, so no typed letters carry over between calls; r
    // holds the answer to the last key only.
    VornSession* s = vorn_session_new(engine);
    Keys keys;
    VornKeyResult r{};
    for (char c : letters) {
      VornKeyEvent e = keys.ch(c);
      EXPECT_TRUE(vorn_session_process_key(s, &e, &r));
    }
    std::vector<std::string> out = copy_result(r).candidates;
    vorn_session_free(s);
    return out;
  }
  // Types the letters and commits the first candidate.
  std::string commit_first(std::string_view letters) {
    VornSession* s = vorn_session_new(engine);
    Keys keys;
    VornKeyResult r{};
    for (char c : letters) {
      VornKeyEvent e = keys.ch(c);
      EXPECT_TRUE(vorn_session_process_key(s, &e, &r));
    }
    VornKeyEvent space = keys.space();
    EXPECT_TRUE(vorn_session_process_key(s, &space, &r));
    std::string out = r.commit_text ? r.commit_text : "<none>";
    vorn_session_free(s);
    return out;
  }
  std::string import(const std::string& path) { return take(vorn_engine_import_file(engine, path.c_str(), kNow)); }
  std::string stats() { return take(vorn_engine_get_stats_json(engine)); }

  TempDir dir;
  VornEngine* engine = nullptr;
};

// Builds the exact statistics text: keys in alphabetical order, no spaces, and the two system
// counts read from the same tiny dictionary, so no test hard-codes them.
std::string expected_stats(std::uint64_t phrases, std::uint64_t suppressed, std::uint64_t bigrams,
                           std::uint64_t commits, std::uint64_t words) {
  auto dict = SystemDict::open(tiny_dict_path());
  EXPECT_TRUE(dict.ok());
  return "{\"customPhrases\":" + std::to_string(phrases) + ",\"suppressedWords\":" + std::to_string(suppressed) +
         ",\"systemBigrams\":" + std::to_string(dict->bigram_count()) +
         ",\"systemEntries\":" + std::to_string(dict->entry_count()) + ",\"userBigrams\":" + std::to_string(bigrams) +
         ",\"userCommits\":" + std::to_string(commits) + ",\"userWords\":" + std::to_string(words) + "}";
}

TEST_F(EngineTest, StatisticsOfAFreshEngineAndAfterLearning) {
  EXPECT_EQ(stats(), expected_stats(0, 0, 0, 0, 0));
  EXPECT_EQ(commit_first("nihao"), "你好");
  // Committing one word counts one commit and one user word, and no user bigram.
  EXPECT_EQ(stats(), expected_stats(0, 0, 0, 1, 1));
}

TEST_F(EngineTest, CustomPhrasesFromTheFileAtCreationAndFromText) {
  // The engine is closed before the file is written so the phrases are present at creation; the
  // two rows, one of them with a third column, count as two phrases.
  close();
  write_file(fs::path(user_dir()) / "custom_phrases.tsv", "dz\t北京市海淀区\nyx\tme@example.com\t2\n");
  open();
  EXPECT_EQ(stats(), expected_stats(2, 0, 0, 0, 0));
  EXPECT_EQ(commit_first("dz"), "北京市海淀区");

  // Reloading from text replaces the set instead of adding to it: the count goes from 2 to 1, not
  // 3, and an empty text leaves 0.
  ASSERT_TRUE(vorn_engine_reload_custom_phrases(engine, "wm\t我们的家\n"));
  EXPECT_EQ(stats(), expected_stats(1, 0, 0, 0, 0));
  EXPECT_EQ(candidates_for("wm").front(), "我们的家");
  ASSERT_TRUE(vorn_engine_reload_custom_phrases(engine, ""));
  EXPECT_EQ(stats(), expected_stats(0, 0, 0, 0, 0));
}

TEST_F(EngineTest, SettingsJson) {
  const std::string defaults = take(vorn_engine_get_config_json(engine));
  EXPECT_NE(defaults.find("\"page_size\":"), std::string::npos) << defaults;
  EXPECT_EQ(defaults.find(": "), std::string::npos) << "compact JSON";
  EXPECT_EQ(defaults.find(", "), std::string::npos) << "compact JSON";

  // A text with a key the engine does not know is still accepted.
  ASSERT_TRUE(vorn_engine_set_config_json(engine, "{\"page_size\":7,\"unknown_key\":1}"));
  const std::string seven = take(vorn_engine_get_config_json(engine));
  EXPECT_NE(seven.find("\"page_size\":7"), std::string::npos) << seven;
  // A broken text changes nothing; "{}" brings every default back.
  EXPECT_FALSE(vorn_engine_set_config_json(engine, "["));
  EXPECT_FALSE(vorn_engine_set_config_json(engine, "{\"page_size\":\"seven\"}"));
  EXPECT_EQ(take(vorn_engine_get_config_json(engine)), seven);
  ASSERT_TRUE(vorn_engine_set_config_json(engine, "{}"));
  EXPECT_EQ(take(vorn_engine_get_config_json(engine)), defaults);
  // What comes out goes back in.
  ASSERT_TRUE(vorn_engine_set_config_json(engine, seven.c_str()));
  EXPECT_EQ(take(vorn_engine_get_config_json(engine)), seven);
}

// ---- Import.

void push_u16(std::string& b, std::uint16_t v) {
  // Low byte first: 0x1234 appends 0x34, then 0x12.
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}
// Overwrites in place starting at byte offset at, writing no length and no terminator; b must
// already be long enough, which scel_bytes arranges by sizing the buffer first.
void put_utf16(std::string& b, std::size_t at, std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    b[at + 2 * i] = static_cast<char>(s[i] & 0xFF);
    b[at + 2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
}
// The prefix is the byte count, two per UTF-16 unit, so u"xi" writes 4, then 'x' and 'i' as two
// bytes each.
void push_utf16(std::string& b, std::u16string_view s) {
  push_u16(b, static_cast<std::uint16_t>(s.size() * 2));
  for (char16_t u : s) push_u16(b, u);
}

// A Sogou cell dictionary titled "城市" in the category "地名" with two words:
// 西安 (xi an) and 长安 (chang an).
std::string scel_bytes() {
  // The buffer is sized and zero-filled up front so the header fields can be written at fixed
  // offsets; everything after the header is appended.
  std::string b(0x1544, '\0');
  const unsigned char magic[8] = {0x40, 0x15, 0x00, 0x00, 0x44, 0x43, 0x53, 0x01};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(magic[i]);
  put_utf16(b, 0x130, u"城市");
  put_utf16(b, 0x338, u"地名");
  b[0x1540] = 3;
  const std::u16string_view pinyin[] = {u"xi", u"an", u"chang"};
  // Each syllable is stored once with its index. The word groups refer to syllables by these
  // indices, so the reading {2, 1} is chang an.
  for (std::uint16_t i = 0; i < 3; ++i) {
    push_u16(b, i);
    push_utf16(b, pinyin[i]);
  }
  // Each group holds one word: a count of 1, the reading's byte length, the syllable indices, the
  // word, then the frequency and zero bytes.
  auto group = [&](std::vector<std::uint16_t> reading, std::u16string_view word, std::uint16_t freq) {
    push_u16(b, 1);
    push_u16(b, static_cast<std::uint16_t>(reading.size() * 2));
    for (std::uint16_t r : reading) push_u16(b, r);
    push_utf16(b, word);
    push_u16(b, 10);
    push_u16(b, freq);
    b.append(8, '\0');
  };
  group({0, 1}, u"西安", 30);
  group({2, 1}, u"长安", 20);
  return b;
}

// Rows a Rime reader and a word-list reader take differently: Rime skips the
// row inside the header block and the plain-ASCII word; the word-list reader
// takes both.
constexpr std::string_view kRimeText =
    "---\n"
    "name: words\n"
    "测试\tce shi\t5\n"
    "...\n"
    "词语\tci yu\t10\n"
    "hello\the lou\t3\n";

// .YML (upper case) and .dict.yaml both go to the Rime reader, which takes 1 row; a file with no
// extension goes to the word-list reader, which takes 3. The title is the name without its last
// extension, so luna.dict.yaml gives "luna.dict" even though its header says "words".
TEST_F(EngineTest, ImportChoosesTheParserByExtension) {
  const std::string yml = dir.str("words.YML");
  write_file(yml, kRimeText);
  EXPECT_EQ(import(yml), "{\"category\":\"rime\",\"importedCount\":1,\"ok\":true,\"title\":\"words\"}");

  const std::string dict_yaml = dir.str("luna.dict.yaml");
  write_file(dict_yaml, kRimeText);
  EXPECT_EQ(import(dict_yaml), "{\"category\":\"rime\",\"importedCount\":1,\"ok\":true,\"title\":\"luna.dict\"}");

  const std::string plain = dir.str("mywords");
  write_file(plain, kRimeText);
  EXPECT_EQ(import(plain), "{\"category\":\"tsv\",\"importedCount\":3,\"ok\":true,\"title\":\"mywords\"}");

  const std::string txt = dir.str("extra.txt");
  // The file begins with a UTF-8 byte-order mark, and the row separates its fields with spaces and
  // its syllables with an apostrophe; the word-list reader still takes it as one word.
  write_file(txt, "\xEF\xBB\xBF苹果 ping'guo 8\n");
  EXPECT_EQ(import(txt), "{\"category\":\"tsv\",\"importedCount\":1,\"ok\":true,\"title\":\"extra\"}");

  const std::string scel = dir.str("places.SCEL");
  write_file(scel, scel_bytes());
  EXPECT_EQ(import(scel), "{\"category\":\"地名\",\"importedCount\":2,\"ok\":true,\"title\":\"城市\"}");

  // The title is a JSON string whatever the file is called.
  const std::string odd = dir.str("q\"u\\o\x01te.txt");
  write_file(odd, "苹果 ping'guo 8\n");
  EXPECT_EQ(import(odd), "{\"category\":\"tsv\",\"importedCount\":1,\"ok\":true,\"title\":\"q\\\"u\\\\o\\u0001te\"}");

  // 词语 (twice: Rime, then the word list), 测试, hello, 苹果, 西安, 长安.
  EXPECT_EQ(stats(), expected_stats(0, 0, 0, 0, 6));
  EXPECT_EQ(candidates_for("xian").front(), "西安");
  EXPECT_EQ(commit_first("pingguo"), "苹果");
  const std::string exported = take(vorn_engine_export_user_tsv(engine));
  // rfind starting at position 0 can only match at 0, so this checks that the export begins with
  // its header line.
  EXPECT_EQ(exported.rfind("# VornInput User Lexicon Export\n", 0), 0u) << exported;
  // Only the word, a tab, the space-separated reading and the next tab are matched, so the column
  // after the reading can hold any value.
  EXPECT_NE(exported.find("词语\tci yu\t"), std::string::npos) << exported;
  EXPECT_NE(exported.find("长安\tchang an\t"), std::string::npos) << exported;
}

// The extension is what follows the last "." of the name, even when that
// "." comes first: ".yml" is a Rime dictionary without a title of its own.
TEST_F(EngineTest, ImportReadsTheExtensionOfANameWithoutStem) {
  const std::string yml = dir.str(".yml");
  write_file(yml, kRimeText);
  // With nothing before the dot, the title comes back as "rime". A name that ends in "." has an
  // empty extension, so it goes to the word-list reader and keeps "words" as its title.
  EXPECT_EQ(import(yml), "{\"category\":\"rime\",\"importedCount\":1,\"ok\":true,\"title\":\"rime\"}");
  const std::string dotted = dir.str("words.");
  write_file(dotted, kRimeText);
  EXPECT_EQ(import(dotted), "{\"category\":\"tsv\",\"importedCount\":3,\"ok\":true,\"title\":\"words\"}");
}

TEST_F(EngineTest, FailedImportsReportTheirError) {
  EXPECT_EQ(import(dir.str("missing.yml")), "{\"error\":\"I/O error: No such file or directory\",\"ok\":false}");
  // An empty name gives the temporary directory's own path, so the open fails on a directory.
  EXPECT_EQ(import(dir.str("")), "{\"error\":\"I/O error: Is a directory\",\"ok\":false}");

  const std::string latin1 = dir.str("latin1.tsv");
  // Byte 0xE9 followed by a tab is not a valid UTF-8 sequence, so the whole file is refused.
  write_file(latin1, "caf\xE9\tka fei\n");
  EXPECT_EQ(import(latin1), "{\"error\":\"Invalid UTF-8 in dictionary\",\"ok\":false}");

  const std::string bad_scel = dir.str("bad.scel");
  // For a file that is no cell dictionary, only the form of the answer is checked, not the wording
  // of the error.
  write_file(bad_scel, std::string(0x2000, 'x'));
  const std::string answer = import(bad_scel);
  EXPECT_EQ(answer.rfind("{\"error\":\"", 0), 0u) << answer;
  EXPECT_NE(answer.find("\"ok\":false}"), std::string::npos) << answer;
  // The first 100 bytes of a good cell file end before the offset where the title is written.
  std::string truncated = scel_bytes().substr(0, 100);
  write_file(bad_scel, truncated);
  EXPECT_NE(import(bad_scel).find("\"ok\":false"), std::string::npos);

  EXPECT_EQ(stats(), expected_stats(0, 0, 0, 0, 0)) << "a failed import merged something";
}

TEST_F(EngineTest, FlushWritesTheSnapshotAndResetEmptiesEverything) {
  // A commit goes only to the .wal log. A flush writes the .vusr snapshot and removes the log.
  EXPECT_EQ(commit_first("zhongguo"), "中国");
  EXPECT_TRUE(user_file_exists("user_lexicon.wal"));
  EXPECT_FALSE(user_file_exists("user_lexicon.vusr"));
  ASSERT_TRUE(vorn_engine_flush_user_dict(engine));
  EXPECT_TRUE(user_file_exists("user_lexicon.vusr"));
  EXPECT_FALSE(user_file_exists("user_lexicon.wal"));

  ASSERT_TRUE(vorn_engine_reload_custom_phrases(engine, "dz\t北京\n"));
  // Reset removes both lexicon files but keeps config.json and the custom phrases, so the export
  // afterwards is only its header line.
  write_file(fs::path(user_dir()) / "config.json", "{}");
  ASSERT_TRUE(vorn_engine_reset_user_dict(engine));
  EXPECT_FALSE(user_file_exists("user_lexicon.vusr"));
  EXPECT_FALSE(user_file_exists("user_lexicon.wal"));
  EXPECT_TRUE(user_file_exists("config.json"));
  EXPECT_EQ(stats(), expected_stats(1, 0, 0, 0, 0)) << "custom phrases stay";
  EXPECT_EQ(take(vorn_engine_export_user_tsv(engine)), "# VornInput User Lexicon Export\n");
  // Resetting an empty lexicon succeeds too.
  EXPECT_TRUE(vorn_engine_reset_user_dict(engine));
}

// Each pass types hao in a new session, finds 号 on the first page by its text and picks it by
// index. After three picks 号 comes first, and it stays first in a new engine over the same
// directory.
TEST_F(EngineTest, LearningSurvivesANewEngine) {
  // 号 ranks below 好 for "hao" until it is chosen a few times.
  ASSERT_EQ(candidates_for("hao").front(), "好");
  for (int i = 0; i < 3; ++i) {
    VornSession* s = vorn_session_new(engine);
    Keys keys;
    VornKeyResult r{};
    for (char c : std::string_view("hao")) {
      VornKeyEvent e = keys.ch(c);
      ASSERT_TRUE(vorn_session_process_key(s, &e, &r));
    }
    std::uint32_t index = 0;
    while (index < r.candidate_count && std::string_view(r.candidates[index].text) != "号") ++index;
    ASSERT_LT(index, r.candidate_count);
    ASSERT_TRUE(vorn_session_select_candidate(s, index, &r));
    EXPECT_STREQ(r.commit_text, "号");
    vorn_session_free(s);
  }
  EXPECT_EQ(candidates_for("hao").front(), "号");
  close();
  open();
  EXPECT_EQ(candidates_for("hao").front(), "号");
  // Three commits of the same word count as 3 commits but only 1 user word.
  EXPECT_EQ(stats(), expected_stats(0, 0, 0, 3, 1));
}

TEST(EngineCreation, RefusesWhatItCannotLoad) {
  TempDir dir;
  // No dictionary, a damaged one, a user directory under a file.
  EXPECT_EQ(vorn_engine_new(dir.str("none.vdict").c_str(), dir.str("u").c_str()), nullptr);
  // A file that holds only a short header line is refused.
  write_file(dir.path() / "bad.vdict", "VNDICT01 but nothing else");
  EXPECT_EQ(vorn_engine_new(dir.str("bad.vdict").c_str(), dir.str("u").c_str()), nullptr);
  write_file(dir.path() / "file", "x");
  // file/sub lies under a regular file, so the user directory cannot be created.
  EXPECT_EQ(vorn_engine_new(tiny_dict_path().c_str(), dir.str("file/sub").c_str()), nullptr);
  // A broken config.json gives the defaults, not a failure.
  fs::create_directories(dir.path() / "ok");
  write_file(dir.path() / "ok" / "config.json", "{");
  VornEngine* engine = vorn_engine_new(tiny_dict_path().c_str(), dir.str("ok").c_str());
  ASSERT_NE(engine, nullptr);
  vorn_engine_free(engine);
}

// errno tells a refusal by the user directory's lock from any other, so a
// front end need not probe the lock after its holder may have ended.
TEST(EngineCreation, ErrnoNamesTheLockAsTheCause) {
  TempDir dir;
  // The first engine holds the lock on "u", so a second engine over "u" fails and sets errno to
  // EWOULDBLOCK.
  VornEngine* first = vorn_engine_new(tiny_dict_path().c_str(), dir.str("u").c_str());
  ASSERT_NE(first, nullptr);
  errno = 0;
  EXPECT_EQ(vorn_engine_new(tiny_dict_path().c_str(), dir.str("u").c_str()), nullptr);
  EXPECT_EQ(errno, EWOULDBLOCK);
  vorn_engine_free(first);
  // Other causes: another value.
  errno = EWOULDBLOCK;
  EXPECT_EQ(vorn_engine_new(dir.str("none.vdict").c_str(), dir.str("u").c_str()), nullptr);
  EXPECT_NE(errno, EWOULDBLOCK);
  errno = EWOULDBLOCK;
  EXPECT_EQ(vorn_engine_new(nullptr, dir.str("u").c_str()), nullptr);
  EXPECT_NE(errno, EWOULDBLOCK);
  fs::create_directories(dir.path() / "v");
  // A FIFO in place of the log makes creation fail for a cause other than the lock.
  ASSERT_EQ(::mkfifo((dir.path() / "v" / "user_lexicon.wal").c_str(), 0600), 0);
  errno = EWOULDBLOCK;
  EXPECT_EQ(vorn_engine_new(tiny_dict_path().c_str(), dir.str("v").c_str()), nullptr);
  EXPECT_NE(errno, EWOULDBLOCK);
}

// A creation that fails says why, naming the file; a success clears it.
TEST(EngineCreation, TheCreationErrorNamesTheFileAtFault) {
  TempDir dir;
  const std::string user = dir.str("user");
  fs::create_directories(user);
  // The message names the log file, the reason and the user directory's path.
  ASSERT_EQ(::mkfifo((fs::path(user) / "user_lexicon.wal").c_str(), 0600), 0);
  EXPECT_EQ(vorn_engine_new(tiny_dict_path().c_str(), user.c_str()), nullptr);
  const std::string why = take(vorn_engine_creation_error());
  EXPECT_NE(why.find("user_lexicon.wal"), std::string::npos) << why;
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  EXPECT_NE(why.find(user), std::string::npos) << why;

  fs::create_directories(dir.str("user2"));
  // A file that starts like a snapshot but has no valid body is refused, and the error names the
  // snapshot.
  write_file(dir.str("user2/user_lexicon.vusr"), "VNUSER01 this is no snapshot");
  EXPECT_EQ(vorn_engine_new(tiny_dict_path().c_str(), dir.str("user2").c_str()), nullptr);
  const std::string bad = take(vorn_engine_creation_error());
  EXPECT_NE(bad.find("user_lexicon.vusr"), std::string::npos) << bad;

  // A snapshot past the bound (an earlier version could write one) is named
  // with the bound and left for the user to keep.
  fs::create_directories(dir.str("big"));
  write_file(dir.str("big/user_lexicon.vusr"), "VNUSER01");
  // 256 << 20 is 268,435,456 bytes, so this size is one byte past the bound; the size check
  // afterwards shows the file was not changed.
  fs::resize_file(dir.str("big/user_lexicon.vusr"), (std::uintmax_t{256} << 20) + 1);
  EXPECT_EQ(vorn_engine_new(tiny_dict_path().c_str(), dir.str("big").c_str()), nullptr);
  const std::string big = take(vorn_engine_creation_error());
  EXPECT_NE(big.find("user_lexicon.vusr: larger than the 256 MiB the engine reads; it was left as it is"),
            std::string::npos)
      << big;
  EXPECT_EQ(fs::file_size(dir.str("big/user_lexicon.vusr")), (std::uintmax_t{256} << 20) + 1);

  EXPECT_EQ(vorn_engine_new(dir.str("no.vdict").c_str(), dir.str("user3").c_str()), nullptr);
  const std::string dict = take(vorn_engine_creation_error());
  EXPECT_NE(dict.find("no.vdict"), std::string::npos) << dict;

  VornEngine* engine = vorn_engine_new(tiny_dict_path().c_str(), dir.str("user4").c_str());
  ASSERT_NE(engine, nullptr);
  // A successful creation clears the earlier error, so NULL comes back.
  EXPECT_EQ(vorn_engine_creation_error(), nullptr);
  vorn_engine_free(engine);
}

// A settings or phrase file that exists and cannot be used is run without,
// and said so, naming the file.
TEST(EngineCreation, LoadWarningsNameTheSettingsFilesThatCouldNotBeUsed) {
  // Each case spoils one settings file. The engine must still be created, and its warnings must be
  // a single line that starts with "file: " and contains the reason.
  struct Case {
    const char* name;
    const char* file;
    void (*make)(const fs::path& path);
    const char* why;
  };
  const Case cases[] = {
      {"config FIFO", "config.json", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file; the default settings are in force"},
      {"config link", "config.json",
       [](const fs::path& p) {
         write_file(p.parent_path() / "elsewhere.json", "{}");
         fs::create_symlink("elsewhere.json", p);
       },
       "a symbolic link"},
      {"config too large", "config.json",
       [](const fs::path& p) { write_file(p, "{}" + std::string((1 << 20) + 1, ' ')); }, "larger than the 1 MiB"},
      {"config invalid", "config.json", [](const fs::path& p) { write_file(p, R"({"page_size":"nine"})"); },
       "not valid settings"},
      {"phrases FIFO", "custom_phrases.tsv", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file; no custom phrases are in force"},
      {"phrases not UTF-8", "custom_phrases.tsv", [](const fs::path& p) { write_file(p, "nh\t\xFF\n"); },
       "not valid UTF-8"},
      {"phrases too large", "custom_phrases.tsv",
       [](const fs::path& p) { write_file(p, std::string((16 << 20) + 1, '#')); }, "larger than the 16 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path user = dir.str("user");
    fs::create_directories(user);
    c.make(user / c.file);
    VornEngine* engine = vorn_engine_new(tiny_dict_path().c_str(), user.c_str());
    ASSERT_NE(engine, nullptr);
    const std::string warnings = take(vorn_engine_get_load_warnings(engine));
    EXPECT_EQ(warnings.rfind(std::string(c.file) + ": ", 0), 0u) << warnings;
    EXPECT_NE(warnings.find(c.why), std::string::npos) << warnings;
    // Exactly one newline means exactly one warning line for the one spoiled file.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    vorn_engine_free(engine);
  }
  // Missing files and good ones warn of nothing.
  TempDir dir;
  fs::create_directories(dir.str("user"));
  write_file(dir.str("user/config.json"), R"({"page_size":9})");
  write_file(dir.str("user/custom_phrases.tsv"), "nh\t你好\n");
  VornEngine* engine = vorn_engine_new(tiny_dict_path().c_str(), dir.str("user").c_str());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(take(vorn_engine_get_load_warnings(engine)), "");
  vorn_engine_free(engine);
}

}  // namespace
}  // namespace vorn::ffi_test
