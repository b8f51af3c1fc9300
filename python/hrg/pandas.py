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
import warnings

import pandas as pd

from . import csvformat
from .errors import HrgError, HrgWarning
from .grouper import shared_grouper, to_json

# The spell-id column looked for when none is named; a named one must exist
# (None or "" names none).
SPELL_ID_COLUMN = "SpellId"


def group_frame(df, mode, spell_id_column=SPELL_ID_COLUMN, extra_spell_items=(),
                extra_episode_items=(), keep_columns=(), grouper=None,
                first_line=csvformat.FIRST_LINE, *, trim=True, unsorted=False, warn=True):
    """Groups the episodes of `df` in `mode` ("APC", "em", "RENAL", ...).

    The columns are read as `hrg group` reads a CSV header: the mode's input
    fields (in any letter case when only one field matches), numbered array
    elements (Diagnosis_1, Diagnosis_2, ...) and the spell identifier
    `spell_id_column` (which must exist when it is not the default; None or
    "" names none, so every row is a spell of its own). Other
    columns are ignored, with an HrgWarning when `warn`. Consecutive rows
    with the same non-empty spell identifier form a spell; one that comes
    back after other spells is a spell of its own whose "Spell_Errors" say
    so, and with `unsorted` every row with the identifier joins its spell
    wherever it stands (the result then lists the spells in the order they
    first appear). Cells are text, trimmed of blanks unless not `trim`; an
    empty cell, None or NaN is an absent item, and any other value is taken
    as its str().

    Returns a DataFrame with the input's index and text cells: "Line" (the
    row's record in a CSV file of `df` with a header: its position plus
    `first_line`), "Row" (empty: a frame has no physical lines), the
    `keep_columns` copied from the input as they are (prefixed "Input_"
    where the name is also an output column), "SpellId", "Id", "Success",
    the mode's episode output fields and `extra_episode_items`, "Errors",
    then the spell's, prefixed "Spell_".

    `grouper` is the hrg.Grouper to use (default: one with the sample
    tables, shared by the process). Raises ValueError for an unknown mode
    or item name, a header that `hrg group` refuses, a missing spell-id
    column or a missing kept column.
    """
    grouping = _FrameGrouping(grouper or shared_grouper(), mode, df.columns, spell_id_column,
                             extra_spell_items, extra_episode_items, keep_columns, trim,
                             unsorted)
    if warn:
        for text in grouping.warnings:
            warnings.warn(text, HrgWarning, stacklevel=2)
    with _collection_paused():
        return grouping.group(df, first_line)


