"""The processes the harness starts, and what it reads of them: ending them, their logs, where
evidence goes, memory and CPU time. Used by the servers' and the games' modules, tests and tools."""

import ctypes
import os
import signal
import subprocess
import tempfile

_libc = ctypes.CDLL(None)


def die_with_harness():
    """Runs in the child before exec: a harness killed by a time-out leaves no stragglers."""
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def stop(proc, grace=2.0):
    """Ends a process this harness started: SIGTERM, then SIGKILL. Returns its exit status."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(5)
    return proc.returncode


def log_tail(path):
    """The last 2000 bytes of a server's log, for a failure's message; "" when there is none."""
    try:
        with open(path, "rb") as f:
            return f.read()[-2000:].decode(errors="replace")
    except OSError:
        return ""


def artifact_dir():
    """Where grabs and standard error go: $E2E_ARTIFACTS, or a folder of this user in /tmp."""
    path = os.environ.get("E2E_ARTIFACTS")
    if not path:
        path = os.path.join(tempfile.gettempdir(), f"grazer-e2e-{os.getuid()}")
    os.makedirs(path, exist_ok=True)
    return path


def vm_rss_kib(pid):
    """The resident memory of a process in KiB; None once it has ended."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def thread_times(pid):
    """{thread id: (name, seconds on a CPU)} of a process's threads; {} once it has ended."""
    out = {}
    base = f"/proc/{pid}/task"
    try:
        tids = os.listdir(base)
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f"{base}/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"{base}/{tid}/schedstat") as f:
                cpu = int(f.read().split()[0]) / 1e9
        except OSError:  # a thread that ended meanwhile
            continue
        out[int(tid)] = (name, cpu)
    return out
