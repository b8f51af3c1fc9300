"""Grouping pandas DataFrames: one row per episode in, one row per episode out.

    import pandas as pd
    from hrg.pandas import group_frame
    episodes = pd.read_csv("episodes.csv", dtype=str, keep_default_na=False)
    results = group_frame(episodes, "APC")

The result has the columns and cells that `hrg group episodes.csv --mode APC
--format csv` writes for the same rows (hrg.csvformat holds the rules).
"""

import contextlib
import gc
import json
import math
import threading

import pandas as pd

from . import csvformat
from .errors import HrgError
from .grouper import shared_grouper, to_json


def group_frame(df, mode, spell_id_column="SpellId", extra_spell_items=(),
                extra_episode_items=(), keep_columns=(), grouper=None,
                first_line=csvformat.FIRST_LINE):
    """Groups the episodes of `df` in `mode` ("APC", "EM", ...).

    The columns are read as `hrg group` reads a CSV header: item names,
    numbered array elements (Diagnosis_1, Diagnosis_2, ...), and the spell
    identifier `spell_id_column`; consecutive rows with the same non-empty
    spell identifier form a spell. Cells are text; an empty cell, None or
    NaN is an absent item, and any other value is taken as its str().

    Returns a DataFrame with the input's index and text cells: "Line" (the
    row's line in a CSV file of `df` with a header: its position plus
    `first_line`), the `keep_columns` copied from the input, "SpellId",
    "Id", "Success", the mode's episode output fields and
    `extra_episode_items`, "Errors", then the spell's, prefixed "Spell_".

    `grouper` is the hrg.Grouper to use (default: one with the sample
    tables, shared by the process). Raises ValueError for an unknown mode,
    a header that `hrg group` refuses, or a kept column that is missing or
    clashes with an output column.
    """
    grouper = grouper or shared_grouper()
    with _collection_paused():
        return _group_frame(df, mode, spell_id_column, extra_spell_items, extra_episode_items,
                            keep_columns, grouper, first_line)


def _group_frame(df, mode, spell_id_column, extra_spell_items, extra_episode_items,
                 keep_columns, grouper, first_line):
    episode_fields, spell_fields = _fields(grouper, mode, extra_spell_items, extra_episode_items)
    header = [str(column) for column in df.columns]
    keep_columns = [str(column) for column in keep_columns]
    output_header = csvformat.output_header(episode_fields, spell_fields, keep_columns)
    _check_kept(keep_columns, header, output_header)
    layout = csvformat.InputLayout(header, spell_id_column, _ArrayKinds(grouper, mode))
    columns = [_texts(df.iloc[:, position]) for position in range(len(header))]
    rows = list(zip(*columns)) if columns else [()] * len(df)
    output = csvformat.OutputLayout(episode_fields, spell_fields)
    cells = []
    for spell_id, start, count in layout.spells(rows, first_line):
        episodes = [layout.episode(rows[start + k], k + 1) for k in range(count)]
        request = csvformat.request(mode, spell_id, episodes, extra_spell_items,
                                    extra_episode_items)
        response = json.loads(grouper.group_json(to_json(request)))
        spell_rows = output.rows(response, spell_id)
        if len(spell_rows) != count:
            raise HrgError(f"the response to spell {spell_id!r} has {len(spell_rows)} "
                               f"rows for {count} episodes")
        cells.extend(spell_rows)
    return _frame(df.index, output_header, len(keep_columns), first_line,
                  [columns[header.index(name)] for name in keep_columns], cells)


def empty_result(mode, extra_spell_items=(), extra_episode_items=(), keep_columns=(),
                 grouper=None, index=None):
    """The result of group_frame for no rows: its columns, as text."""
    grouper = grouper or shared_grouper()
    episode_fields, spell_fields = _fields(grouper, mode, extra_spell_items, extra_episode_items)
    header = csvformat.output_header(episode_fields, spell_fields,
                                     [str(c) for c in keep_columns])
    return pd.DataFrame({name: pd.Series([], dtype=object) for name in header},
                        index=index if index is not None else pd.RangeIndex(0))


