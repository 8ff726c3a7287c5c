#!/usr/bin/env python3
"""Tests of standard_chars.py on a small made-up Unihan (standard library
only; run with python3 -m unittest)."""

import bz2
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import standard_chars as sc  # noqa: E402


class Toneless(unittest.TestCase):
    def test_spellings(self):
        cases = [("zhòu", "zhou"), ("lǜ", "lv"), ("nüè", "nve"), ("mó", "mo"), ("Ā", "a"), ("er", "er")]
        for reading, expected in cases:
            with self.subTest(reading=reading):
                self.assertEqual(sc.toneless(reading), expected)


class ReadTable(unittest.TestCase):
    def write(self, d, name, lines, compress):
        text = "# comment\n\n" + "".join(line + "\n" for line in lines)
        path = os.path.join(d, name + (".txt.bz2" if compress else ".txt"))
        with (bz2.open(path, "wt", encoding="utf-8") if compress else
              open(path, "w", encoding="utf-8")) as f:
            f.write(text)

    def test_limited_readings_and_source_block(self):
        readings = ["U+4E48\tkTGHZ2013\t245.150:me", "U+9EBD\tkTGHZ2013\t256.010:mó",
                    "U+4F60\tkTGHZ2013\t001.001:nǐ", "U+4F60\tkMandarin\tnǐ",
                    "U+8457\tkTGHZ2013\t485.190:zhù 490.040:zhuó 490.050:zhuó",
                    "U+2B5AF\tkTGHZ2013\t100.100:hé"]
        # 8,000 more standard characters, as the real table has (none of the above)
        readings += ["U+%X\tkTGHZ2013\t1.1:yī" % cp for cp in range(0x20000, 0x20000 + 8000)]
        variants = ["U+9EBD\tkSimplifiedVariant\tU+4E48", "U+8457\tkSimplifiedVariant\tU+7740 U+8457",
                    "U+4F60\tkSimplifiedVariant\tU+4F60", "U+5979\tkSimplifiedVariant\tU+4ED6"]
        for compress in (True, False):
            with self.subTest(compress=compress), tempfile.TemporaryDirectory() as d:
                self.write(d, "Unihan_Readings", readings, compress)
                self.write(d, "Unihan_Variants", variants, compress)
                chars, limited = sc.read_table(d)
                self.assertTrue(0x4E48 in chars and 0x2B5AF in chars and 0x9EBD in chars)
                # a variant entry alone makes no standard character
                self.assertFalse(0x5979 in chars)
                self.assertEqual(limited, {0x9EBD: ["mo"], 0x8457: ["zhu", "zhuo"]})
                source = sc.cpp_source(chars, limited, "test")
                self.assertIn("{0x9ebd, \"mo\"}", source)
                self.assertIn("0x2b5af,", source)
                self.assertIn("const std::size_t kLimitedCount = 2;", source)

    def test_missing_or_short_data(self):
        with tempfile.TemporaryDirectory() as d:
            with self.assertRaises(sc.UnihanError):
                sc.read_table(d)
            self.write(d, "Unihan_Readings", ["U+4E48\tkTGHZ2013\t245.150:me"], False)
            self.write(d, "Unihan_Variants", [], False)
            with self.assertRaises(sc.UnihanError):  # far fewer characters than the table has
                sc.read_table(d)


if __name__ == "__main__":
    unittest.main()
