#!/usr/bin/env python3
"""Writes the sample catalogue (an SQLite ".sq" file) from the tables beside
this script.

    make_catalogue.py OUTPUT.sq

The tables hold the dimensions as the standards publish them; this script
turns them into the catalogue's rows: one component type per kind of fitting
with its connectors, primitives and the rules that place them, and one
component per table row with its basic dimensions in metres.

Frames of the types (x is the primitives' own axis):
  pipe, reducer   from the origin along +x; ends (0,0) at the origin, (0,1) at "len"
  elbow           leaves the origin along +x and turns towards -z about an axis
                  parallel to y through (0, 0, -R), R = (ri + ro) / 2
  tee             run along x from -c to +c, branch along +z to m
  weld-neck flange  face (2,0) at the origin facing -x, weld end (0,0) at "bk"
Every connector's direction points out of the fitting.
"""

import csv
import os
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MM = 0.001
INCH = 0.0254

SCHEMA = [
    "CREATE TABLE Standards (standardId INTEGER PRIMARY KEY, name TEXT)",
    "CREATE TABLE Disciplines (disciplineId INTEGER PRIMARY KEY, name TEXT)",
    "CREATE TABLE CellLibraries (cellLibraryId INTEGER PRIMARY KEY, name TEXT)",
    "CREATE TABLE TypeFilters (filterId INTEGER PRIMARY KEY, text TEXT)",
    "CREATE TABLE ComponentTypes (componentTypeId INTEGER PRIMARY KEY, description TEXT,"
    " disciplineId INTEGER, type INTEGER, sizes TEXT, ratings TEXT, filterId INTEGER)",
    "CREATE TABLE Components (componentId INTEGER PRIMARY KEY, componentName TEXT,"
    " cellLibraryId INTEGER, rating TEXT, size TEXT, componentTypeId INTEGER, standardId INTEGER)",
    "CREATE TABLE BasicDimensions (dimensionId INTEGER PRIMARY KEY, componentId INTEGER,"
    " name TEXT, stringVal TEXT)",
    "CREATE TABLE Connectors (connectorId INTEGER PRIMARY KEY, componentTypeId INTEGER,"
    " connectorIdentifier INTEGER, connectorType INTEGER, connectorSubType INTEGER)",
    "CREATE TABLE Primitives (primitiveId INTEGER PRIMARY KEY, componentTypeId INTEGER,"
    " primitiveType INTEGER)",
    "CREATE TABLE Rules (ruleId INTEGER PRIMARY KEY, name TEXT, formula TEXT,"
    " isPrimitiveRule INTEGER, ownerId INTEGER)",
    "CREATE TABLE CADTypeEquivalences (componentTypeId INTEGER, cadPackageName TEXT,"
    " equivalentTypeName TEXT)",
    "CREATE INDEX componentsByName ON Components (componentName, standardId)",
    "CREATE INDEX dimensionsByComponent ON BasicDimensions (componentId)",
    "CREATE INDEX rulesByOwner ON Rules (ownerId, isPrimitiveRule)",
]

PIPING = 1
STANDARDS = {"pipe": (1, "ASME B36.10"), "fitting": (2, "ASME B16.9"), "flange": (3, "ASME B16.5")}
FILTERS = {"plain": (1, "Plain End"), "butt": (2, "Butt Weld"), "weldneck": (3, "Weld Neck")}

# Primitive codes of the Primitives table.
CYLINDER, CONE, TORUS = 0, 1, 3
# End types listed under "ct": 1 welded, 2 a flanged face with a gasket.
WELD, GASKET = 1, 2
HALF_TURN = "1.5707963267948966"

# Connectors: (connectorType, connectorIdentifier, end type, position, direction, up),
# each vector three formulas in the component's dimensions.
X_AXIS = ("1", "0", "0")
MINUS_X = ("-1", "0", "0")
Z_AXIS = ("0", "0", "1")
ORIGIN = ("0", "0", "0")
ELBOW_END = ("(ri+ro)/2*sin(an)", "0", "(ri+ro)/2*cos(an)-(ri+ro)/2")

