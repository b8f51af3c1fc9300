"""hrg.pandas.group_frame against `hrg group --format csv` on the same rows."""

import re
import warnings

import numpy as np
import pandas as pd
import pytest
from pandas.testing import assert_frame_equal

import hrg
from hrg.pandas import group_frame
from conftest import EXAMPLES, SOURCE_DIR, cli_csv, run_cli
import generated


def _read(path):
    return pd.read_csv(path, dtype=str, keep_default_na=False)


def _same_rows(grouped, expected):
    """Compares a result with the tool's rows; the index of a frame read
    from a file tells the row each result row is for, as "Line" does."""
    assert grouped.index.tolist() == [int(line) - 2 for line in grouped["Line"]]
    assert_frame_equal(grouped.reset_index(drop=True), expected)


@pytest.fixture(scope="module")
def edge_csv(tmp_path_factory):
    path = tmp_path_factory.mktemp("frames") / "generated.csv"
    generated.write_csv(path, generated.apc_rows(20000, seed=7, edges=True))
    return path


@pytest.mark.parametrize("example", sorted(EXAMPLES.glob("*.csv")), ids=lambda p: p.name)
def test_every_example_csv_gives_the_tools_rows(grouper, example):
    mode = example.stem.upper()
    assert_frame_equal(group_frame(_read(example), mode, grouper=grouper), cli_csv(example, mode))


# Options of group_frame and the same options of the tool. The generated
# rows have blanks around some cells and spell ids that come back later.
OPTIONS = [
    ({}, []),
    ({"spell_id_column": "Id"}, ["--spell-id-column", "Id"]),
    ({"spell_id_column": "spellid"}, ["--spell-id-column", "spellid"]),
    ({"spell_id_column": ""}, ["--spell-id-column", ""]),
    ({"spell_id_column": None}, ["--spell-id-column", ""]),
    ({"extra_episode_items": ["Diagnosis", "ProcedureOld", "EpiDurValue"],
      "extra_spell_items": ["PINV", "EpiCount"]},
     ["--extra-episode-items", "Diagnosis,ProcedureOld,EpiDurValue",
      "--extra-spell-items", "PINV,EpiCount"]),
    ({"trim": False}, ["--no-trim"]),
    ({"unsorted": True}, ["--unsorted"]),
    ({"keep_columns": ["age", "Id", " CLASSPAT", "CLASSPAT"]},
     ["--keep-columns", "age,Id, CLASSPAT,CLASSPAT"]),
]


# Their warnings are compared with the tool's in a test of their own.
IGNORING_WARNINGS = pytest.mark.filterwarnings("ignore::hrg.HrgWarning")


@IGNORING_WARNINGS
@pytest.mark.parametrize("options,arguments", OPTIONS, ids=lambda o: str(o)[:40])
def test_a_generated_csv_gives_the_tools_rows(grouper, edge_csv, options, arguments):
    expected = cli_csv(edge_csv, "APC", *arguments)
    _same_rows(group_frame(_read(edge_csv), "APC", grouper=grouper, **options), expected)


# Small inputs for the rules of the header, the array columns and the cells.
SMALL = {
    "bare and numbered array columns": (
        "SpellId,Id,Age,EpiDur,Diagnosis,Procedure_2,Procedure_1,Procedure\n"
        "A,1,40,2,I219 ; ;E119,W371,,X623;Z941\n"
        "A,2,40,2,,W371,W381,\n"
        ",,40,2,,,,\n"),
    "gaps, leading zeros and columns the mode does not read": (
        "SpellId,Diagnosis_3,Diagnosis_01,ProcedureOld_2,Note_1,Procedure_007,Diagnosis_\n"
        "B,I10X,E119,W371,text,W371,x\n"
        "B,,E119,,,,\n"),
    "names trimmed and in another letter case": (
        " spellid ,ID, age ,DIAGNOSIS_1,procedure\n"
        "C,1,40,I219,W371\n"),
    "blanks around cells and spell ids": (
        "SpellId,Id,Age,Diagnosis_1,Diagnosis_2\n"
        " D,1 , 40,I219 ,\t\n"
        "D ,2,\t40,  ,E119\n"
        "  ,,40,I219,\n"),
    "spells that come back after other spells": (
        "SpellId,Id,Age,Diagnosis_1\n"
        "E,1,40,I219\nF,1,50,I219\nE,2,40,I10X\nF,2,50,I10X\nE,3,40,E119\n"),
    "no spell-id column": (
        "Id,Age,Diagnosis_1\n1,40,I219\n1,40,I219\n,50,I10X\n"),
    "non-ASCII, quotes and line ends in cells": (
        'SpellId,Id,Note,Diagnosis_1\n'
        'G,"é, ""x""",ü;v,I219\n'
        'H,2,"a\r\nb",S7200\n'),
}


