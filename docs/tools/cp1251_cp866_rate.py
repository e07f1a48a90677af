#!/usr/bin/env python3
# Measures how often romweld's rule mistakes code page 1251 for 866 and back.
# Run: python3 docs/tools/cp1251_cp866_rate.py, after apt-get install hunspell-ru.
"""On Windows romweld decides once for the whole romweld.ini how to read
its names: UTF-8 first (a byte order mark, or valid UTF-8 throughout with
a multi-byte sequence), then code page 1251 if the file passes the rule
below, otherwise code page 866.

The 1251 rule, over the bytes of the file:
  (a) every byte above 7Fh is a letter of code page 1251 (C0h..FFh, A8h Ё,
      B8h ё) or its sign № (B9h), and
  (b) somewhere a lower-case letter а..п (E0h..EFh) stands next to one of
      р, т..я (F0h, F2h..FFh).
In code page 866, (a) rules out А..Я and а..п (80h..AFh, but for и at
A8h) and the pseudographics ░▒▓│┤╡╢╖║╗╝╜╛┐ (B0h..BFh but for ╕ and ╣),
among them the sides of every box;
(b) asks for a letter р..я (E0h..EFh) beside Ё or one of Є є Ї ї Ў ў
° ∙ · √ № ¤ ■ and the no-break space (F0h, F2h..FFh). с (F1h), ё in 866,
counts for neither.

This counts, for random files built from the Cyrillic words of Debian's
hunspell-ru dictionary, how often a 1251 file is not taken for 1251 (read
as 866, or as UTF-8), and how often an 866 file is taken for 1251: names
alone, names and a Russian comment line, and for 866 also comment boxes and
other pseudographics. Single dictionary words are counted too.

Arguments, both optional: the dictionary (default
/usr/share/hunspell/ru_RU.dic; its .aff beside it names its encoding) and
the number of random files per case (default 1,000,000; seed fixed, so a
run is repeatable). It takes about seven minutes.
"""
import random, re, sys

from hunspell_ru import DIC, load_words, passes_as_utf8, pct

DIC = sys.argv[1] if len(sys.argv) > 1 else DIC
FILES = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
SEED = 1251

# (a) fails on any other byte above 7Fh; (b) is a pair of bytes, either order.
NOT_A_LETTER = re.compile(rb"[\x80-\xa7\xa9-\xb7\xba-\xbf]")
TELLING_PAIR = re.compile(rb"[\xe0-\xef][\xf0\xf2-\xff]|[\xf0\xf2-\xff][\xe0-\xef]")

def passes_as_1251(b):
    return NOT_A_LETTER.search(b) is None and TELLING_PAIR.search(b) is not None

def taken_for(b):
    if passes_as_utf8(b):
        return "utf-8"
    return "cp1251" if passes_as_1251(b) else "cp866"

words, unenc = load_words(DIC, ("cp866", "cp1251"))
print(f"Cyrillic words: {len(words) + len(unenc):,}; not encodable in both "
      f"code pages (excluded): {len(unenc):,} {unenc[:5]}")

# --- single words, each as a name: word + ".bin" ------------------------------

def tally(ws, encoding):
    seen = {"utf-8": [], "cp1251": [], "cp866": []}
    for w in ws:
        seen[taken_for((w + ".bin").encode(encoding))].append(w)
    return seen

def report_words(label, ws):
    n = len(ws)
    print(f"{label}:")
    for encoding, other in (("cp866", "cp1251"), ("cp1251", "cp866"), ("cp866", "utf-8"), ("cp1251", "utf-8")):
        got = tally(ws, encoding)[other]
        print(f"    {encoding} taken for {other}: {pct(len(got), n)}  e.g. {got[:6]}")

print("\nsingle words, each alone in a file as <word>.bin")
report_words("  as listed", words)
report_words("  as listed, <= 8 letters (8.3 base name)", [w for w in words if len(w) <= 8])
report_words("  capitalised", [w[:1].upper() + w[1:] for w in words])
report_words("  ALL UPPER CASE", [w.upper() for w in words])

# --- random files ---------------------------------------------------------------

def styled(w, style):
    if style == "capitalised":
        return w[:1].upper() + w[1:]
    if style == "upper":
        return w.upper()
    return w

def name(rng, style):
    n = styled(rng.choice(words), style)
    if rng.random() < 0.3:
        n += rng.choice("_- ") + styled(rng.choice(words), style)
    return n + "." + rng.choice(("bin", "rom", "hex", "img"))

