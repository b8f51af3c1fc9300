"""The rows of `hrg group --format csv`, for tables held in memory.

Every rule of the tool's CSV input and output that hrg.pandas needs lives
here, as plain Python over lists of cells: what the mode is called; which
header columns are input fields, numbered array elements, the spell
identifier or kept columns, and what the user is told about the others; how
rows become spells and spells become requests; and how a response becomes
output rows (the columns, the text of each cell, the errors). The tests
compare the result with the tool's own output, so a change in the tool
shows up as a failing test until this module follows it.
"""

import re
from typing import NamedTuple

SPELL_PREFIX = "Spell_"
# The text of an HRG (from Code.csv) follows the first HRG field of the
# episode's and of the spell's fields, in a column named after it.
HRG_FIELD = "HRG"
HRG_TEXT_SUFFIX = "_Text"
# A kept input column whose name is also one of the output's own columns.
KEPT_PREFIX = "Input_"
ARRAY_SEPARATOR = ";"
ERROR_SEPARATOR = " | "
# The field of the errors the tool itself files.
INPUT_FIELD = "INPUT"
# Trimmed from around header names and, unless asked not to, every cell.
BLANKS = " \t"
# The separators a CSV file may use, the comma first (the default).
SEPARATORS = (",", ";", "\t", "|")
BYTE_ORDER_MARK = "\ufeff"
# The first row of a table is record 2 of its file: the header is record 1.
FIRST_LINE = 2
# The plug-in's own message names the renal mode so.
RENAL_ALIAS, RENAL_MODE = "RENAL", "NRD"

# Element numbers above this are refused rather than making arrays of that
# many blank elements.
MAXIMUM_ELEMENT = 100_000
_DIGITS = re.compile(r"[0-9]+\Z")
_ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")
_ASCII_UPPER = str.maketrans("abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ")


def _lower(text):
    """Names are compared without regard to the case of ASCII letters."""
    return text.translate(_ASCII_LOWER)


def trimmed(cell):
    return cell.strip(BLANKS)


# ------------------------------------------------------------------ modes

class ModeFields(NamedTuple):
    """A mode's fields as the schema lists them: its input episode fields as
    (name, is an array) pairs, with the leading "Id"; its output episode and
    spell fields without the fixed "Id" and "Errors"."""
    inputs: list
    episode: list
    spell: list


def canonical_mode(name, modes):
    """The one of `modes` that `name` stands for, in any letter case (and
    "RENAL" for "NRD"); None when there is none."""
    wanted = str(name).translate(_ASCII_UPPER)
    wanted = RENAL_MODE if wanted == RENAL_ALIAS else wanted
    return next((mode for mode in modes if mode.translate(_ASCII_UPPER) == wanted), None)


def unknown_mode_message(name, modes):
    return f'unknown mode "{name}" (modes: {", ".join(sorted(modes))})'


def schema_modes(schema):
    return [entry["Name"] for entry in schema["SpellEpisode"]["Modes"]]


def mode_fields(schema, mode):
    """The ModeFields of `mode`; None for a mode the schema lacks."""
    for entry in schema["SpellEpisode"]["Modes"]:
        if entry["Name"] == mode:
            return ModeFields([(f["Name"], f["Type"] == "stringarray")
                               for f in entry["InputEpisodeFields"]],
                              _output_names(entry["OutputEpisodeFields"]),
                              _output_names(entry["OutputSpellFields"]))
    return None


def _output_names(fields):
    return [f["Name"] for f in fields if f["Name"] != "Id" and f["Type"] != "errorarray"]


def schema_item_names(schema):
    """The item names the schema lists with a kind (every one of them an
    item the plug-in knows; it knows a few more, which no mode lists)."""
    return {field["Name"] for entry in schema["SpellEpisode"]["Modes"]
            for group in entry.values() if isinstance(group, list)
            for field in group if field.get("Type") in ("string", "stringarray")}


def hrg_position(fields):
    """The position of the first HRG field in `fields` (the mode's, then the
    extra items), whose text column follows it; None when there is none."""
    return fields.index(HRG_FIELD) if HRG_FIELD in fields else None


def _field_columns(fields, prefix=""):
    columns = [prefix + field for field in fields]
    hrg = hrg_position(fields)
    if hrg is not None:
        columns.insert(hrg + 1, columns[hrg] + HRG_TEXT_SUFFIX)
    return columns


