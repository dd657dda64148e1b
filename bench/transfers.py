#!/usr/bin/env python3
"""Whole-program benchmark: ORN's transfers, capture and key echo.

ORN runs on a pty of its own, as under a terminal (this script is that
terminal: it types the keys and reads the screen), with its line an
`exec:` pty whose program is the host side.  Transfers start as a user
starts them: ZMODEM receive by itself when `sz` runs on the host, the
others from the File menu.  Beside each ORN run the peer pair runs on the
same link ORN has: one pty, the host program on its slave end and the
local program holding its master end, in the same round.  `rx` and `rb`
hang on a master, so as local receivers they run behind one socat that
holds it.  The figure is the median of the rounds, and the ratio ORN /
peer is printed.

    bench/transfers.py [--orn build/orn] [--rounds 5] [--only WORD,...]

A transfer is timed from the moment its second side starts (the side
that waits for the other is set going first and left to settle) to the
exit of the program on the host side; the files are compared afterwards.
"""

import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

SETTLE = 0.3  # seconds given to the side that starts first
# The panel's last line, drawn when the engine starts: a transfer that ORN
# starts from a dialog is timed from the moment it is on the page, so the
# dialog's pause after its last answer (which the peer pair has not) is
# left out as measured, and printed.
PANEL_UP = "to Cancel"
# gkermit sleeps one second before its first packet as a sender, and has
# no option to skip it; where it sends as the local side of a peer pair
# (where ORN sends, nothing sleeps) that second is taken off its time.
GKERMIT_SEND_SLEEP = 1.0


# --- a screen model just good enough to find text on ORN's page

