"""Shared pieces of the package's tests: the stand-in host that the tests
compare with (ctest passes its path in MOBRELVA_HOST)."""

import json
import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def host():
    path = os.environ.get("MOBRELVA_HOST")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("MOBRELVA_HOST does not name the built mobrelva-host")

    def run(*arguments, check=True):
        done = subprocess.run([path, *map(str, arguments)], capture_output=True, text=True, timeout=120)
        if check and done.returncode not in (0, 1):
            raise AssertionError(f"mobrelva-host {' '.join(map(str, arguments))}: exit {done.returncode}\n"
                                 f"{done.stdout}{done.stderr}")
        return done

    run.json = lambda *arguments: json.loads(run(*arguments, "--format", "json").stdout)
    return run