def output_header(episode_fields, spell_fields, kept_names=()):
    """The output columns: where the row stands ("Line", "Row"), the kept
    input columns, the spell and episode identifiers, the episode's results
    (the first HRG followed by its text, "HRG_Text") and errors, then the
    spell's, prefixed "Spell_". A kept name that is also one of these,
    letter case aside, is prefixed "Input_"."""
    after = (["SpellId", "Id", "Success", *_field_columns(episode_fields), "Errors",
              SPELL_PREFIX + "Success"] + _field_columns(spell_fields, SPELL_PREFIX)
             + [SPELL_PREFIX + "Errors"])
    before = ["Line", "Row"]
    own = {_lower(name) for name in before + after}
    kept = [KEPT_PREFIX + name if _lower(name) in own else name for name in kept_names]
    return before + kept + after


# ------------------------------------------------------------------ header

_IGNORED, _SPELL_ID, _ITEM, _ELEMENT, _LIST = range(5)


class _Column(NamedTuple):
    role: int
    name: str       # the field's name as the mode spells it (ignored: the header's)
    number: int = 0  # an element's number


def header_names(header):
    """The names of a header as the tool reads them: trimmed, without a
    byte order mark before the first."""
    names = [str(name) for name in header]
    if names and names[0].startswith(BYTE_ORDER_MARK):
        names[0] = names[0][len(BYTE_ORDER_MARK):]
    return [trimmed(name) for name in names]


def find_name(names, wanted):
    """The position of `wanted` in `names`, else of the only name that
    differs from it in letter case alone; None when there is no such one."""
    found, matches = None, 0
    lower = _lower(wanted)
    for position, name in enumerate(names):
        if name == wanted:
            return position
        if _lower(name) == lower:
            found, matches = position, matches + 1
    return found if matches == 1 else None


def names_spell_id_column(spell_id_column, default):
    """Whether `spell_id_column` is a column that must exist: any name but
    `default`. None and "" name no column: every row is then a spell of its
    own, as with `hrg group --spell-id-column ""`."""
    return bool(spell_id_column) and spell_id_column != default


def spell_id_position(names, spell_id_column, required):
    """The position of the spell-id column among header `names` (trimmed),
    None when there is none; raises ValueError for a `required` one that is
    missing."""
    position = find_name(names, spell_id_column) if spell_id_column else None
    if required and position is None:
        raise ValueError(f'spell_id_column: the frame has no column "{spell_id_column}"')
    return position


class _HeaderReader:
    """The role of each header name, as the tool reads a header."""

    def __init__(self, fields, spell_id_column):
        self.fields = fields
        self._names = [name for name, _ in fields]
        self.spell_id_column = spell_id_column

    def columns(self, names):
        spell_id = spell_id_position(names, self.spell_id_column, False)
        return [_Column(_SPELL_ID, self.spell_id_column) if position == spell_id
                else self._field_column(name) for position, name in enumerate(names)]

    def known_count(self, names):
        """The columns `names` gives a meaning to; 0 for a header the tool
        refuses."""
        try:
            return sum(column.role != _IGNORED for column in self.columns(names))
        except ValueError:
            return 0

    def _field_column(self, name):
        field = find_name(self._names, name)
        if field is not None:
            canonical, is_array = self.fields[field]
            return _Column(_LIST if is_array else _ITEM, canonical)
        underscore = name.rfind("_")
        if underscore <= 0 or underscore + 1 == len(name):
            return _Column(_IGNORED, name)
        field = find_name(self._names, name[:underscore])
        if field is None or not self.fields[field][1]:
            return _Column(_IGNORED, name)
        canonical = self.fields[field][0]
        suffix = name[underscore + 1:]
        # Any number the tool reads (an unsigned 64-bit one), leading zeros aside.
        readable = _DIGITS.match(suffix) and len(suffix.lstrip("0")) <= 20
        number = int(suffix) if readable else 0
        if not 0 < number < 1 << 64:
            raise ValueError(f'CSV column "{name}": array elements are numbered from 1, '
                             f'as in "{canonical}_1"')
        if number > MAXIMUM_ELEMENT:
            raise ValueError(f'CSV column "{name}": elements are numbered up to '
                             f'{MAXIMUM_ELEMENT}')
        return _Column(_ELEMENT, canonical, number)

    def suggestion(self, name):
        """The nearest field to an ignored column's name ("Diag_1" and
        "Diag1": "Diagnosis_1"), empty when none is near."""
        digits = len(name.rstrip("0123456789"))
        numbered = 0 < digits < len(name)
        base, suffix = name, ""
        if numbered:
            base = name[:digits - 1] if digits > 1 and name[digits - 1] == "_" else name[:digits]
            suffix = name[digits:]
        best, suggestion = 0, ""
        for field, is_array in self.fields:
            if numbered and not is_array:
                continue
            nearness = _nearness(base, field)
            if nearness == 0 or (best != 0 and nearness >= best):
                continue
            best, suggestion = nearness, f"{field}_{suffix}" if numbered else field
        return suggestion


