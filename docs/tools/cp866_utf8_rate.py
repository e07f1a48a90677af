#!/usr/bin/env python3
# Measures how often code page 866 text passes for UTF-8 under romweld's rule.
# Run: python3 docs/tools/cp866_utf8_rate.py, after apt-get install hunspell-ru.
"""On Windows romweld decides once for the whole romweld.ini: UTF-8 if the
bytes start with a UTF-8 byte order mark, or if they are valid UTF-8
throughout and hold at least one multi-byte sequence; otherwise code page
866. A code page 866 file that happens to be valid UTF-8 has its names
misread. This counts how often that happens for the Cyrillic words of
Debian's hunspell-ru dictionary written in code page 866: single words,
and random files of two names, with and without a Russian comment line.

"Valid UTF-8" is Python's strict codec, as romweld's check: it rejects
overlong forms (C0, C1), surrogates, anything above U+10FFFF (F5..FF),
stray continuation bytes and truncated sequences.

Arguments, both optional: the dictionary (default
/usr/share/hunspell/ru_RU.dic; its .aff beside it names its encoding) and
the number of random files per case (default 1,000,000; seed fixed, so a
run is repeatable). It takes about half a minute.
"""
import random, sys

from hunspell_ru import DIC, load_words, passes_as_utf8, pct

DIC = sys.argv[1] if len(sys.argv) > 1 else DIC
PAIRS = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
SEED = 866

words, unenc = load_words(DIC, ("cp866",))
print(f"Cyrillic words: {len(words) + len(unenc):,}; not encodable in CP866 "
      f"(excluded): {len(unenc):,} {unenc[:5]}; distinct kept: {len(set(words)):,}")

def report(label, ws):
    hit = [w for w in ws if passes_as_utf8(w.encode("cp866"))]
    print(f"{label}: {pct(len(hit), len(ws))}  e.g. {hit[:8]}")
    return hit

print("\nsingle words (stems as listed)")
hit = report("  as listed", words)
report("  distinct", sorted(set(words)))
short = [w for w in words if len(w) <= 8]
report("  as listed, <= 8 chars (8.3 base name)", short)

print("\ncapitalised (first character upper case)")
cap = [w[:1].upper() + w[1:] for w in words]
report("  capitalised", cap)
report("  capitalised, <= 8 chars", [w for w in cap if len(w) <= 8])
report("  ALL UPPER CASE (extra)", [w.upper() for w in words])

def sim(label, make, n=PAIRS):
    rng = random.Random(SEED)
    k = sum(passes_as_utf8(make(rng).encode("cp866")) for _ in range(n))
    print(f"{label}: {pct(k, n)}")

def names(rng):
    return f"OUTNAME:\n{rng.choice(words)}.bin\nAT 0000h\n{rng.choice(words)}.bin\n"

def comment(rng, lo, hi):
    c = " ".join(rng.choice(words) for _ in range(rng.randint(lo, hi)))
    return names(rng) + f"; {c}\n"

p = len(hit) / len(words)
print(f"\nfiles, {PAIRS:,} random draws each, seed {SEED}, words drawn "
      f"uniformly with replacement from the {len(words):,} listed")
sim("  two names (OUTNAME: and one AT entry)", names)
sim("  two names + a comment of two words", lambda r: comment(r, 2, 2))
sim("  two names + a comment of 3..5 words", lambda r: comment(r, 3, 5))
print(f"  exact (ASCII separates words, so the file passes iff every word does):"
      f" p = {p:.6f}; p^2 = {p**2:.3e}; p^4 = {p**4:.3e}; "
      f"3..5-word comment: {(p**5 + p**6 + p**7) / 3:.3e}")

print("\nwhich letters are UTF-8 lead / continuation bytes in CP866")
cls = {}
for b in range(0x80, 0x100):
    ch = bytes([b]).decode("cp866")
    kind = ("continuation" if b <= 0xBF else "invalid (C0/C1)" if b <= 0xC1 else
            "lead of 2" if b <= 0xDF else "lead of 3" if b <= 0xEF else
            "lead of 4" if b <= 0xF4 else "invalid (F5..FF)")
    cls.setdefault(kind, []).append(ch)
for kind, chs in cls.items():
    print(f"  {kind:17s}: {''.join(chs)}")
