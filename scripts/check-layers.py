#!/usr/bin/env python3
"""The modeller's layers, checked from its include lines.

The document folders (the model tree and the modelled objects) sit below the
view folders (the windows, their drawing and their tools): a document folder
must not include a view header, and no two folders of the modeller may
include each other both ways. Of the shell, a document folder includes only
the headers of its widget-free part (`shellbase`, named in
modeller/shell/CMakeLists.txt, and the headers they include); of the
dialogs only those of dialogs/core, and none of the option boxes.

The two layers are two libraries (model_document below model), so the link
refuses a call from the document into the views; these include rules hold
the same at the level of the headers. What is left of the crossings is
written down below as ceilings: the count
of include lines from one folder into another may not grow, and a ceiling
above the count must be lowered to it, so the list only shrinks. A pair that
is not listed may not appear at all.

Run from anywhere: check-layers.py [repository root]. Exits 1 and names
every breach.
"""

import collections
import os
import re
import sys

DOCUMENT = ["model", "entities", "pipework", "primitives", "components",
            "annotations", "reports"]
VIEW = ["view3d", "view2d", "bubble", "tools3d", "plans"]

# Include lines from a document folder into a view folder: (from, to): lines.
DOCUMENT_INTO_VIEW = {}

# Folder pairs that still include each other both ways (names in order).
BOTH_WAYS = set()

# Libraries with widgets whose headers no document folder includes: the
# dialogs (their widget-free part, dialogs/core, is allowed) and the option
# boxes.
WIDGET_LIBRARIES = {"dialogs", "options"}

# Quoted includes, and bracketed ones of the modeller's own headers.
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<(modeller/[^>]+)>)')


def folder_of(path, modeller):
    """The modeller folder of a path: its first component under modeller/,
    or the first two where that sub-folder is a library of its own (one with
    a CMakeLists.txt, such as view2d/targets, which sits below the views)."""
    parts = os.path.relpath(path, modeller).split(os.sep)
    if len(parts) > 2 and os.path.exists(
            os.path.join(modeller, parts[0], parts[1], "CMakeLists.txt")):
        return parts[0] + "/" + parts[1]
    return parts[0]


def shell_base_headers(modeller):
    """The headers of the shell's widget-free part: those of the sources
    that modeller/shell/CMakeLists.txt names for it, and every shell header
    they include."""
    shell = os.path.join(modeller, "shell")
    m = None
    if os.path.exists(os.path.join(shell, "CMakeLists.txt")):
        with open(os.path.join(shell, "CMakeLists.txt"), encoding="utf-8") as f:
            m = re.search(r"set\(shellbase_names([^)]*)\)", f.read())
    pending = [name + suffix for name in (m.group(1).split() if m else [])
               for suffix in (".h", ".cpp")]
    found = set()
    while pending:
        name = pending.pop()
        path = os.path.join(shell, name)
        if name in found or not os.path.exists(path):
            continue
        found.add(name)
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                inc = INCLUDE.match(line)
                if inc:
                    included = inc.group(1) or inc.group(2)
                    if included.startswith("modeller/shell/"):
                        included = included[len("modeller/shell/"):]
                    if "/" not in included:
                        pending.append(included)
    return {name for name in found if name.endswith(".h")}


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    modeller = os.path.join(root, "modeller")
    # Every header of the modeller by its name; a bare "Name.h" that is not
    # beside the including file is found through the model library's
    # include folders, any of which may hold it.
    by_name = collections.defaultdict(set)
    sources = []
    for dirpath, dirnames, filenames in os.walk(modeller):
        dirnames.sort()
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            if name.endswith(".h") and os.sep + "tests" not in path[len(modeller):]:
                by_name[name].add(folder_of(path, modeller))
            if name.endswith((".h", ".cpp")):
                sources.append(path)

    counts = collections.Counter()
    where = collections.defaultdict(list)
    shell_base = shell_base_headers(modeller)
    shell_breaches = []
    for path in sources:
        rel_in_modeller = path[len(modeller):]
        if os.sep + "tests" + os.sep in rel_in_modeller:
            continue
        source_folder = folder_of(path, modeller)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                included = m.group(1) or m.group(2)
                targets = set()
                if included.startswith("modeller/"):
                    targets.add(folder_of(os.path.join(root, included), modeller))
                elif os.path.exists(os.path.join(os.path.dirname(path), included)):
                    targets.add(source_folder)
                else:
                    targets = by_name.get(os.path.basename(included), set())
                if (source_folder in DOCUMENT and "shell" in targets and
                        os.path.basename(included) not in shell_base):
                    shell_breaches.append(
                        "%s includes the shell's widget header %s: %s:%d" %
                        (source_folder, included, os.path.relpath(path, root), number))
                if (source_folder in DOCUMENT and targets & WIDGET_LIBRARIES and
                        not targets - WIDGET_LIBRARIES):
                    shell_breaches.append(
                        "%s includes the widget header %s: %s:%d" %
                        (source_folder, included, os.path.relpath(path, root), number))
                for target in targets:
                    if target != source_folder:
                        counts[(source_folder, target)] += 1
                        where[(source_folder, target)].append(
                            "%s:%d" % (os.path.relpath(path, root), number))

    breaches = shell_breaches
    for (source, target), count in sorted(counts.items()):
        if source in DOCUMENT and target in VIEW:
            ceiling = DOCUMENT_INTO_VIEW.get((source, target), 0)
            if count > ceiling:
                breaches.append(
                    "%s includes %s %d times (at most %d): %s" %
                    (source, target, count, ceiling,
                     ", ".join(where[(source, target)][:8])))
    for (source, target), ceiling in sorted(DOCUMENT_INTO_VIEW.items()):
        count = counts.get((source, target), 0)
        if source == target:
            continue
        if count < ceiling:
            breaches.append(
                "%s now includes %s %d times: lower its ceiling from %d to %d"
                % (source, target, count, ceiling, count))

    both = set()
    for (source, target) in counts:
        if (target, source) in counts:
            both.add(tuple(sorted((source, target))))
    for pair in sorted(both - BOTH_WAYS):
        a, b = pair
        breaches.append(
            "%s and %s now include each other: %s; %s" %
            (a, b, ", ".join(where[(a, b)][:4]), ", ".join(where[(b, a)][:4])))
    for pair in sorted(BOTH_WAYS - both):
        breaches.append("%s and %s no longer include each other both ways: "
                        "take the pair off the list" % pair)

    for breach in breaches:
        print(breach)
    if breaches:
        return 1
    print("modeller layers: %d document-to-view crossings, %d folder pairs both ways"
          % (sum(c for (s, t), c in counts.items() if s in DOCUMENT and t in VIEW),
             len(both)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
