"""Peak memory of the Python module's grow() against the arrays it returns.

    PYTHONPATH=<build>/python python3 bench/grow_memory.py PARAMETER_FILE PLANTS

Prints one JSON object: plants, elements, array_bytes (the result's arrays) and
peak_bytes (the process's peak resident memory during the call, less what it
held just before). bench/report runs it in a process of its own.
"""

import json
import os
import resource
import sys
import warnings

import pemlo


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def main():
    params, plants = sys.argv[1], int(sys.argv[2])
    warnings.simplefilter("ignore")
    pemlo.grow(params, times=(90.0,), plants=1)  # the plug-in and the code loaded once
    before = resident_bytes()
    result = pemlo.grow(params, times=(90.0,), plants=plants)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    arrays = sum(a.nbytes for a in result.elements.values())
    json.dump({"plants": plants, "elements": len(result), "array_bytes": arrays, "peak_bytes": max(0, peak - before)},
              sys.stdout)


if __name__ == "__main__":
    main()
