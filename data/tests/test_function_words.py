#!/usr/bin/env python3
"""Tests of vorn_data/function_words.py on small made-up inputs (standard library only;
run with python3 -m unittest)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vorn_data import function_words as fw  # noqa: E402


class ReadFunctionWords(unittest.TestCase):
    def test_tags_and_malformed_lines(self):
        text = "\n".join([
            "他 401339 r", "它们 12359 r", "的 318825 uj", "在 727915 p", "和 100 c",
            "吗 10 y", "是 796991 v", "模板 12 n", "bad line", "abc 5 r", "他们 9",
        ]) + "\n"
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "dict.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            self.assertEqual(fw.read_function_words(path), {"他", "它们", "的", "在", "和", "吗"})

    def test_two_words_side_by_side(self):
        words = {"他", "它", "的", "它们"}
        cases = [("它的", True), ("它们的", True), ("他", True), ("它是", False),
                 ("的的的", False), ("模板", False)]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(fw.is_function_word(text, words), expected)


class KeepOrder(unittest.TestCase):
    WORDS = {"他", "它", "她", "的", "们"}
    TA_DE = ("ta", "de")

    def lists(self, rows):
        entries = {(t, self.TA_DE): f for t, f in rows.items()}
        return [entries]

    def test_cases(self):
        # (before the raise, after it, everyday text, expected after the step)
        cases = [
            # raised past a homophone general text clearly prefers: just below it
            ({"他的": 300, "它的": 100}, {"他的": 330, "它的": 1230}, {"他的": 29, "它的": 10},
             {"他的": 330, "它的": 330 * fw.BELOW}),
            # general text barely prefers it: the raise stands
            ({"他的": 300, "它的": 100}, {"他的": 330, "它的": 1230}, {"他的": 15, "它的": 10},
             {"他的": 330, "它的": 1230}),
            # raised, but not past it: unchanged
            ({"他的": 300, "它的": 100}, {"他的": 330, "它的": 320}, {"他的": 29, "它的": 10},
             {"他的": 330, "它的": 320}),
            # general text knows neither: unchanged
            ({"他的": 300, "它的": 100}, {"他的": 330, "它的": 1230}, {},
             {"他的": 330, "它的": 1230}),
            # the word below both is kept below the lowest of them
            ({"他的": 300, "她的": 200, "它的": 100}, {"他的": 330, "她的": 210, "它的": 1230},
             {"他的": 29, "她的": 20, "它的": 10},
             {"他的": 330, "她的": 210, "它的": 210 * fw.BELOW}),
        ]
        for before, after, everyday, expected in cases:
            with self.subTest(after=after, everyday=everyday):
                lists = self.lists(after)
                before_rows = fw.row_frequencies(self.lists(before))
                fw.keep_function_word_order(lists, before_rows, self.WORDS, [everyday], {})
                got = {t: f for (t, _), f in lists[0].items()}
                for text, f in expected.items():
                    self.assertAlmostEqual(got[text], f, places=6, msg=text)

    def test_rows_in_several_lists_scaled_alike_and_others_untouched(self):
        key, other, content = ("它的", self.TA_DE), ("他的", self.TA_DE), ("踏的", self.TA_DE)
        lists = [{key: 900.0, other: 330.0, content: 5000.0}, {key: 300.0}]
        before = {key: 100.0, other: 300.0, content: 50.0}
        fw.keep_function_word_order(lists, before, self.WORDS, [{"他的": 29, "它的": 10}], {})
        target = 330.0 * fw.BELOW
        self.assertAlmostEqual(lists[0][key], target * 900 / 1200)
        self.assertAlmostEqual(lists[1][key], target * 300 / 1200)
        self.assertEqual(lists[0][content], 5000.0)  # no function word: raised as counted

    def test_one_character_words_left_alone(self):
        syl = ("ta",)
        lists = [{("他", syl): 100.0, ("它", syl): 500.0}]
        before = {("他", syl): 100.0, ("它", syl): 50.0}
        fw.keep_function_word_order(lists, before, self.WORDS, [{"他": 100, "它": 10}], {})
        self.assertEqual(lists[0][("它", syl)], 500.0)


if __name__ == "__main__":
    unittest.main()
