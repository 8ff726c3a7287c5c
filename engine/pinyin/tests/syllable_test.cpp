// Tests of the syllable inventory, normalisation and prefix search.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pinyin/syllable.h"

namespace vorn {
namespace {

// The stored numbering: "text:initial:final" for ids 1..418 in order. Any
// change here breaks every dictionary and user lexicon on disk.
constexpr const char* kPinnedInventory =
    "a:0:0 ai:0:4 an:0:8 ang:0:10 ao:0:6 e:0:2 ei:0:5 en:0:9 eng:0:11 er:0:3 o:0:1 ou:0:7 "
    "hm:0:35 hng:0:35 m:0:35 n:0:35 ng:0:35 ba:1:0 bai:1:4 ban:1:8 bang:1:10 bao:1:6 bei:1:5 ben:1:9 "
    "beng:1:11 bi:1:13 bian:1:18 biao:1:16 bie:1:15 bin:1:19 bing:1:21 bo:1:1 bu:1:23 pa:2:0 pai:2:4 pan:2:8 "
    "pang:2:10 pao:2:6 pei:2:5 pen:2:9 peng:2:11 pi:2:13 pian:2:18 piao:2:16 pie:2:15 pin:2:19 ping:2:21 po:2:1 "
    "pou:2:7 pu:2:23 ma:3:0 mai:3:4 man:3:8 mang:3:10 mao:3:6 me:3:2 mei:3:5 men:3:9 meng:3:11 mi:3:13 "
    "mian:3:18 miao:3:16 mie:3:15 min:3:19 ming:3:21 miu:3:17 mo:3:1 mou:3:7 mu:3:23 fa:4:0 fan:4:8 fang:4:10 "
    "fei:4:5 fen:4:9 feng:4:11 fiao:4:16 fo:4:1 fou:4:7 fu:4:23 da:5:0 dai:5:4 dan:5:8 dang:5:10 dao:5:6 "
    "de:5:2 dei:5:5 den:5:9 deng:5:11 di:5:13 dia:5:14 dian:5:18 diao:5:16 die:5:15 ding:5:21 diu:5:17 dong:5:12 "
    "dou:5:7 du:5:23 duan:5:28 dui:5:27 dun:5:29 duo:5:25 ta:6:0 tai:6:4 tan:6:8 tang:6:10 tao:6:6 te:6:2 "
    "tei:6:5 teng:6:11 ti:6:13 tian:6:18 tiao:6:16 tie:6:15 ting:6:21 tong:6:12 tou:6:7 tu:6:23 tuan:6:28 tui:6:27 "
    "tun:6:29 tuo:6:25 na:7:0 nai:7:4 nan:7:8 nang:7:10 nao:7:6 ne:7:2 nei:7:5 nen:7:9 neng:7:11 ni:7:13 "
    "nian:7:18 niang:7:20 niao:7:16 nie:7:15 nin:7:19 ning:7:21 niu:7:17 nong:7:12 nou:7:7 nu:7:23 nuan:7:28 nun:7:29 "
    "nuo:7:25 nv:7:31 nve:7:32 la:8:0 lai:8:4 lan:8:8 lang:8:10 lao:8:6 le:8:2 lei:8:5 leng:8:11 li:8:13 "
    "lia:8:14 lian:8:18 liang:8:20 liao:8:16 lie:8:15 lin:8:19 ling:8:21 liu:8:17 lo:8:1 long:8:12 lou:8:7 lu:8:23 "
    "luan:8:28 lun:8:29 luo:8:25 lv:8:31 lve:8:32 ga:9:0 gai:9:4 gan:9:8 gang:9:10 gao:9:6 ge:9:2 gei:9:5 "
    "gen:9:9 geng:9:11 gong:9:12 gou:9:7 gu:9:23 gua:9:24 guai:9:26 guan:9:28 guang:9:30 gui:9:27 gun:9:29 guo:9:25 "
    "ka:10:0 kai:10:4 kan:10:8 kang:10:10 kao:10:6 ke:10:2 kei:10:5 ken:10:9 keng:10:11 kong:10:12 kou:10:7 ku:10:23 "
    "kua:10:24 kuai:10:26 kuan:10:28 kuang:10:30 kui:10:27 kun:10:29 kuo:10:25 ha:11:0 hai:11:4 han:11:8 hang:11:10 hao:11:6 "
    "he:11:2 hei:11:5 hen:11:9 heng:11:11 hong:11:12 hou:11:7 hu:11:23 hua:11:24 huai:11:26 huan:11:28 huang:11:30 hui:11:27 "
    "hun:11:29 huo:11:25 ji:12:13 jia:12:14 jian:12:18 jiang:12:20 jiao:12:16 jie:12:15 jin:12:19 jing:12:21 jiong:12:22 jiu:12:17 "
    "ju:12:31 juan:12:33 jue:12:32 jun:12:34 qi:13:13 qia:13:14 qian:13:18 qiang:13:20 qiao:13:16 qie:13:15 qin:13:19 qing:13:21 "
    "qiong:13:22 qiu:13:17 qu:13:31 quan:13:33 que:13:32 qun:13:34 xi:14:13 xia:14:14 xian:14:18 xiang:14:20 xiao:14:16 xie:14:15 "
    "xin:14:19 xing:14:21 xiong:14:22 xiu:14:17 xu:14:31 xuan:14:33 xue:14:32 xun:14:34 zha:15:0 zhai:15:4 zhan:15:8 zhang:15:10 "
    "zhao:15:6 zhe:15:2 zhei:15:5 zhen:15:9 zheng:15:11 zhi:15:13 zhong:15:12 zhou:15:7 zhu:15:23 zhua:15:24 zhuai:15:26 zhuan:15:28 "
    "zhuang:15:30 zhui:15:27 zhun:15:29 zhuo:15:25 cha:16:0 chai:16:4 chan:16:8 chang:16:10 chao:16:6 che:16:2 chen:16:9 cheng:16:11 "
    "chi:16:13 chong:16:12 chou:16:7 chu:16:23 chua:16:24 chuai:16:26 chuan:16:28 chuang:16:30 chui:16:27 chun:16:29 chuo:16:25 sha:17:0 "
    "shai:17:4 shan:17:8 shang:17:10 shao:17:6 she:17:2 shei:17:5 shen:17:9 sheng:17:11 shi:17:13 shou:17:7 shu:17:23 shua:17:24 "
    "shuai:17:26 shuan:17:28 shuang:17:30 shui:17:27 shun:17:29 shuo:17:25 ran:18:8 rang:18:10 rao:18:6 re:18:2 ren:18:9 reng:18:11 "
    "ri:18:13 rong:18:12 rou:18:7 ru:18:23 rua:18:24 ruan:18:28 rui:18:27 run:18:29 ruo:18:25 za:19:0 zai:19:4 zan:19:8 "
    "zang:19:10 zao:19:6 ze:19:2 zei:19:5 zen:19:9 zeng:19:11 zi:19:13 zong:19:12 zou:19:7 zu:19:23 zuan:19:28 zui:19:27 "
    "zun:19:29 zuo:19:25 ca:20:0 cai:20:4 can:20:8 cang:20:10 cao:20:6 ce:20:2 cen:20:9 ceng:20:11 ci:20:13 cong:20:12 "
    "cou:20:7 cu:20:23 cuan:20:28 cui:20:27 cun:20:29 cuo:20:25 sa:21:0 sai:21:4 san:21:8 sang:21:10 sao:21:6 se:21:2 "
    "sen:21:9 seng:21:11 si:21:13 song:21:12 sou:21:7 su:21:23 suan:21:28 sui:21:27 sun:21:29 suo:21:25 ya:22:0 yan:22:18 "
    "yang:22:20 yao:22:16 ye:22:15 yi:22:13 yin:22:19 ying:22:21 yo:22:1 yong:22:22 you:22:17 yu:22:31 yuan:22:33 yue:22:32 "
    "yun:22:34 wa:23:24 wai:23:26 wan:23:28 wang:23:30 wei:23:27 wen:23:29 weng:23:11 wo:23:25 wu:23:23 ";

// Each inventory item gets the next id before it is checked, so the first item is id 1, matching
// records where slot 0 holds no syllable.
TEST(Syllable, NumberingIsPinned) {
  std::istringstream in(kPinnedInventory);
  std::string item;
  SyllableId id = 0;
  const auto& t = syllable::tables();
  // 419 records are one empty slot plus 418 syllables; as an ASSERT it ends the test before
  // records[id] is indexed if the table has another size.
  ASSERT_EQ(t.records.size(), 419u);
  // Extraction splits on whitespace, so the trailing space after "wu" yields no empty item.
  while (in >> item) {
    ++id;
    // For "zhong:15:12", c1 is 5 and c2 is 8, so the initial is substr(6, 2) = "15" and the final
    // is substr(9) = "12".
    const auto c1 = item.find(':');
    const auto c2 = item.find(':', c1 + 1);
    const auto& rec = t.records[id];
    EXPECT_EQ(rec.text, item.substr(0, c1)) << id;
    EXPECT_EQ(static_cast<int>(rec.initial), std::stoi(item.substr(c1 + 1, c2 - c1 - 1))) << id;
    EXPECT_EQ(static_cast<int>(rec.final), std::stoi(item.substr(c2 + 1))) << id;
    EXPECT_EQ(rec.id, id);
    // first_letter must be the byte of the text's first character.
    EXPECT_EQ(rec.first_letter, static_cast<std::uint8_t>(rec.text[0]));
    // Every stored text must find its own id again.
    EXPECT_EQ(syllable::lookup_exact(rec.text), id);
  }
  EXPECT_EQ(id, 418);
  // The text index holds only the 418 real syllables, not the empty record 0.
  EXPECT_EQ(t.text_index.size(), 418u);
  EXPECT_EQ(t.records[0].text, "");
  // Record 0 has empty text yet still reports 'a' as its first letter.
  EXPECT_EQ(t.records[0].first_letter, 'a');
  EXPECT_EQ(syllable::text_of(1), "a");
  EXPECT_EQ(syllable::text_of(18), "ba");
  EXPECT_EQ(syllable::text_of(418), "wu");
  // Ids outside 1..418, on either side, give empty text rather than failing.
  EXPECT_EQ(syllable::text_of(0), "");
  EXPECT_EQ(syllable::text_of(419), "");
  EXPECT_EQ(syllable::all_syllables().size(), 418u);
}

// The cases cover several rules: case folding; the u-umlaut forms and "u:" written as v; "ue"
// after l or n becoming "ve"; jv, yv and qv respelled with u; tone digits, apostrophes and
// surrounding spaces dropped. They also cover which characters are discarded, and that "luen" and
// a lone "v" are left unchanged.
TEST(Syllable, Normalisation) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"l\u00FC", "lv"},  {"L\u00DC", "lv"},     {"lu:", "lv"},     {"lv", "lv"},
      {"n\u00FCe", "nve"}, {"nue", "nve"},       {"lue", "lve"},    {"l\u00FCe", "lve"},
      {"luen", "luen"},    {"jvan", "juan"},     {"yve", "yue"},    {" Zhong1 ", "zhong"},
      {"xi'an", "xian"},   {"m\u0101", "m"},     {"L\u01DA", "lv"},  {"\u212Aan", "kan"},
      {"\u0130", "i"},     {"\u4E2Dguo", "guo"}, {"", ""},          {"\xFF" "ba", "ba"},
      {"\u3000ni\u3000", "ni"}, {"qv", "qu"},    {"v", "v"},        {"lue2", "lve"},
  };
  // Streaming c.in names the failing input in the message.
  for (const auto& c : cases) EXPECT_EQ(syllable::normalize_pinyin_token(c.in), c.out) << c.in;
}

