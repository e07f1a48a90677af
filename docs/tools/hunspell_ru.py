# What the measuring scripts beside it share: the Cyrillic words of Debian's
# hunspell-ru dictionary, romweld's UTF-8 rule, and how a rate is printed.
import re

DIC = "/usr/share/hunspell/ru_RU.dic"

def declared_encoding(aff):
    with open(aff, "rb") as f:
        for line in f:
            if line.startswith(b"SET "):
                return line.split()[1].decode("ascii")
    return "ISO8859-1"

def load_words(dic, code_pages):
    """Prints what the dictionary holds; returns its Cyrillic words (stems
    as listed, in order) that every one of `code_pages` can encode, and
    those some cannot."""
    aff = re.sub(r"\.dic$", ".aff", dic)
    enc = declared_encoding(aff)
    with open(dic, encoding=enc) as f:
        lines = f.read().splitlines()
    entries = [l.split("/", 1)[0].strip() for l in lines[1:]]   # line 1 = count
    cyr = re.compile(r"[\u0400-\u04FF]")
    words, unenc = [], []
    for w in entries:
        if not w or not cyr.search(w):
            continue
        try:
            for code_page in code_pages:
                w.encode(code_page)
            words.append(w)
        except UnicodeEncodeError:
            unenc.append(w)
    print(f"dictionary: {dic} (declared SET {enc}); header count {lines[0]}, "
          f"entries {len(entries):,}")
    return words, unenc

def passes_as_utf8(b):
    """romweld's rule: a UTF-8 byte order mark, or valid UTF-8 (Python's
    strict codec, as romweld's check: no overlong forms, no surrogates,
    nothing above U+10FFFF, no stray or missing continuation bytes) that
    holds a character beyond ASCII."""
    if b.startswith(b"\xef\xbb\xbf"):
        return True
    try:
        s = b.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return any(ord(c) > 0x7F for c in s)

def pct(k, n):
    return f"{k:,} / {n:,} = {100.0 * k / n:.4f} %"
