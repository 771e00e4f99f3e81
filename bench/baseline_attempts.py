"""Baseline: the two calls of an image attempt, on C threads of one requests
session each (C = 1 unless given): the peer a script would be."""
import json
import os
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import requests

base, n, outdir = sys.argv[1], int(sys.argv[2]), sys.argv[3]
lanes = int(sys.argv[4]) if len(sys.argv) > 4 else 1
local = threading.local()


def session():
    if not hasattr(local, "s"):
        local.s = requests.Session()
        local.s.headers.update({"Authorization": "Bearer bench-key-000000000000",
                                "Content-Type": "application/json"})
    return local.s


def attempt(i):
    s = session()
    body = {"model": "seedream-4-5-251128", "prompt": "p", "response_format": "url", "size": "1024x1024",
            "seed": i + 1, "guidance_scale": 3.5, "watermark": False}
    r = s.post(base + "/images/generations", data=json.dumps(body), timeout=600)
    r.raise_for_status()
    url = r.json()["data"][0]["url"]
    with s.get(url, stream=True, timeout=600) as d:
        d.raise_for_status()
        with open(os.path.join(outdir, f"img_{i:05d}.png"), "wb") as f:
            for chunk in d.iter_content(chunk_size=262144):
                if chunk:
                    f.write(chunk)


cpu0, t0 = time.process_time(), time.monotonic()
with ThreadPoolExecutor(max_workers=lanes) as pool:
    list(pool.map(attempt, range(n)))
wall, cpu = time.monotonic() - t0, time.process_time() - cpu0
print(f"attempts={n} seconds={wall:.3f} per_second={n / wall:.1f} cpu_ms_per_attempt={cpu * 1000 / n:.3f}")
