#!/usr/bin/env python3
"""The real program as a returning user runs it, measured from outside.

A private desktop (Xvfb 1280x800, openbox, a tray host, a session bus with an unlocked keyring, a PulseAudio
whose default microphone plays a tone) and a stand-in backend started on its own in control mode,
so a kept session outlives the program. The fixture user (alice) signs in through the sign-in
pages; onboarding, the style picker and the release notes are recorded as done, as after a first
run. Then, by mode (several may be given, default "idle launch"):

  idle        the dashboard shown and unchanged for IDLE_SECONDS (default 30), counted from when the
              sign-in's last drawing ends (the wait is printed; 30 s at most), then closed to the
              tray for as long: CPU of one core, wake-ups per second (all threads, then by thread
              name), resident memory.
  launch      LAUNCHES (default 5) starts with the kept session: exec to the window mapped, exec to
              the loader starting to fade on the dashboard (its log line "Hiding loader after
              initializing session retry."), exec to the dashboard shown once the view's 0.3 s
              hand-over has ended (its log line "[Shell] Showing the page: dashboard").
  dictations  DICTATIONS (default 50) one-second dictations by holding Right Ctrl: RSS, PSS,
              threads and file descriptors before, after each tenth, and 20 s after the last; RSS
              per dictation.
  notch       NOTCH_LAUNCHES (default 5) starts with the kept session, each left NOTCH_SETTLE
              seconds (default 3) after 'ready', then two dictations: from the Right Ctrl press
              (sent through XTest) to the first change of the screen's pixels where the notch
              draws, for the first press of the process and for the next one.

  bench/desktop.py [mode...]   uses ./build (TARROW_BUILD_DIR overrides); prints `uptime` first.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import ctypes
import ctypes.util

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("TARROW_BUILD_DIR", os.path.join(ROOT, "build"))
APP = os.path.join(BUILD, "bin", "TarrowMac")
STANDIN = os.path.join(BUILD, "bin", "tarrow_standin")
HZ = os.sysconf("SC_CLK_TCK")
READY = "Hiding loader after initializing session retry."
SHOWN = "[Shell] Showing the page: dashboard"


def wait_for(predicate, timeout, step=0.02):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


class Desktop:
    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="tarrow-bench-")
        self.children = []
        env = dict(os.environ)
        for key in list(env):
            if key.startswith("TARROW_") or key in ("QSG_RENDER_LOOP", "QT_QPA_PLATFORM", "QT_QUICK_BACKEND"):
                del env[key]
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        env.update(HOME=self.home, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"), XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        self.env = env

    def spawn(self, args, **kw):
        kw.setdefault("env", self.env)
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        p = subprocess.Popen(args, **kw)
        self.children.append(p)
        return p

    def start(self):
        r, w = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(w), "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x800x24"],
                   pass_fds=(w,))
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.spawn(["openbox"])
        if shutil.which("trayer"):
            self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"])
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                         stdout=subprocess.PIPE, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="bench", text=True,
                       env=self.env, stdout=subprocess.DEVNULL, check=True, timeout=20)
        pulse = os.path.join(self.home, "pulse")
        for sub in ("home", "runtime", "state"):
            os.makedirs(os.path.join(pulse, sub), 0o700)
        socket = os.path.join(pulse, "runtime", "native")
        with open(os.path.join(pulse, "server.pa"), "w") as f:
            f.write(f"load-module module-native-protocol-unix auth-anonymous=1 socket={socket}\n"
                    "load-module module-null-sink sink_name=speakers\n"
                    "load-module module-sine-source source_name=voice rate=48000 frequency=440\n"
                    "set-default-source voice\nset-default-sink speakers\n")
        penv = dict(self.env, HOME=os.path.join(pulse, "home"), XDG_RUNTIME_DIR=os.path.join(pulse, "runtime"),
                    PULSE_RUNTIME_PATH=os.path.join(pulse, "state"))
        penv.pop("DISPLAY", None)
        penv.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--system=false",
                    "--use-pid-file=false", "--disable-shm=true", "--log-target=stderr", "--log-level=error", "-F",
                    os.path.join(pulse, "server.pa")], env=penv)
        self.env["PULSE_SERVER"] = "unix:" + socket
        if not wait_for(lambda: os.path.exists(socket), 10):
            raise RuntimeError("PulseAudio did not start")
        # The backend in control mode, alive as long as its input is open.
        standin = self.spawn([STANDIN, "--anon-key", "standin-anon-key"], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True)
        ws = port = 0
        while not port:
            line = standin.stdout.readline()
            if not line:
                raise RuntimeError("the stand-in did not start")
            if line.startswith("speech socket on "):
                ws = int(line.split()[-1])
            if line.startswith("listening on "):
                port = int(line.split()[-1])
        threading.Thread(target=lambda: standin.stdout.read(), daemon=True).start()
        base = f"http://127.0.0.1:{port}"
        self.env.update(TARROW_BACKEND_URL=base, TARROW_BACKEND_ANON_KEY="standin-anon-key",
                        TARROW_SPEECH_URL=base + "/environments/production/predict",
                        TARROW_SPEECH_STREAM_URL=f"ws://127.0.0.1:{ws}/environments/production/websocket",
                        TARROW_SPEECH_API_KEY="standin-speech-key", TARROW_MIDDLEWARE_URL=base,
                        TARROW_WEB_API_URL=base + "/api/v1", QT_QPA_PLATFORM="xcb", TARROW_PLATFORM="linux")
        self.seed()

    def seed(self):
        prefs = os.path.join(self.env["XDG_DATA_HOME"], "TarrowMac", "Preferences")
        os.makedirs(prefs, exist_ok=True)
        version = re.search(r"project\(TarrowMac VERSION ([0-9.]+)", open(os.path.join(ROOT, "CMakeLists.txt")).read())
        files = {
            "onboarding.json": '{"currentStep":11,"hasCompletedOnboarding":true}',
            "personalization_preferences.json": '{"casualMessagingStyle":"casual","workMessagingStyle":"formal",'
                                                 '"emailStyle":"formal","otherStyle":"casual",'
                                                 '"hasCompletedPersonalizationOnboarding":true}',
            "changelog.json": '{"lastSeenVersion":"%s","hasSeenChangelog":true}' % (version.group(1) if version else ""),
        }
        for name, text in files.items():
            with open(os.path.join(prefs, name), "w") as f:
                f.write(text)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=20).stdout

    def window(self):
        out = self.xdotool("search", "--onlyvisible", "--name", "^Dashboard$").split()
        return out[0] if out else None

    def click(self, window, x, y, settle=0.7):
        self.xdotool("mousemove", "--window", window, str(x), str(y))
        self.xdotool("click", "1")
        time.sleep(settle)

    def stop(self):
        for p in reversed(self.children):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.children):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.home, ignore_errors=True)


class App:
    """The program with its output read line by line, each line stamped as it arrives."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.lines = []
        self.started = time.monotonic()
        self.process = subprocess.Popen([APP], env=desktop.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, errors="replace")
        self.pid = self.process.pid
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append((time.monotonic(), line.rstrip("\n")))

    def seen(self, text):
        for stamp, line in list(self.lines):
            if text in line:
                return stamp
        return None

    def wait_line(self, text, timeout=30):
        stamp = wait_for(lambda: self.seen(text), timeout)
        if stamp is None:
            raise RuntimeError(f"no '{text}' in the program's output:\n" + "\n".join(l for _, l in self.lines[-40:]))
        return stamp

    def quit(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def sign_in(desktop):
    """Alice signs in through the pages, as in the walk (fixed places in the 964 x 651 window)."""
    app = App(desktop)
    window = wait_for(desktop.window, 30, 0.1)
    if not window:
        raise RuntimeError("no window")
    app.wait_line("JWT token cleared")
    time.sleep(1.5)
    desktop.click(window, 480, 315)
    desktop.xdotool("type", "--delay", "30", "alice@example.com")
    desktop.click(window, 480, 383, 1.2)
    desktop.click(window, 352, 616, 1.2)
    desktop.click(window, 280, 277)
    desktop.xdotool("type", "--delay", "30", "alice-password-1")
    desktop.click(window, 280, 373)
    app.wait_line(READY)
    return app


def sample(pid):
    """CPU ticks, RSS kB, {tid: (name, context switches)}."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    rss = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            name = "main-thread" if tid == str(pid) else open(f"/proc/{pid}/task/{tid}/comm").read().strip()
            switches = 0
            for line in open(f"/proc/{pid}/task/{tid}/status"):
                if "ctxt_switches" in line:
                    switches += int(line.split()[1])
            threads[tid] = (name, switches)
        except OSError:
            pass
    return ticks, rss, threads


def report_idle(label, pid, seconds):
    t0, _, w0 = sample(pid)
    time.sleep(seconds)
    t1, rss, w1 = sample(pid)
    by_name = {}
    total = 0
    for tid, (name, switches) in w1.items():
        woke = switches - w0.get(tid, (name, 0))[1]
        total += woke
        by_name[name] = by_name.get(name, 0) + woke
    print(f"{label:<8} cpu {100 * (t1 - t0) / HZ / seconds:.3f} % of one core, wake-ups {total / seconds:.2f} per s, "
          f"RSS {rss / 1024:.1f} MB")
    for name, woke in sorted(by_name.items(), key=lambda kv: -kv[1]):
        if woke / seconds >= 0.1:
            print(f"  thread {name:<20} wake-ups {woke / seconds:.2f} per s")


def memory(pid):
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":"):
                values[parts[0][:-1]] = int(parts[1])
    return (values.get("Rss", 0) / 1024, values.get("Pss", 0) / 1024, len(os.listdir(f"/proc/{pid}/task")),
            len(os.listdir(f"/proc/{pid}/fd")))


def settle(pid, still=3.0, limit=30.0):
    """Waits until nothing has been drawn for `still` seconds (no render thread woke), at most `limit`:
    the loader's fade and the sign-in's toast outlast a fixed pause on a loaded machine."""
    def drawing():
        return sum(n for name, n in sample(pid)[2].values() if name.startswith(("QSGRenderThread", "llvmpipe")))
    start = last_change = time.monotonic()
    seen = drawing()
    while time.monotonic() - last_change < still:
        if time.monotonic() - start > limit:
            return None
        time.sleep(0.25)
        now = drawing()
        if now != seen:
            seen, last_change = now, time.monotonic()
    return last_change - start


def idle(desktop, app):
    seconds = float(os.environ.get("IDLE_SECONDS", "30"))
    time.sleep(5)  # entrances and the first requests settle
    waited = settle(app.pid)
    print("settle   " + (f"drawing stopped {waited:.1f} s after that" if waited is not None
                         else "still drawing after 30 s"))
    report_idle("shown", app.pid, seconds)
    window = desktop.window()
    desktop.xdotool("windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+F4")
    wait_for(lambda: not desktop.window(), 10, 0.1)
    time.sleep(3)  # the closed window gives back its graphics after 2 s
    report_idle("hidden", app.pid, seconds)
    rss, pss, threads, fds = memory(app.pid)
    print(f"memory   RSS {rss:.1f} MB, PSS {pss:.1f} MB, {threads} threads, {fds} descriptors")
    subprocess.run([APP], env=desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    wait_for(desktop.window, 10, 0.1)


def launch(desktop, app):
    app.quit()
    count = int(os.environ.get("LAUNCHES", "5"))
    mapped, ready, shown = [], [], []
    for _ in range(count):
        time.sleep(1)
        run = App(desktop)
        if not wait_for(desktop.window, 30, 0.01):
            raise RuntimeError("no window")
        mapped.append(time.monotonic() - run.started)
        ready.append(run.wait_line(READY) - run.started)
        shown.append(run.wait_line(SHOWN) - run.started)
        if run.seen("JWT token cleared"):
            raise RuntimeError("the kept session was not restored")
        time.sleep(1)
        run.quit()
    for name, values in (("mapped", mapped), ("ready", ready), ("shown", shown)):
        values = sorted(values)
        print(f"launch   exec to {name:<6} median {1000 * values[len(values) // 2]:.0f} ms, "
              f"min {1000 * values[0]:.0f}, max {1000 * values[-1]:.0f} ms ({count} starts; 'shown' is the "
              "dashboard after the 0.3 s hand-over)")
    if os.environ.get("LAUNCH_TIMES"):
        with open(os.environ["LAUNCH_TIMES"], "a") as f:
            for m, r, d in zip(mapped, ready, shown):
                f.write(f"{APP} {1000 * m:.0f} {1000 * r:.0f} {1000 * d:.0f}\n")
    return App(desktop)


def kinds(pid):
    """Threads by name and descriptors by kind, to tell what a dictation leaves behind."""
    names = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            name = open(f"/proc/{pid}/task/{tid}/comm").read().strip()
        except OSError:
            continue
        names[name] = names.get(name, 0) + 1
    fds = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = re.sub(r"\[\d+\]|:\[\d+\]", "", os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            continue
        fds[target] = fds.get(target, 0) + 1
    return names, fds


def difference(before, after):
    return ", ".join(f"{k} {after.get(k, 0) - before.get(k, 0):+d}" for k in sorted(set(before) | set(after))
                     if after.get(k, 0) != before.get(k, 0)) or "none"


def dictations(desktop, app):
    count = int(os.environ.get("DICTATIONS", "50"))
    folder = os.path.join(desktop.env["XDG_DATA_HOME"], "TarrowMac", "Transcripts")
    saved = lambda: len(os.listdir(folder)) if os.path.isdir(folder) else 0
    time.sleep(3)
    # The first dictation starts what every later one reuses; the count starts after it.
    rows = []
    lost = 0
    for i in range(count + 1):
        before = saved()
        desktop.xdotool("keydown", "Control_R")
        time.sleep(1)
        desktop.xdotool("keyup", "Control_R")
        if not wait_for(lambda: saved() > before, 30, 0.05):
            print(f"dictation {i} was not saved; the program said:\n  " +
                  "\n  ".join(l for _, l in app.lines[-12:]))
            lost += 1
        time.sleep(1.5)  # the notch and the toast leave
        if i == 0 or i % 10 == 0:
            rows.append((i, *memory(app.pid)))
        if i == 0:
            kinds_before = kinds(app.pid)
    time.sleep(20)
    rows.append(("+20 s", *memory(app.pid)))
    kinds_after = kinds(app.pid)
    print("threads after the first dictation to the end:", difference(kinds_before[0], kinds_after[0]))
    print("descriptors after the first dictation to the end:", difference(kinds_before[1], kinds_after[1]))
    for n, rss, pss, threads, fds in rows:
        print(f"dictation {n!s:>6}: RSS {rss:7.1f} MB, PSS {pss:7.1f} MB, {threads} threads, {fds} descriptors")
    if lost:
        print(f"{lost} dictations were not saved")
    first, last = rows[0], rows[-2]
    print(f"dictations RSS {1024 * (last[1] - first[1]) / count:.0f} kB per dictation over {count}, "
          f"{1024 * (rows[-1][1] - first[1]) / count:.0f} kB 20 s later")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


class Screen:
    """Key events through XTest and reads of the screen's pixels, on one connection of our own."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open the display")
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def key(self, name, down):
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x.XFlush(self.dpy)

    def pixels(self, x, y, w, h):
        image = self.x.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return b""
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        self.x.XFree(image.contents.data)
        self.x.XFree(image)
        return data


def notch(desktop, app):
    """Press to the notch's first pixels on the screen, the first press of a process and the next."""
    app.quit()
    count = int(os.environ.get("NOTCH_LAUNCHES", "5"))
    settle = float(os.environ.get("NOTCH_SETTLE", "3"))
    screen = Screen(desktop.env["DISPLAY"])
    # The notch hangs from the top edge, centred; the dashboard stays below this band.
    band = (1280 // 2 - 200, 0, 400, 48)
    first, next_ = [], []
    for _ in range(count):
        time.sleep(1)
        run = App(desktop)
        run.wait_line(READY)
        time.sleep(settle)
        for results in (first, next_):
            before = screen.pixels(*band)
            screen.key("Control_R", True)
            pressed = time.monotonic()
            drawn = wait_for(lambda: screen.pixels(*band) != before and time.monotonic(), 10, 0.001)
            if drawn:
                results.append(drawn - pressed)
            time.sleep(max(0.0, 1 - (time.monotonic() - pressed)))
            screen.key("Control_R", False)
            time.sleep(4)  # the dictation ends, the notch and the toast leave
        run.quit()
    for name, values in (("first", first), ("next", next_)):
        values = sorted(values)
        if not values:
            print(f"notch    {name}: the notch never showed")
            continue
        print(f"notch    press to drawn, {name + ' press':<11} median {1000 * values[len(values) // 2]:.0f} ms, "
              f"min {1000 * values[0]:.0f}, max {1000 * values[-1]:.0f} ms ({len(values)} of {count})")
    return App(desktop)


def main():
    for tool in ("Xvfb", "openbox", "xdotool", "dbus-daemon", "gnome-keyring-daemon", "pulseaudio"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")
    if not os.access(APP, os.X_OK):
        sys.exit(f"build first: {APP} is missing")
    modes = sys.argv[1:] or ["idle", "launch"]
    print("load:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    desktop = Desktop()
    app = None
    try:
        desktop.start()
        app = sign_in(desktop)
        for mode in modes:
            if mode == "idle":
                idle(desktop, app)
            elif mode == "launch":
                app = launch(desktop, app)
                app.wait_line(READY)
            elif mode == "dictations":
                dictations(desktop, app)
            elif mode == "notch":
                app = notch(desktop, app)
                app.wait_line(READY)
            else:
                sys.exit(f"unknown mode {mode}")
        print("load:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    finally:
        if app:
            app.quit()
        desktop.stop()


if __name__ == "__main__":
    main()
