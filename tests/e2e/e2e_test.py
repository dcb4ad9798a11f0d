#!/usr/bin/env python3
"""End to end: the development build opens a page served on loopback port
1420 and drives the program from it.

The page calls the program's own commands and some plugin commands, clicks a
new-window link, opens message boxes, and reports what happened to the test
server here; this script answers the message boxes with xdotool, checks the
window, the files and the launched handler, then closes the window as a
window manager would and expects the program to end with 0.

Usage: e2e_test.py --program <development KestrinTessaline> --close-window <helper>
"""

import argparse
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

PORT = 1420
PAGE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page")
TEN_BYTES = b"0123456789"


class Observed:
    """What the pages reported, filled in by the server threads."""

    def __init__(self):
        self.condition = threading.Condition()
        self.posts = {}

    def put(self, path, value):
        with self.condition:
            self.posts[path] = value
            self.condition.notify_all()

    def wait(self, path, timeout):
        deadline = time.monotonic() + timeout
        with self.condition:
            while path not in self.posts:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no {path} from the page within {timeout} s")
                self.condition.wait(left)
            return self.posts[path]


def make_handler(observed, settings):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def send(self, status, body=b"", content_type="text/html; charset=utf-8"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            path = self.path.split("?")[0]
            if path in ("/", "/index.html"):
                with open(os.path.join(PAGE_DIR, "index.html"), encoding="utf-8") as f:
                    page = f.read().replace("__SETTINGS__", json.dumps(settings))
                self.send(200, page.encode())
            elif path == "/remote.html":
                with open(os.path.join(PAGE_DIR, "remote.html"), "rb") as f:
                    self.send(200, f.read())
            elif path == "/files/ten.bin":
                self.send(200, TEN_BYTES, "application/octet-stream")
            else:
                self.send(404, b"not here", "text/plain")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = json.loads(self.rfile.read(length) or b"null")
            observed.put(self.path, body)
            self.send(204)

    return Handler


def start_servers(observed, settings):
    """Serves on 127.0.0.1 and, where the machine has it, on ::1 too, so that
    "localhost" reaches us whichever address it resolves to first."""
    servers = []
    handler = make_handler(observed, settings)
    servers.append(http.server.ThreadingHTTPServer(("127.0.0.1", PORT), handler))

    class V6Server(http.server.ThreadingHTTPServer):
        address_family = socket.AF_INET6

    try:
        servers.append(V6Server(("::1", PORT), handler))
    except OSError:
        pass
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    return servers


def prepare_home(root):
    """XDG folders of the test's own, with a stand-in default handler for
    https addresses that records what it was asked to open."""
    dirs = {name: os.path.join(root, name) for name in ("cache", "data", "config", "runtime", "files")}
    for path in dirs.values():
        os.makedirs(path, mode=0o700)
    launched = os.path.join(dirs["files"], "launched.txt")
    browser = os.path.join(root, "record-url.sh")
    with open(browser, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{launched}"\n')
    os.chmod(browser, 0o755)
    apps = os.path.join(dirs["data"], "applications")
    os.makedirs(apps)
    with open(os.path.join(apps, "kestrin-test-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                f"Exec={browser} %u\nMimeType=x-scheme-handler/https;\n")
    with open(os.path.join(dirs["config"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=kestrin-test-browser.desktop\n")
    env = dict(os.environ)
    env.update(XDG_CACHE_HOME=dirs["cache"], XDG_DATA_HOME=dirs["data"],
               XDG_CONFIG_HOME=dirs["config"], XDG_RUNTIME_DIR=dirs["runtime"])
    return dirs, launched, env


def xdotool(*args, timeout=20):
    out = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
    return out.stdout.strip()


def find_windows(name, pid=None):
    args = ["search", "--onlyvisible", "--name", f"^{name}$"]
    if pid is not None:
        args[1:1] = ["--pid", str(pid)]
    return [w for w in xdotool(*args).split() if w]


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
    return {key: int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")}


def describe_running(pid, window):
    """Whether the window is still there and where each thread waits, for a
    program that did not end when asked to."""
    shown = window in find_windows("Kestrin-Tessaline", pid)
    boxes = len(find_windows("KestrinTessaline", pid))
    threads = []
    for tid in sorted(os.listdir(f"/proc/{pid}/task"), key=int):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/wchan") as f:
                wchan = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        threads.append(f"{name}:{state}:{wchan}")
    return (f"window {'still shown' if shown else 'gone'}; {boxes} message boxes shown; "
            "threads " + ", ".join(threads))


class Checks:
    def __init__(self):
        self.failures = []

    def equal(self, what, actual, expected):
        if actual != expected:
            self.failures.append(f"{what}: expected {expected!r}, got {actual!r}")

    def true(self, what, condition, detail=""):
        if not condition:
            self.failures.append(f"{what}: {detail}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--close-window", required=True)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("no display: run under xvfb-run")
        return 77

    root = tempfile.mkdtemp(prefix="kestrin-e2e-")
    dirs, launched, env = prepare_home(root)
    settings = {"server": f"http://127.0.0.1:{PORT}", "remote": f"http://127.0.0.1:{PORT}",
                "dir": dirs["files"]}
    observed = Observed()
    servers = start_servers(observed, settings)
    checks = Checks()
    program = subprocess.Popen([args.program], env=env, start_new_session=True)
    try:
        # The window: its size, its place on the screen, its title.
        window = None
        for _ in range(200):
            found = find_windows("Kestrin-Tessaline", program.pid)
            if found:
                window = found[0]
                break
            time.sleep(0.05)
        checks.true("main window", window is not None, "no window titled Kestrin-Tessaline")
        if window:
            screen_w, screen_h = map(int, xdotool("getdisplaygeometry").split())
            g = geometry(window)
            checks.equal("window size", (g["WIDTH"], g["HEIGHT"]), (1366, 768))
            checks.equal("window position (centred)", (g["X"], g["Y"]),
                         ((screen_w - 1366) // 2, (screen_h - 768) // 2))

        # Both message boxes are open once the page says so: answer them.
        observed.wait("/progress", 60)
        boxes = []
        for _ in range(200):
            boxes = [b for b in find_windows("KestrinTessaline", program.pid) if b != window]
            if len(boxes) >= 2:
                break
            time.sleep(0.05)
        checks.equal("message boxes open", len(boxes), 2)
        # Real key presses (XTEST) into each box in turn, as a user would.
        # A box that a slow (sanitizer) build has not yet made ready for keys
        # can miss the press: press again while it stays open.  A box left
        # open would hold the main window's close request back.
        for box in boxes:
            presses = 0
            while presses < 5 and box in find_windows("KestrinTessaline", program.pid):
                xdotool("windowfocus", "--sync", box)
                xdotool("key", "Return")
                presses += 1
                for _ in range(60):
                    if box not in find_windows("KestrinTessaline", program.pid):
                        break
                    time.sleep(0.05)
            if presses > 1:
                print(f"message box {box} closed after {presses} presses")
        checks.true("message boxes closed",
                    not set(boxes) & set(find_windows("KestrinTessaline", program.pid)),
                    "still open after five presses each")

        results = observed.wait("/result", 60)
        checks.true("page ran", "crashed" not in results, results.get("crashed", ""))
        checks.equal("get_version", results.get("get_version"), {"ok": True, "value": "1.0.0"})
        checks.equal("get_version with bytes", results.get("get_version_bytes"),
                     {"ok": True, "value": "1.0.0"})
        for name in ["get_Version", "get_version ", "download_filex"]:
            checks.equal(f"refusal of {name!r}", results.get("refused:" + name),
                         {"ok": False, "error": f"Command {name} not found"})
        checks.equal("refusal of set_title", results.get("refused:plugin:window|set_title"),
                     {"ok": False, "error": "Command plugin:window|set_title not allowed by ACL"})
        checks.equal("refusal of tray", results.get("refused:plugin:tray|new"),
                     {"ok": False, "error": "plugin tray not found"})
        checks.equal("app version", results.get("app_version"), {"ok": True, "value": "1.0.0"})
        checks.equal("window title", results.get("window_title"),
                     {"ok": True, "value": "Kestrin-Tessaline"})
        checks.equal("window size", results.get("window_size"),
                     {"ok": True, "value": {"width": 1366, "height": 768}})
        for step in ["devtools_open", "devtools_close"]:
            checks.equal(step, results.get(step), {"ok": True, "value": None})
        checks.equal("the inspector took room in the web view", results.get("devtools_shown"),
                     {"ok": True, "value": True})
        checks.equal("the inspector gave the room back", results.get("devtools_gone"),
                     {"ok": True, "value": True})

        checks.equal("download", results.get("download_ok"), {"ok": True, "value": None})
        downloaded = os.path.join(dirs["files"], "downloaded.bin")
        checks.true("downloaded file", os.path.exists(downloaded) and
                    open(downloaded, "rb").read() == TEN_BYTES, "missing or wrong bytes")
        checks.equal("failed download", results.get("download_404"),
                     {"ok": False, "error": "HTTP 状态码错误: 404 Not Found"})
        checks.true("no file for the failed download",
                    not os.path.exists(os.path.join(dirs["files"], "missing.bin")))

        checks.equal("write_text_file", results.get("write_text"), {"ok": True, "value": None})
        checks.equal("read_text_file", results.get("read_text"),
                     {"ok": True, "value": "written from the page"})

        checks.equal("link left the page alone", results.get("link_stayed"), {"ok": True, "value": True})
        for _ in range(100):
            if os.path.exists(launched):
                break
            time.sleep(0.05)
        opened = open(launched).read().split() if os.path.exists(launched) else []
        checks.equal("launched by the link", opened, ["https://example.org/opened-by-launcher"])

        alert = (results.get("alert") or {}).get("value") or {}
        checks.true("alert returned at once", alert.get("returned") and alert.get("ms", 1e9) < 500,
                    repr(alert))
        checks.equal("confirm returns a Promise", results.get("confirm_is_promise"),
                     {"ok": True, "value": True})
        checks.equal("confirm answered", results.get("confirm"), {"ok": True, "value": True})

        # The same program, from another origin: its own commands are refused.
        remote = observed.wait("/remote-result", 60)
        checks.equal("get_version from another origin", remote,
                     {"ok": False, "error": "Command get_version not allowed by ACL"})

        # Closing the main window ends the program with 0.
        if window:
            subprocess.run([args.close_window, window], check=False)
            try:
                checks.equal("exit code after closing the window", program.wait(timeout=60), 0)
            except subprocess.TimeoutExpired:
                checks.true("program ended after closing the window", False,
                            "still running; " + describe_running(program.pid, window))
    except TimeoutError as error:
        checks.true("page", False, str(error))
    finally:
        if program.poll() is None:
            os.killpg(program.pid, signal.SIGKILL)
            program.wait()
        else:
            try:
                os.killpg(program.pid, signal.SIGKILL)  # whatever it started
            except ProcessLookupError:
                pass
        for server in servers:
            server.shutdown()
            server.server_close()
        shutil.rmtree(root, ignore_errors=True)

    for failure in checks.failures:
        print("FAILED:", failure)
    if not checks.failures:
        print("end-to-end: all checks passed")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