def _nearness(name, field):
    """How near `name` is to `field` without regard to case: 1 when one
    starts with the other (at least three letters), 1 + the edit distance
    when that is small for the field's length; 0 when they are not near.
    Lengths and distances count UTF-8 bytes, as the tool does."""
    name, field = _lower(name).encode(), _lower(field).encode()
    if min(len(name), len(field)) >= 3 and (name.startswith(field) or field.startswith(name)):
        return 1
    distance = _edit_distance(name, field)
    return 1 + distance if distance <= max(1, len(field) // 4) else 0


def _edit_distance(a, b):
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        diagonal, row[0] = row[0], i
        for j in range(1, len(b) + 1):
            above = row[j]
            row[j] = min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1]))
            diagonal = above
    return row[len(b)]


def _check_one_column(names, reader):
    """A header of one column that another separator splits into fields:
    the file was read with the wrong separator."""
    if len(names) != 1:
        return
    for separator in SEPARATORS:
        if reader.known_count(header_names(names[0].split(separator))) >= 2:
            shown = "tab" if separator == "\t" else f"'{separator}'"
            raise ValueError(f'the CSV header is one column, "{names[0]}", but its names are '
                             f"separated by {shown}: read the file with that separator")


def _check_duplicates(names, columns):
    seen, fields = set(), set()
    for name, column in zip(names, columns):
        if name == "":
            raise ValueError("the CSV header has an empty column name")
        if name in seen:
            raise ValueError(f'the CSV header names column "{name}" twice')
        seen.add(name)
        if column.role == _IGNORED:
            continue
        if (column.name, column.number) in fields:
            given = f"{column.name}_{column.number}" if column.number else column.name
            raise ValueError(f'CSV column "{name}" gives {given} a second time')
        fields.add((column.name, column.number))


def _kept_columns(names, keep_columns):
    kept = []
    for wanted in keep_columns:
        position = find_name(names, trimmed(wanted))
        if position is None:
            raise ValueError(f'keep_columns: the frame has no column "{wanted}"')
        if position not in kept:
            kept.append(position)
    return kept


def _ignored_columns_text(ignored, suggestions):
    """"ignored columns: AGE, Diag_1; did you mean Age, Diagnosis_1?",
    naming the column of each suggestion when not every column has one."""
    for_every = all(suggestions)
    offered = [s if for_every else f"{s} for {name}"
               for name, s in zip(ignored, suggestions) if s]
    text = "ignored columns: " + ", ".join(ignored)
    return text + ("; did you mean " + ", ".join(offered) + "?" if offered else "")


# ------------------------------------------------------------------ input

