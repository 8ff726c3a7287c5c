#!/usr/bin/env python3
"""Tests of the dictionary script's stages (vorn_data) on small made-up
inputs (standard library only; run with python3 -m unittest)."""

import gzip
import math
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import prepare_dict_inputs  # noqa: E402
from vorn_data import (common, counting, general_lists, packages, pairs, sources,  # noqa: E402
                       texts)


class Segment(unittest.TestCase):
    def test_most_probable_split(self):
        freq = {"图标": 50.0, "图": 40.0, "标": 30.0, "标题": 60.0, "题": 10.0}
        total = sum(freq.values())
        logp = {w: math.log(f / total) for w, f in freq.items()}
        unknown = math.log(0.5 / total)
        cases = [
            ("图标", ["图标"]),
            ("图标题", ["图", "标题"]),   # 40 x 60 beats 50 x 10
            ("图x标", ["图", "x", "标"]),  # a character of no list stands alone
            ("某", ["某"]),
        ]
        for run, words in cases:
            with self.subTest(run=run):
                self.assertEqual(counting.segment(run, logp, unknown), words)


class CorpusPairs(unittest.TestCase):
    FREQ = {"打开": 10.0, "文件": 10.0, "图标": 10.0, "的": 10.0}

    def test_weights_and_model_precedence(self):
        runs = ["打开文件"] * 3 + ["图标的"] * 2 + ["的文件"]
        stats = {}
        rows, uses, _ = counting.corpus_pairs(runs, self.FREQ, {("图标", "的"): -200}, 32, stats)
        self.assertEqual(uses, {"打开": 3, "文件": 4, "图标": 2, "的": 3})
        n = 12
        expected = common.round_half_away(256 * math.log(((3 - 0.5) / 3) / (4 / n)))
        self.assertEqual(rows, [("打开", "文件", expected)])
        # (图标, 的) is the model's and keeps its weight; (的, 文件) is seen once
        self.assertEqual(stats["corpus pairs already in the model"], 1)

    def test_model_pair_raised_when_seen_often_enough(self):
        runs = ["打开文件"] * 3 + ["文件的"] * 3 + ["的图标"] * 3 + ["图标打开"]
        n = 20
        opened = common.round_half_away(256 * math.log(((3 - 0.5) / 4) / (6 / n)))
        cases = [
            # (model weights, raise count, rows returned)
            ({("打开", "文件"): opened - 1}, 3, [("打开", "文件", opened)]),
            ({("打开", "文件"): opened - 1}, 4, []),                   # seen 3 times only
            ({("打开", "文件"): opened + 1}, 3, []),                   # the model's is higher
            ({("打开", "文件"): opened - 1}, 0, []),                   # raising off
        ]
        for model, count, expected in cases:
            with self.subTest(model=model, count=count):
                rows, _, _ = counting.corpus_pairs(runs, self.FREQ, model, 32, {}, count)
                got = [r for r in rows if (r[0], r[1]) in model]
                self.assertEqual(got, expected)

    def test_lone_characters_beside_each_other_are_no_uses(self):
        # 显式 is no word of the lists: its pieces do not count as uses
        freq = dict(self.FREQ, 显=5.0, 式=5.0)
        _, uses, _ = counting.corpus_pairs(["显式打开", "打开的文件"], freq, set(), 32, {})
        self.assertEqual(uses, {"打开": 2, "的": 1, "文件": 1})

    def test_weak_pairs_dropped(self):
        # every word follows every other equally often: no association
        runs = ["打开文件", "文件打开"] * 20
        rows, _, _ = counting.corpus_pairs(runs, self.FREQ, set(), 32, {})
        self.assertEqual(rows, [])

    def test_story_runs_weighed_thresholds_on_times_seen(self):
        runs = ["打开文件"] * 3 + ["图标的"] * 2
        story = ["的文件"] + ["图标打开"] * 2
        rows, uses, base = counting.corpus_pairs(runs, self.FREQ, {}, 32, {}, 0, story, 5.0)
        # every count weighed: 打开 3 + 2 x 5, 文件 3 + 5, 的 2 + 5, 图标 2 + 10
        n = 15 + 25
        pair = lambda c, a, b: common.round_half_away(256 * math.log(((c - 0.5) / a) / (b / n)))
        self.assertEqual(sorted(rows), sorted([
            ("图标", "的", pair(2, 12, 7)),
            ("图标", "打开", pair(10, 12, 13))]))
        # (打开, 文件) is weak beside the weighed counts; (的, 文件) weighs 5 but
        # was seen once: no row
        self.assertLess(abs(pair(3, 13, 8)), 32)
        self.assertEqual(uses, {"打开": 13, "文件": 8, "图标": 12, "的": 7})
        # the measure of a use's weight: the software texts' uses alone
        self.assertEqual(base, {"打开": 3, "文件": 3, "图标": 2, "的": 2})
        # weight 1 is plain counting of both
        plain = counting.corpus_pairs(runs + story, self.FREQ, {}, 32, {})
        weighed = counting.corpus_pairs(runs, self.FREQ, {}, 32, {}, 0, story, 1.0)
        self.assertEqual(plain[:2], weighed[:2])