class Screen:
    CSI = re.compile(rb"\x1b\[([0-9;?<>= ]*)([@-~])|\x1b[^\[]")

    def __init__(self, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self.clear()
        self.tail = b""

    def clear(self):
        self.cells = [[" "] * self.cols for _ in range(self.rows)]
        self.r = self.c = 0

    def feed(self, data):
        data = self.tail + data
        self.tail = b""
        pos = 0
        while pos < len(data):
            esc = data.find(b"\x1b", pos)
            text = data[pos:] if esc < 0 else data[pos:esc]
            self.text(text)
            if esc < 0:
                return
            m = self.CSI.match(data, esc)
            if not m:
                self.tail = data[esc:]
                return
            if m.group(2) == b"H":
                p = [int(x or 1) for x in m.group(1).split(b";")] + [1, 1]
                self.r, self.c = min(p[0], self.rows) - 1, min(p[1], self.cols) - 1
            elif m.group(2) == b"J":
                self.clear()
            pos = m.end()

    def text(self, raw):
        for ch in raw.decode("utf-8", "replace"):
            if ch == "\r":
                self.c = 0
            elif ch == "\n":
                self.r = min(self.r + 1, self.rows - 1)
            elif ch >= " ":
                if self.c < self.cols:
                    self.cells[self.r][self.c] = ch
                self.c += 1

    def has(self, s):
        return any(s in "".join(row) for row in self.cells)

    def dump(self):
        return "\n".join("".join(row) for row in self.cells)


# --- ORN on a pty of its own

class Orn:
    def __init__(self, binary, host_cmd, cwd, env=None):
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(cwd)
            e = dict(os.environ, TERM="xterm-256color", **(env or {}))
            e.pop("COLORTERM", None)
            os.execve(binary, [binary, "--com1", "exec:" + host_cmd], e)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.screen = Screen()
        self.out = bytearray()  # what came since the last key()

    def pump(self, timeout):
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if b"\x1b[c" in data or b"\x1b[?u" in data:
            os.write(self.fd, b"\x1b[?62c")  # a plain VT220's answer
        self.screen.feed(data)
        self.out += data
        return True

    def wait_text(self, text, limit=20.0):
        """Waits for `text` on the page; gives the moment it came."""
        end = time.monotonic() + limit
        while not self.screen.has(text):
            if time.monotonic() > end:
                raise RuntimeError("no %r on ORN's screen:\n%s" % (text, self.screen.dump()))
            self.pump(0.05)
        return time.monotonic()

    def quiet(self, gap=0.1):
        while self.pump(gap):
            pass

    def key(self, data):
        self.out = bytearray()
        os.write(self.fd, data)

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        end = time.monotonic() + 10
        while time.monotonic() < end:
            self.pump(0.05)
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
        else:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


# --- the work

def make_files(root):
    big = os.path.join(root, "big")
    os.makedirs(big)
    with open(os.path.join(big, "data.bin"), "wb") as f:
        f.write(os.urandom(8 << 20))
    batch = os.path.join(root, "batch")
    os.makedirs(batch)
    for i in range(50):
        with open(os.path.join(batch, "f%02d.bin" % i), "wb") as f:
            f.write(os.urandom(160 << 10))
    return {"big": (big, ["data.bin"]), "batch": (batch, sorted(os.listdir(batch)))}


def same_files(src_dir, names, dst_dir):
    for n in names:
        a = os.path.join(src_dir, n)
        cands = [x for x in os.listdir(dst_dir) if x.lower() == n.lower()]
        if not cands:
            return False
        with open(a, "rb") as f1, open(os.path.join(dst_dir, cands[0]), "rb") as f2:
            if f1.read() != f2.read():
                return False
    return True


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


class Case:
    """One kind of run: the protocol, the direction, the files, what the
    host runs beside ORN, and the peer pair (host command, local command,
    whether the host side sends), with the seconds the local side sleeps
    before it starts to send."""

    def __init__(self, name, proto, orn_sends, files, host, peer, local_sleep=0.0):
        self.name, self.proto, self.orn_sends, self.files = name, proto, orn_sends, files
        self.host, self.peer = host, peer  # command lines, {files} filled in
        self.local_sleep = local_sleep


# The side that waits for the other: a ZMODEM, XMODEM or YMODEM sender
# waits for its receiver, a Kermit receiver for its sender.
def sender_waits(proto):
    return proto != "kermit"


def peer_run(args, case, sets, work):
    """The peer pair on one pty, as ORN's line is: the host program on its
    slave end, the local one holding the master end."""
    src, names = sets[case.files]
    out = fresh(os.path.join(work, "peer_out"))
    master, slave = pty.openpty()
    tty.setraw(slave)
    host_cmd, local_cmd, host_sends = (c.format(files=" ".join(names)) if isinstance(c, str) else c
                                       for c in case.peer)
    host_dir, local_dir = (src, out) if host_sends else (out, src)
    devnull = subprocess.DEVNULL
    env = peer_env(args)

    def start_host():
        return subprocess.Popen(["setsid", "-w", "-c", "sh", "-c", host_cmd], stdin=slave,
                                stdout=slave, stderr=devnull, cwd=host_dir, env=env)

    def start_local():
        return subprocess.Popen(["sh", "-c", local_cmd], stdin=master, stdout=master,
                                stderr=devnull, cwd=local_dir, env=env, start_new_session=True)

    host_first = host_sends == sender_waits(case.proto)
    first = start_host() if host_first else start_local()
    time.sleep(SETTLE)
    t0 = time.monotonic()
    second = start_local() if host_first else start_host()
    host, local = (first, second) if host_first else (second, first)
    host.wait()
    t1 = time.monotonic()
    try:
        local.wait(timeout=5)
    except subprocess.TimeoutExpired:  # rz and sz at the end, now and then
        os.killpg(local.pid, signal.SIGKILL)
        local.wait()
    for fd in (master, slave):
        os.close(fd)
    if not same_files(src, names, out):
        print("%s: the peer pair's files differ" % case.name, file=sys.stderr)
        return None
    return t1 - t0 - case.local_sleep


def peer_env(args):
    """The peers' environment: with the flush shim where it was built, so
    that a flush on a pty drops only what a real line would have delivered
    by then (an answer that comes back within microseconds survives)."""
    env = dict(os.environ)
    if args.shim and os.path.exists(args.shim):
        env["LD_PRELOAD"] = args.shim
    return env


def host_script(args, work, body):
    path = os.path.join(work, "host.sh")
    shim = peer_env(args).get("LD_PRELOAD")
    if shim:
        body = "export LD_PRELOAD=%s\n%s" % (shim, body)
    go, done = os.path.join(work, "go"), os.path.join(work, "done")
    for p in (go, done):
        if os.path.exists(p):
            os.unlink(p)
        os.mkfifo(p)
    with open(path, "w") as f:
        f.write("stty raw -echo\necho host-ready\nread x < %s\n%s\necho $? > %s\nexec sleep 600\n" %
                (go, body, done))
    return path, go, done


def tell(fifo):
    fd = os.open(fifo, os.O_WRONLY)
    os.write(fd, b"go\n")
    os.close(fd)


def start_orn(args, work, body, cwd, env=None):
    path, go, done = host_script(args, work, body)
    orn = Orn(args.orn, "sh " + path, cwd, env)
    orn.wait_text("ORN version")
    orn.key(b"\r")
    # The host's line on the page: the main loop runs (start-up pauses are
    # over), so no run is timed from inside one.
    orn.wait_text("host-ready")
    orn.quiet(0.3)
    done_fd = os.open(done, os.O_RDONLY | os.O_NONBLOCK)
    return orn, go, done_fd


def wait_done(orn, done_fd, limit=300.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([orn.fd, done_fd], [], [], 1.0)
        if done_fd in r:
            data = os.read(done_fd, 64)
            if data:
                return time.monotonic(), data.strip()
        if orn.fd in r:
            orn.pump(0)
    raise RuntimeError("the host program did not end:\n" + orn.screen.dump())


# File-menu items: the pull-down opens on Kermit Send; a protocol's letter
# moves between its Send and Receive items.
MENU = {("kermit", True): b"", ("kermit", False): b"k",
        ("zmodem", True): b"z", ("zmodem", False): b"zz",
        ("xmodem", True): b"x", ("xmodem", False): b"xx",
        ("ymodem", True): b"y", ("ymodem", False): b"yy"}
# Whether the dialog asks for a name, and the key of its last answer,
# which starts the transfer (Enter: the one that opens it, or the name's).
DIALOG = {("kermit", True): (True, b"b"), ("kermit", False): (False, b"b"),
          ("zmodem", True): (True, b"\r"),
          ("xmodem", True): (True, b"l"), ("xmodem", False): (True, b"y"),
          ("ymodem", True): (True, b"l"), ("ymodem", False): (False, b"\r")}


def open_dialog(orn, case, name):
    """Opens the case's dialog and answers all but the last question; gives
    the key that starts the transfer."""
    orn.key(b"\x1bf")
    orn.wait_text("Kermit Send")
    for ch in MENU[(case.proto, case.orn_sends)]:
        orn.key(bytes([ch]))
        orn.quiet(0.1)
    asks_name, start = DIALOG[(case.proto, case.orn_sends)]
    if not asks_name and start == b"\r":
        return start
    orn.key(b"\r")
    orn.quiet(0.3)
    if asks_name:
        orn.key(name.encode())
        orn.quiet(0.1)
        if start != b"\r":
            orn.key(b"\r")
            orn.quiet(0.1)
    return start


def start_from_dialog(orn, case, name, pauses):
    """Starts the transfer from its dialog; gives the moment its panel is
    up, and notes the dialog's pause before it."""
    key = open_dialog(orn, case, name)
    pressed = time.monotonic()
    orn.key(key)
    up = orn.wait_text(PANEL_UP)
    pauses.append(up - pressed)
    return up


def orn_run(args, case, sets, work, pauses):
    src, names = sets[case.files]
    out = fresh(os.path.join(work, "orn_out"))
    host_cmd = case.host.format(files=" ".join(names))
    cwd, host_dir = (src, out) if case.orn_sends else (out, src)
    orn, go, done_fd = start_orn(args, work, "cd %s && %s" % (host_dir, host_cmd), cwd,
                                 {"KERMIT_DIR": out})
    name = ("*.*" if len(names) > 1 else names[0]) if case.orn_sends else names[0]
    orn_waits = case.orn_sends == sender_waits(case.proto)
    if case.proto == "zmodem" and not case.orn_sends:
        t0 = time.monotonic()  # a ZMODEM receive starts by itself
        tell(go)
    elif orn_waits:
        start_from_dialog(orn, case, name, pauses)
        time.sleep(SETTLE)
        t0 = time.monotonic()
        tell(go)
    else:
        tell(go)
        time.sleep(SETTLE)
        t0 = start_from_dialog(orn, case, name, pauses)
    try:
        t1, status = wait_done(orn, done_fd)
    except RuntimeError as e:
        print("%s: %s" % (case.name, e), file=sys.stderr)
        t1, status = 0, b"none"
    orn.quiet(0.3)
    screen = orn.screen.dump()
    orn.close()
    os.close(done_fd)
    if status != b"0" or not same_files(src, names, out):
        print("%s: ORN's run failed (host %s)\n%s" % (case.name, status, screen), file=sys.stderr)
        return None
    return t1 - t0


# Both ZMODEM directions compare with sz (on the host's pty) to rz: with
# the two the other way round, rz now and then waits out a long time-out
# at the end.  C-Kermit's senders start at once (-D 0) on both sides; the
# local C-Kermit holds the master as its line (-l 0).
SZ_RZ = ("sz -q {files}", "rz -q", True)
CK_SEND = "kermit -Y -q -i -D 0 -s {files}"
CK_RECEIVE = "kermit -Y -q -i -r"
CK_LOCAL_SEND = "kermit -Y -q -i -l 0 -D 0 -s {files}"
CK_LOCAL_RECEIVE = "kermit -Y -q -i -l 0 -r"
GK_SEND, GK_RECEIVE = "gkermit -q -i -s {files}", "gkermit -q -i -r"
CASES = []
for files, size in (("big", "8 MiB"), ("batch", "50 files")):
    CASES += [
        Case("zmodem receive " + size, "zmodem", False, files, "sz -q {files}", SZ_RZ),
        Case("zmodem send " + size, "zmodem", True, files, "rz -q", SZ_RZ),
        Case("kermit receive " + size + " (C-Kermit)", "kermit", False, files, CK_SEND,
             (CK_SEND, CK_LOCAL_RECEIVE, True)),
        Case("kermit send " + size + " (C-Kermit)", "kermit", True, files, CK_RECEIVE,
             (CK_RECEIVE, CK_LOCAL_SEND, False)),
        Case("kermit receive " + size + " (gkermit)", "kermit", False, files, GK_SEND,
             (GK_SEND, GK_RECEIVE, True)),
        Case("kermit send " + size + " (gkermit)", "kermit", True, files, GK_RECEIVE,
             (GK_RECEIVE, GK_SEND, False), GKERMIT_SEND_SLEEP),
        Case("ymodem receive " + size, "ymodem", False, files, "sb -k -q {files}",
             ("sb -k -q {files}", "socat STDIO EXEC:'rb -q'", True)),
        Case("ymodem send " + size, "ymodem", True, files, "rb -q",
             ("rb -q", "sb -k -q {files}", False)),
    ]
CASES += [
    Case("xmodem receive 8 MiB", "xmodem", False, "big", "sx -k {files}",
         ("sx -k {files}", "socat STDIO EXEC:'rx -c {files}'", True)),
    Case("xmodem send 8 MiB", "xmodem", True, "big", "rx -c {files}",
         ("rx -c {files}", "sx -k {files}", False)),
]


# --- capture on and off: a text flood shown by ORN

def flood_run(args, work, stream, capture):
    out = fresh(os.path.join(work, "flood"))
    orn, go, done_fd = start_orn(args, work, "cat " + stream, out)
    if capture:
        orn.key(b"\x1bf")
        orn.wait_text("Log File")
        orn.key(b"l")
        orn.quiet(0.3)
        orn.key(b"cap.log\r")
        orn.quiet(0.3)
    t0 = time.monotonic()
    tell(go)
    wait_done(orn, done_fd)
    orn.wait_text("end-of-flood", 120)
    t1 = time.monotonic()
    orn.close()
    os.close(done_fd)
    if capture:
        logs = [x for x in os.listdir(out) if x.lower() == "cap.log"]
        size = os.path.getsize(os.path.join(out, logs[0])) if logs else -1
        if size != os.path.getsize(stream):
            raise RuntimeError("the capture file has %d of %d bytes" % (size,
                                                                       os.path.getsize(stream)))
    return t1 - t0


def make_flood(work, mib):
    path = os.path.join(work, "flood.txt")
    line = b"".join(bytes([32 + (i * 7 + j) % 95 for j in range(78)]) + b"\r\n"
                    for i in range(64))
    with open(path, "wb") as f:
        for _ in range((mib << 20) // len(line)):
            f.write(line)
        f.write(b"\r\nend-of-flood\r\n")
    return path


# --- key echo: ORN over a shell against the bare shell

SHELL = "bash --norc --noprofile"


def echo_latencies(fd, pump, keys):
    times = []
    for i in range(keys):
        ch = b"abcdefghij"[i % 10:i % 10 + 1]
        seen = bytearray()
        t0 = time.perf_counter()
        os.write(fd, ch)
        while ch not in seen:
            seen += pump()
        times.append(time.perf_counter() - t0)
        if i % 40 == 39:
            os.write(fd, b"\x15")  # Ctrl-U: the line is empty again
            time.sleep(0.05)
            pump_until_quiet(pump)
        time.sleep(0.005)
    return times


def pump_until_quiet(pump):
    while pump(0.05):
        pass


def bare_echo(keys):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["PS1"] = "$ "
        os.execvp("bash", SHELL.split())
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def pump(timeout=1.0):
        r, _, _ = select.select([fd], [], [], timeout)
        return os.read(fd, 65536) if r else b""

    time.sleep(0.5)
    pump_until_quiet(pump)
    t = echo_latencies(fd, pump, keys)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return t


def orn_echo(args, work, keys):
    orn = Orn(args.orn, SHELL, work, {"PS1": "$ "})
    orn.wait_text("ORN version")
    orn.key(b"\r")
    orn.quiet(0.5)

    # ORN's output is not fed to the screen model meanwhile: its parsing
    # would count in ORN's figure and not in the bare shell's.
    def pump(timeout=1.0):
        r, _, _ = select.select([orn.fd], [], [], timeout)
        return os.read(orn.fd, 65536) if r else b""

    t = echo_latencies(orn.fd, pump, keys)
    orn.close()
    return t


# --- the rounds

def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else float("nan")


def failed(xs):
    n = sum(1 for x in xs if x is None)
    return "  (%d failed)" % n if n else ""


def p90(xs):
    return statistics.quantiles(xs, n=10)[-1] if len(xs) > 1 else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--orn", default="build/orn")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--flood-mib", type=int, default=64)
    ap.add_argument("--keys", type=int, default=200)
    ap.add_argument("--shim", default="", help="the flush shim (default: beside ORN)")
    ap.add_argument("--only", default="", help="comma-separated words a run's name must hold")
    args = ap.parse_args()
    args.orn = os.path.abspath(args.orn)
    args.shim = os.path.abspath(args.shim or os.path.join(os.path.dirname(args.orn),
                                                          "liborn_flush_shim.so"))
    only = [w for w in args.only.split(",") if w]

    def wanted(name):
        return not only or any(w in name for w in only)

    work = tempfile.mkdtemp(prefix="orn_bench_")
    try:
        sets = make_files(work)
        cases = [c for c in CASES if wanted(c.name)]
        flood = wanted("capture")
        echo = wanted("echo")
        stream = make_flood(work, args.flood_mib) if flood else None
        times = {}
        pauses = []
        for r in range(args.rounds):
            for c in cases:
                times.setdefault((c.name, "orn"), []).append(orn_run(args, c, sets, work, pauses))
                times.setdefault((c.name, "peer"), []).append(peer_run(args, c, sets, work))
            if flood:
                times.setdefault(("capture", "off"), []).append(
                    flood_run(args, work, stream, False))
                times.setdefault(("capture", "on"), []).append(flood_run(args, work, stream, True))
            if echo:
                times.setdefault(("echo", "orn"), []).extend(orn_echo(args, work, args.keys))
                times.setdefault(("echo", "bare"), []).extend(bare_echo(args.keys))
            print("round %d of %d done" % (r + 1, args.rounds), file=sys.stderr)
        print("%-36s %10s %10s %8s" % ("run (median s)", "ORN", "peer", "ratio"))
        for c in cases:
            o, p = median(times[(c.name, "orn")]), median(times[(c.name, "peer")])
            print("%-36s %10.3f %10.3f %8.2f%s%s" % (c.name, o, p, o / p,
                                                   failed(times[(c.name, "orn")]),
                                                   failed(times[(c.name, "peer")])))
        if pauses:
            print("%-36s %10.3f   (from the last answer to the panel, not timed)" %
                  ("dialog pause (median s)", median(pauses)))
        if flood:
            off, on = median(times[("capture", "off")]), median(times[("capture", "on")])
            print("%-36s %10.3f %10.3f %8.2f   (on / off, %d MiB)" %
                  ("capture on vs off", on, off, on / off, args.flood_mib))
        if echo:
            for label, at in (("key echo, median", median), ("key echo, 90th percentile", p90)):
                o, b = at(times[("echo", "orn")]), at(times[("echo", "bare")])
                print("%-36s %9.2fms %9.2fms %+7.2fms (ORN - bare shell)" %
                      (label, o * 1e3, b * 1e3, (o - b) * 1e3))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
