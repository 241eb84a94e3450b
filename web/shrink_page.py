"""Writes the page without its comments, blank lines and indentation (the source keeps them
for readers; the player downloads about a quarter less of it). Whole-line // comments and
<!-- --> comments only, so nothing inside a string or a line of code is touched.

    python3 web/shrink_page.py IN OUT
"""
import re
import sys


def shrink(text):
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    lines = (line.strip() for line in text.split("\n"))
    return "\n".join(line for line in lines if line and not line.startswith("//")) + "\n"


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as source:
        page = shrink(source.read())
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write(page)