class ListFrequencies(unittest.TestCase):
    # 他 read two ways, in two lists
    LISTS = ({("它", ("ta",)): 500.0, ("他", ("ta",)): 30.0, ("靠近", ("kao", "jin")): 5.0},
             {("他", ("tuo",)): 10.0, ("他", ("ta",)): 2.0})

    def test_text_frequency_sums_readings_and_lists(self):
        self.assertEqual(counting.text_frequencies(self.LISTS),
                         {"它": 500.0, "他": 42.0, "靠近": 5.0})

    def test_reading_frequency_sums_lists(self):
        self.assertEqual(counting.reading_frequencies(self.LISTS),
                         {"它": {("ta",): 500.0}, "他": {("ta",): 32.0, ("tuo",): 10.0},
                          "靠近": {("kao", "jin"): 5.0}})


class RaiseWords(unittest.TestCase):
    def test_shared_among_readings(self):
        entries = {("行", ("xing",)): 30.0, ("行", ("hang",)): 10.0, ("图标", ("tu", "biao")): 5.0}
        extra = {("阈值", ("yu", "zhi")): 2.0}
        word_freq = {"行": 40.0, "图标": 5.0, "阈值": 2.0}
        extra[("标题", ("biao", "ti"))] = 30.0
        word_freq["标题"] = 30.0
        # scale: median frequency / count over words of 2+ characters counted
        # >= 5 times: 图标 5/5, 标题 30/10 -> 3 (行 is one character)
        counts = {"行": 8, "图标": 5, "标题": 10, "阈值": 1}
        counting.raise_corpus_words((entries, extra), word_freq, counts, 2.0, {})
        self.assertAlmostEqual(entries[("行", ("xing",))], 30 + 2 * 3 * 8 * 30 / 40)
        self.assertAlmostEqual(entries[("行", ("hang",))], 10 + 2 * 3 * 8 * 10 / 40)
        self.assertAlmostEqual(entries[("图标", ("tu", "biao"))], 5 + 2 * 3 * 5)
        self.assertEqual(extra[("阈值", ("yu", "zhi"))], 2.0)  # counted once: unchanged


class CorpusRuns(unittest.TestCase):
    def test_pages_cut_into_han_runs_without_development_clauses(self):
        held = max(texts.devset_clauses(), key=lambda c: (len(c), c))
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "usr/share/man/zh_CN/man1"))
            page = ('.TH X 1\n.SH 戊己庚\n打开甲乙\n.B ls\n列出\\fB丙丁\\fR。\n'
                    '.\\" 注释不算\n前面%s后面\n' % held)
            with gzip.open(os.path.join(root, "usr/share/man/zh_CN/man1/x.1.gz"), "wb") as f:
                f.write(page.encode("utf-8"))
            stats = {}
            runs = texts.corpus_runs([("manpages-zh", "0", root)], stats)
        # the run holding a development clause is left out
        self.assertEqual(runs, ["戊己庚", "打开甲乙", "列出丙丁"])
        self.assertEqual(stats["corpus runs dropped: development-set clause"], 1)

    def test_language_packs_read_by_member_and_pages_counted_once(self):
        import zipfile
        with tempfile.TemporaryDirectory() as root:
            for package in ("firefox-esr-l10n-zh-cn", "thunderbird-l10n-zh-cn"):
                pattern = next(p for n, p, _ in packages.CORPUS_PACKAGES if n == package)[0]
                folder = os.path.join(root, package, os.path.dirname(pattern))
                os.makedirs(folder)
                with zipfile.ZipFile(os.path.join(folder, "langpack.xpi"), "w") as pack:
                    # shared by both packs: read once
                    pack.writestr("localization/toolkit/a.ftl", "key = 打开文件\n    并保存\n")
                    pack.writestr("browser/b.properties", "k=%s书签" % package[:4])
                    pack.writestr("c.dtd", '<!ENTITY x "下载">')
                    pack.writestr("d.css", "/* 样式 */")  # not a text of the interface
            stats = {}
            unpacked = [(p, "0", os.path.join(root, p))
                        for p in ("firefox-esr-l10n-zh-cn", "thunderbird-l10n-zh-cn")]
            runs = texts.corpus_runs(unpacked, stats)
        # members in name order; a value wrapped onto the next line is one run
        self.assertEqual(runs, ["书签", "下载", "打开文件并保存", "书签"])
        self.assertEqual(stats["corpus pages read twice (skipped)"], 2)


