"""The sweep example: the same table on a local process pool, on two workers of a local Dask cluster, and as
docs/python.md runs it on a real scheduler with two worker processes."""

import contextlib
import json
import os
import pathlib
import signal
import socket
import subprocess
import sys
import time

import pytest

SWEEPS = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"
sys.path.insert(0, str(SWEEPS))

import sweep  # noqa: E402

GRID = {"bendZoneShare": [0.3, 0.9], "torsionStart": [0.1, 0.4]}


@pytest.fixture(scope="module")
def serial(request):
    example = SWEEPS.parent / "pemlo.param"
    text = example.read_text()
    return [sweep.grow_point(text, {"bendZoneShare": a, "torsionStart": b}, [40.0], 2)
            for a in GRID["bendZoneShare"] for b in GRID["torsionStart"]]


def test_a_process_pool_gives_every_point_in_grid_order(example, serial):
    rows = sweep.sweep(example, GRID, times=[40.0], plants=2, workers=2)
    assert rows == serial
    assert [(r["bendZoneShare"], r["torsionStart"]) for r in rows] == [(0.3, 0.1), (0.3, 0.4), (0.9, 0.1), (0.9, 0.4)]
    # The varied fields change the plant: more of the bend in the zone draws the leaves in.
    assert rows[0]["reach"] != rows[2]["reach"] and rows[0]["leaf_axes"] == rows[2]["leaf_axes"] > 0


def test_two_workers_of_a_local_dask_cluster_give_the_same_table(example, serial, monkeypatch):
    distributed = pytest.importorskip("distributed")
    # The workers import this module and pemlo as the test does.
    monkeypatch.setenv("PYTHONPATH", os.pathsep.join([str(SWEEPS), os.environ.get("PYTHONPATH", "")]))
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        rows = sweep.sweep(example, GRID, times=[40.0], plants=2, scheduler=cluster.scheduler_address)
        with distributed.Client(cluster) as client:
            assert len(client.scheduler_info()["workers"]) == 2
    assert rows == serial


def test_the_command_line_writes_the_table_and_what_each_field_moves(example, tmp_path, capsys):
    out = tmp_path / "table.csv"
    assert sweep.main(["--params", str(example), "--vary", "bendZoneShare=0.5,0.7", "--vary", "torsionPeak=0.2:0.8:2",
                       "--time", "30", "--plants", "1", "--workers", "2", "--out", str(out)]) == 0
    lines = out.read_text().splitlines()
    assert lines[0].startswith("bendZoneShare,torsionPeak,main_stem_axes,tiller_axes,leaf_axes,")
    assert len(lines) == 5
    printed = capsys.readouterr().out
    # The peak moves where the leaf twists, not how far it twists in all.
    assert "sweep: torsionPeak moves mean_mid_leaf_twist_deg most" in printed
    assert "sweep: bendZoneShare moves " in printed and "changes none" not in printed


def test_the_twist_peak_moves_the_twist_at_mid_leaf_and_not_the_whole_twist(example):
    text = example.read_text()
    early, late = (sweep.grow_point(text, {"torsionPeak": peak}, [40.0], 1) for peak in (0.2, 0.9))
    assert early["mean_leaf_twist_deg"] == pytest.approx(late["mean_leaf_twist_deg"], rel=1e-2)
    assert early["mean_mid_leaf_twist_deg"] > late["mean_mid_leaf_twist_deg"] + 5
    assert early["mean_leaf_inclination_deg"] != late["mean_leaf_inclination_deg"]


@pytest.mark.parametrize("grid", [{"bendZoneShare": [0.5]}, {"bendAngle": [1.0], "torsionPeak": [0.5]},
                                  {"noSuchField": [1], "torsionPeak": [0.5]}])
def test_only_two_single_valued_fields_are_swept(example, grid):
    with pytest.raises(ValueError):
        sweep.sweep(example, grid)


