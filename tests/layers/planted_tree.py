"""The runner of the planted-tree tests: each case writes one file into an
otherwise empty tree and runs a check script over it, which must exit as the
case expects.

The check is loaded once and its main() called for every case in this one
process: a Python start per case made the tests slow enough to overrun their
bound on a busy machine. A case can still run the check as its own process
(`own_process`), so the script's command line and exit status are tested too.
"""
import atexit
import contextlib
import importlib.util
import io
import os
import shutil
import subprocess
import sys
import tempfile


class PlantedTrees:
    def __init__(self, check):
        self.check = os.path.abspath(check)
        spec = importlib.util.spec_from_file_location("planted_check", self.check)
        self.module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(self.module)
        self.work = tempfile.mkdtemp()
        atexit.register(shutil.rmtree, self.work, True)
        self.tree = os.path.join(self.work, "tree")
        self.failures = 0

    def fresh_tree(self):
        shutil.rmtree(self.tree, ignore_errors=True)
        os.makedirs(self.tree)
        return self.tree

    def write(self, file, content):
        path = os.path.join(self.tree, file)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)

    def run(self, own_process=False):
        """The check's exit status over the tree and what it printed."""
        if own_process:
            done = subprocess.run([sys.executable, self.check, self.tree], capture_output=True, text=True)
            return done.returncode, done.stdout + done.stderr
        out = io.StringIO()
        saved = sys.argv
        sys.argv = [self.check, self.tree]
        try:
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
                main = self.module.main
                got = main(sys.argv) if main.__code__.co_argcount else main()
        except SystemExit as e:
            got = e.code
        except Exception as e:  # a check that breaks fails the case
            got = f"an exception ({e!r})"
        finally:
            sys.argv = saved
        return (0 if got is None else got), out.getvalue()

    def plant(self, file, content, want, label, own_process=False):
        """CONTENT is the file's whole text, WANT the expected exit status,
        LABEL what a failure names."""
        self.fresh_tree()
        self.write(file, content)
        self.expect(want, f"{file} {label}", own_process)

    def expect(self, want, label, own_process=False):
        got, out = self.run(own_process)
        if got != want:
            print(f"FAIL: {label}: exit {got}, expected {want}")
            print(out, end="")
            self.failures += 1

    def finish(self, message):
        if self.failures:
            print(f"{self.failures} case(s) failed")
            return 1
        print(message)
        return 0