def make_mo(messages, order="<"):
    """A compiled gettext catalog of (msgid, msgstr) byte strings."""
    count = len(messages)
    originals, translations = 28, 28 + 8 * count
    offset = 28 + 16 * count
    table_o, table_t, blob = b"", b"", b""
    for column, table in ((0, "o"), (1, "t")):
        for message in messages:
            text = message[column]
            entry = struct.pack(order + "2I", len(text), offset + len(blob))
            if table == "o":
                table_o += entry
            else:
                table_t += entry
            blob += text + b"\0"
    head = struct.pack(order + "7I", 0x950412DE, 0, count, originals, translations, 0, 0)
    return head + table_o + table_t + blob


class MessageCatalogs(unittest.TestCase):
    MESSAGES = [
        (b"", b"Content-Type: text/plain; charset=UTF-8\n"),  # header: left out
        (b"NAME OF TRANSLATORS", "张三".encode()),            # credits: left out
        (b"menu\x04Open", "打开(_O)".encode()),               # with a context
        (b"file\0files", "个文件\0多个文件".encode()),          # plural forms
        (b"Brush size", "笔刷\n大小".encode()),
    ]

    def test_translations_in_either_byte_order(self):
        for order in ("<", ">"):
            with self.subTest(order=order):
                self.assertEqual(texts.mo_messages(make_mo(self.MESSAGES, order)),
                                 ["打开(_O)", "个文件", "多个文件", "笔刷\n大小"])

    def test_malformed_catalogs_rejected(self):
        good = make_mo(self.MESSAGES)
        for data in (b"", good[:27], b"\0" * 4 + good[4:], good[:-8]):
            with self.subTest(length=len(data)):
                with self.assertRaises(ValueError):
                    texts.mo_messages(data)

    def test_each_message_its_own_runs(self):
        with tempfile.TemporaryDirectory() as root:
            folder = os.path.join(root, os.path.dirname(packages._MO))
            os.makedirs(folder)
            with open(os.path.join(folder, "a.mo"), "wb") as f:
                f.write(make_mo(self.MESSAGES))
            with open(os.path.join(folder, "b.mo"), "wb") as f:
                f.write(make_mo(self.MESSAGES[:3]))
            runs = texts.corpus_runs([("inkscape", "0", root)], {})
            # a line break inside a message is wrapping; messages stay apart
            self.assertEqual(runs, ["打开", "个文件", "多个文件", "笔刷大小", "打开"])
            with open(os.path.join(folder, "b.mo"), "wb") as f:
                f.write(b"\x95\x04\x12\xde")
            with self.assertRaises(common.PrepareError):
                texts.corpus_runs([("inkscape", "0", root)], {})


