#!/usr/bin/env python3
"""Time from a seek to its first picture in mpv with exact seeks.

usage: mpv_seek.py CLIP TARGET_SECONDS...

Starts mpv paused without video or audio output (--vo=null --ao=null,
--hr-seek=yes), seeks to each target in turn over mpv's JSON IPC and waits
for the "playback-restart" event, which mpv sends once the picture at the
seek target is ready. Prints per target the wait and the position mpv
reports, then the median and the mean."""
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    clip = sys.argv[1]
    targets = [float(value) for value in sys.argv[2:]]
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "mpv.sock")
    player = subprocess.Popen(
        ["mpv", "--no-config", "--pause", "--vo=null", "--ao=null", "--hr-seek=yes", "--keep-open=yes",
         "--input-ipc-server=" + path, clip],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(400):
            if os.path.exists(path):
                break
            time.sleep(0.05)
        connection = socket.socket(socket.AF_UNIX)
        connection.connect(path)
        lines = connection.makefile("rb")

        def send(command, request):
            connection.sendall((json.dumps({"command": command, "request_id": request}) + "\n").encode())

        def wait_for(test):
            while True:
                message = json.loads(lines.readline())
                if test(message):
                    return message

        wait_for(lambda message: message.get("event") == "playback-restart")
        waits = []
        for number, target in enumerate(targets):
            start = time.monotonic()
            send(["seek", target, "absolute+exact"], 1000 + number)
            wait_for(lambda message: message.get("event") == "playback-restart")
            wait = (time.monotonic() - start) * 1000
            send(["get_property", "time-pos"], 2000 + number)
            position = wait_for(lambda message, n=number: message.get("request_id") == 2000 + n).get("data")
            waits.append(wait)
            print("seek %8.3f s: picture %8.3f s (target - picture %+8.1f ms) after %7.1f ms"
                  % (target, position, (target - position) * 1000, wait))
        print("mpv: %d seeks, median %.1f ms, mean %.1f ms, longest %.1f ms"
              % (len(waits), statistics.median(waits), statistics.mean(waits), max(waits)))
        send(["quit"], 9)
        player.wait(timeout=20)
    finally:
        if player.poll() is None:
            player.kill()
        if os.path.exists(path):
            os.unlink(path)
        os.rmdir(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
