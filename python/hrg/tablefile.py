"""Reading the enciphered table files (*.csv.enc) as the library reads them.

A table file is CSV enciphered with Blowfish: 16 rounds, the initial tables
from the hexadecimal digits of pi, the standard key schedule, each 8-byte
block on its own (no chaining), and each block's two 32-bit halves read and
written little-endian (not in the big-endian order of the published test
vectors). The CSV is the library's own: a quote opens or closes a quoted
stretch anywhere in a field and is never content (no escapes), the comma
separates fields outside quotes, an LF ends a record outside quotes, and
nothing is trimmed. The bytes after the last LF (the padding) are delivered
as a last record when its last field is not empty.

Everything here is plain Python: the package reads Code.csv.enc for the
HRG texts of the CSV output, which no export gives.
"""

import struct

from ._blowfishtables import P_ARRAY, S_BOXES

# The table key the library uses when none is given.
DEFAULT_KEY = "PX_7719lanterns"
CODE_TEXTS_FILE = "Code.csv.enc"
# Code.csv: the code type of HRG records, and the fields of every record.
HRG_CODE_TYPE = "HRG6"
CODE_TEXT_FIELDS = 4

_SEPARATOR, _QUOTE, _LINE_FEED = b",", b'"', b"\n"
_ROUNDS = 16
_MASK = 0xFFFFFFFF


class Blowfish:
    """The cipher with the key schedule run for `key` (bytes, not empty)."""

    def __init__(self, key):
        if not key:
            raise ValueError("the table key is empty")
        self._p = list(P_ARRAY)
        self._s = [list(box) for box in S_BOXES]
        # Key bytes taken cyclically, four at a time, the first most significant.
        for index in range(len(self._p)):
            word = 0
            for offset in range(4):
                word = (word << 8) | key[(index * 4 + offset) % len(key)]
            self._p[index] ^= word
        left = right = 0
        for index in range(0, len(self._p), 2):
            left, right = self._encipher(left, right)
            self._p[index], self._p[index + 1] = left, right
        for box in self._s:
            for index in range(0, len(box), 2):
                left, right = self._encipher(left, right)
                box[index], box[index + 1] = left, right

    def _f(self, x):
        s0, s1, s2, s3 = self._s
        return ((((s0[x >> 24] + s1[(x >> 16) & 0xFF]) & _MASK) ^ s2[(x >> 8) & 0xFF])
                + s3[x & 0xFF]) & _MASK

    def _encipher(self, left, right):
        p = self._p
        for index in range(_ROUNDS):
            left ^= p[index]
            right ^= self._f(left)
            left, right = right, left
        left, right = right, left
        return left ^ p[_ROUNDS + 1], right ^ p[_ROUNDS]

    def decipher(self, data):
        """`data` (bytes, a whole number of 8-byte blocks) deciphered."""
        p = self._p
        p_first, p_second = p[0], p[1]
        rounds = p[_ROUNDS + 1:1:-1]  # the subkeys in the order deciphering takes them
        s0, s1, s2, s3 = self._s
        words = list(struct.unpack(f"<{len(data) // 4}I", data))
        for at in range(0, len(words), 2):
            left, right = words[at], words[at + 1]
            for subkey in rounds:
                left ^= subkey
                right ^= ((((s0[left >> 24] + s1[(left >> 16) & 0xFF]) & _MASK)
                           ^ s2[(left >> 8) & 0xFF]) + s3[left & 0xFF]) & _MASK
                left, right = right, left
            words[at], words[at + 1] = right ^ p_first, left ^ p_second
        return struct.pack(f"<{len(words)}I", *words)


def plaintext(path, key=DEFAULT_KEY):
    """The deciphered bytes of the table file at `path`. A last block shorter
    than 8 bytes is deciphered over zeros, as the library does, and cut back
    to the file's length. `key` is a str or bytes."""
    if isinstance(key, str):
        key = key.encode("utf-8", "surrogateescape")
    with open(path, "rb") as table:
        enciphered = table.read()
    padded = enciphered + b"\0" * (-len(enciphered) % 8)
    return Blowfish(key).decipher(padded)[:len(enciphered)]


def records(text):
    """The records of plaintext `text` (bytes) as lists of fields (bytes)."""
    fields = [b""]
    for index, stretch in enumerate(text.split(_QUOTE)):
        if index % 2:  # inside quotes: content, separators and LFs included
            fields[-1] += stretch
            continue
        for number, line in enumerate(stretch.split(_LINE_FEED)):
            if number:
                yield fields
                fields = [b""]
            cells = line.split(_SEPARATOR)
            fields[-1] += cells[0]
            fields.extend(cells[1:])
    if fields[-1]:
        yield fields


def _text(field):
    # Bytes that are not UTF-8 stand as lone surrogates, as in responses.
    return field.decode("utf-8", "surrogateescape")


def hrg_texts(path, key=DEFAULT_KEY):
    """{HRG: text} of the Code.csv.enc at `path`, read as the library reads
    that file: its records of exactly four fields up to the first that has
    another count, the code in the third field of each "HRG6" record and the
    text in the fourth, a later record of a code replacing an earlier one."""
    texts = {}
    code_type = HRG_CODE_TYPE.encode()
    for fields in records(plaintext(path, key)):
        if len(fields) != CODE_TEXT_FIELDS:
            break
        if fields[0] == code_type:
            texts[_text(fields[2])] = _text(fields[3])
    return texts