class StoryTexts(unittest.TestCase):
    """Source catalogs (.po), LaTeX's dummy text and raw files of the games."""

    PO = r"""# a comment
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: a.c:1
msgid "Open"
msgstr "打开"

#, fuzzy
msgctxt "menu"
msgid ""
"Long "
"text"
msgstr ""
"第一行\n"
"第二行 \"引号\""

msgid "file"
msgid_plural "files"
msgstr[0] "个文件"
msgstr[1] "多个文件"

msgid "Untranslated"
msgstr ""

msgid "translator-credits"
msgstr "某人"

#~ msgid "Old"
#~ msgstr "旧的"
msgid "Last"
msgstr "最后\t一条"
"""

    def test_po_translations(self):
        self.assertEqual(texts.po_messages(self.PO),
                         ["打开", "第一行\n第二行 \"引号\"", "个文件", "多个文件", "最后\t一条"])

    def test_pages_of_each_kind(self):
        tex = ("\\ExplSyntax\n+newzhlipsum < simp >\n  <<劳仑衣普桑>,>\n"
               "+newzhlipsum < zhufu >\n  <<旧历的年底>,\n  <<毕竟最像年底>>\n"
               "+newzhlipsum < nanshanjing >\n  <<南山经之首>>\n"
               "+newzhlipsum < aspirin >\n  <<阿司匹林>>\n\\endinput\n")
        cases = [
            ("zhlipsum", tex.encode(), ["旧历的年底", "毕竟最像年底", "阿司匹林"]),
            ("po", self.PO.encode(), ["打开", "第一行第二行", "引号", "个文件", "多个文件",
                                      "最后", "一条"]),
            # a compiled language file: length bytes between the strings
            ("raw", b"LANG\x05\x00" + "铁镐".encode() + b"\x06" + "木门".encode()
             + b"\xff" + "床".encode(), ["铁镐", "木门", "床"]),
        ]
        for kind, data, runs in cases:
            with self.subTest(kind=kind), tempfile.TemporaryDirectory() as root:
                path = os.path.join(root, "page")
                with open(path, "wb") as f:
                    f.write(data)
                text = "".join(texts.page_texts(path, kind))
                self.assertEqual(texts._HAN_RUN.findall(texts._HAN_WRAP.sub("", text)), runs)


class NewWords(unittest.TestCase):
    FREQ = {"打开": 50.0, "文件": 50.0, "图标": 50.0, "改变": 50.0, "大小": 50.0,
            "笔": 10.0, "刷": 10.0, "套": 10.0, "接": 10.0, "字": 10.0, "色": 10.0,
            "块": 10.0, "的": 100.0, "幂": 5.0}
    READINGS = {"笔": {("bi",): 10.0}, "刷": {("shua",): 10.0}, "套": {("tao",): 10.0},
                "接": {("jie",): 10.0}, "字": {("zi",): 10.0}, "块": {("kuai",): 10.0},
                "色": {("se",): 5.0, ("shai",): 5.0},           # no clear reading
                "的": {("de",): 90.0, ("di",): 10.0}, "幂": {("mi",): 5.0}}
    INVENTORY = {"bi", "shua", "tao", "jie", "zi", "kuai", "se", "shai", "de", "di", "mi"}
    RUNS = (["改变笔刷大小"] * 4 + ["打开笔刷"] * 3 + ["笔刷图标"] * 3     # 笔刷: a word
            + ["打开套接字"] * 5 + ["套接字文件"] * 5    # 套接 and 接字 only inside 套接字
            + ["打开色块"] * 5 + ["色块文件"] * 5        # 色块: which reading?
            # 的幂 seen 10 times, but 的 and 幂 each 40 times: no word
            + ["图标的幂"] * 4 + ["文件的幂"] * 3 + ["大小的幂"] * 3
            + ["打开的文件"] * 30 + ["幂文件"] * 30)

    def test_words_found_and_weighed_by_their_use(self):
        stats = {}
        found = counting.corpus_new_words(self.RUNS, self.FREQ, self.READINGS, self.INVENTORY,
                                      10, stats)
        # frequency per use: the median over 打开 50/43, 文件 50/73, 图标 and
        # 大小 50/7 (改变, used 4 times, is left out) is 50/7
        self.assertEqual(sorted(found), [("套接字", ("tao", "jie", "zi")), ("笔刷", ("bi", "shua"))])
        for key in found:
            self.assertAlmostEqual(found[key], 10 * 50 / 7)
        self.assertEqual(stats["corpus new words: piece of a longer string"], 2)  # 套接, 接字
        self.assertEqual(stats["corpus new words: not cohesive"], 1)               # 的幂
        self.assertEqual(stats["corpus new words: no clear reading"], 1)           # 色块

    def test_limits(self):
        cases = [
            # (minimum count, inventory, words found)
            (11, self.INVENTORY, []),
            (10, self.INVENTORY - {"shua"}, ["套接字"]),  # a syllable the engine lacks
        ]
        for count, inventory, words in cases:
            with self.subTest(count=count, inventory=len(inventory)):
                found = counting.corpus_new_words(self.RUNS, self.FREQ, self.READINGS, inventory,
                                              count, {})
                self.assertEqual(sorted(t for t, _ in found), words)



