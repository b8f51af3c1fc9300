"""The rows of `hrg group --format csv`, for tables held in memory.

Every rule of the tool's CSV input and output that hrg.pandas needs lives
here, as plain Python over lists of cells: which header columns are items,
numbered array elements or the spell identifier; how rows become spells and
spells become requests; and how a response becomes output rows (the columns,
the text of each cell, the errors). The tests compare the result with the
tool's own output, so a change in the tool shows up as a failing test until
this module follows it.
"""

import re

SPELL_PREFIX = "Spell_"
ARRAY_SEPARATOR = ";"
ERROR_SEPARATOR = " | "
# The first row of a table is line 2 of its file: the header is line 1.
FIRST_LINE = 2

_NUMBERED = re.compile(r"(.*)_([0-9]+)\Z", re.DOTALL)
# Element numbers above this are refused rather than making arrays of that
# many blank elements.
MAXIMUM_ELEMENT = 100_000


def mode_fields(schema, mode):
    """(episode fields, spell fields) of `mode`'s output, as the schema lists
    them without the fixed "Id" and "Errors"; None for a mode it lacks."""
    for entry in schema["SpellEpisode"]["Modes"]:
        if entry["Name"] == mode:
            return (_output_names(entry["OutputEpisodeFields"]),
                    _output_names(entry["OutputSpellFields"]))
    return None


def _output_names(fields):
    return [f["Name"] for f in fields if f["Name"] != "Id" and f["Type"] != "errorarray"]


def schema_array_names(schema):
    """The names the schema gives the kind "stringarray"."""
    names = set()
    for entry in schema["SpellEpisode"]["Modes"]:
        for group in ("InputEpisodeFields", "OutputEpisodeFields", "OutputSpellFields"):
            names.update(f["Name"] for f in entry[group] if f["Type"] == "stringarray")
    return names


def output_header(episode_fields, spell_fields, keep_columns=()):
    """The output columns: the input line, the kept input columns, the
    spell and episode identifiers, the episode's results and errors, then
    the spell's, prefixed "Spell_"."""
    return (["Line", *keep_columns, "SpellId", "Id", "Success", *episode_fields, "Errors",
             SPELL_PREFIX + "Success"] + [SPELL_PREFIX + f for f in spell_fields]
            + [SPELL_PREFIX + "Errors"])


# ------------------------------------------------------------------ input

class InputLayout:
    """What each input column holds. `is_array(name)` tells whether the
    plug-in registers `name` as an array item. Raises ValueError for a
    header the tool refuses, with the tool's message."""

    def __init__(self, header, spell_id_column, is_array):
        self.spell_id_index = None
        self._items = []      # (column index, item name)
        self._id_index = None
        arrays = {}           # item name -> [(column index, element number or 0 for a list)]
        seen = set()
        for index, name in enumerate(header):
            if name == "":
                raise ValueError("the CSV header has an empty column name")
            if name in seen:
                raise ValueError(f'the CSV header names column "{name}" twice')
            seen.add(name)
            numbered = _NUMBERED.match(name)
            if name == spell_id_column:
                self.spell_id_index = index
            elif numbered and int(numbered[2]) > 0 and is_array(numbered[1]):
                if int(numbered[2]) > MAXIMUM_ELEMENT:
                    raise ValueError(f'CSV column "{name}": elements are numbered up to '
                                     f'{MAXIMUM_ELEMENT}')
                arrays.setdefault(numbered[1], []).append((index, int(numbered[2])))
            elif is_array(name):
                arrays.setdefault(name, []).append((index, 0))
            elif "_" in name and is_array(name[:name.rindex("_")]):
                base = name[:name.rindex("_")]
                raise ValueError(f'CSV column "{name}": array elements are numbered from 1, '
                                 f'as in "{base}_1"')
            else:
                self._items.append((index, name))
                if name == "Id":
                    self._id_index = index
        # Array items follow the plain ones, in the order of their names.
        self._arrays = [(name, _ArrayColumns(arrays[name])) for name in sorted(arrays)]

    def spells(self, rows, first_line=FIRST_LINE):
        """(spell id, first row, row count) of each spell of `rows` (lists of
        cells): consecutive rows with the same non-empty spell id. A row
        without one is a spell of its own, identified by its "Id", else by
        its line."""
        index = self.spell_id_index
        count = len(rows)
        start = 0
        while start < count:
            spell_id = rows[start][index] if index is not None else ""
            end = start + 1
            if spell_id:
                while end < count and rows[end][index] == spell_id:
                    end += 1
            else:
                if self._id_index is not None:
                    spell_id = rows[start][self._id_index]
                spell_id = spell_id or str(first_line + start)
            yield spell_id, start, end - start
            start = end

    def episode(self, cells, ordinal):
        """The episode object of one row: its non-empty cells, an "Id" (its
        position in the spell when the row has none), then the arrays."""
        episode = {name: cells[i] for i, name in self._items if cells[i]}
        if "Id" not in episode:
            episode["Id"] = str(ordinal)
        for name, columns in self._arrays:
            elements = columns.elements(cells)
            if elements:
                episode[name] = elements
        return episode


class _ArrayColumns:
    """The columns of one array item: numbered elements, placed by their
    number, and whole lists separated by ";", added in column order. Blank
    elements before the last filled one stay, trailing ones go."""

    def __init__(self, columns):
        self._columns = columns
        numbers = [number for _, number in columns]
        self._simple = 0 not in numbers and len(set(numbers)) == len(numbers)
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
                    elements.extend(cell.split(ARRAY_SEPARATOR))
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


def errors_text(record):
    """"Field[index] 'value': message (section)" per error, joined with
    " | "; the index, value and section only when not empty."""
    errors = record.get("Errors")
    if errors.__class__ is not list:
        return ""
    texts = []
    for error in errors:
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
    return ERROR_SEPARATOR.join(texts)


class OutputLayout:
    """Turns the response of a spell into its output rows."""

    def __init__(self, episode_fields, spell_fields):
        self.episode_fields = list(episode_fields)
        self.spell_fields = list(spell_fields)

    def rows(self, response, spell_id):
        """The cells of the output rows of `response` (a dict) from
        "SpellId" on: one row per episode, or one row with blank episode
        cells when it has none."""
        spell_cells = [cell_text(response.get("Success"))]
        spell_cells += [cell_text(response.get(f)) for f in self.spell_fields]
        spell_cells.append(errors_text(response))
        episodes = response.get("Episodes")
        if episodes.__class__ is not list or not episodes:
            return [[spell_id] + [""] * (len(self.episode_fields) + 3) + spell_cells]
        rows = []
        fields = self.episode_fields
        for episode in episodes:
            if episode.__class__ is not dict:
                episode = {}
            get = episode.get
            cells = [spell_id, cell_text(get("Id")), cell_text(get("Success"))]
            # Most members are strings: those skip the call.
            cells += [v if v.__class__ is str else cell_text(v) for v in map(get, fields)]
            cells.append(errors_text(episode) if "Errors" in episode else "")
            cells += spell_cells
            rows.append(cells)
        return rows
