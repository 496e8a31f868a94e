#!/usr/bin/env python3
"""Prints the include graph between source folders.

Every quoted include is resolved by file name to the folder that holds the
header; the edges are counted per folder pair. With --layers, folders are
ranked by the first matching prefix in the order given (lowest first) and
every include from a lower floor into a higher one (or between two
folders of one floor) is listed; it exits 1 when there is one, a cycle
between folders, or a folder on no floor.

    scripts/include-graph.py [--layers media/core,media/vocabulary,...] [ROOTS...]
"""
import argparse
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')


def source_files(roots):
    for root in roots:
        for folder, subfolders, files in os.walk(root):
            subfolders[:] = sorted(s for s in subfolders if not s.startswith(('build', '.')))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.normpath(os.path.join(folder, name))


def strongly_connected(nodes, edges):
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--layers', default='',
                        help='comma-separated folder prefixes, lowest floor first; '
                             'prefixes joined by "+" share a floor')
    parser.add_argument('--files', action='store_true', help='list every upward include')
    parser.add_argument('roots', nargs='*', default=['media', 'app', 'controllers', 'ui'])
    args = parser.parse_args()

    files = list(source_files(args.roots))
    folder_of = {}
    for path in files:
        if path.endswith(('.h', '.hpp')):
            folder_of.setdefault(os.path.basename(path), os.path.dirname(path))

    edges = collections.defaultdict(collections.Counter)
    examples = collections.defaultdict(list)
    for path in files:
        with open(path, encoding='utf-8', errors='replace') as handle:
            text = handle.read()
        source = os.path.dirname(path)
        for include in INCLUDE.findall(text):
            target = folder_of.get(os.path.basename(include))
            if target is None or target == source:
                continue
            edges[source][target] += 1
            examples[(source, target)].append(f'{path} -> {include}')

    print('# folder -> folder (includes)')
    for source in sorted(edges):
        for target, count in sorted(edges[source].items()):
            print(f'{source} -> {target} ({count})')

    folders = set(edges) | {t for s in edges for t in edges[s]}
    cycles = strongly_connected(folders, {s: set(t) for s, t in edges.items()})
    print('\n# cycles between folders')
    for component in cycles:
        print(' <-> '.join(component))
    if not cycles:
        print('none')

    if not args.layers:
        return 0
    floors = [floor.split('+') for floor in args.layers.split(',')]

    def place(folder):
        """(floor number, prefix) of the longest prefix that holds the folder."""
        best = None
        for number, prefixes in enumerate(floors):
            for prefix in prefixes:
                if folder == prefix or folder.startswith(prefix + '/'):
                    if best is None or len(prefix) > len(best[1]):
                        best = (number, prefix)
        return best

    faults = 0
    print('\n# folders on no floor')
    unplaced = sorted(folder for folder in folders if place(folder) is None)
    for folder in unplaced:
        print(folder)
    faults += len(unplaced)
    if not unplaced:
        print('none')

    print('\n# includes that go up a floor or sideways between folders of one floor')
    wrong = 0
    for (source, target), lines in sorted(examples.items()):
        low, high = place(source), place(target)
        if low is None or high is None:
            continue
        if high[0] > low[0] or (high[0] == low[0] and high[1] != low[1]):
            wrong += len(lines)
            print(f'{source} -> {target} ({len(lines)})')
            if args.files:
                for line in lines:
                    print(f'    {line}')
    if not wrong:
        print('none')
    faults += wrong + len(cycles)
    return 1 if faults else 0

if __name__ == '__main__':
    sys.exit(main())