@IGNORING_WARNINGS
@pytest.mark.parametrize("name", SMALL)
def test_the_column_rules_are_the_tools(grouper, tmp_path, name):
    path = tmp_path / "small.csv"
    path.write_bytes(SMALL[name].encode())
    for options, arguments in (({}, []), ({"unsorted": True}, ["--unsorted"])):
        grouped = group_frame(_read(path), "APC", grouper=grouper, **options)
        _same_rows(grouped, cli_csv(path, "APC", *arguments))


def test_the_warnings_about_columns_are_the_tools(grouper, tmp_path):
    path = tmp_path / "warned.csv"
    path.write_text("SpellId,Id,age,Diag_1,Ward,Procedure_1,Proc2\nA,1,40,I219,W1,W371,x\n")
    done = run_cli("group", path, "--mode", "APC", "--format", "csv", "-q")
    told = re.findall(r"^hrg group: warning: (.*)$", done.stderr, re.M)
    assert len(told) == 2
    with pytest.warns(hrg.HrgWarning) as given:
        group_frame(_read(path), "APC", grouper=grouper)
    assert [str(warning.message) for warning in given] == told
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        group_frame(_read(path), "APC", grouper=grouper, warn=False)


@IGNORING_WARNINGS
def test_row_stays_empty_where_the_tool_gives_the_physical_line(grouper, tmp_path):
    path = tmp_path / "lines.csv"
    path.write_bytes(SMALL["non-ASCII, quotes and line ends in cells"].encode() + b"J,3,,I219\n")
    expected = cli_csv(path, "APC")
    assert expected["Row"].tolist() == ["", "", "5"]
    grouped = group_frame(_read(path), "APC", grouper=grouper)
    assert grouped["Row"].tolist() == ["", "", ""]
    assert_frame_equal(grouped.drop(columns="Row"), expected.drop(columns="Row"))


REFUSED_HEADERS = ["SpellId,Diagnosis_0", "SpellId,Procedure_x", "SpellId,,Age", "Age,Age",
                   " Age,Age ", "Age,age", "Diagnosis_1,Diagnosis_01", "Diagnosis,diagnosis",
                   "SpellId,Ward", "SpellId,Diagnosis_100001", "SpellId,Diagnosis_99999999999",
                   "SpellId,Diagnosis_400000000"]


@pytest.mark.parametrize("header", REFUSED_HEADERS)
def test_a_header_the_tool_refuses_raises_its_message(grouper, tmp_path, header):
    path = tmp_path / "refused.csv"
    path.write_text(header + "\n" + ",".join("1" for _ in header.split(",")) + "\n")
    done = run_cli("group", path, "--mode", "APC", "--format", "csv", "-q", check=False)
    assert done.returncode == 2
    frame = pd.DataFrame([["1"] * len(header.split(","))], columns=header.split(","))
    with pytest.raises(ValueError) as refused:
        group_frame(frame, "APC", grouper=grouper)
    assert done.stderr.strip().endswith(f"{path}: {refused.value}")


def test_a_header_read_with_the_wrong_separator_is_refused(grouper, tmp_path):
    path = tmp_path / "semicolons.csv"
    path.write_text("SpellId;Id;Age;Diagnosis_1\nA;1;40;I219\n")
    done = run_cli("group", path, "--mode", "APC", "--delimiter", ",", check=False)
    assert done.returncode == 2 and "separated by ';'" in done.stderr
    with pytest.raises(ValueError, match='one column, "SpellId;Id;Age;Diagnosis_1", but its '
                                         "names are separated by ';'"):
        group_frame(_read(path), "APC", grouper=grouper)


# Options the tool refuses (exit 2), and what group_frame's error names.
REFUSED_OPTIONS = [
    ({"spell_id_column": "None"}, ["--spell-id-column", "None"], 'no column "None"'),
    ({"extra_episode_items": ["ProcedureOld", "Nonsense"]},
     ["--extra-episode-items", "ProcedureOld,Nonsense"], '"Nonsense" is no item'),
    ({"extra_spell_items": ["Success"]}, ["--extra-spell-items", "Success"], '"Success" is no'),
    ({"keep_columns": ["Nothing"]}, ["--keep-columns", "Nothing"], 'no column "Nothing"'),
]


@pytest.mark.parametrize("options,arguments,message", REFUSED_OPTIONS, ids=lambda o: str(o)[:30])
def test_an_option_the_tool_refuses_raises(grouper, options, arguments, message):
    example = EXAMPLES / "apc.csv"
    done = run_cli("group", example, "--mode", "APC", "--format", "csv", *arguments, check=False)
    assert done.returncode == 2
    with pytest.raises(ValueError, match=re.escape(message)):
        group_frame(_read(example), "APC", grouper=grouper, **options)