TEST(Syllable, Lookups) {
  // zh syllables run from zha at 273, so zhong is eleventh at 283.
  EXPECT_EQ(syllable::lookup_syllable("zhong"), 283);
  // lookup_syllable normalises "lue" to "lve" first, while lookup_exact takes the text as stored.
  EXPECT_EQ(syllable::lookup_syllable("lue"), syllable::lookup_exact("lve"));
  // The tone digit is stripped before lookup.
  EXPECT_EQ(syllable::lookup_syllable("ni3"), syllable::lookup_exact("ni"));
  // Plain letters take a shorter route than full normalisation; both must agree.
  for (const char* t : {"ZHONG", "LUE", "Jv", "qv", "nue", "yv", "zhuangg", "lve", "xx"})
    EXPECT_EQ(syllable::lookup_syllable(t), syllable::lookup_exact(syllable::normalize_pinyin_token(t))) << t;
  // A lone u-umlaut is no stored text and normalises to no syllable either.
  EXPECT_FALSE(syllable::lookup_exact("\u00FC"));
  EXPECT_FALSE(syllable::lookup_syllable("\u00FC"));
  // Empty input finds nothing.
  EXPECT_FALSE(syllable::lookup_syllable(""));
  // J with Final::V is ju, the item "ju:12:31".
  EXPECT_EQ(syllable::lookup_initial_final(Initial::J, Final::V), 241);
  // hm, hng, m, n and ng all share None/Nasal; the lookup must return the lowest of them, hm at
  // 13.
  EXPECT_EQ(syllable::lookup_initial_final(Initial::None, Final::Nasal), 13);
  // A pair with no inventory item gives no id.
  EXPECT_FALSE(syllable::lookup_initial_final(Initial::B, Final::Er));
}

// prefixes_of returns matching ids in ascending id order.
TEST(Syllable, Prefixes) {
  std::vector<SyllableId> zh;
  // The 20 ids from zha (273) to zhuo (292) are every syllable starting with zh.
  for (SyllableId i = 273; i <= 292; ++i) zh.push_back(i);
  EXPECT_EQ(syllable::prefixes_of("zh"), zh);
  // An empty prefix matches nothing, while a lone apostrophe matches all 418 syllables.
  EXPECT_TRUE(syllable::prefixes_of("").empty());
  EXPECT_EQ(syllable::prefixes_of("'").size(), 418u);
  // The prefix is normalised, so "lue" finds lve, the only syllable beginning with lve.
  EXPECT_EQ(syllable::prefixes_of("lue"), std::vector<SyllableId>{*syllable::lookup_exact("lve")});
  // No syllable begins with zhx, so nothing is returned.
  EXPECT_TRUE(syllable::prefixes_of("zhx").empty());
}

}  // namespace
}  // namespace vorn
