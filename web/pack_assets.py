#!/usr/bin/env python3
"""Packs the game's assets into one blob for the browser build (no file system there).

Format, read by MountPackedAssets (src/app/web_services.h): b"BRPACK1\\n", then per file its
path relative to the assets folder, a newline, its size in decimal, a newline and its bytes.
JSON files are written without whitespace (the loaders read them the same); the licence
texts stay out, the page ships the font's licence beside it.

usage: pack_assets.py ASSETS_DIR OUT_FILE
"""
import json
import os
import sys


def main():
    root, out_path = sys.argv[1], sys.argv[2]
    files = []
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            if name.upper().startswith("LICENSE") or name.startswith("."):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            with open(full, "rb") as f:
                data = f.read()
            if name.endswith(".json"):
                data = json.dumps(json.loads(data), separators=(",", ":"),
                                  ensure_ascii=False).encode("utf-8")
            files.append((rel, data))
    with open(out_path + ".tmp", "wb") as out:
        out.write(b"BRPACK1\n")
        for rel, data in files:
            out.write(rel.encode("utf-8") + b"\n" + str(len(data)).encode() + b"\n")
            out.write(data)
    os.replace(out_path + ".tmp", out_path)
    print("packed %d files, %d bytes -> %s" % (len(files), os.path.getsize(out_path), out_path))


if __name__ == "__main__":
    main()