class StartRows(unittest.TestCase):
    """The start rows ("^") from a made-up model dump: after punctuation,
    never from the model's context 0."""
    WORDS = ["<unk>", "，", "也", "页", "的"]
    DUMP = ("\\1-gram\\5\n"
            "0 0.1 1\n1 0.2 0.5\n2 0.1 1\n3 0.1 1\n4 0.5 1\n"
            "\\2-gram\\3\n"
            "0 2 0.5 1\n0 3 0.01 1\n1 2 0.3 1\n"
            "\\3-gram\\0\n")

    def start_rows(self):
        with tempfile.TemporaryDirectory() as root:
            dump = os.path.join(root, "dump.txt")
            with open(dump, "w", encoding="utf-8") as f:
                f.write(self.DUMP)
            tool = os.path.join(root, "tslminfo")
            with open(tool, "w", encoding="utf-8") as f:
                f.write("#!/bin/sh\ncat %s\n" % dump)
            os.chmod(tool, 0o755)
            sources = type("Sources", (), {"tslminfo": tool, "lm": "lm"})()
            rows, _ = pairs.model_pairs(sources, self.WORDS, {2, 3, 4}, {1}, 0.0, 32, {})
        return sorted(r for r in rows if r[0] == "^")

    def test_after_punctuation(self):
        # 也 follows the comma: P = 0.3 against 0.1; 页 and 的 only by the
        # comma's back-off: P = 0.5 x P(b)
        up = common.round_half_away(256 * math.log(3))
        down = common.round_half_away(256 * math.log(0.5))
        # the context-0 pairs (也 at 0.5, 页 at 0.01) give no start row
        self.assertEqual(self.start_rows(), [("^", "也", up), ("^", "的", down), ("^", "页", down)])


class GeneralLists(unittest.TestCase):
    def test_lines_read_and_bad_ones_skipped(self):
        with tempfile.TemporaryDirectory() as root:
            tab = os.path.join(root, "essay.txt")
            with open(tab, "w", encoding="utf-8") as f:
                f.write("衣櫃\t900\n衣櫃\t100\nabc\t5\n沒有數\n壞\tx\n零\t0\n")
            space = os.path.join(root, "dict.txt")
            with open(space, "w", encoding="utf-8") as f:
                f.write("衣柜 30 n\nAT&T 3 nz\n椅子 12 n\n")
            stats = {}
            self.assertEqual(general_lists.read_general_list(tab, "tab", stats, "t"), {"衣櫃": 1000.0})
            self.assertEqual(stats["general t lines skipped"], 4)
            self.assertEqual(general_lists.read_general_list(space, "space", stats, "s"),
                             {"衣柜": 30.0, "椅子": 12.0})

    def test_traditional_list_simplified(self):
        ts_phrases = {"乾隆": ["乾隆"]}
        ts_chars = {"櫃": ["柜"], "乾": ["干", "乾"], "衣": ["衣"]}
        freq = {"衣櫃": 10.0, "衣柜": 5.0, "乾隆": 3.0, "乾衣": 2.0}
        self.assertEqual(general_lists.to_simplified(freq, ts_phrases, ts_chars),
                         {"衣柜": 15.0, "乾隆": 3.0, "干衣": 2.0})

    def test_lists_merged_on_the_first_ones_scale(self):
        a = {"衣柜": 100.0, "椅子": 300.0, "锤": 50.0}
        b = {"衣柜": 10.0, "椅子": 30.0, "膝盖": 4.0}  # ten times smaller
        merged = general_lists.merge_general_lists([a, b])
        self.assertAlmostEqual(merged["衣柜"], 100.0)
        self.assertAlmostEqual(merged["膝盖"], 40.0)  # only b holds it: not halved
        self.assertAlmostEqual(merged["锤"], 50.0)

    def test_new_words_read_from_their_parts(self):
        word_freq = {"衣": 50.0, "柜": 40.0, "长": 60.0, "椅子": 80.0, "床": 30.0, "头": 70.0,
                     "衣柜": 0.0}
        readings = {"衣": {("yi",): 50.0}, "柜": {("gui",): 38.0, ("ju",): 2.0},
                    "长": {("chang",): 35.0, ("zhang",): 25.0}, "椅子": {("yi", "zi"): 80.0},
                    "床": {("chuang",): 30.0}, "头": {("tou",): 70.0}}
        general = {"床头": 500.0, "椅子腿": 400.0, "长椅": 900.0, "衣柜": 800.0, "床床": 10.0,
                   "床头柜子": 600.0, "床头柜子们": 900.0, "床": 999.0}
        inventory = {"yi", "gui", "ju", "chang", "zhang", "zi", "chuang", "tou"}
        stats = {}
        found = general_lists.general_new_words(general, word_freq, readings, inventory, 0.5, 2.0, 100,
                                       stats)
        # 椅子腿: 腿 is no word of the lists; 长椅: 长 has no clear reading;
        # 衣柜 is a word already; 床床 too rare; 床 and 床头柜子们 of the wrong length;
        # 床头柜子: 柜子 is no word, 柜 and 子 neither both known
        self.assertEqual(found, {("床头", ("chuang", "tou")): 500.0})
        self.assertEqual(stats["general new words: too rare"], 1)


