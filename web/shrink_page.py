"""Writes a page or script without its comments, blank lines and indentation (the sources
keep them for readers; the player downloads about a quarter less). Whole-line // comments
and <!-- --> comments only, so nothing inside a string or a line of code is touched. With
a JS minifier given, the page's inline script goes through it as well (simple mode: names
seen from outside stay as they are).

    python3 web/shrink_page.py IN OUT [MINIFIER]
"""
import re
import subprocess
import sys


def shrink(text):
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    lines = (line.strip() for line in text.split("\n"))
    return "\n".join(line for line in lines if line and not line.startswith("//")) + "\n"


def minify_scripts(page, minifier):
    def run(match):
        out = subprocess.run(
            [minifier, "--compilation_level", "SIMPLE", "--language_out", "ECMASCRIPT_2015"],
            input=match.group(1), capture_output=True, text=True, check=True)
        return "<script>" + out.stdout.strip() + "</script>"

    return re.sub(r"<script>(.*?)</script>", run, page, flags=re.S)


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as source:
        page = shrink(source.read())
    if len(sys.argv) > 3:
        page = minify_scripts(page, sys.argv[3])
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write(page)
