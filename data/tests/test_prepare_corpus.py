#!/usr/bin/env python3
"""Tests of the documentation-corpus steps of prepare_dict_inputs.py on small
made-up inputs (standard library only; run with python3 -m unittest)."""

import gzip
import math
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import prepare_dict_inputs as prep  # noqa: E402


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
                self.assertEqual(prep.segment(run, logp, unknown), words)


class CorpusPairs(unittest.TestCase):
    FREQ = {"打开": 10.0, "文件": 10.0, "图标": 10.0, "的": 10.0}

    def test_weights_and_model_precedence(self):
        runs = ["打开文件"] * 3 + ["图标的"] * 2 + ["的文件"]
        stats = {}
        rows, uses = prep.corpus_pairs(runs, self.FREQ, {("图标", "的")}, 32, stats)
        self.assertEqual(uses, {"打开": 3, "文件": 4, "图标": 2, "的": 3})
        n = 12
        expected = prep.round_half_away(256 * math.log(((3 - 0.5) / 3) / (4 / n)))
        self.assertEqual(rows, [("打开", "文件", expected)])
        # (图标, 的) is the model's and keeps its weight; (的, 文件) is seen once
        self.assertEqual(stats["corpus pairs already in the model"], 1)

    def test_lone_characters_beside_each_other_are_no_uses(self):
        # 显式 is no word of the lists: its pieces do not count as uses
        freq = dict(self.FREQ, 显=5.0, 式=5.0)
        _, uses = prep.corpus_pairs(["显式打开", "打开的文件"], freq, set(), 32, {})
        self.assertEqual(uses, {"打开": 2, "的": 1, "文件": 1})

    def test_weak_pairs_dropped(self):
        # every word follows every other equally often: no association
        runs = ["打开文件", "文件打开"] * 20
        rows, _ = prep.corpus_pairs(runs, self.FREQ, set(), 32, {})
        self.assertEqual(rows, [])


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
        prep.raise_corpus_words(entries, extra, word_freq, counts, 2.0, {})
        self.assertAlmostEqual(entries[("行", ("xing",))], 30 + 2 * 3 * 8 * 30 / 40)
        self.assertAlmostEqual(entries[("行", ("hang",))], 10 + 2 * 3 * 8 * 10 / 40)
        self.assertAlmostEqual(entries[("图标", ("tu", "biao"))], 5 + 2 * 3 * 5)
        self.assertEqual(extra[("阈值", ("yu", "zhi"))], 2.0)  # counted once: unchanged


class CorpusRuns(unittest.TestCase):
    def test_pages_cut_into_han_runs_without_development_clauses(self):
        held = max(prep.devset_clauses(), key=lambda c: (len(c), c))
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "usr/share/man/zh_CN/man1"))
            page = ('.TH X 1\n.SH 戊己庚\n打开甲乙\n.B ls\n列出\\fB丙丁\\fR。\n'
                    '.\\" 注释不算\n前面%s后面\n' % held)
            with gzip.open(os.path.join(root, "usr/share/man/zh_CN/man1/x.1.gz"), "wb") as f:
                f.write(page.encode("utf-8"))
            stats = {}
            runs = prep.corpus_runs([("manpages-zh", "0", root)], stats)
        # the run holding a development clause is left out
        self.assertEqual(runs, ["戊己庚", "打开甲乙", "列出丙丁"])
        self.assertEqual(stats["corpus runs dropped: development-set clause"], 1)


if __name__ == "__main__":
    unittest.main()
