#!/usr/bin/env python3
"""Scores the decoder's candidates against a development set.

Usage: score.py CLAUSES_TSV CANDIDATES [--errors] [--min-clause F] [--min-char F]

CLAUSES_TSV holds "clause TAB syllables" lines (data/devset/*.tsv);
CANDIDATES holds the decoder's candidates for each clause, one line per clause
in the same order: either the first candidate's text alone, or what
`vorn-decode --show N` prints (tab-separated "text kind score" fields, first
candidate first). An empty line is a clause the decoder gave nothing for.

Prints whole-clause accuracy (first candidate equal to the clause), character
accuracy (characters equal at the same position, over all clause characters;
a candidate of another length scores its matching positions up to the shorter
length), the clause accuracy of short (under 10 characters) and long clauses,
and, with --show output, how often the clause is among the first five
candidates. --min-clause and --min-char make it exit with status 1 when the
accuracy falls below the given figure (a regression guard). Standard library
only.
"""

import argparse
import sys

LONG = 10  # a clause of this many characters or more counts as long
TOP = 5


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


def candidate_texts(line):
    """The candidate texts of one line, first candidate first."""
    texts = []
    for field in line.split("\t"):
        parts = field.rsplit(" ", 2)
        # "text kind score" from --show; a bare text otherwise
        if len(parts) == 3 and parts[1].isdigit() and parts[2].lstrip("-").isdigit():
            texts.append(parts[0])
        else:
            texts.append(field.strip(" "))
    return texts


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
    ap = argparse.ArgumentParser(description="Scores candidates against a development set.")
    ap.add_argument("clauses", help="the set, lines 'clause TAB syllables'")
    ap.add_argument("candidates", help="candidates, one line per clause")
    ap.add_argument("--errors", action="store_true",
                    help="also list the clauses whose first candidate differs")
    ap.add_argument("--min-clause", type=float, help="fail below this clause accuracy")
    ap.add_argument("--min-char", type=float, help="fail below this character accuracy")
    args = ap.parse_args()

    clauses = read_clauses(args.clauses)
    lists = [candidate_texts(line) for line in read_lines(args.candidates)]
    if len(lists) != len(clauses):
        sys.exit(f"score.py: {args.candidates} has {len(lists)} lines, "
                 f"{args.clauses} has {len(clauses)} clauses")
    if not clauses:
        sys.exit(f"score.py: {args.clauses} holds no clause")
    firsts = [texts[0] if texts else "" for texts in lists]

    whole, chars, total = score(clauses, firsts)
    if args.errors:
        for number, (c, d) in enumerate(zip(clauses, firsts), 1):
            if c != d:
                print(f"{number}\t{c}\t{d}")
    n = len(clauses)
    print(f"clauses: {n}")
    print(f"whole-clause accuracy: {ratio(whole, n):.4f} ({whole}/{n})")
    print(f"character accuracy: {ratio(chars, total):.4f} ({chars}/{total})")
    for name, keep in ((f"short (<{LONG})", lambda c: len(c) < LONG),
                       (f"long (>={LONG})", lambda c: len(c) >= LONG)):
        pairs = [(c, d) for c, d in zip(clauses, firsts) if keep(c)]
        right = sum(1 for c, d in pairs if c == d)
        print(f"clause accuracy, {name}: {ratio(right, len(pairs)):.4f} ({right}/{len(pairs)})")
    if any(len(texts) > 1 for texts in lists):
        top = sum(1 for c, texts in zip(clauses, lists) if c in texts[:TOP])
        print(f"in the first {TOP}: {ratio(top, n):.4f} ({top}/{n})")

    failed = []
    if args.min_clause is not None and ratio(whole, n) < args.min_clause:
        failed.append(f"whole-clause accuracy {ratio(whole, n):.4f} < {args.min_clause}")
    if args.min_char is not None and ratio(chars, total) < args.min_char:
        failed.append(f"character accuracy {ratio(chars, total):.4f} < {args.min_char}")
    for f in failed:
        print(f"score.py: {args.clauses}: {f}", file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
