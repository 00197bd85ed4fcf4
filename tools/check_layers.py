#!/usr/bin/env python3
"""Checks the source tree against the layers and arrows of layers.txt.

Fails, naming the file and line, on
  - a quoted include of another layer's header where no arrow allows it,
  - an include of one of platform/'s internal headers from outside platform/,
  - a GL (GLES) or EGL header included, or a gl*/egl* function called, in a layer not allowed it,
  - a word a layer never says (layers.txt: LAYER never says: WORD ...) in its code, comments or
    file names,
and, given the link lists CMake wrote (--links build/layers/links.txt), on a layer that links a
layer, GL, EGL or a host library against the declarations. An arrow, or a use of GL or EGL, that
no include or call needs fails too, so that the file stays a true picture.

usage: check_layers.py SOURCE_DIR [--links FILE]
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
GRAPHICS_HEADERS = {"GLES": "GL", "GLES2": "GL", "GL": "GL", "EGL": "EGL"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CALL = re.compile(r"\b(gl|egl)[A-Z]\w*\s*\(")
# Comments, and string and character literals, which may hold anything.
NOISE = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.S)


class Layers:
    def __init__(self, path):
        self.arrows = {}
        self.sets = {"GL": set(), "EGL": set(), "internal": set()}
        self.unsaid = {}
        self.problems = []
        seen = set()
        with open(path, encoding="utf-8") as file:
            for number, line in enumerate(file, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                arrow = re.fullmatch(r"([a-z]+)\s*->\s*(.*)", line)
                named = re.fullmatch(r"(GL|EGL|internal)\s*=\s*(.*)", line)
                unsaid = re.fullmatch(r"([a-z]+)\s+never says:\s*(.*)", line)
                if ((arrow and arrow[1] in self.arrows) or (named and named[1] in seen) or
                        (unsaid and unsaid[1] in self.unsaid)):
                    self.problems.append(f"{path}:{number}: said twice")
                if arrow:
                    self.arrows[arrow[1]] = arrow[2].split()
                elif named:
                    self.sets[named[1]] = set(named[2].split())
                    seen.add(named[1])
                elif unsaid:
                    self.unsaid[unsaid[1]] = unsaid[2].split()
                else:
                    self.problems.append(f"{path}:{number}: cannot read this line")
        for layer, targets in self.arrows.items():
            for target in targets:
                if target not in self.arrows:
                    self.problems.append(f"layers.txt: {layer} -> {target}: no layer {target}")
        for name in ("GL", "EGL"):
            for layer in self.sets[name] - self.arrows.keys():
                self.problems.append(f"layers.txt: {name} names {layer}, which is no layer")
        for layer in self.unsaid.keys() - self.arrows.keys():
            self.problems.append(f"layers.txt: {layer} never says: ..., but {layer} is no layer")
        cycle = self.cycle()
        if cycle:
            self.problems.append("layers.txt: the arrows go round: " + " -> ".join(cycle))

    def cycle(self):
        state = {}

        def visit(layer, path):
            state[layer] = "open"
            for target in self.arrows.get(layer, []):
                if state.get(target) == "open":
                    return path[path.index(target):] + [target]
                if target not in state:
                    found = visit(target, path + [target])
                    if found:
                        return found
            state[layer] = "done"
            return None

        for layer in self.arrows:
            if layer not in state:
                found = visit(layer, [layer])
                if found:
                    return found
        return None

    def may_use(self, layer, target):
        return target == layer or target in self.arrows.get(layer, [])

    def is_internal(self, header):
        # A header in a layer's sub-folder, or one named internal.
        return header in self.sets["internal"] or header.count("/") > 1

    def allowed(self, layer, graphics):
        return layer in self.sets[graphics]


def source_files(root, layer):
    for folder, _, files in os.walk(os.path.join(root, layer)):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def check_file(layers, root, layer, path, used):
    """Problems in one file; what the layer uses (other layers, GL, EGL) is added to `used`."""
    relative = os.path.relpath(path, root)
    with open(path, encoding="utf-8", errors="replace") as file:
        text = file.read()
    problems = []
    for word in layers.unsaid.get(layer, []):
        said = re.compile(rf"\b{re.escape(word)}", re.I)
        if said.search(os.path.basename(path)):
            problems.append(f"{relative}: its name says {word}, but {layer} never says {word}")
        for number, line in enumerate(text.splitlines(), 1):
            if said.search(line):
                problems.append(f"{relative}:{number}: says {word}, but {layer} never says "
                                f"{word} (layers.txt: {layer} never says: ...)")
    for number, line in enumerate(text.splitlines(), 1):
        include = INCLUDE.match(line)
        if not include:
            continue
        where = f"{relative}:{number}"
        kind, header = include.groups()
        if kind == "<":
            graphics = GRAPHICS_HEADERS.get(header.split("/", 1)[0])
            if graphics:
                used.add(graphics)
            if graphics and not layers.allowed(layer, graphics):
                problems.append(f"{where}: includes <{header}>, but {layer} may not use "
                                f"{graphics} (layers.txt: {graphics} = ...)")
            continue
        target = header.split("/", 1)[0]
        used.add(target)
        if "/" not in header:
            if not os.path.exists(os.path.join(os.path.dirname(path), header)):
                problems.append(f"{where}: includes \"{header}\" without its layer's folder")
        elif target not in layers.arrows:
            problems.append(f"{where}: includes \"{header}\", which is in no layer")
        elif not layers.may_use(layer, target):
            problems.append(f"{where}: includes \"{header}\", but {layer} -> {target} is not an "
                            f"arrow of layers.txt")
        elif target != layer and layers.is_internal(header):
            problems.append(f"{where}: includes \"{header}\", which is internal to {target}/")
    code = NOISE.sub(lambda m: re.sub(r"[^\n]", " ", m[0]), text)
    for call in CALL.finditer(code):
        graphics = "GL" if call[1] == "gl" else "EGL"
        used.add(graphics)
        if not layers.allowed(layer, graphics):
            number = code.count("\n", 0, call.start()) + 1
            name = call[0].rstrip("( \t")
            problems.append(f"{relative}:{number}: calls {name}, but {layer} may not call "
                            f"{graphics} (layers.txt: {graphics} = ...)")
    return problems


def check_links(layers, path):
    problems = []
    with open(path, encoding="utf-8") as file:
        for line in file:
            if "->" not in line:
                continue
            layer, links = (part.strip() for part in line.split("->", 1))
            for link in links.split():
                if link.startswith("quillory_"):
                    target = link[len("quillory_"):]
                    if not layers.may_use(layer, target):
                        problems.append(f"{path}: {layer} links {link}, but {layer} -> {target} "
                                        f"is not an arrow of layers.txt")
                elif link in ("PkgConfig::GLES1", "PkgConfig::EGL"):
                    graphics = "GL" if link.endswith("GLES1") else "EGL"
                    if not layers.allowed(layer, graphics):
                        problems.append(f"{path}: {layer} links {link}, but {layer} may not use "
                                        f"{graphics}")
                elif layer != "platform":
                    problems.append(f"{path}: {layer} links {link}: only platform links the "
                                    f"host's libraries")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("source", help="the source tree, with layers.txt at its root")
    parser.add_argument("--links", help="the link lists CMake wrote (build/layers/links.txt)")
    arguments = parser.parse_args()

    root = arguments.source
    layers = Layers(os.path.join(root, "layers.txt"))
    problems = list(layers.problems)
    for layer in layers.arrows:
        if not os.path.isdir(os.path.join(root, layer)):
            problems.append(f"layers.txt: {layer}: no folder {layer}/")
            continue
        used = set()
        for path in source_files(root, layer):
            problems += check_file(layers, root, layer, path, used)
        for target in layers.arrows[layer]:
            if target not in used:
                problems.append(f"layers.txt: {layer} -> {target}, but {layer}/ includes nothing "
                                f"of {target}/: take the arrow out")
        for graphics in ("GL", "EGL"):
            if layers.allowed(layer, graphics) and graphics not in used:
                problems.append(f"layers.txt: {graphics} names {layer}, but {layer}/ neither "
                                f"includes nor calls {graphics}: take {layer} out of that line")
    if arguments.links:
        problems += check_links(layers, arguments.links)

    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        places = "1 place" if len(problems) == 1 else f"{len(problems)} places"
        print(f"quillory: the layers are crossed in {places}; layers.txt says what each layer "
              "may include, link and call", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
