#!/usr/bin/env python3
"""Scores the decoder's first candidates against the development set.

Usage: score.py CLAUSES_TSV CANDIDATES [--errors]

CLAUSES_TSV holds "clause TAB syllables" lines (data/devset/clauses.tsv);
CANDIDATES holds the decoder's first candidate for each clause, one line per
clause in the same order (an empty line is a clause the decoder gave nothing
for). Prints whole-clause accuracy (candidate equal to the clause) and
character accuracy (characters equal at the same position, over all clause
characters; a candidate of another length scores its matching positions up to
the shorter length). Standard library only.
"""

import argparse
import sys


def read_lines(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        sys.exit(f"score.py: cannot read {path}: {e.strerror}")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        sys.exit(f"score.py: {path}: invalid UTF-8 at byte {e.start}")
    if text.startswith("\ufeff"):
        text = text[1:]
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the final newline ends the last line
    return [line.rstrip("\r") for line in lines]


def read_clauses(path):
    clauses = []
    for number, line in enumerate(read_lines(path), 1):
        clause, tab, syllables = line.partition("\t")
        if not tab or not clause or not syllables.strip():
            sys.exit(f"score.py: {path}:{number}: expected 'clause TAB syllables'")
        clauses.append(clause)
    return clauses


def score(clauses, candidates):
    """Returns (whole clauses right, characters right, characters in all clauses)."""
    whole = sum(1 for c, d in zip(clauses, candidates) if c == d)
    chars = sum(sum(1 for a, b in zip(c, d) if a == b)
                for c, d in zip(clauses, candidates))
    total = sum(len(c) for c in clauses)
    return whole, chars, total


def ratio(part, whole):
    return part / whole if whole else 0.0


def main():
    ap = argparse.ArgumentParser(description="Scores first candidates against the development set.")
    ap.add_argument("clauses", help="clauses.tsv")
    ap.add_argument("candidates", help="first candidates, one line per clause")
    ap.add_argument("--errors", action="store_true",
                    help="also list the clauses whose candidate differs")
    args = ap.parse_args()

    clauses = read_clauses(args.clauses)
    candidates = [line.strip(" \t") for line in read_lines(args.candidates)]
    if len(candidates) != len(clauses):
        sys.exit(f"score.py: {args.candidates} has {len(candidates)} lines, "
                 f"{args.clauses} has {len(clauses)} clauses")
    if not clauses:
        sys.exit(f"score.py: {args.clauses} holds no clause")

    whole, chars, total = score(clauses, candidates)
    if args.errors:
        for number, (c, d) in enumerate(zip(clauses, candidates), 1):
            if c != d:
                print(f"{number}\t{c}\t{d}")
    print(f"clauses: {len(clauses)}")
    print(f"whole-clause accuracy: {ratio(whole, len(clauses)):.4f} ({whole}/{len(clauses)})")
    print(f"character accuracy: {ratio(chars, total):.4f} ({chars}/{total})")


if __name__ == "__main__":
    main()
