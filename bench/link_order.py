#!/usr/bin/env python3
"""The libraries to link first into the player, for cmake/StartupLinkOrder.cmake.

usage: link_order.py [BUILD_DIR] [COUNT]

Runs the player for three seconds on a generated clip with the dynamic
linker's binding log (LD_DEBUG=bindings,scopes), on $DISPLAY or under
xvfb-run. For each symbol looked up, the linker asks the libraries in load
order until one defines it. Prints the cost of the player's order (libraries
asked, summed over all lookups), the COUNT libraries (default 40) most symbols
resolve to, most first, and the cost with those loaded first. It then runs the
player with them preloaded in that order and lists every binding that would
change, grouped by the library a symbol moved from and to: only copies of the
same code (C++ templates and type information, libm's functions also in libc)
may be listed there."""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

BINDING = re.compile(r"binding file (\S+) \[0\] to (\S+) \[0\]: \w+ symbol `([^']+)'")
SCOPE = re.compile(r"scope 0: (.*)$")
# Pairs that define the same symbols: the first must stay ahead of the second.
KEEP_AHEAD = [("libm.so.6", "libc.so.6"), ("libblas.so.3", "liblapack.so.3"), ("libpulse.so.0", "libpulsecommon")]


def name(path):
    return os.path.basename(path)


def run_logged(player, clip, debug, preload=None):
    folder = tempfile.mkdtemp()
    env = dict(os.environ, LD_DEBUG=debug, LD_DEBUG_OUTPUT=os.path.join(folder, "ld"), HOME=folder,
               XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_CACHE_HOME=os.path.join(folder, "cache"), SDL_AUDIODRIVER="dummy",
               TAVREL_UPDATE_BASE_URL="http://127.0.0.1:9")
    if preload:
        env["LD_PRELOAD"] = " ".join(preload)
    subprocess.run(["timeout", "3", player, clip], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The player's own log is the largest; helpers it starts write their own.
    logs = [os.path.join(folder, entry) for entry in os.listdir(folder) if entry.startswith("ld.")]
    text = open(max(logs, key=os.path.getsize), errors="replace").read()
    shutil.rmtree(folder)
    return text


def parse(text):
    scope = next((SCOPE.search(line).group(1).split() for line in text.splitlines() if SCOPE.search(line)), [])
    bindings = {}
    for match in BINDING.finditer(text):
        bindings[(match.group(1), match.group(3))] = match.group(2)
    return scope, bindings


def cost(order, counts):
    position = {path: index for index, path in enumerate(order)}
    return sum(position.get(path, len(order)) * count for path, count in counts.items())


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    if not os.environ.get("DISPLAY"):
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", sys.executable] + sys.argv)
    player = os.path.join(build, "bin", "tavrel-video-player")
    clip = os.path.join(build, "bench", "link_order.mp4")
    if not os.path.exists(clip):
        os.makedirs(os.path.dirname(clip), exist_ok=True)
        subprocess.check_call(["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                               "testsrc2=size=320x240:rate=30:duration=5", "-f", "lavfi", "-i",
                               "sine=duration=5", "-pix_fmt", "yuv420p", clip])
    scope, bindings = parse(run_logged(player, clip, "bindings,scopes"))
    # Libraries opened later (plugins and what they need) are not in the
    # order the program's needed libraries set.
    counts = collections.Counter(path for path in bindings.values() if path in scope)
    # Only libraries the linker finds on its own path can be named; the
    # program itself and the linker stay where they are.
    listed = [path for path, _ in counts.most_common()
              if path != scope[0] and "ld-linux" not in path and "vdso" not in path
              and os.path.dirname(path) in ("/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu")][:count]
    for ahead, behind in KEEP_AHEAD:
        first = [path for path in scope if name(path) == ahead]
        later = [path for path in listed if name(path).startswith(behind)]
        if not first or not later:
            continue
        if first[0] in listed and listed.index(first[0]) < listed.index(later[0]):
            continue
        if first[0] in listed:
            listed.remove(first[0])
        listed.insert(listed.index(later[0]), first[0])
    reordered = [scope[0]] + listed + [path for path in scope[1:] if path not in listed]
    print("lookups %d, libraries asked %d in the player's order, %d with the list first"
          % (sum(counts.values()), cost(scope, counts), cost(reordered, counts)))
    print(" ".join(name(path) for path in listed))
    _, moved = parse(run_logged(player, clip, "bindings", [name(path) for path in listed]))
    changes = collections.Counter((name(bindings[key]), name(moved[key])) for key in bindings
                                  if key in moved and moved[key] != bindings[key])
    print("bindings that would change: %d" % sum(changes.values()))
    for (before, after), number in changes.most_common():
        print("  %5d from %s to %s" % (number, before, after))
    return 0


if __name__ == "__main__":
    sys.exit(main())