# Primitives: (code, placement (posx, posy, posz, orix, oriy, oriz), parameter rules).
TYPES = [
    {"id": 1, "description": "Pipe", "code": 107, "filter": "plain", "cad": ("PIPE", "PIPE"),
     "connectors": [(0, 0, WELD, ORIGIN, MINUS_X, Z_AXIS), (0, 1, WELD, ("len", "0", "0"), X_AXIS, Z_AXIS)],
     "primitives": [(CYLINDER, ORIGIN + ORIGIN, {"radius": "da/2", "len": "len"})]},
    {"id": 2, "description": "90 Degree Long Radius Elbow", "code": 101, "filter": "butt",
     "cad": ("ELBOW_90_LR", "ELBOW"),
     "connectors": [(0, 0, WELD, ORIGIN, MINUS_X, Z_AXIS),
                    (0, 1, WELD, ELBOW_END, ("cos(an)", "0", "-sin(an)"), ("sin(an)", "0", "cos(an)"))],
     "primitives": [(TORUS, ORIGIN + ORIGIN, {"radiusInternal": "ri", "radiusExternal": "ro", "angle": "an"})]},
    {"id": 3, "description": "45 Degree Long Radius Elbow", "code": 101, "filter": "butt",
     "cad": ("ELBOW_45_LR", "ELBOW"),
     "connectors": [(0, 0, WELD, ORIGIN, MINUS_X, Z_AXIS),
                    (0, 1, WELD, ELBOW_END, ("cos(an)", "0", "-sin(an)"), ("sin(an)", "0", "cos(an)"))],
     "primitives": [(TORUS, ORIGIN + ORIGIN, {"radiusInternal": "ri", "radiusExternal": "ro", "angle": "an"})]},
    {"id": 4, "description": "Equal Tee", "code": 104, "filter": "butt", "cad": ("TEE_STRAIGHT", "TEE"),
     "connectors": [(0, 0, WELD, ("-c", "0", "0"), MINUS_X, Z_AXIS),
                    (0, 1, WELD, ("c", "0", "0"), X_AXIS, Z_AXIS),
                    (0, 2, WELD, ("0", "0", "m"), Z_AXIS, X_AXIS)],
     "primitives": [(CYLINDER, ("-c", "0", "0") + ORIGIN, {"radius": "da/2", "len": "2*c"}),
                    (CYLINDER, ORIGIN + ("0", "-" + HALF_TURN, "0"), {"radius": "db/2", "len": "m"})]},
    {"id": 5, "description": "Concentric Reducer", "code": 103, "filter": "butt",
     "cad": ("REDUCER_CONCENTRIC", "REDUCER-CONCENTRIC"),
     "connectors": [(0, 0, WELD, ORIGIN, MINUS_X, Z_AXIS), (0, 1, WELD, ("len", "0", "0"), X_AXIS, Z_AXIS)],
     "primitives": [(CONE, ORIGIN + ORIGIN,
                     {"radius1": "da/2", "radius2": "db/2", "len": "len", "offset": "0"})]},
    {"id": 6, "description": "Weld Neck Flange", "code": 100, "filter": "weldneck", "cad": ("FLANGE_WN", "FLANGE"),
     "connectors": [(2, 0, GASKET, ORIGIN, MINUS_X, Z_AXIS), (0, 0, WELD, ("bk", "0", "0"), X_AXIS, Z_AXIS)],
     "primitives": [(CYLINDER, ORIGIN + ORIGIN, {"radius": "rd/2", "len": "rh"}),
                    (CYLINDER, ("rh", "0", "0") + ORIGIN, {"radius": "da/2", "len": "rf-rh"}),
                    (CONE, ("rf", "0", "0") + ORIGIN,
                     {"radius1": "db/2", "radius2": "dd/2", "len": "bk-rf", "offset": "0"})]},
]
TYPE_BY_NAME = {t["description"]: t for t in TYPES}


def read_table(name):
    """The rows of a table beside this script; lines starting with # are notes."""
    with open(os.path.join(HERE, name), newline="") as f:
        lines = [line for line in f if line.strip() and not line.lstrip().startswith("#")]
    return list(csv.DictReader(lines))


def metres(value, unit):
    return "%.6f" % (float(value) * unit)


