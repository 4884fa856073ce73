"""Every fenced shell block of README.md and docs/ runs as written from the top of a clone, against the built tree.

Each block runs in bash (-e, -o pipefail) in a folder of its own that looks like the top of a clone: links to the
source tree's entries, and build/default holding links to the build folder's entries, so that what a command
writes stays in that folder. A block that needs the network, builds or installs, or names a file the reader is
to supply is skipped, with its reason in SKIPPED.
"""

import os
import pathlib
import re
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ["PEMLO_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["PEMLO_BUILD_DIR"])
SHELLS = {"sh", "bash", "shell"}

# (page, text in the block): why the block does not run here.
SKIPPED = {
    ("README.md", "bash tools/setup-machine"):
        "installs packages from the network and builds from nothing (tools/try-fresh-debian runs it)",
    ("docs/install.md", "cmake --install build/default --prefix /opt/pemlo"):
        "builds, and installs under /opt (tests/install/check-install installs into a temporary prefix)",
    ("docs/install.md", "venv/bin/pip install"):
        "pip builds the whole project again (tests/install/check-install runs the same pip install)",
    ("docs/testing.md", "ctest --preset default"): "runs the suites and builds the other presets, as CI does",
    ("docs/calibration.md", "D=bench/data/wheat-midribs"): "calibrates on all 571 leaves, minutes",
    ("docs/calibration.md", "pemlo-fit midribs.csv"):
        "the command bench/fit_figures ran, as it names it, in the data's folder (bench/fit_figures --check runs it)",
    ("docs/python.md", "--scheduler tcp://host:8786"):
        "a placeholder address (tests/python/test_sweep.py runs it on a real scheduler)",
    ("docs/light.md", "bend_study.py"):
        "writes the page's own figure into docs/images, a minute (tests/python/test_study.py runs it on a tiny grid)",
}

# (page, text in the block): the files a block takes as the reader's own, made before it runs.
GIVEN = {
    ("docs/grow.md", "--params my.param"): "./build/default/tools/pemlo-check --template > my.param",
}


# A block that configures or builds would regenerate the build under test, which the test folder links to.
BUILDS = re.compile(r"^\s*cmake\b", re.MULTILINE)
BUILDS_REASON = "configures or builds with CMake, as CI does before the tests"


class Block:
    def __init__(self, page, line, text, exports):
        self.page, self.line, self.text = page, line, text
        # A reader runs a page's blocks in one shell: what earlier blocks export holds in this one.
        self.exports = exports

    def key_in(self, table):
        keys = [key for key in table if key[0] == self.page and key[1] in self.text]
        assert len(keys) <= 1, f"{self.page}:{self.line} matches {keys}"
        return keys[0] if keys else None


def shell_blocks():
    pages = [SOURCE / "README.md", *sorted((SOURCE / "docs").glob("*.md"))]
    for page in pages:
        name = page.relative_to(SOURCE).as_posix()
        lines = page.read_text(encoding="utf-8").splitlines()
        start, exports = None, []
        for number, line in enumerate(lines, 1):
            fence = re.match(r"^\s*(```+|~~~+)\s*([\w+-]*)", line)
            if start is None and fence:
                start, marker, language, body = number, fence.group(1), fence.group(2), []
            elif start is not None and line.strip().startswith(marker):
                if language in SHELLS:
                    yield Block(name, start, "\n".join(body) + "\n", list(exports))
                    exports += [b for b in body if b.startswith("export ")]
                start = None
            elif start is not None:
                body.append(line)


BLOCKS = list(shell_blocks())


def clone_top(folder):
    """A folder that stands for the top of a clone whose build/default is the build folder."""
    for entry in SOURCE.iterdir():
        if entry.name not in ("build", ".git"):
            (folder / entry.name).symlink_to(entry)
    build = folder / "build" / "default"
    build.mkdir(parents=True)
    for entry in BUILD.iterdir():
        (build / entry.name).symlink_to(entry)
    return folder


def run_shell(text, folder):
    # The reader's shell: none of the test's own settings.
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME") and not k.startswith("PEMLO_")}
    return subprocess.run(["bash", "-e", "-o", "pipefail", "-c", text], cwd=folder, env=environment,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)


@pytest.mark.parametrize("block", BLOCKS, ids=[f"{b.page}:{b.line}" for b in BLOCKS])
def test_the_block_runs_as_written(block, tmp_path):
    skipped = block.key_in(SKIPPED)
    if skipped:
        pytest.skip(SKIPPED[skipped])
    if BUILDS.search(block.text):
        pytest.skip(BUILDS_REASON)
    folder = clone_top(tmp_path)
    given = block.key_in(GIVEN)
    if given:
        made = run_shell(GIVEN[given], folder)
        assert made.returncode == 0, made.stderr
    done = run_shell("".join(e + "\n" for e in block.exports) + block.text, folder)
    assert done.returncode == 0, f"{block.page}:{block.line} failed ({done.returncode}):\n{block.text}\n" \
                                 f"--- standard output (end)\n{done.stdout[-3000:]}\n--- standard error\n{done.stderr[-3000:]}"


def test_every_skipped_or_given_block_is_still_in_the_docs():
    for table in (SKIPPED, GIVEN):
        for page, text in table:
            assert any(b.page == page and text in b.text for b in BLOCKS), f"no shell block of {page} holds '{text}'"


def test_the_pages_have_shell_blocks_to_run():
    # A change of fence or language that hid every block would pass the test above unnoticed.
    assert sum(1 for b in BLOCKS if b.key_in(SKIPPED) is None and not BUILDS.search(b.text)) >= 5