class InputLayout:
    """What each column of `header` holds for `mode` (its ModeFields): the
    mode's input fields, matched exactly, else without regard to case when
    only one field matches; numbered array elements; the spell identifier
    `spell_id_column` (which must exist when `spell_id_required`); and the
    `keep_columns`. Names are trimmed. Any other column is ignored, and
    `warnings` says so, as the tool does on stderr. Raises ValueError for a
    header the tool refuses, with the tool's message, and for a missing
    spell-id or kept column, naming the argument.

    `kept` and `kept_names` are the positions of the kept columns and
    their trimmed names. Rows are lists of cells, trimmed by the caller
    when `trim`; `trim` also trims each element of a bare array column."""

    def __init__(self, header, mode, fields, spell_id_column="SpellId",
                 spell_id_required=False, keep_columns=(), trim=True):
        names = header_names(header)
        reader = _HeaderReader(fields.inputs, spell_id_column)
        columns = reader.columns(names)
        _check_one_column([str(name) for name in header], reader)
        _check_duplicates(names, columns)
        self.kept = _kept_columns(names, keep_columns)
        self.kept_names = [names[i] for i in self.kept]
        self.spell_id_index = spell_id_position(names, spell_id_column, spell_id_required)
        if all(column.role in (_IGNORED, _SPELL_ID) for column in columns):
            raise ValueError(f"no column of the CSV header is an input field of mode {mode} "
                             f'(the header: "{",".join(str(name) for name in header)}")')
        self.warnings = self._warnings(names, columns, reader)
        self._items = [(i, c.name) for i, c in enumerate(columns) if c.role == _ITEM]
        self._id_index = next((i for i, name in self._items if name == "Id"), None)
        arrays = {}  # item name -> [(column index, element number or 0 for a list)]
        for index, column in enumerate(columns):
            if column.role in (_ELEMENT, _LIST):
                arrays.setdefault(column.name, []).append((index, column.number))
        # Array items follow the plain ones, in the order of their names.
        self._arrays = [(name, _ArrayColumns(arrays[name], trim)) for name in sorted(arrays)]

    def _warnings(self, names, columns, reader):
        ignored, matched = [], []
        for position, (name, column) in enumerate(zip(names, columns)):
            if column.role == _IGNORED:
                if position not in self.kept:
                    ignored.append(name)
                continue
            canonical = f"{column.name}_{column.number}" if column.number else column.name
            if canonical != name:
                matched.append(f"{name} as {canonical}")
        warnings = []
        if ignored:
            warnings.append(_ignored_columns_text(ignored, [reader.suggestion(n) for n in ignored]))
        if matched:
            warnings.append("columns matched without regard to case: " + ", ".join(matched))
        return warnings

    def spells(self, rows, first_line=FIRST_LINE, unsorted=False):
        """(spell id, row positions, input notes) of each spell of `rows`,
        whose first row is record `first_line`. Sorted: consecutive rows with
        the same non-empty spell id; an id that comes back after other
        spells starts a spell of its own, with a note. Unsorted: every row
        with the id, in the order the spells first appear. A row without an
        id is a spell of its own, identified by its "Id", else its record."""
        index = self.spell_id_index
        if index is None:
            runs = (("", start, range(start, start + 1)) for start in range(len(rows)))
        elif unsorted:
            runs = _collected(rows, index)
        else:
            runs = _consecutive(rows, index)
        started = set()
        for spell_id, first, positions in runs:
            notes = ()
            if not spell_id:
                if self._id_index is not None:
                    spell_id = rows[first][self._id_index]
                spell_id = spell_id or str(first_line + first)
            elif not unsorted:
                if spell_id in started:
                    notes = (f"spell {spell_id} continues at line {first_line + first} "
                             f"after other spells",)
                started.add(spell_id)
            yield spell_id, positions, notes

    def episode(self, cells, ordinal):
        """The episode object of one row: its non-empty items, an "Id" (its
        position in the spell when the row has none), then the arrays."""
        episode = {name: cells[i] for i, name in self._items if cells[i]}
        if "Id" not in episode:
            episode["Id"] = str(ordinal)
        for name, columns in self._arrays:
            elements = columns.elements(cells)
            if elements:
                episode[name] = elements
        return episode


def _consecutive(rows, index):
    count, start = len(rows), 0
    while start < count:
        spell_id, end = rows[start][index], start + 1
        if spell_id:
            while end < count and rows[end][index] == spell_id:
                end += 1
        yield spell_id, start, range(start, end)
        start = end


def _collected(rows, index):
    spells, of_id = [], {}
    for position, row in enumerate(rows):
        spell_id = row[index]
        if not spell_id:
            spells.append([position])
        elif spell_id in of_id:
            of_id[spell_id].append(position)
        else:
            of_id[spell_id] = [position]
            spells.append(of_id[spell_id])
    return ((rows[positions[0]][index], positions[0], positions) for positions in spells)