def _documented_item_names():
    """The names of docs/fields.md's table of extra items: with the schema's,
    every item the plug-in knows."""
    text = (SOURCE_DIR / "docs" / "fields.md").read_text(encoding="utf-8")
    table = text.split("## Extra items a host may ask for", 1)[1].split("\n## ", 1)[0]
    return [name for line in table.splitlines() if line.startswith("| `")
            for name in re.findall(r"`([^`]+)`", line.split("|")[1])]


def test_every_item_the_tool_takes_is_taken_and_written_as_the_tool_writes_it(grouper):
    schema_names = {field["Name"] for entry in grouper.schema()["SpellEpisode"]["Modes"]
                    for group in entry.values() if isinstance(group, list) for field in group
                    if field["Type"] != "errorarray"}
    names = sorted(schema_names) + _documented_item_names()
    example = EXAMPLES / "apc.csv"
    listed = ",".join(names)
    expected = cli_csv(example, "APC", "--extra-episode-items", listed, "--extra-spell-items",
                       listed)
    assert_frame_equal(group_frame(_read(example), "APC", extra_episode_items=names,
                                   extra_spell_items=names, grouper=grouper), expected)


def test_an_element_number_beyond_the_limit_is_refused(grouper):
    frame = pd.DataFrame([["A", "I219"]], columns=["SpellId", "Diagnosis_100001"])
    with pytest.raises(ValueError, match='"Diagnosis_100001": elements are numbered up to'):
        group_frame(frame, "APC", grouper=grouper)
    frame.columns = ["SpellId", "Diagnosis_100000"]
    assert len(group_frame(frame, "APC", grouper=grouper)) == 1  # the limit itself is taken


def test_mode_names_are_read_as_the_tool_reads_them(grouper, tmp_path):
    example = EXAMPLES / "apc.csv"
    assert_frame_equal(group_frame(_read(example), "aPc", grouper=grouper),
                       cli_csv(example, "aPc"))
    renal = tmp_path / "renal.csv"
    renal.write_text("SpellId,Id,RenalMod,RenalSite,RenalAccess,Age\nR1,1,HD,HOSP,AVF,64\n")
    assert_frame_equal(group_frame(_read(renal), "renal", grouper=grouper),
                       cli_csv(renal, "renal"))
    done = run_cli("group", example, "--mode", "XYZ", "--format", "csv", check=False)
    with pytest.raises(ValueError) as refused:
        group_frame(_read(example), "XYZ", grouper=grouper)
    assert done.stderr.strip() == f"hrg group: error: {refused.value}"


def test_cells_that_are_not_text_are_read_as_their_text(grouper):
    text = _read(EXAMPLES / "apc.csv")
    typed = text.where(text != "", None)
    typed["Age"] = text["Age"].astype(int)
    typed.loc[0, "Diagnosis_2"] = np.nan
    typed.loc[1, "Procedure_3"] = pd.NA
    text.loc[0, "Diagnosis_2"] = ""
    assert_frame_equal(group_frame(typed, "APC", grouper=grouper),
                       group_frame(text, "APC", grouper=grouper))


def test_the_index_stays_and_kept_columns_follow_row(grouper, edge_csv):
    frame = _read(edge_csv).iloc[:300]
    frame.index = pd.Index([f"row{n}" for n in range(len(frame))])
    grouped = group_frame(frame, "APC", keep_columns=["Age", "CLASSPAT", "id"], grouper=grouper)
    assert grouped.index.equals(frame.index)
    assert list(grouped.columns[:6]) == ["Line", "Row", "Age", "CLASSPAT", "Input_Id", "SpellId"]
    assert grouped[["Age", "CLASSPAT"]].equals(frame[["Age", "CLASSPAT"]])  # as they are
    assert grouped["Input_Id"].equals(frame["Id"])


def test_an_empty_frame_gives_the_columns_without_rows(grouper):
    empty = _read(EXAMPLES / "apc.csv").iloc[:0]
    grouped = group_frame(empty, "APC", grouper=grouper)
    assert list(grouped.columns) == list(cli_csv(EXAMPLES / "apc.csv", "APC").columns)
    assert len(grouped) == 0


def test_each_first_hrg_column_is_followed_by_its_text(grouper, tmp_path):
    # Emergency care has no spell HRG of its own: the one asked for gets the text column.
    path = tmp_path / "em.csv"
    path.write_text("SpellId,Id,Age,Invest_1,Treat_1\na,1,40,01,22\nb,1,40,ZZ,99\n")
    expected = cli_csv(path, "EM", "--extra-spell-items", "HRG")
    grouped = group_frame(_read(path), "EM", extra_spell_items=["HRG"], grouper=grouper)
    assert_frame_equal(grouped, expected)
    assert grouped["HRG_Text"].tolist() == ["Investigation category 1 treatment category 1",
                                            "Data invalid for grouping"]
    assert list(grouped.columns[-3:]) == ["Spell_HRG", "Spell_HRG_Text", "Spell_Errors"]
