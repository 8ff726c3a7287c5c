#!/usr/bin/env python3
"""Turns Debian's data packages into the text inputs of the dictionary builder.

Usage: prepare_dict_inputs.py OUT_DIR [--vorn-dict PROGRAM] [--prune P] [--min-weight N] [--check]

Writes into OUT_DIR:
  entries.tsv      main word list (rime-data-pinyin-simp), traditional-only
                   characters filtered out
  extra.tsv        readings of the sunpinyin word list missing from entries
  general_words.tsv words the lists lack from a general word list (the Rime
                   essay) and libime's model, read from their parts' readings
  corpus_words.tsv words the lists lack, found in the counted Debian texts
  bigrams.tsv      word-pair weights from the sunpinyin trigram model and
                   libime's general-text model (read by kenlm_binary.py), in
                   1/256 nat of pointwise mutual information, with "^" (start
                   of input) and "$" (end of input) rows and two-word context
                   rows ("2:a|b") from libime's trigrams
  s2t_chars.txt    OpenCC STCharacters as text
  s2t_phrases.txt  OpenCC STPhrases as text
  s2t_protect.tsv  the identity lines of STPhrases (source = target): all of
                   them, since besides keeping a phrase from the character
                   table they stop overlapping phrases from matching

Word lists are "text TAB space-separated pinyin TAB frequency"; bigrams
"prev TAB curr TAB weight"; the conversion tables "source TAB target ...".
Every file is sorted, so the output depends only on the packages' contents.

Only the Python standard library is used. Missing packages are installed
with apt-get (as root, or through a password-less sudo) unless --no-install
is given; every source can also be named explicitly.

This file is the command line; the stages are the modules of the vorn_data
package beside it (listed in its __init__.py).
"""

import argparse
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vorn_data.build import build  # noqa: E402
from vorn_data.common import PrepareError, log, use_syllables  # noqa: E402
from vorn_data.outputs import EXPECTED, check_outputs  # noqa: E402
from vorn_data.packages import (CORPUS_NAMES, GENERAL_NAMES, STORY_NAMES,  # noqa: E402
                                STORY_OPTIONAL)
from vorn_data.sources import opencc_text, package_versions  # noqa: E402
from vorn_data.word_lists import traditional_only_chars  # noqa: E402


def package_list(value):
    return [p for p in value.split(",") if p]


