"""hrg.Grouper against the tool and the library's own contract."""

import json
import shutil

import pytest

import hrg
from hrg import _library
from conftest import EXAMPLES, LIBRARY, SAMPLE_REFDATA, SOURCE_DIR, run_cli, run_python

EXAMPLE_LINES = sorted(EXAMPLES.glob("*.jsonl"))


def _lines(path):
    return path.read_text(encoding="utf-8").splitlines()


@pytest.mark.parametrize("example", EXAMPLE_LINES, ids=lambda p: p.name)
def test_group_json_answers_every_example_as_the_tool_does(grouper, example):
    expected = run_cli("group", example, "-q").stdout.splitlines()
    lines = _lines(example)
    assert [grouper.group_json(line) for line in lines] == expected
    assert [grouper.group(json.loads(line)) for line in lines] == [json.loads(r) for r in expected]


def test_a_response_larger_than_the_first_buffer_comes_whole(grouper):
    request = json.loads(_lines(EXAMPLES / "em.jsonl")[0])
    request["Spell"]["Episodes"] *= 20000  # a response of close to a megabyte
    response = grouper.group_json(json.dumps(request))
    assert len(response) > 8 * _library._INITIAL_BUFFER
    assert len(json.loads(response)["Episodes"]) == len(request["Spell"]["Episodes"])


def test_buffers_that_fit_exactly_or_by_one_character_give_the_whole_response(
        grouper, monkeypatch):
    line = _lines(EXAMPLES / "apc.jsonl")[0]
    expected = grouper.group_json(line)
    size = len(expected.encode())
    for initial in [256, size - 1, size, size + 1, size + 2]:
        monkeypatch.setattr(_library, "_INITIAL_BUFFER", initial)
        fresh = _library.Library(grouper.library)  # the same library, buffers of its own
        assert fresh.call_whole(fresh.process, line.encode()).decode() == expected, initial


def test_texts_the_library_copies_unchanged_come_back_unchanged(grouper):
    for spell_id in ["é ü 中文 \U0001F600", "quote \" backslash \\ tab \t", "\udcff\udcfe"]:
        request = {"Group": "EM", "Spell": {"Id": spell_id, "Episodes": []}}
        assert grouper.group(request)["Id"] == spell_id
    assert grouper.group_json("not json") == "{}"


def test_group_many_on_eight_threads_gives_the_single_thread_answers_in_order(grouper):
    texts = [line for path in EXAMPLE_LINES for line in _lines(path)] * 40
    requests = [json.loads(t) if n % 3 == 0 else t for n, t in enumerate(texts)]
    alone = [grouper.group(r) if isinstance(r, dict) else grouper.group_json(r) for r in requests]
    assert list(grouper.group_many(requests, threads=1)) == alone
    assert list(grouper.group_many(iter(requests), threads=8)) == alone
    assert list(grouper.group_many([], threads=8)) == []


def test_schema_and_version_are_the_tools(grouper):
    assert grouper.schema() == json.loads(run_cli("schema").stdout)
    version = grouper.version
    printed = run_cli("version").stdout
    assert (version.name, version.description, version.protocol_format) == (
        "VH_2223", "Varnholt 2022-23", "JSON")
    assert (version.major, version.minor, version.interface) == (1, 0, 11)
    assert version.name in printed and version.description in printed


def test_explain_goes_through_cs_explain_or_names_the_missing_export(grouper):
    request = json.loads(_lines(EXAMPLES / "apc.jsonl")[0])
    if grouper._library.explain is None:
        with pytest.raises(hrg.MissingExportError, match="CS_Explain"):
            grouper.explain(request)
        return
    explained = grouper.explain(request)
    assert "Explain" in explained
    del explained["Explain"]
    assert explained == grouper.group(request)


def test_unusable_tables_raise_reference_data_error_with_the_reason(tmp_path):
    partial = tmp_path / "partial"
    shutil.copytree(SAMPLE_REFDATA, partial)
    (partial / "Code.csv.enc").unlink()
    with pytest.raises(hrg.ReferenceDataError, match=r"missing reference-data file .*Code\.csv\.enc"):
        hrg.Grouper(partial)
    with pytest.raises(hrg.ReferenceDataError, match="does not exist"):
        hrg.Grouper(tmp_path / "nowhere")

    # A trigger naming a rule that does not exist: the library's LoadError.
    # The processor of this process must stay as it is, so in another one.
    plain = tmp_path / "plain"
    shutil.copytree(SOURCE_DIR / "data" / "sample", plain)
    with open(plain / "TriggerAndRulesToHrg.csv", "a") as triggers:
        triggers.write("EM,AEPatGroup,11,NoSuchRule,VB02Z,,Always,\n")
    run_cli("pack", plain, tmp_path / "packed")
    done = run_python(f"""
import hrg
try:
    hrg.Grouper({str(tmp_path / "packed")!r})
except hrg.ReferenceDataError as error:
    print(error)
""")
    assert "could not be used: ImportTriggers  - Rule missing from table" in done.stdout, done


def test_a_second_grouper_with_other_tables_or_key_is_refused(grouper, tmp_path):
    assert hrg.Grouper(SAMPLE_REFDATA).refdata == grouper.refdata  # the same tables: shared
    copy = tmp_path / "copy"
    shutil.copytree(SAMPLE_REFDATA, copy)
    with pytest.raises(hrg.ProcessorInUseError, match="one processor per process") as refused:
        hrg.Grouper(copy)
    assert "another process" in str(refused.value)
    with pytest.raises(hrg.ProcessorInUseError, match="table key"):
        hrg.Grouper(SAMPLE_REFDATA, key="another key")
    grouper.group_json(_lines(EXAMPLES / "em.jsonl")[0])  # and the first one still groups


def test_the_key_reaches_the_library_and_leaves_the_environment_as_it_was(tmp_path):
    keyed = tmp_path / "keyed"
    run_cli("pack", SOURCE_DIR / "data" / "sample", keyed, "--key", "my own key")
    line = _lines(EXAMPLES / "em.jsonl")[0]
    expected = run_cli("group", "-q", "--refdata", keyed, "--key", "my own key",
                       EXAMPLES / "em.jsonl").stdout.splitlines()[0]
    done = run_python(f"""
import os, hrg
grouper = hrg.Grouper({str(keyed)!r}, key="my own key")
print(grouper.group_json({line!r}))
print(os.environ.get("HRG_TABLE_KEY"))
""")
    assert done.stdout.splitlines() == [expected, "None"], done.stderr
    # Without the key the tables read as nonsense, and the error says so.
    done = run_python(f"""
import hrg
try:
    hrg.Grouper({str(keyed)!r})
except hrg.ReferenceDataError as error:
    print(error)
""")
    assert "is the table key right?" in done.stdout, done.stderr


def test_the_library_is_found_where_it_is_named(monkeypatch, tmp_path):
    monkeypatch.setenv("HRG_LIBRARY", LIBRARY)
    assert str(_library.find_library()) == str(_library.Path(LIBRARY).resolve())
    with pytest.raises(hrg.LibraryNotFoundError, match="library argument .*nothing.so"):
        _library.find_library(tmp_path / "nothing.so")
    monkeypatch.setenv("HRG_LIBRARY", str(tmp_path / "missing.so"))
    with pytest.raises(hrg.LibraryNotFoundError, match=r"\$HRG_LIBRARY .*missing\.so"):
        _library.find_library()
    other = tmp_path / "other.so"
    other.write_bytes(b"")
    with pytest.raises(hrg.ProcessorInUseError, match="cannot load a second one"):
        hrg.Grouper(library=other)