class _Pause:
    """How many frames are being grouped, and whether the collector ran
    before the first of them."""
    lock = threading.Lock()
    depth = 0
    collector_was_on = False


@contextlib.contextmanager
def _collection_paused():
    """Pauses the cyclic garbage collector while frames are grouped: the
    millions of small lists and dicts made on the way (none of them in a
    cycle, so reference counting frees them) would start it over and over,
    each time walking every object still alive. 16 % less time for 200,000
    episodes (3.65 s to 3.06 s)."""
    with _Pause.lock:
        if _Pause.depth == 0:
            _Pause.collector_was_on = gc.isenabled()
            gc.disable()
        _Pause.depth += 1
    try:
        yield
    finally:
        with _Pause.lock:
            _Pause.depth -= 1
            if _Pause.depth == 0 and _Pause.collector_was_on:
                gc.enable()


def _fields(grouper, mode, extra_spell_items, extra_episode_items):
    schema = grouper.schema()
    fields = csvformat.mode_fields(schema, mode)
    if fields is None:
        modes = ", ".join(sorted(entry["Name"] for entry in schema["SpellEpisode"]["Modes"]))
        raise ValueError(f'unknown mode "{mode}" (modes: {modes})')
    episode_fields, spell_fields = fields
    return episode_fields + list(extra_episode_items), spell_fields + list(extra_spell_items)


def _check_kept(keep_columns, header, output_header):
    for name in keep_columns:
        if name not in header:
            raise ValueError(f'keep_columns: the frame has no column "{name}"')
        if output_header.count(name) > 1:
            raise ValueError(f'keep_columns: "{name}" is also an output column')


def _frame(index, header, kept, first_line, kept_columns, cells):
    lines = [str(first_line + position) for position in range(len(index))]
    data = [lines, *kept_columns, *(list(column) for column in zip(*cells))]
    if not cells:
        data += [[] for _ in range(len(header) - 1 - kept)]
    # By position: a name may come twice (an extra item the mode writes too).
    frame = pd.DataFrame(dict(enumerate(data)), index=index, dtype=object)
    frame.columns = header
    return frame


def _texts(series):
    """The cells of a column as text."""
    values = series.tolist()
    if pd.api.types.infer_dtype(series, skipna=False) in ("string", "empty"):
        return values
    return [_text(value) for value in values]


def _text(value):
    if value.__class__ is str:
        return value
    if value is None or value is pd.NA or value is pd.NaT:
        return ""
    if isinstance(value, float) and math.isnan(value):
        return ""
    return str(value)


class _ArrayKinds:
    """Whether the plug-in registers a name as an array item: the schema's
    kinds, and for a name the schema does not list, the plug-in's own
    answer: an item asked for as an extra episode item is written back only
    when its name is registered with the kind the episode gives it."""

    _asked = {}
    _lock = threading.Lock()

    def __init__(self, grouper, mode):
        self._grouper = grouper
        self._mode = mode
        schema = grouper.schema()
        self._arrays = csvformat.schema_array_names(schema)
        self._listed = {field["Name"] for entry in schema["SpellEpisode"]["Modes"]
                        for group in entry.values() if isinstance(group, list)
                        for field in group}

    def __call__(self, name):
        if name in self._listed:
            return name in self._arrays
        key = (self._grouper.library, name)
        with self._lock:
            known = self._asked.get(key)
        if known is None:
            probe = {"Group": self._mode,
                     "Spell": {"Id": "probe", "Episodes": [{"Id": "1", name: ["x"]}]},
                     "ExtraEpisodeItems": [name]}
            episodes = self._grouper.group(probe).get("Episodes") or [{}]
            known = isinstance(episodes[0].get(name), list)
            with self._lock:
                self._asked[key] = known
        return known
