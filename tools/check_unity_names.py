#!/usr/bin/env python3
"""Names that two sources of one target define at file level in an anonymous namespace (or static).

The build compiles each target's sources in batches (HX_UNITY_BUILD): two such definitions of one
name break the batch that happens to hold both files, and which files share a batch changes as
files come and go. This finds them whatever the batches are. It reads what a source defines at the
start of a line inside "namespace {" ... "}  // namespace" (functions, types, constants, aliases,
enumerators) and the target of each source from the build's batch files.

Usage: tools/check_unity_names.py BUILD_DIR    (exit status 1 when a name is defined twice)
"""
import collections
import os
import re
import sys

FUNCTION = re.compile(r'^(?:static\s+)?(?:inline\s+)?(?:constexpr\s+)?(?:const\s+)?[\w:<>,\s\*&]+?[\s\*&](\w+)\s*\(')
TYPE = re.compile(r'^(?:struct|class|enum class|enum|union)\s+(\w+)')
CONSTANT = re.compile(r'^(?:static\s+)?(?:inline\s+)?(?:constexpr|const)\s+[\w:<>,\s\*&]+?\s(\w+)\s*(?:=|\{|\[)')
ALIAS = re.compile(r'^using\s+(\w+)\s*=')
ENUMERATORS = re.compile(r'^enum\s*(?:class\s+\w+\s*)?(?::\s*\w+\s*)?\{([^}]*)\}')
INCLUDE = re.compile(r'^#include\s+"([^"]+\.cpp)"')


def targets(build_dir):
    """Source path -> target, from the batch files CMake writes (CMakeFiles/<target>.dir/Unity)."""
    result = {}
    for folder, _, files in os.walk(build_dir):
        if not folder.endswith('/Unity') or '.dir/' not in folder + '/':
            continue
        target = os.path.basename(os.path.dirname(folder))[:-len('.dir')]
        for name in files:
            if not name.startswith('unity_'):
                continue
            with open(os.path.join(folder, name), errors='replace') as batch:
                for line in batch:
                    match = INCLUDE.match(line)
                    if match:
                        result[os.path.realpath(match.group(1))] = target
    return result


def file_level_names(path):
    names = set()
    anonymous = False
    with open(path, errors='replace') as source:
        for line in source:
            text = line.rstrip('\n')
            if text.startswith('namespace {'):
                anonymous = True
                continue
            if text.startswith('}  // namespace') or text == '}  // anonymous namespace':
                anonymous = False
                continue
            if not text or text[0] in ' \t/#}':
                continue
            if not (anonymous or text.startswith('static ')):
                continue
            match = TYPE.match(text) or ALIAS.match(text) or CONSTANT.match(text) or FUNCTION.match(text)
            if match and match.group(1) != 'operator':
                names.add(match.group(1))
            match = ENUMERATORS.match(text)
            if match:
                for item in match.group(1).split(','):
                    item = item.split('=')[0].strip()
                    if item:
                        names.add(item)
    return names


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    by_target = collections.defaultdict(lambda: collections.defaultdict(set))
    for path, target in targets(sys.argv[1]).items():
        if os.path.exists(path):
            for name in file_level_names(path):
                by_target[target][name].add(path)
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), '..'))
    found = False
    for target in sorted(by_target):
        for name, paths in sorted(by_target[target].items()):
            if len(paths) > 1:
                found = True
                print(f'{target}: "{name}" in ' + ', '.join(sorted(os.path.relpath(p, root) for p in paths)))
    if found:
        print('Each of these names is defined in more than one source of its target; a batch holding two of them does not '
              'compile. Give one a name of its own, or put what they share in a header.')
    sys.exit(1 if found else 0)


if __name__ == '__main__':
    main()