class GeneralShares(unittest.TestCase):
    def test_shares_move_toward_the_general_list_group_total_kept(self):
        entries = {("他", ("ta",)): 300.0, ("它", ("ta",)): 600.0, ("她", ("ta",)): 100.0,
                   ("他们", ("ta", "men")): 50.0, ("大", ("da",)): 70.0}
        extra = {("塔", ("ta",)): 0.0, ("大", ("dai",)): 30.0}
        general = {"他": 60.0, "它": 10.0, "她": 30.0, "大": 100.0, "他们": 99.0}
        general_lists.mix_char_shares((entries, extra), general, 0.5, {})
        # ta: total 1000; general shares 0.6 / 0.1 / 0.3 / 0 (塔 not in it)
        self.assertAlmostEqual(entries[("他", ("ta",))], 0.5 * 300 + 0.5 * 600)
        self.assertAlmostEqual(entries[("它", ("ta",))], 0.5 * 600 + 0.5 * 100)
        self.assertAlmostEqual(entries[("她", ("ta",))], 0.5 * 100 + 0.5 * 300)
        self.assertEqual(extra[("塔", ("ta",))], 1.0)  # kept above zero
        # a word alone in its group, and longer words, are left alone
        self.assertEqual(entries[("大", ("da",))], 70.0)
        self.assertEqual(extra[("大", ("dai",))], 30.0)
        self.assertEqual(entries[("他们", ("ta", "men"))], 50.0)

    def test_longer_words_only(self):
        entries = {("他", ("ta",)): 300.0, ("它", ("ta",)): 600.0,
                   ("爱人", ("ai", "ren")): 800.0, ("矮人", ("ai", "ren")): 200.0,
                   ("艾人", ("ai", "ren")): 5.0}
        general = {"他": 90.0, "它": 10.0, "爱人": 60.0, "矮人": 40.0}
        general_lists.mix_char_shares((entries,), general, 1.0, {}, max_chars=4, only_known=True,
                             min_chars=2)
        # ai ren: the two the general list holds share their 1000 as it does
        self.assertAlmostEqual(entries[("爱人", ("ai", "ren"))], 600.0)
        self.assertAlmostEqual(entries[("矮人", ("ai", "ren"))], 400.0)
        self.assertEqual(entries[("艾人", ("ai", "ren"))], 5.0)
        # one-character words are left as they are
        self.assertEqual(entries[("他", ("ta",))], 300.0)
        self.assertEqual(entries[("它", ("ta",))], 600.0)


class Options(unittest.TestCase):
    # a program is named, so that only the option under test can be refused
    BASE = ["--no-install", "--vorn-dict", "vorn-dict"]

    def test_out_of_range_values_rejected_before_any_work(self):
        cases = [["--prune", "-1"], ["--prune", "nan"], ["--min-weight", "0"],
                 ["--general-model-prune", "-1e-8"], ["--general-model-char-mix", "inf"],
                 ["--general-model-context-prune", "-1"], ["--story-weight", "nan"],
                 ["--general-mix-chars", "0"], ["--story-packages", "wesnoth-data"],
                 # the options of experiments the script no longer has
                 ["--pair-base", "final"], ["--backoff-guard", "1e-8"],
                 ["--general-model-pairs", "beside"], ["--prune-by", "significance"]]
        with tempfile.TemporaryDirectory() as out:
            for extra in cases:
                with self.subTest(args=extra):
                    with open(os.devnull, "w") as devnull:
                        stderr, sys.stderr = sys.stderr, devnull
                        try:
                            with self.assertRaises(SystemExit) as caught:
                                prepare_dict_inputs.main([out] + self.BASE + extra)
                        finally:
                            sys.stderr = stderr
                    self.assertEqual(caught.exception.code, 2)
                    self.assertEqual(os.listdir(out), [])

    def test_no_general_model_turns_off_all_it_gives(self):
        args = prepare_dict_inputs.parse_args(["out", "--no-general-model"] + self.BASE)
        self.assertFalse(args.general_model_used)
        self.assertEqual((args.general_model_new_words, args.general_model_freq,
                          args.general_model_char_mix, args.general_model_context_prune),
                         (0.0, 0.0, 0.0, None))
        args = prepare_dict_inputs.parse_args(["out", "--general-model-context-prune", "off"]
                                              + self.BASE)
        self.assertTrue(args.general_model_used)
        self.assertIsNone(args.general_model_context_prune)
        self.assertEqual(args.general_model_new_words, 1e-6)


