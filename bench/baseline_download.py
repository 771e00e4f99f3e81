"""Baseline: a requests session streaming a download in 256 KiB pieces."""
import resource
import sys
import time

import requests

url, out = sys.argv[1], sys.argv[2]
session = requests.Session()
t0 = time.monotonic()
with session.get(url, stream=True, timeout=600) as r:
    r.raise_for_status()
    with open(out, "wb") as f:
        for chunk in r.iter_content(chunk_size=262144):
            if chunk:
                f.write(chunk)
seconds = time.monotonic() - t0
print(f"seconds={seconds:.3f} peak_rss_kib={resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}")
