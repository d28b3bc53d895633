"""One drag onto Quillora.exe's window under Wine, for quillora_wine.py.

The drag source (tests/win/drag/drag_source.cpp) runs in the same Wine session and display as
the program. The pointer presses the left button on the source's window, which starts the
system's drag loop (DoDragDrop); it then moves in steps over Quillora's client area, rests,
and releases the button there. Wine's drag loop follows the pointer, finds the drop target
registered for the window under it (in Quillora's process) and calls it; the source prints
what it was told.
"""
import subprocess
import time

import harness  # xdotool; quillora_wine.py puts tests/e2e on the path

# Where the source's window goes: right of Quillora's 800 by 600 window, on the 1920-pixel
# screen, away from anything of Quillora's.
SOURCE_AT = (1500, 200)
SOURCE_TIMEOUT = 60


def drag(display, x, window, wine, env, source_exe, allowed, data, target, record_length):
    """Drags `data` ("files" or "text") offering the DROPEFFECT set `allowed` and releases it
    at `target`, a point in Quillora's client area. Returns what the run saw: the source's
    report, its status, the point in root coordinates and the record's length before and
    after (the events of this drag lie between)."""
    client = x.geometry(window)
    at = (client["x"] + target[0], client["y"] + target[1])
    done = {"allowed": allowed, "data": data, "target": list(target),
            "record_from": record_length()}
    source = subprocess.Popen([wine, source_exe, str(SOURCE_AT[0]), str(SOURCE_AT[1]),
                               str(allowed), data], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        # The source says "ready" once its window is shown.
        first = source.stdout.readline().strip()
        done["source_ready"] = first == "ready"
        if done["source_ready"]:
            time.sleep(0.5)
            harness.xdotool(display, "mousemove", str(SOURCE_AT[0] + 50), str(SOURCE_AT[1] + 50))
            time.sleep(0.3)
            harness.xdotool(display, "mousedown", "1")
            time.sleep(0.5)
            # In steps, as a hand would: the drag loop sees the pointer leave the source, reach
            # Quillora's window and move over it.
            start = (SOURCE_AT[0] + 50, SOURCE_AT[1] + 50)
            for step in range(1, 11):
                point = (start[0] + (at[0] - start[0]) * step // 10,
                         start[1] + (at[1] - start[1]) * step // 10)
                harness.xdotool(display, "mousemove", str(point[0]), str(point[1]))
                time.sleep(0.1)
            time.sleep(0.5)
            harness.xdotool(display, "mouseup", "1")
        out, _ = source.communicate(timeout=SOURCE_TIMEOUT)
        done["source_output"] = out.strip()
        done["source_status"] = source.returncode
    except subprocess.TimeoutExpired:
        source.kill()
        source.wait()
        done["source_status"] = "did not end"
    # The drop's events reach the page while the source waits for the target's answer; what
    # the page hears after the drag ends (none expected) would show up before the next drag.
    time.sleep(0.3)
    done["record_to"] = record_length()
    return done