class _ArrayColumns:
    """The columns of one array item: numbered elements, placed by their
    number, and whole lists separated by ";", added in column order. Blank
    elements before the last filled one stay, trailing ones go."""

    def __init__(self, columns, trim):
        self._columns = columns
        self._trim = trim
        numbers = [number for _, number in columns]
        self._simple = 0 not in numbers
        if self._simple:
            by_number = dict((number, index) for index, number in columns)
            self._slots = [by_number.get(n) for n in range(1, max(numbers) + 1)]

    def elements(self, cells):
        if self._simple:
            elements = [cells[i] if i is not None else "" for i in self._slots]
        else:
            elements = []
            for index, number in self._columns:
                cell = cells[index]
                if not cell:
                    continue
                if number == 0:
                    listed = cell.split(ARRAY_SEPARATOR)
                    elements.extend(map(trimmed, listed) if self._trim else listed)
                    continue
                if len(elements) < number:
                    elements.extend([""] * (number - len(elements)))
                elements[number - 1] = cell
        while elements and not elements[-1]:
            elements.pop()
        return elements


def request(mode, spell_id, episodes, extra_spell_items=(), extra_episode_items=()):
    """The request of one spell."""
    built = {"Group": mode, "Spell": {"Id": spell_id, "Episodes": episodes}}
    if extra_spell_items:
        built["ExtraSpellItems"] = list(extra_spell_items)
    if extra_episode_items:
        built["ExtraEpisodeItems"] = list(extra_episode_items)
    return built


# ------------------------------------------------------------------ output

def cell_text(value):
    """A response member as a cell: strings as they are, booleans "true" or
    "false", integers in decimal, arrays joined with ";", anything else
    (absent, null, other numbers, objects) empty."""
    if value.__class__ is str:
        return value
    if value is True:
        return "true"
    if value is False:
        return "false"
    if value.__class__ is int and -(1 << 63) <= value < (1 << 63):
        return str(value)
    if value.__class__ is list:
        return ARRAY_SEPARATOR.join(cell_text(element) for element in value)
    return ""


def errors_text(record, notes=()):
    """"Field[index] 'value': message (section)" per error, joined with
    " | "; the index, value and section only when not empty. Each of
    `notes` follows as an error of the field INPUT."""
    errors = record.get("Errors")
    texts = []
    for error in errors if errors.__class__ is list else ():
        if error.__class__ is not dict:
            error = {}
        text = cell_text(error.get("Field"))
        index = cell_text(error.get("Index"))
        if index:
            text += f"[{index}]"
        value = cell_text(error.get("Value"))
        if value:
            text += f" '{value}'"
        text += ": " + cell_text(error.get("Message"))
        section = cell_text(error.get("Section"))
        if section:
            text += f" ({section})"
        texts.append(text)
    if notes:
        texts += [f"{INPUT_FIELD}: {note}" for note in notes]
    return ERROR_SEPARATOR.join(texts)


class OutputLayout:
    """Turns the response of a spell into its output rows; `hrg_texts` maps
    an HRG to its text (an HRG without one gets an empty cell)."""

    def __init__(self, episode_fields, spell_fields, hrg_texts):
        self.episode_fields = list(episode_fields)
        self.spell_fields = list(spell_fields)
        self._episode_hrg = hrg_position(self.episode_fields)
        self._spell_hrg = hrg_position(self.spell_fields)
        self._text_of = hrg_texts.get

    def rows(self, response, spell_id, notes=()):
        """The cells of the output rows of `response` (a dict) from
        "SpellId" on: one row per episode, or one row with blank episode
        cells when it has none. `notes` are added to the spell's errors."""
        text_of = self._text_of
        spell_cells = [cell_text(response.get("Success"))]
        spell_cells += [cell_text(response.get(f)) for f in self.spell_fields]
        if self._spell_hrg is not None:
            spell_cells.insert(self._spell_hrg + 2, text_of(spell_cells[self._spell_hrg + 1], ""))
        spell_cells.append(errors_text(response, notes))
        episodes = response.get("Episodes")
        hrg = self._episode_hrg
        if episodes.__class__ is not list or not episodes:
            width = len(self.episode_fields) + 3 + (hrg is not None)
            return [[spell_id] + [""] * width + spell_cells]
        rows = []
        fields = self.episode_fields
        for episode in episodes:
            if episode.__class__ is not dict:
                episode = {}
            get = episode.get
            cells = [spell_id, cell_text(get("Id")), cell_text(get("Success"))]
            # Most members are strings: those skip the call.
            cells += [v if v.__class__ is str else cell_text(v) for v in map(get, fields)]
            if hrg is not None:
                cells.insert(hrg + 4, text_of(cells[hrg + 3], ""))
            cells.append(errors_text(episode) if "Errors" in episode else "")
            cells += spell_cells
            rows.append(cells)
        return rows