def phrase(rng, lo, hi):
    return " ".join(rng.choice(words) for _ in range(rng.randint(lo, hi)))

def names(rng, style="as listed"):
    text = f"OUTNAME:\n{name(rng, style)}\n"
    for i in range(rng.randint(1, 4)):
        text += f"AT {i * 0x1000:04X}h\n{name(rng, style)}\n"
    return text

def ascii_names(rng):
    text = "OUTNAME:\nimage.bin\n"
    for i in range(rng.randint(1, 4)):
        text += f"AT {i * 0x1000:04X}h\nblock{i}.bin\n"
    return text

def comment(rng, style="as listed"):
    return f"; {phrase(rng, 2, 6)}\n" + names(rng, style)

# Boxes as DOS users drew them: corners, edges, sides.
BOXES = ("╔═╗║╚╝", "┌─┐│└┘", "╒═╕│╘╛", "╓─╖║╙╜")

def box(rng, inner):
    tl, h, tr, v, bl, br = rng.choice(BOXES)
    rows = [inner(rng) for _ in range(rng.randint(1, 3))]
    width = max(len(r) for r in rows) + 2
    out = f"; {tl}{h * width}{tr}\n"
    for r in rows:
        out += f"; {v} {r.ljust(width - 2)} {v}\n"
    return out + f"; {bl}{h * width}{br}\n"

def latin(rng):
    return " ".join("".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 8)))
                    for _ in range(rng.randint(1, 4)))

# Pseudographics that need no box: rules across the line, bullets and signs.
RULES = "═─▀▄█░▒▓■"
SIGNS = "■√°№·∙¤"

def decoration(rng):
    kind = rng.randrange(3)
    if kind == 0:
        return f"; {rng.choice(RULES) * rng.randint(10, 60)}\n"
    if kind == 1:
        return f"; {rng.choice(SIGNS)} {latin(rng)}\n"
    return f"; {latin(rng)} {rng.randint(1, 99)}{rng.choice(SIGNS)}{rng.choice(SIGNS)}\n"

def decorations(rng):
    return "".join(decoration(rng) for _ in range(rng.randint(1, 4)))

def count(make, encoding, n=FILES):
    rng = random.Random(SEED)
    seen = {"utf-8": 0, "cp1251": 0, "cp866": 0}
    example = None
    for _ in range(n):
        text = make(rng)
        got = taken_for(text.encode(encoding))
        seen[got] += 1
        if got != encoding and example is None:
            example = text
    return seen, example

def report(label, make, encoding):
    seen, example = count(make, encoding)
    wrong = ", ".join(f"{k} {pct(v, FILES)}" for k, v in seen.items() if k != encoding)
    print(f"  {label}: taken for {wrong}")
    if example is not None:
        print(f"      first such file: {example!r}")

print(f"\nfiles of an output name and 1..4 blocks, each name one or two words, "
      f"{FILES:,} random files per case, seed {SEED}")
print("code page 1251 (as Notepad's \"ANSI\" saves it under a Russian Windows)")
report("names, as listed", names, "cp1251")
report("names, capitalised", lambda r: names(r, "capitalised"), "cp1251")
report("names, ALL UPPER CASE", lambda r: names(r, "upper"), "cp1251")
report("names + a comment of 2..6 words", comment, "cp1251")
report("names ALL UPPER CASE + a comment", lambda r: comment(r, "upper"), "cp1251")
print("code page 866")
report("names, as listed", names, "cp866")
report("names, capitalised", lambda r: names(r, "capitalised"), "cp866")
report("names, ALL UPPER CASE", lambda r: names(r, "upper"), "cp866")
report("names + a comment of 2..6 words", comment, "cp866")
report("names + a box around 1..3 lines of Russian", lambda r: box(r, lambda q: phrase(q, 2, 5)) + names(r),
       "cp866")
report("names + a box around 1..3 lines of Latin", lambda r: box(r, latin) + names(r), "cp866")
report("names + rules, bullets and signs (═══, ■, °, №)", lambda r: decorations(r) + names(r), "cp866")
report("ASCII names + a box around Latin", lambda r: box(r, latin) + ascii_names(r), "cp866")
report("ASCII names + rules, bullets and signs", lambda r: decorations(r) + ascii_names(r), "cp866")