class _FrameGrouping:
    """How frames with the columns `columns` are grouped: the options of
    group_frame, checked, with the warnings about the columns. Raises what
    group_frame raises."""

    def __init__(self, grouper, mode, columns, spell_id_column=SPELL_ID_COLUMN,
                 extra_spell_items=(), extra_episode_items=(), keep_columns=(), trim=True,
                 unsorted=False):
        schema = grouper.schema()
        modes = csvformat.schema_modes(schema)
        self.mode = csvformat.canonical_mode(mode, modes)
        if self.mode is None:
            raise ValueError(csvformat.unknown_mode_message(mode, modes))
        names = _ItemNames(grouper, self.mode)
        names.check("extra_spell_items", extra_spell_items)
        names.check("extra_episode_items", extra_episode_items)
        fields = csvformat.mode_fields(schema, self.mode)
        self.layout = csvformat.InputLayout(
            columns, self.mode, fields, spell_id_column,
            csvformat.names_spell_id_column(spell_id_column, SPELL_ID_COLUMN),
            [str(name) for name in keep_columns], trim)
        self.warnings = self.layout.warnings
        self.extra_spell_items = list(extra_spell_items)
        self.extra_episode_items = list(extra_episode_items)
        episode_fields = fields.episode + self.extra_episode_items
        spell_fields = fields.spell + self.extra_spell_items
        self.columns = csvformat.output_header(episode_fields, spell_fields,
                                               self.layout.kept_names)
        self._output = csvformat.OutputLayout(episode_fields, spell_fields, grouper.hrg_texts())
        self._grouper = grouper
        # An extra item the response writes anyway ("Id") comes twice in
        # it; the tool reads the first, json.loads would keep the last.
        self._read = (json.loads if not (self.extra_spell_items or self.extra_episode_items)
                      else _FIRST_MEMBER_WINS.decode)
        self._trim = trim
        self._unsorted = unsorted

    def group(self, df, first_line=csvformat.FIRST_LINE):
        """The result of group_frame for `df`, which has the columns."""
        layout = self.layout
        texts = [_texts(df.iloc[:, position]) for position in range(df.shape[1])]
        cells = [_trimmed(column) for column in texts] if self._trim else texts
        rows = list(zip(*cells))  # the layout has a column at least
        results, order = [], []
        for spell_id, positions, notes in layout.spells(rows, first_line, self._unsorted):
            episodes = [layout.episode(rows[p], k) for k, p in enumerate(positions, 1)]
            request = csvformat.request(self.mode, spell_id, episodes, self.extra_spell_items,
                                        self.extra_episode_items)
            response = self._read(self._grouper.group_json(to_json(request)))
            spell_rows = self._output.rows(response, spell_id, notes)
            if len(spell_rows) != len(positions):
                raise HrgError(f"the response to spell {spell_id!r} has {len(spell_rows)} "
                               f"rows for {len(positions)} episodes")
            results.extend(spell_rows)
            if self._unsorted:
                order.extend(positions)
        if self._unsorted:
            index = df.index.take(order)
        else:
            index, order = df.index, range(len(rows))
        kept = [[texts[column][p] for p in order] for column in layout.kept]
        lines = [str(first_line + p) for p in order]
        return _frame(index, self.columns, [lines, [""] * len(order), *kept], results)


_FIRST_MEMBER_WINS = json.JSONDecoder(object_pairs_hook=lambda pairs: dict(reversed(pairs)))


def _frame(index, header, leading, cells):
    """The result frame: the `leading` columns (where each row stands, the
    kept ones), then those of `cells`, by row."""
    data = [*leading, *(list(column) for column in zip(*cells))]
    if not cells:
        data += [[] for _ in range(len(header) - len(leading))]
    # By position: a name may come twice (an extra item the mode writes too).
    frame = pd.DataFrame(dict(enumerate(data)), index=index, dtype=object)
    frame.columns = header
    return frame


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


def _trimmed(column):
    """The cells of a column trimmed of blanks; the column itself when it
    holds none, which one joined text shows at C speed."""
    joined = "".join(column)
    if not any(blank in joined for blank in csvformat.BLANKS):
        return column
    return [csvformat.trimmed(cell) for cell in column]


class _ItemNames:
    """Whether the plug-in knows an item name, so that it can write it as an
    extra item: the schema's names, and for a name the schema does not
    list, the plug-in's own answer, asked once per library: it writes back
    an item asked for and given in the request only when the name is
    registered (with the kind the value has)."""

    # Members of every episode of a response, which are no items.
    _RESPONSE_MEMBERS = ("Success", "Errors")
    _asked = {}
    _lock = threading.Lock()

    def __init__(self, grouper, mode):
        self._grouper = grouper
        self._mode = mode
        self._schema_names = csvformat.schema_item_names(grouper.schema())

    def check(self, option, names):
        for name in names:
            if not self._known(name):
                raise ValueError(f'{option}: "{name}" is no item the plug-in knows '
                                 f"(docs/fields.md lists them)")

    def _known(self, name):
        if name.__class__ is not str or name in self._RESPONSE_MEMBERS:
            return False
        if name in self._schema_names:
            return True
        key = (self._grouper.library, name)
        with self._lock:
            known = self._asked.get(key)
        if known is None:
            known = any(self._written_back(name, value) for value in ("x", ["x"]))
            with self._lock:
                self._asked[key] = known
        return known

    def _written_back(self, name, value):
        probe = {"Group": self._mode,
                 "Spell": {"Id": "probe", "Episodes": [{"Id": "1", name: value}]},
                 "ExtraEpisodeItems": [name]}
        episodes = self._grouper.group(probe).get("Episodes") or [{}]
        return name in episodes[0]
