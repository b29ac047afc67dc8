#!/usr/bin/env python3
"""Every include of the sources goes to the file's own layer or one below it, as the layout's page
(docs/maintainers/layout.md) lists the layers, and no two folders include each other but the one
pair it names.

    layers_test.py SOURCE_DIR
"""
import os
import re
import sys

ROOT = sys.argv[1]
PAGE = 'docs/maintainers/layout.md'
LAYER = re.compile(r'^(\d+)\. (.*)$')
FOLDER = re.compile(r'`([\w/]+)/`')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The one pair the page names: the plugin's root (Main.cpp, PluginInfo.h) and its log.
MUTUAL = {frozenset({'SFSEPlugin', 'SFSEPlugin/log'})}


def layers():
    """Folder -> layer number, from the numbered list of the layout page's "The layers"."""
    page = open(os.path.join(ROOT, PAGE), encoding='utf-8').read()
    start = page.index('\n## The layers\n')
    end = page.find('\n## ', start + 1)
    layout = page[start:end if end >= 0 else len(page)]
    found = {}
    for line in layout.splitlines():
        match = LAYER.match(line)
        if match:
            for folder in FOLDER.findall(match.group(2)):
                found.setdefault(folder, int(match.group(1)))
    return found


def layer_of(path, table):
    """The layer of the longest listed folder that holds path, or None."""
    best = None
    for folder, number in table.items():
        if path.startswith(folder + '/') and (best is None or len(folder) > len(best[0])):
            best = (folder, number)
    return best


def main():
    table = layers()
    if len(table) < 8:
        print(f'FAIL: {PAGE} lists {len(table)} folders in its layers; expected them all')
        return 1
    problems = []
    edges = set()
    # The includes judged, by the kind of file they are in: a test that read none from sources or
    # none from headers would pass whatever they include.
    judged = {'.cpp': 0, '.h': 0, '.inc': 0}
    for top, _, names in os.walk(ROOT):
        rel_top = os.path.relpath(top, ROOT)
        if rel_top.startswith(('build', '.git', 'dist')):
            continue
        for name in names:
            if not name.endswith(('.cpp', '.h', '.inc')):
                continue
            path = os.path.normpath(os.path.join(rel_top, name)).replace(os.sep, '/')
            here = layer_of(path, table)
            if here is None:
                problems.append(f'{path}: in no layer of {PAGE}')
                continue
            text = open(os.path.join(ROOT, path), encoding='utf-8', errors='replace').read()
            for included in INCLUDE.findall(text):
                if not os.path.exists(os.path.join(ROOT, included)):
                    continue  # made by the build
                judged[os.path.splitext(name)[1]] += 1
                there = layer_of(included, table)
                if there is None:
                    problems.append(f'{path}: includes {included}, in no layer of {PAGE}')
                elif there[1] > here[1]:
                    problems.append(f'{path} (layer {here[1]}) includes {included} '
                                    f'(layer {there[1]}), a layer above it')
                folder, other = os.path.dirname(path), os.path.dirname(included)
                if folder != other:
                    edges.add((folder, other))
    for a, b in sorted(edges):
        if a < b and (b, a) in edges and frozenset({a, b}) not in MUTUAL:
            problems.append(f'{a}/ and {b}/ include each other')
    for kind in ('.cpp', '.h'):
        if judged[kind] == 0:
            problems.append(f'no include of a {kind} file was read: nothing of them was judged')
    for problem in problems:
        print('FAIL: ' + problem)
    print(f'{len(table)} folders in their layers; {sum(judged.values())} includes judged '
          f'({judged[".cpp"]} in .cpp files, {judged[".h"]} in headers, {judged[".inc"]} in .inc '
          f'files); {len(edges)} pairs of folders that include')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