def parse_args(argv):
    parser = argparse.ArgumentParser(
        description="Write the dictionary builder's text inputs from Debian data packages.")
    parser.add_argument("out_dir", help="directory for the generated files")
    parser.add_argument("--prune", type=float, default=3e-8,
                        help="keep model pairs with P(a) x P(b|a) at least this (0: keep all)")
    parser.add_argument("--min-weight", type=int, default=32,
                        help="keep bigram weights with |w| at least this (default 32)")
    parser.add_argument("--no-corpus", dest="corpus", action="store_false",
                        help="leave out the word pairs and frequencies counted in Debian's "
                             "Chinese documentation")
    parser.add_argument("--corpus-freq", type=float, default=4.0,
                        help="raise words by this many times their documentation use "
                             "(default 4; 0: off)")
    parser.add_argument("--corpus-packages", type=package_list,
                        help="comma-separated documentation packages to count (default: all "
                             "of " + ", ".join(CORPUS_NAMES) + ")")
    parser.add_argument("--story-packages", type=package_list, default=STORY_NAMES,
                        help="comma-separated packages of games and stories to count (default: "
                             + ", ".join(STORY_NAMES) + "; also known: "
                             + ", ".join(n for n, _, _ in STORY_OPTIONAL) + "; empty: none)")
    parser.add_argument("--story-weight", type=float, default=1.0,
                        help="times a word or pair of the games and stories counts (default 1; "
                             "0: they are not counted)")
    parser.add_argument("--no-function-word-order", dest="function_word_order",
                        action="store_false",
                        help="let the documentation's raise put a function word past a "
                             "homophone that stood above it (see vorn_data/function_words.py)")
    parser.add_argument("--corpus-raise-pairs", type=int, default=5,
                        help="a model pair seen this many times in the corpus takes the corpus's "
                             "weight when that is higher (default 5; 0: the model's always)")
    parser.add_argument("--corpus-new-words", type=int, default=10,
                        help="add words the lists lack that the corpus uses this many times "
                             "or more (default 10; 0: none)")
    parser.add_argument("--general-lists", type=package_list, default=["rime-essay"],
                        help="comma-separated general word lists (of " + ", ".join(GENERAL_NAMES)
                             + "; default rime-essay; an empty value: none)")
    parser.add_argument("--general-new-words", type=float, default=400,
                        help="add the general lists' words the lists lack whose general "
                             "frequency is at least this (default 400; 0: none)")
    parser.add_argument("--general-new-factor", type=float, default=0.25,
                        help="a new word's frequency: this many times its general frequency on "
                             "the lists' scale (default 0.25)")
    parser.add_argument("--no-general-model", dest="general_model_used", action="store_false",
                        help="leave the general model out (its pairs, words, frequencies, contexts)")
    parser.add_argument("--general-model-prune", type=float, default=5.5e-8,
                        help="keep the general model's pairs with P(a) x P(b|a) x "
                             "|ln(P(b|a) / P(b))| at least this (default 5.5e-8)")
    parser.add_argument("--general-model-context-prune", default=5e-8,
                        type=lambda v: None if v == "off" else float(v),
                        help="add two-word context rows from the general model's trigrams with "
                             "P(a,b,c) x |w| / 256 at least this (default 5e-8; off: none)")
    parser.add_argument("--general-model-new-words", type=float, default=1e-6,
                        help="add the general model's words the lists lack of P(w) at least this "
                             "(0: none)")
    parser.add_argument("--general-model-new-factor", type=float, default=0.25,
                        help="their frequency: this x P(w) on the lists' scale")
    parser.add_argument("--general-model-freq", type=float, default=1.0,
                        help="add F x the general model's P(w) (on the lists' scale) to every word")
    parser.add_argument("--general-model-char-mix", type=float, default=0.5,
                        help="move homophones' shares this far to the general model's")
    parser.add_argument("--general-mix-chars", type=int, default=1,
                        help="the longest words --general-model-char-mix re-weighs (default 1)")
    parser.add_argument("--corpus-dir",
                        help="where the counted packages are downloaded and unpacked, kept "
                             "between builds (default: $XDG_CACHE_HOME/vorn/data-packages or "
                             "~/.cache/vorn/data-packages)")
    parser.add_argument("--check", action="store_true",
                        help="re-read the written files and verify their invariants")
    parser.add_argument("--no-install", action="store_true",
                        help="fail instead of installing missing packages")
    parser.add_argument("--rime-dict", help="pinyin_simp.dict.yaml to read")
    parser.add_argument("--pydict", help="sunpinyin pydict_sc.bin to read")
    parser.add_argument("--lm", help="sunpinyin lm_sc.t3g to read")
    parser.add_argument("--opencc-dir", help="directory of the OpenCC .ocd2 tables")
    parser.add_argument("--tslminfo", help="tslminfo program")
    parser.add_argument("--opencc-dict", help="opencc_dict program")
    parser.add_argument("--vorn-dict", default=shutil.which("vorn-dict"),
                        help="the engine's vorn-dict program, which spells the syllables "
                             "(default: vorn-dict on PATH)")
    args = parser.parse_args(argv)
    if not math.isfinite(args.prune) or args.prune < 0 or args.min_weight < 1:
        parser.error("--prune must be >= 0 and --min-weight >= 1")
    for name in ("general_model_prune", "general_model_new_words", "general_model_freq",
                 "general_model_char_mix"):
        value = getattr(args, name)
        if not math.isfinite(value) or value < 0:
            parser.error("--%s must be a number >= 0" % name.replace("_", "-"))
    if args.general_model_context_prune is not None and not (
            math.isfinite(args.general_model_context_prune) and args.general_model_context_prune >= 0):
        parser.error("--general-model-context-prune must be >= 0 or off")
    if not args.general_model_used:
        args.general_model_new_words = args.general_model_freq = 0.0
        args.general_model_char_mix = 0.0
        args.general_model_context_prune = None
    unknown_lists = [p for p in args.general_lists if p not in GENERAL_NAMES]
    if unknown_lists:
        parser.error("unknown general list: " + ", ".join(unknown_lists))
    unknown = [p for p in args.corpus_packages or [] if p not in CORPUS_NAMES]
    if unknown:
        parser.error("unknown corpus package: " + ", ".join(unknown))
    known_story = set(STORY_NAMES) | {n for n, _, _ in STORY_OPTIONAL}
    unknown = [p for p in args.story_packages if p not in known_story]
    if unknown:
        parser.error("unknown story package: " + ", ".join(unknown))
    if not math.isfinite(args.story_weight) or args.story_weight < 0:
        parser.error("--story-weight must be >= 0")
    if args.general_mix_chars < 1:
        parser.error("--general-mix-chars must be >= 1")
    if not args.vorn_dict:
        parser.error("no vorn-dict program: give --vorn-dict")
    return args


def report(args, sources, stats):
    """Prints the figures of the run and, with --check, checks the written
    files; returns the exit status."""
    versions = package_versions(["rime-data-pinyin-simp", "sunpinyin-data", "libopencc1.1"])
    log("sources: " + ", ".join("%s %s" % kv for kv in versions.items()))
    width = max(len(k) for k in stats)
    order = ["rime", "entries", "pydict", "extra", "model", "corpus", "bigrams", "s2t", "seconds"]
    for key, value in sorted(stats.items(),
                             key=lambda kv: next((i for i, p in enumerate(order)
                                                  if kv[0].startswith(p)), len(order))):
        log("  %-*s %s" % (width, key, value))
    for name in ("entries.tsv", "extra.tsv", "general_words.tsv", "corpus_words.tsv", "bigrams.tsv",
                 "s2t_chars.txt", "s2t_phrases.txt", "s2t_protect.tsv"):
        size = os.path.getsize(os.path.join(args.out_dir, name))
        log("  %-*s %.1f MB" % (width, name, size / 1e6))
    if not args.check:
        return 0

    def trad_only():
        work = args.out_dir
        return traditional_only_chars(opencc_text(sources, "STCharacters", work),
                                      opencc_text(sources, "TSCharacters", work))
    problems, figures = check_outputs(args.out_dir, args.min_weight, trad_only)
    log("check: figures measured on bookworm (drift is expected, not an error):")
    for key, expected in EXPECTED:
        if key in stats:
            log("  %-*s %s (bookworm: %s)" % (width, key, stats[key], expected))
    for key, value in figures.items():
        log("  %-*s %s (re-read)" % (width, key, value))
    if problems:
        for p in problems:
            print("check: " + p, file=sys.stderr)
        print("check: FAILED", file=sys.stderr)
        return 1
    log("check: passed")
    return 0


def main(argv=None):
    args = parse_args(argv)
    try:
        use_syllables(args.vorn_dict)
        sources, stats = build(args)
    except (PrepareError, OSError) as e:
        print("prepare_dict_inputs: error: %s" % e, file=sys.stderr)
        return 1
    return report(args, sources, stats)


if __name__ == "__main__":
    sys.exit(main())
