"""hrg.tablefile against tables enciphered by `hrg pack` and read by the tool."""

import csv
import io
import json
import shutil

import pytest

from hrg import tablefile
from conftest import SAMPLE_REFDATA, SOURCE_DIR, run_cli, run_python

PLAIN_SAMPLE = SOURCE_DIR / "data" / "sample"
LONG_TEXT = "long " * 1000 + "text, with a comma"

# Rows added to the sample's Code.csv, each with what the reader must make
# of it: quotes anywhere in a field (never content, no escapes), a quoted
# LF, a CR kept, bytes that are not UTF-8, a text that spans the 4096-byte
# blocks the library deciphers, a later row of a code replacing an earlier
# one, and a row of three fields that ends the table.
ADDED_ROWS = (
    b'HRG6,V,VB08Z,"' + LONG_TEXT.encode() + b'"\n'
    b'HRG6,V,VB01Z,Two "quoted, stretches" in ""one"" field\n'
    b'HRG6,V,VB07Z,"A line\nbreak"\n'
    b"HRG6,V,VB02Z,ends with CR\r\n"
    b"HRG6,V,VB03Z,caf\xe9\n"
    b"OPCS4,W,W371,not an HRG\n"
    b"HRG6,too few fields\n"
    b"HRG6,V,VB04Z,after the end\n")
EXPECTED = {
    "VB08Z": LONG_TEXT,
    "VB01Z": "Two quoted, stretches in one field",
    "VB07Z": "A line\nbreak",
    "VB02Z": "ends with CR\r",
    "VB03Z": "caf\udce9",
}


def _packed(directory, code_rows=b"", key=None):
    """The sample tables with `code_rows` added to Code.csv, packed by the
    tool into `directory`/packed."""
    plain = directory / "plain"
    shutil.copytree(PLAIN_SAMPLE, plain)
    with open(plain / "Code.csv", "ab") as code:
        code.write(code_rows)
    run_cli("pack", plain, directory / "packed", *(["--key", key] if key else []))
    return directory / "packed"


@pytest.fixture(scope="module")
def edited(tmp_path_factory):
    return _packed(tmp_path_factory.mktemp("tables"), ADDED_ROWS)


def test_every_sample_table_deciphers_to_its_plain_text_and_padding():
    for plain in sorted(PLAIN_SAMPLE.glob("*.csv")):
        text = tablefile.plaintext(f"{SAMPLE_REFDATA}/{plain.name}.enc")
        original = plain.read_bytes()
        assert text.startswith(original), plain.name
        assert set(text[len(original):]) <= {ord(" ")} and len(text) % 8 == 0, plain.name


def test_hrg_texts_follow_the_librarys_csv_grammar(edited):
    texts = tablefile.hrg_texts(edited / tablefile.CODE_TEXTS_FILE)
    for code, text in EXPECTED.items():
        assert texts[code] == text, code
    assert texts["UZ01Z"] == "Data invalid for grouping"
    assert texts.get("VB04Z") != "after the end" and "W371" not in texts
    with pytest.raises(ValueError):
        tablefile.hrg_texts(edited / tablefile.CODE_TEXTS_FILE, "")


def test_hrg_texts_are_those_the_tool_writes(edited, tmp_path):
    """The tool reads Code.csv.enc with the library's own reader."""
    requests = tmp_path / "em.jsonl"
    with open(requests, "w") as out:
        for n, (invest, treat) in enumerate([("01", "22"), ("14", "19"), ("05", "99")]):
            out.write(json.dumps({"Group": "EM", "Spell": {"Id": str(n), "Episodes": [
                {"Id": "1", "Age": "40", "Invest": [invest], "Treat": [treat]}]}}) + "\n")
    done = run_cli("group", requests, "--refdata", edited, "--format", "csv", "-q")
    rows = list(csv.DictReader(io.StringIO(done.stdout, newline="")))
    texts = tablefile.hrg_texts(edited / tablefile.CODE_TEXTS_FILE)
    assert [row["HRG"] for row in rows] == ["VB08Z", "VB01Z", "VB07Z"]
    assert [row["HRG_Text"] for row in rows] == [texts[row["HRG"]] for row in rows]


def test_a_grouper_reads_the_texts_with_its_own_key(tmp_path):
    packed = _packed(tmp_path, key="another key")
    code = (f"import hrg\n"
            f"texts = hrg.Grouper({str(packed)!r}, key='another key').hrg_texts()\n"
            f"print(texts['EB10B'])\n")
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "Myocardial infarction with CC\n"
    assert "EB10B" not in tablefile.hrg_texts(packed / tablefile.CODE_TEXTS_FILE)
