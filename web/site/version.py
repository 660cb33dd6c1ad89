#!/usr/bin/env python3
"""Writes the page's service worker into the site folder: the list of the
build's files and a cache name made from their contents."""
import hashlib
import json
import pathlib
import sys

site = pathlib.Path(sys.argv[1])
source = pathlib.Path(__file__).with_name("sw.js")
files = ["index.html", "revduel.js", "revduel.wasm", "revduel.data", "manifest.webmanifest",
         "icon-192.png", "icon-512.png"]
digest = hashlib.sha256()
for name in files:
    digest.update(name.encode())
    digest.update((site / name).read_bytes())
text = source.read_text().replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(files))
(site / "sw.js").write_text(text)
