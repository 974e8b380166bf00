#!/usr/bin/python3
"""Checks that folders are layers: a file uses its own folder and those before it, never a later one.

  check_layers.py [ROOT]     ROOT: the repository (default: the folder above this script)

Two orders are checked, from every #include "..." of the C and C++ sources and from the libraries the
CMake files link:
- between libraries (LIBRARIES): a library includes and links only itself and those it is allowed;
- inside a layered library (LAYERS): a file in one of its folders includes only that folder and those
  before it in the order. A library's tests/ folder may use every layer of it; any other folder must
  have its place in the order.
Each offence is printed as "file:line: what", and the exit status is 1; 0 when there is none.
"""

import os
import re
import sys

# What each library may use besides itself. Folders not named here (tests/, bench/, fuzz/, java/, tools/)
# may use everything; a new library gets its line here when it arrives.
LIBRARIES = {
    'platform': [],
    'pixkern': ['platform'],
    'pixthaw': ['platform', 'tagcore', 'pixkern'],
    'tergum': ['platform', 'pixkern'],
    'tagcore': ['platform'],
    'modulon': ['platform', 'tagcore'],
    # The log bridge's sources live in mediaindex/logbridge/; every JNI library that logs compiles them in.
    'tagbridge': ['platform', 'tagcore', 'modulon', 'mediaindex'],
    'mediaindex': ['platform', 'tagcore', 'modulon'],
    'cadtrans': ['platform', 'tagcore', 'mediaindex'],
    'rastro': ['platform', 'pixkern', 'pixthaw', 'tergum', 'tagcore', 'modulon', 'mediaindex'],
    # The disc burner links only the platform's stand-ins and the Java VM.
    'discscribe': ['platform'],
    'launchers': ['platform'],
    'folderscout': ['platform'],
    'hostvars': ['platform'],
}

# The folders of a library in their order: each uses only itself and those before it.
LAYERS = {
    'tagcore': ['foundation', 'io', 'element', 'dictionary', 'datamodel', 'encoding', 'files', 'network',
                'dimse', 'toolkit'],
    'platform': ['rw', 'os', 'gdi', 'canvas', 'disc'],
    'pixthaw': ['codec', 'image', 'natives'],
    'modulon': ['framework', 'codes', 'patient', 'presentation', 'directory'],
    'tergum': ['interface', 'registry', 'model', 'diagnostics', 'settings', 'imaging', 'geometry', 'anatomy',
               'engine', 'library'],
    'rastro': ['base', 'java', 'desktop', 'image', 'model', 'regions', 'drawing', 'glass', 'presentation',
               'lut', 'processors', 'pipeline', 'renderer', 'system', 'iod', 'natives', 'library', 'tool'],
}

# Folders of a layered library outside the order, which may use every layer of it.
FREE = {'tests', 'interop'}

SOURCE_ENDINGS = ('.h', '.hpp', '.c', '.cc', '.cpp', '.cxx', '.inc')
SKIPPED = {'.git', 'build'}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TARGET = re.compile(r'\b(?:add_library|add_executable|qn_shared_library|qn_gtest)\s*\(\s*([A-Za-z0-9_.+-]+)')
LINKING = re.compile(r'\b(target_link_libraries|qn_shared_library|qn_gtest)\s*\(')


def walk(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith('build-'))
        for name in sorted(files):
            path = os.path.join(folder, name)
            yield os.path.relpath(path, root).replace(os.sep, '/'), path


def library_offence(own, used):
    """The text of an offence when library own may not use library used, else None."""
    if own not in LIBRARIES or used not in LIBRARIES or used == own or used in LIBRARIES[own]:
        return None
    allowed = ', '.join(l + '/' for l in LIBRARIES[own]) or 'no other library'
    return '%s/ may use only %s' % (own, allowed)


def check_include(rel, target):
    parts = rel.split('/')
    used = target.split('/')
    if len(used) < 2:
        return None
    offence = library_offence(parts[0], used[0])
    if offence:
        return 'includes %s: %s' % (target, offence)
    lib = parts[0]
    if lib not in LAYERS or used[0] != lib or len(parts) < 3:
        return None
    order = LAYERS[lib]
    own = parts[1]
    if own in FREE or own not in order:
        return None
    if len(used) < 3 or used[1] == own:
        return None
    if used[1] not in order:
        return 'includes %s: %s/%s/ is no layer that %s/%s/ may use' % (target, lib, used[1], lib, own)
    if order.index(used[1]) > order.index(own):
        return 'includes %s: %s/ comes after %s/ (order: %s)' % (target, used[1], own, ' '.join(order))
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    offences = []
    sources = 0
    cmake_files = []
    owners = {}
    for rel, path in walk(root):
        parts = rel.split('/')
        name = parts[-1]
        if name == 'CMakeLists.txt' or name.endswith('.cmake'):
            cmake_files.append((rel, path))
            with open(path, encoding='utf-8', errors='replace') as f:
                for m in TARGET.finditer(f.read()):
                    owners.setdefault(m.group(1), parts[0])
            continue
        if not name.endswith(SOURCE_ENDINGS):
            continue
        lib = parts[0]
        if lib in LAYERS and len(parts) >= 3 and parts[1] not in FREE and parts[1] not in LAYERS[lib]:
            offences.append('%s:1: %s/%s/ has no place in the layer order of %s/ (%s)' % (
                rel, lib, parts[1], lib, ' '.join(LAYERS[lib])))
        sources += 1
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    offence = check_include(rel, m.group(1))
                    if offence:
                        offences.append('%s:%d: %s' % (rel, number, offence))
    for rel, path in cmake_files:
        own = rel.split('/')[0]
        if own not in LIBRARIES:
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        for m in LINKING.finditer(text):
            depth, end = 1, m.end()
            while end < len(text) and depth:
                depth += {'(': 1, ')': -1}.get(text[end], 0)
                end += 1
            for word in re.finditer(r'[A-Za-z0-9_.+-]+', text[m.end():end]):
                used = owners.get(word.group(0))
                offence = used and library_offence(own, used)
                if offence:
                    line = text.count('\n', 0, m.end() + word.start()) + 1
                    offences.append('%s:%d: links %s (%s/): %s' % (rel, line, word.group(0), used, offence))
    for offence in offences:
        print(offence)
    if offences:
        print('layers: %d offence(s) against the order' % len(offences))
        return 1
    print('layers: %d source files and %d CMake files follow the order' % (sources, len(cmake_files)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