class HeldOut(unittest.TestCase):
    def test_no_development_or_evaluation_source_is_counted(self):
        counted = ([n for n, _, _ in packages.ALL_PACKAGES] + packages.GENERAL_NAMES)
        self.assertEqual([p for p in counted if packages.held_out(p)], [])
        for package in ("wesnoth-1.16-httt", "gimp-help-zh-cn", "gnome-user-docs",
                        "mate-user-guide", "libreoffice-help-zh-cn", "cataclysm-dda-data"):
            self.assertTrue(packages.held_out(package))
        with tempfile.TemporaryDirectory() as cache:
            with self.assertRaises(common.PrepareError):
                sources.fetch_packages(cache, True, ["manpages-zh", "wesnoth-1.16-tsg"])


class DownloadCache(unittest.TestCase):
    """Downloaded packages are kept by package and version: the version apt
    would fetch now is used when cached, fetched when not (older versions then
    removed), and without an answer from apt the newest cached file serves."""

    def run_download(self, cache, candidates, files_in_cache):
        fetched = []
        for name in files_in_cache:
            open(os.path.join(cache, name), "w").close()

        def fake_run(cmd, cwd=None, **kw):
            if cmd[:2] == ["apt-get", "download"]:
                for wanted in cmd[3:]:
                    package, _, version = wanted.partition("=")
                    fetched.append(wanted)
                    open(os.path.join(cwd, "%s_%s_all.deb"
                                      % (package, sources.deb_file_version(version))), "w").close()
            return sources.subprocess.CompletedProcess(cmd, 0, "", "")

        saved = sources.candidate_versions, sources.subprocess.run
        sources.candidate_versions = lambda packages: {p: candidates[p] for p in packages
                                                    if p in candidates}
        sources.subprocess.run = fake_run
        try:
            debs = sources.download_debs(cache, ["a", "b"], no_install=False)
        finally:
            sources.candidate_versions, sources.subprocess.run = saved
        return {p: os.path.basename(d) for p, d in debs.items()}, fetched, sorted(os.listdir(cache))

    def test_cached_version_used_new_version_fetched(self):
        with tempfile.TemporaryDirectory() as cache:
            debs, fetched, left = self.run_download(
                cache, {"a": "1:2.0-1", "b": "3"}, ["a_1%3a2.0-1_all.deb", "b_2_all.deb"])
        self.assertEqual(fetched, ["b=3"])
        self.assertEqual(debs, {"a": "a_1%3a2.0-1_all.deb", "b": "b_3_all.deb"})
        self.assertEqual(left, ["a_1%3a2.0-1_all.deb", "b_3_all.deb"])  # b_2 removed

    def test_without_package_lists_the_newest_cached_file_serves(self):
        with tempfile.TemporaryDirectory() as cache:
            debs, fetched, left = self.run_download(
                cache, {}, ["a_1_all.deb", "a_2_all.deb", "b_5_all.deb"])
        self.assertEqual(fetched, [])
        self.assertEqual(debs, {"a": "a_2_all.deb", "b": "b_5_all.deb"})
        self.assertEqual(left, ["a_1_all.deb", "a_2_all.deb", "b_5_all.deb"])

    def test_missing_without_download_allowed_is_an_error(self):
        with tempfile.TemporaryDirectory() as cache:
            with self.assertRaises(common.PrepareError):
                sources.download_debs(cache, ["surely-not-a-package-here"], no_install=True)


if __name__ == "__main__":
    unittest.main()
