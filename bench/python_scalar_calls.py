#!/usr/bin/env python3
"""The cost of a scalar call of mobrelva's vectorised functions against the
engine's own: mobrelva.arl(0.5, 4, 1.0) with Python floats, the same with
0-d arrays (NumPy's conversions and broadcasting), and the time per element
of the same scheme and mean repeated in an array of --size elements, which
is close to the engine's time alone.  Best of --repeats runs of each.

    PYTHONPATH=build-rel/python /usr/bin/python3 bench/python_scalar_calls.py [--repeats N] [--size N]
"""

import argparse
import time

import numpy as np

import mobrelva


def best_time(call, number, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        for _ in range(number):
            call()
        best = min(best, (time.perf_counter() - start) / number)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--size", type=int, default=20000)
    args = parser.parse_args()
    means = np.full(args.size, 1.0)
    k, h, mean = np.asarray(0.5), np.asarray(4.0), np.asarray(1.0)
    element = best_time(lambda: mobrelva.arl(0.5, 4.0, means), 1, args.repeats) / args.size
    scalar = best_time(lambda: mobrelva.arl(0.5, 4.0, 1.0), 20000, args.repeats)
    zero_d = best_time(lambda: mobrelva.arl(k, h, mean), 20000, args.repeats)
    with_error = best_time(lambda: mobrelva.arl(0.5, 4.0, 1.0, error=True), 20000, args.repeats)
    print(f"per element of an array of {args.size}: {element * 1e6:8.2f} us")
    print(f"scalar call, Python floats:        {scalar * 1e6:8.2f} us  ({scalar / element:.2f} x an element)")
    print(f"scalar call, 0-d arrays:           {zero_d * 1e6:8.2f} us  ({zero_d / element:.2f} x an element)")
    print(f"scalar call with error=True:       {with_error * 1e6:8.2f} us")


if __name__ == "__main__":
    main()
