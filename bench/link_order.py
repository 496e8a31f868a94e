#!/usr/bin/env python3
"""The libraries to link first into the player, for cmake/StartupLinkOrder.cmake.

usage: link_order.py [BUILD_DIR] [COUNT]

Asks the dynamic linker how it loads the player, without running it
(LD_TRACE_LOADED_OBJECTS with every symbol bound, LD_BIND_NOW, and its binding
log, LD_DEBUG=bindings): the load order and each symbol lookup. A lookup asks
the libraries in load order until one defines the symbol. Prints how many
libraries all lookups ask in the player's order and with the COUNT libraries
(default 40) that most lookups end in loaded first, then those libraries, most
first. It then asks again with them preloaded in that order and lists every
binding that would change, grouped by the library a symbol moved from and to:
only copies of the same code (C++ templates and type information) may be
listed there."""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

BINDING = re.compile(r"binding file (\S+) \[0\] to (\S+) \[0\]: \w+ symbol `([^']+)'")
LISTED = re.compile(r"^\s+(?:\S+ => )?(/\S+) \(0x")
# Pairs that define the same C symbols: the first must stay ahead of the second.
KEEP_AHEAD = [("libm.so.6", "libc.so.6"), ("libblas.so.3", "liblapack.so.3"), ("libpulse.so.0", "libpulsecommon")]


def name(path):
    return os.path.basename(path)


def loading(player, preload=None):
    """The load order (the player first) and each binding, as (file, symbol, library)."""
    folder = tempfile.mkdtemp()
    env = {key: value for key, value in os.environ.items() if key not in ("LD_PRELOAD", "LD_LIBRARY_PATH")}
    env.update(LD_TRACE_LOADED_OBJECTS="1", LD_WARN="yes", LD_BIND_NOW="yes", LD_DEBUG="bindings",
               LD_DEBUG_OUTPUT=os.path.join(folder, "ld"))
    if preload:
        env["LD_PRELOAD"] = " ".join(preload)
    listing = subprocess.run([player], env=env, capture_output=True, text=True).stdout
    # Paths as the linker opens them, named as the libraries ask for them.
    order = [player]
    for line in listing.splitlines():
        match = LISTED.match(line)
        if match:
            order.append(match.group(1))
    bindings = []
    for entry in os.listdir(folder):
        with open(os.path.join(folder, entry), errors="replace") as log:
            for match in BINDING.finditer(log.read()):
                bindings.append((match.group(1), match.group(3), match.group(2)))
    shutil.rmtree(folder)
    return order, bindings


def cost(order, counts):
    position = {path: index for index, path in enumerate(order)}
    return sum(position[path] * count for path, count in counts.items() if path in position)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    player = os.path.abspath(os.path.join(build, "bin", "tavrel-video-player"))
    order, bindings = loading(player)
    if not bindings:
        print("the linker logged no bindings for %s" % player, file=sys.stderr)
        return 1
    counts = collections.Counter(library for _, _, library in bindings if library in order[1:])
    # Only libraries the linker finds on its own path can be named; the
    # linker itself stays where it is.
    listed = [path for path, _ in counts.most_common()
              if "ld-linux" not in path
              and os.path.dirname(path) in ("/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu")][:count]
    for ahead, behind in KEEP_AHEAD:
        first = [path for path in order if name(path) == ahead]
        later = [path for path in listed if name(path).startswith(behind)]
        if not first or not later:
            continue
        if first[0] in listed and listed.index(first[0]) < listed.index(later[0]):
            continue
        if first[0] in listed:
            listed.remove(first[0])
        listed.insert(listed.index(later[0]), first[0])
    reordered = order[:1] + listed + [path for path in order[1:] if path not in listed]
    print("lookups %d, libraries asked %d in the player's order, %d with the list first"
          % (sum(counts.values()), cost(order, counts), cost(reordered, counts)))
    print(" ".join(name(path) for path in listed))
    before = {(file, symbol): library for file, symbol, library in bindings}
    _, moved = loading(player, [name(path) for path in listed])
    after = {(file, symbol): library for file, symbol, library in moved}
    changes = collections.Counter((name(before[key]), name(after[key])) for key in before
                                  if key in after and after[key] != before[key])
    print("bindings that would change: %d" % sum(changes.values()))
    for (was, now), number in changes.most_common():
        print("  %5d from %s to %s" % (number, was, now))
    return 0


if __name__ == "__main__":
    sys.exit(main())
