"""Baseline: the two calls of an image attempt in a loop on one requests session."""
import json
import os
import sys
import time

import requests

base, n, outdir = sys.argv[1], int(sys.argv[2]), sys.argv[3]
session = requests.Session()
session.headers.update({"Authorization": "Bearer bench-key-000000000000", "Content-Type": "application/json"})
cpu0, t0 = time.process_time(), time.monotonic()
for i in range(n):
    body = {"model": "seedream-4-5-251128", "prompt": "p", "response_format": "url", "size": "1024x1024",
            "seed": i + 1, "guidance_scale": 3.5, "watermark": False}
    r = session.post(base + "/images/generations", data=json.dumps(body), timeout=600)
    r.raise_for_status()
    url = r.json()["data"][0]["url"]
    with session.get(url, stream=True, timeout=600) as d:
        d.raise_for_status()
        with open(os.path.join(outdir, f"img_{i:05d}.png"), "wb") as f:
            for chunk in d.iter_content(chunk_size=262144):
                if chunk:
                    f.write(chunk)
wall, cpu = time.monotonic() - t0, time.process_time() - cpu0
print(f"attempts={n} seconds={wall:.3f} per_second={n / wall:.1f} cpu_ms_per_attempt={cpu * 1000 / n:.3f}")
