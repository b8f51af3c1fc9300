"""Grouping Dask DataFrames: hrg.pandas.group_frame over every partition.

    import dask.dataframe as dd
    from hrg.dask import group_dataframe, partition_by_spell
    episodes = dd.read_csv("episodes-*.csv", dtype=str, keep_default_na=False)
    results = group_dataframe(partition_by_spell(episodes, "SpellId"), "APC")
    results.to_parquet("grouped/")

Each worker process prepares one Grouper (per refdata and key) and reuses it
for every partition it groups. A spell is a run of consecutive rows with the
same spell id, and it must lie within one partition: group_dataframe checks
every partition boundary when it groups, and partition_by_spell moves the
rows of spells cut by a boundary into the partition where they start.
"""

import operator
import warnings

import dask
import dask.dataframe as dd
import pandas as pd

from . import csvformat
from .errors import HrgError, HrgWarning
from .grouper import shared_grouper
from .pandas import SPELL_ID_COLUMN, _FrameGrouping, _texts, group_frame


def group_dataframe(ddf, mode, refdata=None, key=None, library=None,
                    spell_id_column=SPELL_ID_COLUMN, extra_spell_items=(), extra_episode_items=(),
                    keep_columns=(), *, trim=True, warn=True):
    """The grouped episodes of `ddf`, partition by partition, as a lazy Dask
    DataFrame with the columns of group_frame (declared, so nothing is
    computed to find them) and the partitions and index of `ddf`. "Line" is
    the row's position in the whole of `ddf` plus 2, as in a CSV file of it.

    `refdata`, `key` and `library` name the tables, the table key and the
    library each worker uses (defaults as for hrg.Grouper, found on each
    worker); this process prepares them too, and checks the columns and
    options at once: it raises what group_frame raises, and warns (when
    `warn`) here rather than on the workers. Computing the result raises
    HrgError naming the spell when a spell id ends one partition and starts
    the next one.
    """
    options = dict(mode=mode, spell_id_column=spell_id_column,
                   extra_spell_items=tuple(extra_spell_items),
                   extra_episode_items=tuple(extra_episode_items),
                   keep_columns=tuple(keep_columns), trim=trim)
    grouper = (refdata, key, library)
    grouping = _FrameGrouping(shared_grouper(*grouper), columns=ddf.columns, **options)
    if warn:
        for text in grouping.warnings:
            warnings.warn(text, HrgWarning, stacklevel=2)
    meta = grouping.group(ddf._meta)
    spell_id = (grouping.layout.spell_id_index, trim)
    parts = ddf.to_delayed()
    lengths = [dask.delayed(len)(part) for part in parts]
    firsts = [dask.delayed(_first_spell_id)(part, spell_id) for part in parts]
    grouped = []
    offset = 0
    for number, part in enumerate(parts):
        following = firsts[number + 1] if number + 1 < len(parts) else ""
        grouped.append(dask.delayed(_group_partition)(part, number, offset, following, spell_id,
                                                      grouper, options))
        offset = dask.delayed(operator.add)(offset, lengths[number])
    return dd.from_delayed(grouped, meta=meta, divisions=ddf.divisions, verify_meta=False)


def partition_by_spell(ddf, spell_id_column=SPELL_ID_COLUMN):
    """`ddf` with the rows of every spell that a partition boundary cuts
    moved into the partition where the spell starts; the order of the rows
    and the number of partitions stay. The spell-id column is found as
    group_frame finds it (and a named one must exist); ids are compared
    trimmed. Reads the data once to find the spell ids at the partition
    edges (as set_index reads it to find divisions), so a DataFrame that is
    costly to compute is best persisted first."""
    required = csvformat.names_spell_id_column(spell_id_column, SPELL_ID_COLUMN)
    spell_id = (csvformat.spell_id_position(csvformat.header_names(ddf.columns), spell_id_column,
                                            required), True)
    parts = ddf.to_delayed()
    edges = dask.compute(*[dask.delayed(_edges)(part, spell_id) for part in parts])
    dropped, taken = _moves(edges)
    moved = []
    for number, part in enumerate(parts):
        if not dropped[number] and not taken[number]:
            moved.append(part)
            continue
        heads = [dask.delayed(_head)(parts[j], count) for j, count in taken[number]]
        moved.append(dask.delayed(_assemble)(part, dropped[number], *heads))
    return dd.from_delayed(moved, meta=ddf._meta, verify_meta=False)


def _spell_ids(part, spell_id):
    """The spell ids of a partition's rows: `spell_id` is the position of
    the column (None: no spell ids) and whether its cells are trimmed."""
    position, trim = spell_id
    if position is None:
        return []
    ids = _texts(part.iloc[:, position])
    return [csvformat.trimmed(cell) for cell in ids] if trim else ids


def _first_spell_id(part, spell_id):
    ids = _spell_ids(part, spell_id)
    return ids[0] if ids else ""


def _group_partition(part, number, offset, following, spell_id, grouper, options):
    ids = _spell_ids(part, spell_id)
    if ids and ids[-1] and ids[-1] == following:
        raise HrgError(
            f'spell "{ids[-1]}" lies in partitions {number} and {number + 1}: a spell must lie '
            f"within one partition (hrg.dask.partition_by_spell moves its rows together)")
    # The columns were checked, and any warning given, when the graph was built.
    return group_frame(part, grouper=shared_grouper(*grouper),
                       first_line=csvformat.FIRST_LINE + offset, warn=False, **options)


def _edges(part, spell_id):
    """(rows, first spell id, last spell id, rows of the first spell at the
    start)."""
    ids = _spell_ids(part, spell_id)
    if not ids:
        return len(part), "", "", 0
    lead = 1
    while lead < len(ids) and ids[lead] == ids[0]:
        lead += 1
    return len(ids), ids[0], ids[-1], lead


def _moves(edges):
    """For each partition, how many rows at its start go to an earlier one,
    and which (partition, rows) it takes from the start of later ones."""
    dropped = [0] * len(edges)
    taken = [[] for _ in edges]
    receiver, open_spell = None, ""
    for number, (rows, first, last, lead) in enumerate(edges):
        if rows == 0:
            continue
        if receiver is not None and first and first == open_spell:
            taken[receiver].append((number, lead))
            dropped[number] = lead
            if lead == rows:
                continue  # the whole partition belongs to the open spell
        receiver, open_spell = number, last
    return dropped, taken


def _head(part, rows):
    return part.iloc[:rows]


def _assemble(part, dropped, *heads):
    return pd.concat([part.iloc[dropped:], *heads])
