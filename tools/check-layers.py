#!/usr/bin/env python3
"""Checks the project's includes against its layers.

Every folder of program code is one layer. A file may include headers of its
own layer and of the layers listed for it below, nothing else; a portable file
(one not ending in _win.cpp or _win.h) includes no Win32 header and no _win
header; and no two modules (a header with its source files) include each other,
directly or around a circle. Prints each fault and exits 1 when there is one.

Usage: tools/check-layers.py [SOURCE_DIR]
"""
import os
import re
import sys

# The layers each layer may use, besides itself. The same edges are the
# target_link_libraries of the layer libraries in CMake.
ALLOWED = {
    "base": set(),
    "codec": {"base"},
    "metadata": {"base", "codec"},
    "rules": {"base", "codec", "metadata"},
    "platform": {"base"},
    "controls": {"base", "platform", "codec", "metadata", "rules"},
    "operations": {"base", "platform", "controls", "codec", "metadata", "rules"},
    "app": {"base", "platform", "controls", "operations", "codec", "metadata", "rules"},
    "uninstall": {"base", "platform"},
    "uninstall/cleanup": {"uninstall"},
    "tools/cli": {"base", "codec", "metadata", "rules", "app"},
}
WIN32_HEADERS = {"windows.h", "commctrl.h", "commdlg.h", "shlobj.h", "shellapi.h", "shlwapi.h",
                 "objbase.h", "wincodec.h", "winuser.h", "windowsx.h", "ole2.h", "shobjidl.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(path):
    folder = os.path.dirname(path)
    while folder and folder not in ALLOWED:
        folder = os.path.dirname(folder)
    return folder or None


def module_of(path):
    """A header with its sources; an X_internal header belongs to module X."""
    stem = os.path.splitext(path)[0]
    return re.sub(r"_internal(?=(_win)?$)", "", stem)


def is_portable(path):
    return not re.search(r"_win\.(cpp|h)$", path)


def find_cycles(graph):
    """Strongly connected components of more than one module (Tarjan)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return result


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    graph = {}
    for top in sorted(ALLOWED):
        if "/" in top:
            continue
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                layer = layer_of(path)
                with open(os.path.join(root, path), encoding="utf-8") as source:
                    text = source.read()
                for kind, target in INCLUDE.findall(text):
                    if kind == "<":
                        if is_portable(path) and target.lower() in WIN32_HEADERS:
                            faults.append(f"{path}: portable file includes <{target}>")
                        continue
                    resolved = os.path.normpath(os.path.join(os.path.dirname(path), target)) \
                        if target.startswith(".") else target
                    target_layer = layer_of(resolved)
                    if target_layer is None:
                        continue
                    if target_layer != layer and target_layer not in ALLOWED[layer]:
                        faults.append(f"{path}: {layer} may not include {resolved} ({target_layer})")
                    if is_portable(path) and not is_portable(resolved):
                        faults.append(f"{path}: portable file includes {resolved}")
                    source_module, target_module = module_of(path), module_of(resolved)
                    if source_module != target_module:
                        graph.setdefault(source_module, set()).add(target_module)
    for cycle in find_cycles(graph):
        faults.append("include circle: " + " -> ".join(cycle))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layer fault(s)", file=sys.stderr)
        return 1
    print("layers: every include follows the allowed edges, no include circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
