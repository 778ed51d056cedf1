#!/usr/bin/env python3
"""Packs the help book's files into one zip archive (the .htb form that the
help viewer reads): make_help.py <output> <file>..."""
import os
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as book:
    for path in sys.argv[2:]:
        book.write(path, os.path.basename(path))
