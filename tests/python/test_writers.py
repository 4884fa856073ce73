"""Python's writers and readers attacked as the command-line tools are: each case runs in a child interpreter,
so that a crash fails the case instead of ending the run, and must end with the exception named, a short
message, and every file of its folder as it stood (no temporary left)."""

import os
import pathlib
import stat
import subprocess
import sys
import textwrap

import pytest

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "pemlo.param"
MIDRIBS = "leaf,x,y\na,0,0\na,1,1\na,2,1\nb,0,0\nb,1,1\nb,2,0\n"
LEAVES = "leaf,age,plant\na,1,p\nb,3,q\n"


def folder_state(folder):
    """What stands at each name below `folder`: its type and, for a file, its bytes."""
    state = {}
    for path in sorted(folder.rglob("*")):
        info = path.lstat()
        name = str(path.relative_to(folder))
        if stat.S_ISREG(info.st_mode):
            state[name] = ("file", path.read_bytes())
        elif stat.S_ISLNK(info.st_mode):
            state[name] = ("link", os.readlink(path))
        elif stat.S_ISCHR(info.st_mode):
            state[name] = ("char device", os.major(info.st_rdev), os.minor(info.st_rdev))
        else:
            state[name] = (stat.S_IFMT(info.st_mode),)
    return state


def make_folder(folder):
    """The inputs every case finds; device nodes where the system permits making them."""
    (folder / "my.param").write_bytes(EXAMPLE.read_bytes())
    (folder / "plant.mtl").write_bytes(EXAMPLE.read_bytes())
    (folder / "plant.json").write_text('{"plastochron": 8}')
    (folder / "deep.json").write_text('{"plastochron": ' + "[" * 80000 + "]" * 80000 + "}")
    (folder / "midribs.csv").write_text(MIDRIBS)
    (folder / "leaves.csv").write_text(LEAVES)
    (folder / "sub").mkdir()
    with open(folder / "huge.param", "wb") as huge:
        huge.truncate(100 << 20)
    os.mkfifo(folder / "pipe")
    try:
        os.mknod(folder / "null", stat.S_IFCHR | 0o666, os.makedev(1, 3))
        return True
    except PermissionError:
        return False


# name, code run in the folder, the exception's type name ("" for none), words of its message,
# names the run may make or change, whether it needs device nodes.
CASES = [
    ("write_csv over the run's parameter file",
     "r = pemlo.grow('my.param', times=[20]); pemlo.write_csv(r, 'my.param')",
     "OutputError", ["my.param", "input file"], [], False),
    ("write_svg over the run's plant file",
     "r = pemlo.grow('my.param', plant='plant.json', times=[20]); pemlo.write_svg(r, 'plant.json')",
     "OutputError", ["plant.json", "input file"], [], False),
    ("write_obj whose .mtl would replace the parameter file",
     "r = pemlo.grow('plant.mtl', times=[20]); pemlo.write_obj(r, 'new.obj')",
     "OutputError", ["plant.mtl", "input file"], [], False),
    ("write_csv to a device", "r = pemlo.grow('my.param', times=[20]); pemlo.write_csv(r, 'null')",
     "OutputError", ["null", "not a regular file"], [], True),
    ("write_outputs into a pipe's name", "r = pemlo.grow('my.param', times=[20]); pemlo.write_outputs(r, 'pipe')",
     "OutputError", ["pipe"], [], False),
    ("write_csv to an empty name", "r = pemlo.grow('my.param', times=[20]); pemlo.write_csv(r, '')",
     "OutputError", ["''", "folder"], [], False),
    ("write_svg to a folder's name", "r = pemlo.grow('my.param', times=[20]); pemlo.write_svg(r, 'sub/')",
     "OutputError", ["'sub/'", "folder"], [], False),
    ("Params.write to an empty name", "pemlo.read('my.param').write('')", "OutputError", ["empty name"], [], False),
    ("Params.write to a device", "pemlo.read('my.param').write('null')",
     "OutputError", ["null", "not a regular file"], [], True),
    ("Params.write to a pipe", "pemlo.read('my.param').write('pipe')", "OutputError", ["pipe", "not a regular file"], [],
     False),
    ("Params.write to a new file", "pemlo.read('my.param').write('sub/new.param')", "", [], ["sub/new.param"], False),
    ("read of an endless device", "pemlo.read('/dev/zero')", "OSError", ["/dev/zero", "device"], [], False),
    ("read of a folder", "pemlo.read('sub')", "IsADirectoryError", ["sub", "folder"], [], False),
    ("read of a file of 100 MB", "pemlo.read('huge.param')", "OSError", ["huge.param", "64 MiB"], [], False),
    ("read of a name with a NUL byte", "open('m', 'w').close(); pemlo.read('m\\0.param')", "OSError", ["NUL"],
     ["m"], False),
    ("read of a missing file", "pemlo.read('absent.param')", "FileNotFoundError", ["absent.param"], [], False),
    ("grow from an endless device", "pemlo.grow('/dev/zero', times=[20])", "OSError", ["/dev/zero", "device"], [],
     False),
    ("grow with a plant nested 80000 deep", "pemlo.grow('my.param', plant='deep.json', times=[20])",
     "PlantFileError", ["deep.json", "deep"], [], False),
    ("grow with a folder as the plant", "pemlo.grow('my.param', plant='sub', times=[20])",
     "IsADirectoryError", ["sub", "folder"], [], False),
    ("grow with an empty plant name", "pemlo.grow('my.param', plant='', times=[20])", "OSError", ["empty"], [],
     False),
    ("grow at times given as text", "pemlo.grow('my.param', times='10')", "TypeError", ["times", "'10'"], [], False),
    ("grow at a time past single precision", "pemlo.grow('my.param', times=[1e39])", "ValueError",
     ["1e+39", "single precision"], [], False),
    ("grow numpy's count of plants",
     "import numpy as np; r = pemlo.grow('my.param', times=[20], plants=np.int64(2)); assert r.plants == 2", "", [],
     [], False),
    ("check of a device, refused before a byte is read",
     "f = pemlo.check('null'); assert \"'null' is a device\" in f[0]['message'], f", "", [], [], True),
    ("write_csv to a name longer than a file name may be",
     "r = pemlo.grow('my.param', times=[20]); pemlo.write_csv(r, 'n' * 256)",
     "OutputError", ["256 bytes long"], [], False),
    ("fit with a leaf id of a megabyte",
     "open('m.csv', 'w').write('leaf,x,y\\n' + 'L' * (1 << 20) + ',0,0\\n'); pemlo.fit('m.csv', leaves='leaves.csv')",
     "FitDataError", ["m.csv line 2", "(cut, 1048576 bytes in all)"], ["m.csv"], False),
    ("Params.write to a name that is no UTF-8, as os.listdir gives it",
     "pemlo.read('my.param').write('new\\udce9.param'); assert pemlo.read('new\\udce9.param').text() == "
     "pemlo.read('my.param').text()", "", [], ["new\udce9.param"], False),
    ("write_csv and write_outputs to names that are no UTF-8",
     "r = pemlo.grow('my.param', times=[20]); assert pemlo.write_csv(r, 'sub/t\\udce9.csv') == 'sub/t\\udce9.csv'; "
     "assert 'o\\udce9/plant.svg' in pemlo.write_outputs(r, 'o\\udce9', formats=['svg'])", "", [],
     ["sub/t\udce9.csv", "o\udce9", "o\udce9/plant.svg"], False),
    ("a fit written to a name that is no UTF-8",
     "pemlo.fit('midribs.csv', leaves='leaves.csv', starts=1, evaluations=50).write('fit\\udce9.param')", "", [],
     ["fit\udce9.param"], False),
    ("a fit written over its midribs",
     "pemlo.fit('midribs.csv', leaves='leaves.csv', starts=1, evaluations=50).write('midribs.csv')",
     "OutputError", ["midribs.csv", "input file"], [], False),
]