def components():
    """(name, type, standard key, rating, size, dimensions) for every table row."""
    made = []
    # A pipe carries no rating: its schedule is its wall ("th"), and a rating
    # on the pipe is asked of every component patched onto it, which would
    # keep every flange class off the pipe.
    for row in read_table("pipes.csv"):
        made.append(("PIPE_%s" % row["nps"], "Pipe", "pipe", "", row["nps"],
                     {"da": metres(row["od"], MM), "th": metres(row["wall"], MM), "len": "1.000000"}))
    for row in read_table("elbows.csv"):
        od, radius = float(row["od"]), float(row["a90"])
        bend = {"da": metres(od, MM), "ri": metres(radius - od / 2, MM), "ro": metres(radius + od / 2, MM)}
        made.append(("ELL90_%s" % row["nps"], "90 Degree Long Radius Elbow", "fitting", "", row["nps"],
                     dict(bend, an="90", a=metres(row["a90"], MM))))
        made.append(("ELL45_%s" % row["nps"], "45 Degree Long Radius Elbow", "fitting", "", row["nps"],
                     dict(bend, an="45", a=metres(row["b45"], MM))))
    for row in read_table("tees.csv"):
        size = "x".join([row["nps"]] * 3)
        made.append(("TEE_%s" % row["nps"], "Equal Tee", "fitting", "", size,
                     {"da": metres(row["od"], MM), "db": metres(row["od"], MM),
                      "c": metres(row["c"], MM), "m": metres(row["m"], MM)}))
    for row in read_table("reducers.csv"):
        size = "%sx%s" % (row["large"], row["small"])
        made.append(("CRED_%s" % size, "Concentric Reducer", "fitting", "", size,
                     {"da": metres(row["od_large"], MM), "db": metres(row["od_small"], MM),
                      "len": metres(row["h"], MM)}))
    for row in read_table("flanges.csv"):
        made.append(("WN%s_%s" % (row["class"], row["nps"]), "Weld Neck Flange", "flange", row["class"], row["nps"],
                     {"da": metres(row["o"], INCH), "db": metres(row["x"], INCH), "dd": metres(row["a"], INCH),
                      "rd": metres(row["r"], INCH), "rh": metres("0.06", INCH), "rf": metres(row["tf"], INCH),
                      "bk": metres(row["y"], INCH), "ff": "0.000000", "bc": metres(row["bc"], INCH),
                      "nh": row["holes"]}))
    return made


def write(path):
    if os.path.exists(path):
        os.remove(path)
    partial = path + ".part"
    if os.path.exists(partial):
        os.remove(partial)
    db = sqlite3.connect(partial)
    with db:
        for statement in SCHEMA:
            db.execute(statement)
        db.executemany("INSERT INTO Standards VALUES (?, ?)", STANDARDS.values())
        db.execute("INSERT INTO Disciplines VALUES (?, ?)", (PIPING, "Piping"))
        db.execute("INSERT INTO CellLibraries VALUES (?, ?)", (1, "ASME"))
        db.executemany("INSERT INTO TypeFilters VALUES (?, ?)", FILTERS.values())
        connector_id, primitive_id, rule_id = 1, 1, 1
        rules = []
        for t in TYPES:
            db.execute("INSERT INTO ComponentTypes VALUES (?, ?, ?, ?, ?, ?, ?)",
                       (t["id"], t["description"], PIPING, t["code"], "", "", FILTERS[t["filter"]][0]))
            db.execute("INSERT INTO CADTypeEquivalences VALUES (?, ?, ?)", (t["id"], "AUTOPLANT", t["cad"][0]))
            db.execute("INSERT INTO CADTypeEquivalences VALUES (?, ?, ?)", (t["id"], "PCFSIMPLE", t["cad"][1]))
            for kind, identifier, end, position, direction, up in t["connectors"]:
                db.execute("INSERT INTO Connectors VALUES (?, ?, ?, ?, ?)",
                           (connector_id, t["id"], identifier, kind, end))
                names = ("posx", "posy", "posz", "normx", "normy", "normz", "orthx", "orthy", "orthz")
                for name, formula in zip(names, position + direction + up):
                    rules.append((rule_id, name, formula, 0, connector_id))
                    rule_id += 1
                connector_id += 1
            for code, placement, parameters in t["primitives"]:
                db.execute("INSERT INTO Primitives VALUES (?, ?, ?)", (primitive_id, t["id"], code))
                names = ("posx", "posy", "posz", "orix", "oriy", "oriz")
                for name, formula in list(zip(names, placement)) + list(parameters.items()):
                    rules.append((rule_id, name, formula, 1, primitive_id))
                    rule_id += 1
                primitive_id += 1
        db.executemany("INSERT INTO Rules VALUES (?, ?, ?, ?, ?)", rules)
        dimension_id = 1
        for component_id, (name, type_name, standard, rating, size, dimensions) in enumerate(components(), 1):
            db.execute("INSERT INTO Components VALUES (?, ?, ?, ?, ?, ?, ?)",
                       (component_id, name, 1, rating, size, TYPE_BY_NAME[type_name]["id"], STANDARDS[standard][0]))
            for dimension, value in dimensions.items():
                db.execute("INSERT INTO BasicDimensions VALUES (?, ?, ?, ?)",
                           (dimension_id, component_id, dimension, value))
                dimension_id += 1
    db.close()
    # The program only ever sees a whole catalogue.
    os.replace(partial, path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_catalogue.py OUTPUT.sq")
    write(sys.argv[1])
