"""hrg.dask on a real local cluster of worker processes."""

import warnings
from unittest import mock

import dask.dataframe as dd
import pandas as pd
import pytest
from distributed import Client, LocalCluster
from pandas.testing import assert_frame_equal

import hrg
from hrg.dask import group_dataframe, partition_by_spell
from hrg.pandas import group_frame
from conftest import cli_csv
import generated

EPISODES = 200_000
PARTITIONS = 8


def _cutting_divisions(frame):
    """Divisions of PARTITIONS partitions, each boundary inside a spell."""
    ids = frame["SpellId"].tolist()
    divisions = [0]
    for k in range(1, PARTITIONS):
        row = k * len(ids) // PARTITIONS
        while ids[row] != ids[row - 1]:
            row += 1
        divisions.append(row)
    return divisions + [len(ids) - 1]


def _groupers_of_this_process():
    return len(hrg.grouper._shared)


def test_a_local_cluster_groups_episodes_as_the_tool_does(tmp_path):
    path = tmp_path / "episodes.csv"
    generated.write_csv(path, generated.apc_rows(EPISODES, seed=11))
    frame = pd.read_csv(path, dtype=str, keep_default_na=False)
    divisions = _cutting_divisions(frame)
    episodes = dd.from_pandas(frame, npartitions=1).repartition(divisions=divisions)
    expected = cli_csv(path, "APC")

    # The columns are declared: making the result groups nothing.
    with mock.patch("hrg.dask.group_frame", side_effect=AssertionError("computed")):
        assert list(group_dataframe(episodes, "APC").columns) == list(expected.columns)

    with LocalCluster(n_workers=2, processes=True, threads_per_worker=2, host="127.0.0.1",
                      dashboard_address=None, worker_dashboard_address=None) as cluster, \
            Client(cluster) as client:
        with pytest.raises(hrg.HrgError) as cut:
            group_dataframe(episodes, "APC").compute()
        # Whichever partition fails first names its spell.
        assert any(f'spell "{frame["SpellId"][row]}" lies in partitions {k - 1} and {k}'
                   in str(cut.value) for k, row in enumerate(divisions[1:-1], 1))

        together = partition_by_spell(episodes, "SpellId")
        grouped = group_dataframe(together, "APC")
        assert grouped.npartitions == PARTITIONS
        result = grouped.compute()
        # One Grouper per worker process, however many partitions it grouped
        # (a worker may have been given none).
        groupers = client.run(_groupers_of_this_process).values()
        assert set(groupers) <= {0, 1} and 1 in groupers

    assert_frame_equal(result.reset_index(drop=True), expected)


def test_the_columns_are_checked_once_when_the_graph_is_built():
    frame = pd.DataFrame({" spellid": ["A", " A", "B"], "Id": ["1", "2", "1"],
                          "Age": ["40", "40", "50"], "Ward": ["w", "w", "w"]})
    episodes = dd.from_pandas(frame, npartitions=1).repartition(divisions=[0, 1, 2])
    with pytest.warns(hrg.HrgWarning) as given:
        grouped = group_dataframe(episodes, "APC")
    assert [str(w.message) for w in given] == [
        "ignored columns: Ward", "columns matched without regard to case: spellid as SpellId"]
    with pytest.raises(hrg.HrgError, match='spell "A" lies in partitions 0 and 1'):
        grouped.compute(scheduler="sync")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        together = group_dataframe(partition_by_spell(episodes), "APC", warn=False)
        assert_frame_equal(together.compute(scheduler="sync"),
                           group_frame(frame, "APC", warn=False))
    for refused in (lambda: group_dataframe(episodes, "APC", spell_id_column="Spell"),
                    lambda: partition_by_spell(episodes, "Spell")):
        with pytest.raises(ValueError, match='no column "Spell"'):
            refused()