@pytest.mark.parametrize("name,code,error,words,written,needs_devices", CASES, ids=[c[0] for c in CASES])
def test_a_hostile_call_ends_cleanly_and_changes_nothing(tmp_path, name, code, error, words, written, needs_devices):
    devices = make_folder(tmp_path)
    if needs_devices and not devices:
        pytest.skip("device nodes cannot be made here")
    before = folder_state(tmp_path)
    script = textwrap.dedent(f"""
        import sys, warnings
        warnings.simplefilter("ignore")
        import pemlo
        try:
            {code}
        except Exception as e:
            print("=== case ended by")
            print(type(e).__name__)
            print(str(e))
            sys.exit(3)
        print("=== case ended by")
        print("")
    """)
    child = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True,
                           errors="replace", timeout=120)
    assert child.returncode in (0, 3), f"{name}: the interpreter ended with {child.returncode}\n{child.stderr}"
    # The plug-in prints its own lines first.
    kind, _, message = child.stdout.rpartition("=== case ended by\n")[2].partition("\n")
    assert kind == error, f"{name}: {child.stdout}{child.stderr}"
    for word in words:
        assert word in message, f"{name}: no {word!r} in {message!r}"
    assert len(message) < 2000, name
    after = folder_state(tmp_path)
    changed = {n for n in set(before) | set(after) if before.get(n) != after.get(n)}
    assert changed <= set(written), f"{name}: changed {sorted(changed - set(written))}"


@pytest.mark.parametrize("signal_name", ["SIGHUP", "SIGTERM", "SIGQUIT"])
def test_a_writer_ended_by_a_fatal_signal_leaves_no_temporary_file(tmp_path, signal_name):
    """The interpreter has threads of its own (numpy's) that a signal may go to while the writer holds it."""
    import glob
    import signal
    import time
    make_folder(tmp_path)
    (tmp_path / "out").mkdir()
    script = textwrap.dedent("""
        import pemlo
        r = pemlo.grow('my.param', plants=40, times=[20, 40, 60, 90])
        for i in range(100000):
            pemlo.write_outputs(r, 'out/run%d' % i)
    """)

    def default_signals():
        for s in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP):
            signal.signal(s, signal.SIG_DFL)

    child = subprocess.Popen([sys.executable, "-c", script], cwd=tmp_path, preexec_fn=default_signals,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while not glob.glob(str(tmp_path / "out" / "*" / ".*.tmp-*")) and time.monotonic() < deadline:
        time.sleep(0.01)
    child.send_signal(getattr(signal, signal_name))
    assert child.wait(timeout=60) == -getattr(signal, signal_name)
    left = [str(p.relative_to(tmp_path)) for p in (tmp_path / "out").rglob("*") if ".tmp-" in p.name]
    assert left == [], f"{signal_name} left {left}"
    # Every folder left is a whole run's; the one the signal came into is gone.
    for run in (tmp_path / "out").iterdir():
        assert not any(".tmp-" in p.name for p in run.iterdir()) and any(run.iterdir()), run.name
