#!/usr/bin/env python3
"""The code map names every file of the layer, under its own folder, and
names no file that is not there; every path the map or the README names
exists.

Usage: check_code_map.py SOURCE_DIR
"""
import os
import re
import sys

source = sys.argv[1]
code_map = open(os.path.join(source, 'CODE-MAP.md'), encoding='utf-8').read()
readme = open(os.path.join(source, 'README.md'), encoding='utf-8').read()
faults = []

# Files the build makes from a template of the same name and ".in".
templates = {name for _, _, files in os.walk(os.path.join(source, 'console'))
             for name in files if name.endswith('.in')}

# A section of the layer's files: "## The text wing: `console/text/`".
section_folder = None
mapped = set()
for line in code_map.splitlines():
    if line.startswith('## '):
        folders = re.findall(r'`(console/[^`]*/)`', line)
        section_folder = folders[0] if folders else None
        continue
    if section_folder is None or not line.startswith('| `'):
        continue
    first_cell = line.split('|')[1]
    stem = None
    for name in re.findall(r'`([^`]+)`', first_cell):
        # "`decimal.h`, `.cpp`": the second is the first's stem with its own ending.
        if name.startswith('.') and stem is not None:
            name = stem + name
        stem = os.path.splitext(name)[0]
        path = os.path.normpath(os.path.join(source, section_folder, name))
        mapped.add(path)
        if not os.path.exists(path) and os.path.basename(path) + '.in' not in templates:
            faults.append(f'the map names {section_folder}{name}, which is not there')

# Every file of the layer, but the build's own and the wings' READMEs.
for folder, _, files in os.walk(os.path.join(source, 'console')):
    for name in files:
        path = os.path.normpath(os.path.join(folder, name))
        if name in ('CMakeLists.txt', 'README.md') or name.endswith('.in'):
            continue
        if path not in mapped:
            faults.append(f'the map does not name {os.path.relpath(path, source)}')

# Paths written out in either text, as `console/…` or `tests/…`.
path_pattern = r'`((?:console|tests|web|cmake|examples|man|docs|bench|fuzz|packaging)/[^`\s*…<>]*)`'
for text_name, text in (('CODE-MAP.md', code_map), ('README.md', readme)):
    for name in re.findall(path_pattern, text):
        name = name.split(' ')[0].rstrip(',.:')
        if not os.path.exists(os.path.join(source, name)):
            faults.append(f'{text_name} names {name}, which is not there')

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
