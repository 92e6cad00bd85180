#!/usr/bin/env python3
"""steps.py BUILD/.ninja_log...: the build's steps by kind (moc, links, archives, compilations, QML
files, resources...), with their count and summed time, largest first. Times are each step's wall
time as ninja logged it: under load they are longer than the processor time they used."""
import collections
import sys


def kind(outputs):
    joined = " ".join(outputs)
    first = outputs[0]
    if "_autogen/timestamp" in joined:
        return "AUTOMOC (moc)"
    if first.endswith(".o"):
        return "compilation (resource)" if "/.rcc/" in first else "compilation"
    if any(o.endswith(".a") for o in outputs):
        return "archive"
    if "qmltyperegistrations" in joined or ".qmltypes" in joined:
        return "QML type registration"
    if "metatypes" in joined:
        return "meta types"
    if "qrc_" in joined or ".qrc" in joined:
        return "rcc"
    if first.endswith((".qml", "qmldir", ".js", ".svg")):
        return "QML file copy"
    if first.endswith((".cpp", ".txt", ".json", ".cmake")):
        return "other generated file"
    return "link"


if len(sys.argv) < 2:
    sys.exit(__doc__)
for log in sys.argv[1:]:
    steps = collections.OrderedDict()
    with open(log) as lines:
        for line in lines:
            if line.startswith("#"):
                continue
            start, end, _, output, command_hash = line.rstrip("\n").split("\t")
            steps.setdefault((int(start), int(end), command_hash), []).append(output)
    kinds = collections.defaultdict(lambda: [0, 0.0])
    for (start, end, _), outputs in steps.items():
        entry = kinds[kind(outputs)]
        entry[0] += 1
        entry[1] += (end - start) / 1000
    total = sum(seconds for _, seconds in kinds.values())
    print("%s: %d steps, %.0f s summed" % (log, len(steps), total))
    for name, (count, seconds) in sorted(kinds.items(), key=lambda item: -item[1][1]):
        print("  %-24s %4d steps %7.1f s %5.1f %%" % (name, count, seconds, 100 * seconds / total))