def stop_group(process):
    """Ends a process started in a session of its own and everything it started (a worker's nanny and its child)."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


@pytest.fixture(scope="module")
def dask_scheduler(tmp_path_factory):
    """A `dask scheduler` and two `dask worker --nthreads 1` processes on 127.0.0.1; the scheduler's address."""
    distributed = pytest.importorskip("distributed")
    folder = tmp_path_factory.mktemp("dask")
    scheduler_file = folder / "scheduler.json"
    dask = [sys.executable, "-m", "dask"]
    started = []

    def start(name, *arguments):
        log = open(folder / f"{name}.log", "wb")  # noqa: SIM115 (closed with the process below)
        started.append((subprocess.Popen([*dask, *arguments], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                         cwd=folder, start_new_session=True), log))

    try:
        start("scheduler", "scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
              "--scheduler-file", str(scheduler_file))
        deadline = time.monotonic() + 60
        while not scheduler_file.exists():
            assert started[0][0].poll() is None, (folder / "scheduler.log").read_text()
            assert time.monotonic() < deadline, "the scheduler wrote no address in 60 s"
            time.sleep(0.1)
        address = json.loads(scheduler_file.read_text())["address"]
        for n in (1, 2):
            start(f"worker{n}", "worker", address, "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard",
                  "--local-directory", str(folder / f"worker{n}"))
        with distributed.Client(address, timeout=30) as client:
            client.wait_for_workers(2, timeout=60)
        yield address
    finally:
        for process, log in started:
            stop_group(process)
            log.close()


def sweep_command(example, out, *more):
    return [sys.executable, str(SWEEPS / "sweep.py"), "--params", str(example), "--vary", "bendZoneShare=0.3,0.9",
            "--vary", "torsionStart=0.1,0.4", "--time", "40", "--plants", "2", "--out", str(out), *more]


def test_the_documented_scheduler_option_gives_the_local_table(example, tmp_path, dask_scheduler):
    # The script itself, as the docs run it: its functions travel to the workers by value, pemlo by name.
    local, cluster = tmp_path / "local.csv", tmp_path / "cluster.csv"
    subprocess.run(sweep_command(example, local, "--workers", "2"), check=True, timeout=120, capture_output=True)
    done = subprocess.run(sweep_command(example, cluster, "--scheduler", dask_scheduler), timeout=120,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert cluster.read_bytes() == local.read_bytes()
    assert f"sweep: wrote 4 rows to {cluster}" in done.stdout
    # Workers of one thread each, as the example says to start them: nothing to note.
    assert "sweep: note:" not in done.stderr, done.stderr


@pytest.mark.parametrize(
    "threads, note",
    [
        ({}, None),
        ({"w1": 1, "w2": 1}, None),
        ({"w1": 4}, "1 of the 1 workers run up to 4 threads"),
        ({"w1": 1, "w2": 2, "w3": 8}, "2 of the 3 workers run up to 8 threads"),
    ],
)
def test_workers_of_several_threads_are_told_to_start_with_one(threads, note):
    said = sweep.thread_note({address: {"nthreads": n} for address, n in threads.items()})
    if note is None:
        assert said is None
    else:
        assert said.startswith(note) and "dask worker --nthreads 1 --nworkers N" in said, said


def test_a_scheduler_that_does_not_answer_is_a_clear_error(example, tmp_path):
    pytest.importorskip("distributed")
    with socket_bound_to_loopback() as port:
        # A port held and never listened on: nothing answers there.
        environment = {**os.environ, "DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT": "2s"}
        done = subprocess.run(sweep_command(example, tmp_path / "none.csv", "--scheduler", f"tcp://127.0.0.1:{port}"),
                              timeout=120, capture_output=True, text=True, env=environment)
    assert done.returncode == 2
    assert f"sweep: no Dask scheduler answers at tcp://127.0.0.1:{port}" in done.stderr
    assert not (tmp_path / "none.csv").exists()


@contextlib.contextmanager
def socket_bound_to_loopback():
    """A TCP port on 127.0.0.1, bound and not listening while the block runs."""
    with socket.socket() as held:
        held.bind(("127.0.0.1", 0))
        yield held.getsockname()[1]
