// The syllable inventory, its numbering, spelling normalisation and prefix search.
#include "pinyin/syllable.h"

#include "base/text.h"
#include "base/utf8.h"

namespace vorn::syllable {

namespace {

// One inventory entry: the spelling, plus the numeric values of its Initial and Final, which
// build_tables casts straight to the enums. For example, {"zha", 15, 0} becomes Initial::Zh and
// Final::A.
struct Row {
  // Lower-case ASCII spelling as stored in the inventory, with ü written as v (for example "nv"
  // and "lve"); it is a string literal, so it lives for the whole process.
  const char* text;
  // Value of Initial. 0 is None; it is also used for the zero-initial syllables that begin with a
  // vowel or a nasal.
  std::uint8_t initial;
  // Value of Final. The five nasal syllables (hm, hng, m, n, ng) share Final::Nasal, so only their
  // text tells them apart.
  std::uint8_t final;
};

// Grouped by initial in enumeration order; within a group in byte order of the
// text, except that the zero-initial group lists the vowels before the nasals.
constexpr Row kRows[kSyllableCount] = {
    {"a", 0, 0},  // 1
    {"ai", 0, 4},  // 2
    {"an", 0, 8},  // 3
    {"ang", 0, 10},  // 4
    {"ao", 0, 6},  // 5
    {"e", 0, 2},  // 6
    {"ei", 0, 5},  // 7
    {"en", 0, 9},  // 8
    {"eng", 0, 11},  // 9
    {"er", 0, 3},  // 10
    {"o", 0, 1},  // 11
    {"ou", 0, 7},  // 12
    {"hm", 0, 35},  // 13
    {"hng", 0, 35},  // 14
    {"m", 0, 35},  // 15
    {"n", 0, 35},  // 16
    {"ng", 0, 35},  // 17
    {"ba", 1, 0},  // 18
    {"bai", 1, 4},  // 19
    {"ban", 1, 8},  // 20
    {"bang", 1, 10},  // 21
    {"bao", 1, 6},  // 22
    {"bei", 1, 5},  // 23
    {"ben", 1, 9},  // 24
    {"beng", 1, 11},  // 25
    {"bi", 1, 13},  // 26
    {"bian", 1, 18},  // 27
    {"biao", 1, 16},  // 28
    {"bie", 1, 15},  // 29
    {"bin", 1, 19},  // 30
    {"bing", 1, 21},  // 31
    {"bo", 1, 1},  // 32
    {"bu", 1, 23},  // 33
    {"pa", 2, 0},  // 34
    {"pai", 2, 4},  // 35
    {"pan", 2, 8},  // 36
    {"pang", 2, 10},  // 37
    {"pao", 2, 6},  // 38
    {"pei", 2, 5},  // 39
    {"pen", 2, 9},  // 40
    {"peng", 2, 11},  // 41
    {"pi", 2, 13},  // 42
    {"pian", 2, 18},  // 43
    {"piao", 2, 16},  // 44
    {"pie", 2, 15},  // 45
    {"pin", 2, 19},  // 46
    {"ping", 2, 21},  // 47
    {"po", 2, 1},  // 48
    {"pou", 2, 7},  // 49
    {"pu", 2, 23},  // 50
    {"ma", 3, 0},  // 51
    {"mai", 3, 4},  // 52
    {"man", 3, 8},  // 53
    {"mang", 3, 10},  // 54
    {"mao", 3, 6},  // 55
    {"me", 3, 2},  // 56
    {"mei", 3, 5},  // 57
    {"men", 3, 9},  // 58
    {"meng", 3, 11},  // 59
    {"mi", 3, 13},  // 60
    {"mian", 3, 18},  // 61
    {"miao", 3, 16},  // 62
    {"mie", 3, 15},  // 63
    {"min", 3, 19},  // 64
    {"ming", 3, 21},  // 65
    {"miu", 3, 17},  // 66
    {"mo", 3, 1},  // 67
    {"mou", 3, 7},  // 68
    {"mu", 3, 23},  // 69
    {"fa", 4, 0},  // 70
    {"fan", 4, 8},  // 71
    {"fang", 4, 10},  // 72
    {"fei", 4, 5},  // 73
    {"fen", 4, 9},  // 74
    {"feng", 4, 11},  // 75
    {"fiao", 4, 16},  // 76
    {"fo", 4, 1},  // 77
    {"fou", 4, 7},  // 78
    {"fu", 4, 23},  // 79
    {"da", 5, 0},  // 80
    {"dai", 5, 4},  // 81
    {"dan", 5, 8},  // 82
    {"dang", 5, 10},  // 83
    {"dao", 5, 6},  // 84
    {"de", 5, 2},  // 85
    {"dei", 5, 5},  // 86
    {"den", 5, 9},  // 87
    {"deng", 5, 11},  // 88
    {"di", 5, 13},  // 89
    {"dia", 5, 14},  // 90
    {"dian", 5, 18},  // 91
    {"diao", 5, 16},  // 92
    {"die", 5, 15},  // 93
    {"ding", 5, 21},  // 94
    {"diu", 5, 17},  // 95
    {"dong", 5, 12},  // 96
    {"dou", 5, 7},  // 97
    {"du", 5, 23},  // 98
    {"duan", 5, 28},  // 99
    {"dui", 5, 27},  // 100
    {"dun", 5, 29},  // 101
    {"duo", 5, 25},  // 102
    {"ta", 6, 0},  // 103
    {"tai", 6, 4},  // 104
    {"tan", 6, 8},  // 105
    {"tang", 6, 10},  // 106
    {"tao", 6, 6},  // 107
    {"te", 6, 2},  // 108
    {"tei", 6, 5},  // 109
    {"teng", 6, 11},  // 110
    {"ti", 6, 13},  // 111
    {"tian", 6, 18},  // 112
    {"tiao", 6, 16},  // 113
    {"tie", 6, 15},  // 114
    {"ting", 6, 21},  // 115
    {"tong", 6, 12},  // 116
    {"tou", 6, 7},  // 117
    {"tu", 6, 23},  // 118
    {"tuan", 6, 28},  // 119
    {"tui", 6, 27},  // 120
    {"tun", 6, 29},  // 121
    {"tuo", 6, 25},  // 122
    {"na", 7, 0},  // 123
    {"nai", 7, 4},  // 124
    {"nan", 7, 8},  // 125
    {"nang", 7, 10},  // 126
    {"nao", 7, 6},  // 127
    {"ne", 7, 2},  // 128
    {"nei", 7, 5},  // 129
    {"nen", 7, 9},  // 130
    {"neng", 7, 11},  // 131
    {"ni", 7, 13},  // 132
    {"nian", 7, 18},  // 133
    {"niang", 7, 20},  // 134
    {"niao", 7, 16},  // 135
    {"nie", 7, 15},  // 136
    {"nin", 7, 19},  // 137
    {"ning", 7, 21},  // 138
    {"niu", 7, 17},  // 139
    {"nong", 7, 12},  // 140
    {"nou", 7, 7},  // 141
    {"nu", 7, 23},  // 142
    {"nuan", 7, 28},  // 143
    {"nun", 7, 29},  // 144
    {"nuo", 7, 25},  // 145
    {"nv", 7, 31},  // 146
    {"nve", 7, 32},  // 147
    {"la", 8, 0},  // 148
    {"lai", 8, 4},  // 149
    {"lan", 8, 8},  // 150
    {"lang", 8, 10},  // 151
    {"lao", 8, 6},  // 152
    {"le", 8, 2},  // 153
    {"lei", 8, 5},  // 154
    {"leng", 8, 11},  // 155
    {"li", 8, 13},  // 156
    {"lia", 8, 14},  // 157
    {"lian", 8, 18},  // 158
    {"liang", 8, 20},  // 159
    {"liao", 8, 16},  // 160
    {"lie", 8, 15},  // 161
    {"lin", 8, 19},  // 162
    {"ling", 8, 21},  // 163
    {"liu", 8, 17},  // 164
    {"lo", 8, 1},  // 165
    {"long", 8, 12},  // 166
    {"lou", 8, 7},  // 167
    {"lu", 8, 23},  // 168
    {"luan", 8, 28},  // 169
    {"lun", 8, 29},  // 170
    {"luo", 8, 25},  // 171
    {"lv", 8, 31},  // 172
    {"lve", 8, 32},  // 173
    {"ga", 9, 0},  // 174
    {"gai", 9, 4},  // 175
    {"gan", 9, 8},  // 176
    {"gang", 9, 10},  // 177
    {"gao", 9, 6},  // 178
    {"ge", 9, 2},  // 179
    {"gei", 9, 5},  // 180
    {"gen", 9, 9},  // 181
    {"geng", 9, 11},  // 182
    {"gong", 9, 12},  // 183
    {"gou", 9, 7},  // 184
    {"gu", 9, 23},  // 185
    {"gua", 9, 24},  // 186
    {"guai", 9, 26},  // 187
    {"guan", 9, 28},  // 188
    {"guang", 9, 30},  // 189
    {"gui", 9, 27},  // 190
    {"gun", 9, 29},  // 191
    {"guo", 9, 25},  // 192
    {"ka", 10, 0},  // 193
    {"kai", 10, 4},  // 194
    {"kan", 10, 8},  // 195
    {"kang", 10, 10},  // 196
    {"kao", 10, 6},  // 197
    {"ke", 10, 2},  // 198
    {"kei", 10, 5},  // 199
    {"ken", 10, 9},  // 200
    {"keng", 10, 11},  // 201
    {"kong", 10, 12},  // 202
    {"kou", 10, 7},  // 203
    {"ku", 10, 23},  // 204
    {"kua", 10, 24},  // 205
    {"kuai", 10, 26},  // 206
    {"kuan", 10, 28},  // 207
    {"kuang", 10, 30},  // 208
    {"kui", 10, 27},  // 209
    {"kun", 10, 29},  // 210
    {"kuo", 10, 25},  // 211
    {"ha", 11, 0},  // 212
    {"hai", 11, 4},  // 213
    {"han", 11, 8},  // 214
    {"hang", 11, 10},  // 215
    {"hao", 11, 6},  // 216
    {"he", 11, 2},  // 217
    {"hei", 11, 5},  // 218
    {"hen", 11, 9},  // 219
    {"heng", 11, 11},  // 220
    {"hong", 11, 12},  // 221
    {"hou", 11, 7},  // 222
    {"hu", 11, 23},  // 223
    {"hua", 11, 24},  // 224
    {"huai", 11, 26},  // 225
    {"huan", 11, 28},  // 226
    {"huang", 11, 30},  // 227
    {"hui", 11, 27},  // 228
    {"hun", 11, 29},  // 229
    {"huo", 11, 25},  // 230
    {"ji", 12, 13},  // 231
    {"jia", 12, 14},  // 232
    {"jian", 12, 18},  // 233
    {"jiang", 12, 20},  // 234
    {"jiao", 12, 16},  // 235
    {"jie", 12, 15},  // 236
    {"jin", 12, 19},  // 237
    {"jing", 12, 21},  // 238
    {"jiong", 12, 22},  // 239
    {"jiu", 12, 17},  // 240
    {"ju", 12, 31},  // 241
    {"juan", 12, 33},  // 242
    {"jue", 12, 32},  // 243
    {"jun", 12, 34},  // 244
    {"qi", 13, 13},  // 245
    {"qia", 13, 14},  // 246
    {"qian", 13, 18},  // 247
    {"qiang", 13, 20},  // 248
    {"qiao", 13, 16},  // 249
    {"qie", 13, 15},  // 250
    {"qin", 13, 19},  // 251
    {"qing", 13, 21},  // 252
    {"qiong", 13, 22},  // 253
    {"qiu", 13, 17},  // 254
    {"qu", 13, 31},  // 255
    {"quan", 13, 33},  // 256
    {"que", 13, 32},  // 257
    {"qun", 13, 34},  // 258
    {"xi", 14, 13},  // 259
    {"xia", 14, 14},  // 260
    {"xian", 14, 18},  // 261
    {"xiang", 14, 20},  // 262
    {"xiao", 14, 16},  // 263
    {"xie", 14, 15},  // 264
    {"xin", 14, 19},  // 265
    {"xing", 14, 21},  // 266
    {"xiong", 14, 22},  // 267
    {"xiu", 14, 17},  // 268
    {"xu", 14, 31},  // 269
    {"xuan", 14, 33},  // 270
    {"xue", 14, 32},  // 271
    {"xun", 14, 34},  // 272
    {"zha", 15, 0},  // 273
    {"zhai", 15, 4},  // 274
    {"zhan", 15, 8},  // 275
    {"zhang", 15, 10},  // 276
    {"zhao", 15, 6},  // 277
    {"zhe", 15, 2},  // 278
    {"zhei", 15, 5},  // 279
    {"zhen", 15, 9},  // 280
    {"zheng", 15, 11},  // 281
    {"zhi", 15, 13},  // 282
    {"zhong", 15, 12},  // 283
    {"zhou", 15, 7},  // 284
    {"zhu", 15, 23},  // 285
    {"zhua", 15, 24},  // 286
    {"zhuai", 15, 26},  // 287
    {"zhuan", 15, 28},  // 288
    {"zhuang", 15, 30},  // 289
    {"zhui", 15, 27},  // 290
    {"zhun", 15, 29},  // 291
    {"zhuo", 15, 25},  // 292
    {"cha", 16, 0},  // 293
    {"chai", 16, 4},  // 294
    {"chan", 16, 8},  // 295
    {"chang", 16, 10},  // 296
    {"chao", 16, 6},  // 297
    {"che", 16, 2},  // 298
    {"chen", 16, 9},  // 299
    {"cheng", 16, 11},  // 300
    {"chi", 16, 13},  // 301
    {"chong", 16, 12},  // 302
    {"chou", 16, 7},  // 303
    {"chu", 16, 23},  // 304
    {"chua", 16, 24},  // 305
    {"chuai", 16, 26},  // 306
    {"chuan", 16, 28},  // 307
    {"chuang", 16, 30},  // 308
    {"chui", 16, 27},  // 309
    {"chun", 16, 29},  // 310
    {"chuo", 16, 25},  // 311
    {"sha", 17, 0},  // 312
    {"shai", 17, 4},  // 313
    {"shan", 17, 8},  // 314
    {"shang", 17, 10},  // 315
    {"shao", 17, 6},  // 316
    {"she", 17, 2},  // 317
    {"shei", 17, 5},  // 318
    {"shen", 17, 9},  // 319
    {"sheng", 17, 11},  // 320
    {"shi", 17, 13},  // 321
    {"shou", 17, 7},  // 322
    {"shu", 17, 23},  // 323
    {"shua", 17, 24},  // 324
    {"shuai", 17, 26},  // 325
    {"shuan", 17, 28},  // 326
    {"shuang", 17, 30},  // 327
    {"shui", 17, 27},  // 328
    {"shun", 17, 29},  // 329
    {"shuo", 17, 25},  // 330
    {"ran", 18, 8},  // 331
    {"rang", 18, 10},  // 332
    {"rao", 18, 6},  // 333
    {"re", 18, 2},  // 334
    {"ren", 18, 9},  // 335
    {"reng", 18, 11},  // 336
    {"ri", 18, 13},  // 337
    {"rong", 18, 12},  // 338
    {"rou", 18, 7},  // 339
    {"ru", 18, 23},  // 340
    {"rua", 18, 24},  // 341
    {"ruan", 18, 28},  // 342
    {"rui", 18, 27},  // 343
    {"run", 18, 29},  // 344
    {"ruo", 18, 25},  // 345
    {"za", 19, 0},  // 346
    {"zai", 19, 4},  // 347
    {"zan", 19, 8},  // 348
    {"zang", 19, 10},  // 349
    {"zao", 19, 6},  // 350
    {"ze", 19, 2},  // 351
    {"zei", 19, 5},  // 352
    {"zen", 19, 9},  // 353
    {"zeng", 19, 11},  // 354
    {"zi", 19, 13},  // 355
    {"zong", 19, 12},  // 356
    {"zou", 19, 7},  // 357
    {"zu", 19, 23},  // 358
    {"zuan", 19, 28},  // 359
    {"zui", 19, 27},  // 360
    {"zun", 19, 29},  // 361
    {"zuo", 19, 25},  // 362
    {"ca", 20, 0},  // 363
    {"cai", 20, 4},  // 364
    {"can", 20, 8},  // 365
    {"cang", 20, 10},  // 366
    {"cao", 20, 6},  // 367
    {"ce", 20, 2},  // 368
    {"cen", 20, 9},  // 369
    {"ceng", 20, 11},  // 370
    {"ci", 20, 13},  // 371
    {"cong", 20, 12},  // 372
    {"cou", 20, 7},  // 373
    {"cu", 20, 23},  // 374
    {"cuan", 20, 28},  // 375
    {"cui", 20, 27},  // 376
    {"cun", 20, 29},  // 377
    {"cuo", 20, 25},  // 378
    {"sa", 21, 0},  // 379
    {"sai", 21, 4},  // 380
    {"san", 21, 8},  // 381
    {"sang", 21, 10},  // 382
    {"sao", 21, 6},  // 383
    {"se", 21, 2},  // 384
    {"sen", 21, 9},  // 385
    {"seng", 21, 11},  // 386
    {"si", 21, 13},  // 387
    {"song", 21, 12},  // 388
    {"sou", 21, 7},  // 389
    {"su", 21, 23},  // 390
    {"suan", 21, 28},  // 391
    {"sui", 21, 27},  // 392
    {"sun", 21, 29},  // 393
    {"suo", 21, 25},  // 394
    {"ya", 22, 0},  // 395
    {"yan", 22, 18},  // 396
    {"yang", 22, 20},  // 397
    {"yao", 22, 16},  // 398
    {"ye", 22, 15},  // 399
    {"yi", 22, 13},  // 400
    {"yin", 22, 19},  // 401
    {"ying", 22, 21},  // 402
    {"yo", 22, 1},  // 403
    {"yong", 22, 22},  // 404
    {"you", 22, 17},  // 405
    {"yu", 22, 31},  // 406
    {"yuan", 22, 33},  // 407
    {"yue", 22, 32},  // 408
    {"yun", 22, 34},  // 409
    {"wa", 23, 24},  // 410
    {"wai", 23, 26},  // 411
    {"wan", 23, 28},  // 412
    {"wang", 23, 30},  // 413
    {"wei", 23, 27},  // 414
    {"wen", 23, 29},  // 415
    {"weng", 23, 11},  // 416
    {"wo", 23, 25},  // 417
    {"wu", 23, 23},  // 418
};

// Builds the id-indexed records and the text map in one pass over kRows. The position in kRows
// fixes each id, so reordering or inserting rows would renumber syllables stored elsewhere.
SyllableTables build_tables() {
  SyllableTables t;
  t.records.reserve(kSyllableCount + 1);
  // Sentinel at index 0, so records[id] needs no offset and id 0 has a record with empty text.
  t.records.push_back(SyllableInfo{});
  t.text_index.reserve(kSyllableCount * 2);
  for (std::size_t i = 0; i < kSyllableCount; ++i) {
    const Row& r = kRows[i];
    SyllableInfo info;
    info.text = r.text;
    // The id is the row position plus one: kRows[0] "a" gets 1, and kRows[417] "wu" gets 418.
    info.id = static_cast<SyllableId>(i + 1);
    // Taken from the spelling's first byte, so it is always a lower-case ASCII letter.
    info.first_letter = static_cast<std::uint8_t>(r.text[0]);
    info.final = static_cast<Final>(r.final);
    info.initial = static_cast<Initial>(r.initial);
    t.records.push_back(info);
    // The keys are views into the string literals of kRows, so they never dangle. Each spelling
    // maps to exactly one id.
    t.text_index.emplace(info.text, info.id);
  }
  return t;
}

}  // namespace

// The function-local static is initialised once, on the first call, and C++ makes that
// initialisation thread-safe. Later calls return the same immutable tables.
const SyllableTables& tables() {
  static const SyllableTables t = build_tables();
  return t;
}

// Skips the sentinel, so element k holds id k+1. The span stays valid for the life of the process
// because the tables never change after they are built.
std::span<const SyllableInfo> all_syllables() {
  const auto& r = tables().records;
  return {r.data() + 1, r.size() - 1};
}

// A linear scan over all 418 records, returning the first match in id order. For example,
// (Initial::None, Final::Nasal) gives 13 ("hm"); hng, m, n and ng share that pair and are never
// returned.
std::optional<SyllableId> lookup_initial_final(Initial initial, Final final) {
  for (const auto& s : all_syllables())
    if (s.initial == initial && s.final == final) return s.id;
  return std::nullopt;
}

// Trims and lower-cases the text, then decodes it as UTF-8, keeping only ASCII letters. The ü
// forms and "u:" become 'v', and the spelling rule is applied last. Traces: " NUE " goes to "nue"
// and then "nve"; "ju:" goes to "jv" and then "ju"; "lü" becomes "lv". The result may spell no
// syllable, or be empty.
std::string normalize_pinyin_token(std::string_view text) {
  const std::string lowered = text::to_lower(text::trim(text));
  std::string out;
  out.reserve(lowered.size());
  std::size_t pos = 0;
  while (pos < lowered.size()) {
    std::size_t start = pos;
    // On success, decode moves pos past the code point it read.
    auto c = utf8::decode(lowered, pos);
    if (!c) {
      // Resumes one byte after the start, however far decode moved pos. This guarantees progress,
      // so the loop always ends.
      pos = start + 1;  // an invalid byte is dropped like any non-letter
      continue;
    }
    switch (*c) {
      // These code points are ü and its four toned forms; each becomes the inventory letter v.
      // Other accented vowels fall through to the ASCII test below and are dropped.
      case 0xFC:    // ü
      case 0x1D6:   // ǖ
      case 0x1D8:   // ǘ
      case 0x1DA:   // ǚ
      case 0x1DC:   // ǜ
        out.push_back('v');
        continue;
      case 'u':
        // The ASCII spelling "u:" of ü: the colon is consumed here so it is not read as the next
        // character.
        if (pos < lowered.size() && lowered[pos] == ':') {
          out.push_back('v');
          ++pos;
          continue;
        }
        break;
      default:
        break;
    }
    // Only ASCII letters survive. Digits, spaces, apostrophes and any other non-ASCII code point
    // are dropped, so "ni3" becomes "ni".
    if (*c < 0x80 && text::is_ascii_alpha(static_cast<char>(*c))) out.push_back(static_cast<char>(*c));
  }
  // Runs on the finished letters, so "jü" (which becomes "jv") still ends as "ju". The rule checks
  // the length itself, so short outputs are safe.
  if (const auto second = respelled_second_letter(out)) out[1] = *second;
  return out;
}


// Linear scan, so the ids come out in id order. Empty input returns nothing before normalising. A
// non-empty text that normalises to "" (for example "123") matches every syllable, because every
// spelling starts with "".
std::vector<SyllableId> prefixes_of(std::string_view text) {
  std::vector<SyllableId> out;
  if (text.empty()) return out;
  const std::string norm = normalize_pinyin_token(text);
  for (const auto& s : all_syllables())
    if (text::starts_with(s.text, norm)) out.push_back(s.id);
  return out;
}

// No trimming, lowering or respelling, so "NI" and "jv" find nothing here.
std::optional<SyllableId> lookup_exact(std::string_view text) {
  const auto& idx = tables().text_index;
  auto it = idx.find(text);
  if (it == idx.end()) return std::nullopt;
  return it->second;
}

// Tries three routes in turn, each cheaper than the next: the raw text, a stack-buffer
// normalisation for pure ASCII letters, then the full UTF-8 normalisation.
std::optional<SyllableId> lookup_syllable(std::string_view text) {
  if (auto id = lookup_exact(text)) return id;
  // Fast path for plain ASCII letters, the common case on every key press:
  // normalisation then only lowers them and applies the jv/nue/lue rules,
  // neither of which changes the length, and no syllable is over 6 letters.
  bool letters_only = !text.empty();
  // Stays true only if every byte is an ASCII letter; any other byte, such as "'" or a UTF-8 byte,
  // sends the text to the full path.
  for (char c : text) letters_only = letters_only && text::is_ascii_alpha(c);
  if (letters_only) {
    // No spelling is longer than 6 letters, so a longer text cannot match. The check also keeps
    // the copy into the 6-byte buf in bounds.
    if (text.size() > 6) return std::nullopt;
    char buf[6];
    for (std::size_t i = 0; i < text.size(); ++i) buf[i] = text::ascii_lower(text[i]);
    const std::string_view s(buf, text.size());
    // Same rule as the full normalisation: "JV" is lowered to "jv" and respelled "ju" (id 241),
    // and "Nue" becomes "nve" (id 147).
    if (const auto second = respelled_second_letter(s)) buf[1] = *second;
    return lookup_exact(s);
  }
  // Covers mixed or non-ASCII input such as "lü" or "lu:", which normalise to "lv" (id 172).
  return lookup_exact(normalize_pinyin_token(text));
}

// Ids 0 and above 418 return an empty view, so the sentinel record is never read through this
// path.
std::string_view text_of(SyllableId id) {
  if (!is_valid_id(id)) return {};
  return tables().records[id].text;
}

}  // namespace vorn::syllable
