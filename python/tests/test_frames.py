"""hrg.pandas.group_frame against `hrg group --format csv` on the same rows."""


import numpy as np
import pandas as pd
import pytest
from pandas.testing import assert_frame_equal

from hrg.pandas import group_frame
from conftest import EXAMPLES, cli_csv, run_cli
import generated


def _read(path):
    return pd.read_csv(path, dtype=str, keep_default_na=False)


@pytest.fixture(scope="module")
def edge_csv(tmp_path_factory):
    path = tmp_path_factory.mktemp("frames") / "generated.csv"
    generated.write_csv(path, generated.apc_rows(20000, seed=7, edges=True))
    return path


@pytest.mark.parametrize("example", sorted(EXAMPLES.glob("*.csv")), ids=lambda p: p.name)
def test_every_example_csv_gives_the_tools_rows(grouper, example):
    mode = example.stem.upper()
    assert_frame_equal(group_frame(_read(example), mode, grouper=grouper), cli_csv(example, mode))


# Options of group_frame and the same options of the tool.
OPTIONS = [
    ({}, []),
    ({"spell_id_column": "Id"}, ["--spell-id-column", "Id"]),
    ({"spell_id_column": "None"}, ["--spell-id-column", "None"]),
    ({"extra_episode_items": ["Diagnosis", "ProcedureOld", "Nonsense"],
      "extra_spell_items": ["PINV", "EpiCount"]},
     ["--extra-episode-items", "Diagnosis,ProcedureOld,Nonsense",
      "--extra-spell-items", "PINV,EpiCount"]),
]


@pytest.mark.parametrize("options,arguments", OPTIONS, ids=lambda o: str(o)[:40])
def test_a_generated_csv_gives_the_tools_rows(grouper, edge_csv, options, arguments):
    expected = cli_csv(edge_csv, "APC", *arguments)
    assert_frame_equal(group_frame(_read(edge_csv), "APC", grouper=grouper, **options), expected)


# Small inputs for the rules of the header and the array columns.
SMALL = {
    "bare and numbered array columns": (
        "SpellId,Id,Age,EpiDur,Diagnosis,Procedure_2,Procedure_1,Procedure\n"
        "A,1,40,2,I219;;E119,W371,,X623;Z941\n"
        "A,2,40,2,,W371,W381,\n"
        ",,40,2,,,,\n"),
    "gaps, repeats and arrays the schema does not list": (
        "SpellId,Diagnosis_3,Diagnosis_01,Diagnosis_1,ProcedureOld_2,Note_1,Procedure_007\n"
        "B,I10X,E119,I219,W371,text,W371\n"
        "B,,E119,,,,\n"),
    "non-ASCII, quotes and line ends in cells": (
        'SpellId,Id,Note,Diagnosis_1\n'
        'C,"é, ""x""",ü;v,I219\n'
        'D,2,"a\r\nb",S7200\n'),
}


@pytest.mark.parametrize("name", SMALL)
def test_the_column_rules_are_the_tools(grouper, tmp_path, name):
    path = tmp_path / "small.csv"
    path.write_bytes(SMALL[name].encode())
    assert_frame_equal(group_frame(_read(path), "APC", grouper=grouper), cli_csv(path, "APC"))


REFUSED_HEADERS = ["SpellId,Diagnosis_0", "SpellId,Procedure_x", "SpellId,,Age", "Age,Age",
                   "Age,Diagnosis_"]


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


def test_an_element_number_beyond_the_limit_is_refused(grouper):
    frame = pd.DataFrame([["A", "I219"]], columns=["SpellId", "Diagnosis_100001"])
    with pytest.raises(ValueError, match='"Diagnosis_100001": elements are numbered up to'):
        group_frame(frame, "APC", grouper=grouper)
    frame.columns = ["SpellId", "Diagnosis_100000"]
    assert len(group_frame(frame, "APC", grouper=grouper)) == 1  # the limit itself is taken


def test_an_unknown_mode_raises_the_tools_message(grouper):
    done = run_cli("group", EXAMPLES / "apc.csv", "--mode", "XYZ", "--format", "csv",
                   check=False)
    with pytest.raises(ValueError) as refused:
        group_frame(_read(EXAMPLES / "apc.csv"), "XYZ", grouper=grouper)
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


def test_the_index_stays_and_kept_columns_follow_line(grouper, edge_csv):
    frame = _read(edge_csv).iloc[:300]
    frame.index = pd.Index([f"row{n}" for n in range(len(frame))])
    grouped = group_frame(frame, "APC", keep_columns=["Age", "CLASSPAT"], grouper=grouper)
    assert grouped.index.equals(frame.index)
    assert list(grouped.columns[:4]) == ["Line", "Age", "CLASSPAT", "SpellId"]
    assert grouped[["Age", "CLASSPAT"]].equals(frame[["Age", "CLASSPAT"]])
    if "--keep-columns" in run_cli("group", "--help").stdout:
        expected = cli_csv(edge_csv, "APC", "--keep-columns", "Age")
        assert_frame_equal(group_frame(_read(edge_csv), "APC", keep_columns=["Age"],
                                       grouper=grouper), expected)
    with pytest.raises(ValueError, match='no column "Nothing"'):
        group_frame(frame, "APC", keep_columns=["Nothing"], grouper=grouper)
    with pytest.raises(ValueError, match='"Id" is also an output column'):
        group_frame(frame, "APC", keep_columns=["Id"], grouper=grouper)


def test_an_empty_frame_gives_the_columns_without_rows(grouper):
    empty = _read(EXAMPLES / "apc.csv").iloc[:0]
    grouped = group_frame(empty, "APC", grouper=grouper)
    assert list(grouped.columns) == list(cli_csv(EXAMPLES / "apc.csv", "APC").columns)
    assert len(grouped) == 0
