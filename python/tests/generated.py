"""Generated admitted-care episodes for the tests and the benchmark.

The episodes are varied copies of the examples' episodes: ages, lengths of
stay and codes are redrawn from the sample data's validation lists, with now
and then a code that is not valid, so that a batch meets every path the
examples show, grouped and ungrouped.
"""

import csv
import json
import random
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]

DIAGNOSES = 6
PROCEDURES = 4
ITEMS = ["PROCODET", "Age", "SEX", "CLASSPAT", "ADMISORC", "ADMIMETH", "DISDEST", "DISMETH",
         "EpiDur", "MAINSPEF", "NEOCARE", "TRETSPEF", "CRITICALCAREDAYS", "REHABILITATIONDAYS",
         "SPCDAYS"]
COLUMNS = (["SpellId", "Id"] + ITEMS + [f"Diagnosis_{n}" for n in range(1, DIAGNOSES + 1)]
           + [f"Procedure_{n}" for n in range(1, PROCEDURES + 1)])


def _validation_codes(list_name):
    codes = []
    with open(SOURCE_DIR / "data" / "sample" / "ValidationLists.csv", newline="") as table:
        for row in csv.reader(table):
            if len(row) >= 2 and row[0] == list_name:
                codes.append(row[1])
    return codes


def _template_episodes():
    episodes = []
    with open(SOURCE_DIR / "examples" / "apc.jsonl") as examples:
        for line in examples:
            episodes.extend(json.loads(line)["Spell"]["Episodes"])
    return episodes


def _codes(chosen, count, valid, invalid):
    codes = list(chosen)
    while len(codes) < count:
        codes.append(random.choice(invalid) if random.random() < 0.02 else random.choice(valid))
    return codes[:count]


def apc_rows(episodes, seed=1, edges=False):
    """`episodes` rows (dicts by column) of spells of one to three episodes,
    in spell order. With `edges`, some cells carry what a CSV reader must get
    right: quotes, commas, semicolons, non-ASCII text, blanks around values,
    rows without an Id or a spell id, and a spell id seen again later."""
    rng_state = random.getstate()
    random.seed(seed)
    try:
        templates = _template_episodes()
        icd, opcs = _validation_codes("ICD"), _validation_codes("OPCS")
        rows = []
        spell = 0
        while len(rows) < episodes:
            spell += 1
            spell_id = f"G{spell:07d}"
            if edges and spell % 97 == 0:
                spell_id = ""
            if edges and spell % 211 == 0 and spell > 300:
                spell_id = f"G{spell - 250:07d}"  # the id of an earlier spell
            size = random.choices([1, 2, 3], weights=[70, 20, 10])[0]
            for ordinal in range(1, min(size, episodes - len(rows)) + 1):
                rows.append(_episode(random.choice(templates), spell_id, ordinal, icd, opcs, edges))
        return rows
    finally:
        random.setstate(rng_state)


def _episode(template, spell_id, ordinal, icd, opcs, edges):
    row = {column: "" for column in COLUMNS}
    row["SpellId"] = spell_id
    row["Id"] = str(ordinal)
    for item in ITEMS:
        row[item] = template.get(item, "")
    if random.random() < 0.5:
        row["Age"] = str(random.randint(0, 99))
        row["EpiDur"] = str(random.randint(0, 40))
    diagnoses = template.get("Diagnosis", [])
    procedures = template.get("Procedure", [])
    if random.random() < 0.5:
        diagnoses = _codes(diagnoses[:1], random.randint(1, DIAGNOSES), icd, ["XXX9", "i10x"])
        procedures = _codes([], random.choice([0, 0, 1, 2, PROCEDURES]), opcs, ["W999", ""])
    for n, code in enumerate(diagnoses[:DIAGNOSES], 1):
        row[f"Diagnosis_{n}"] = code
    for n, code in enumerate(procedures[:PROCEDURES], 1):
        row[f"Procedure_{n}"] = code
    if edges:
        _add_edges(row)
    return row


def _add_edges(row):
    roll = random.random()
    if roll < 0.02:
        row["Id"] = ""
    elif roll < 0.04:
        row["Id"] = random.choice(['a "quoted" id', "x,y", "é-ü", "semi;colon"])
    elif roll < 0.05:
        row["Age"] = random.choice([" 65", "65 ", "sixty", "-1", "150"])
    elif roll < 0.06:
        row["Diagnosis_5"], row["Diagnosis_1"] = row["Diagnosis_1"], ""


def write_csv(path, rows, columns=COLUMNS):
    with open(path, "w", newline="", encoding="utf-8") as out:
        writer = csv.DictWriter(out, fieldnames=columns, lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)
