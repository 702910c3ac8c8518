#!/usr/bin/env python3
"""Holds the build's libraries to the layer table (layers.txt).

    check_layering.py --graph targets.tsv --table layers.txt --root SRC targets
        Every library has a level; each declares libraries of lower levels
        only; no "never ... reaches ..." rule is broken.
    check_layering.py ... includes
        A library's files include headers only of itself and of the libraries
        it depends on (directly or not), and the toolkit's headers only when
        it reaches the toolkit.
    check_layering.py ... folders FOLDER
        The sub-folders of FOLDER include one another in the table's order only.

The graph is what the configure step writes (cmake/TolvexLayering.cmake): one
line per target ("target", name, type, source folder), per declared library
("link", name, item) and per source ("source", name, path), tab-separated.
Prints each fault on a line of its own; the exit status is 1 when there is one.
"""

import argparse
import fnmatch
import os
import re
import sys

LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}
KINDS = {"platform", "platform-ui", "system", "system-ui"}
TOOLKIT = "<toolkit>"  # a link item naming the toolkit's libraries directly
HEADER_SUFFIXES = (".h", ".hpp", ".inl")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


class TableError(Exception):
    pass


class Table:
    def __init__(self):
        self.level = {}  # target -> level number
        self.kind = {}  # target -> kind
        self.never = []  # (line, from tokens, to tokens)
        self.folders = {}  # folder -> [sub-folders, lowest first]
        self.owns = {}  # target -> [folders]
        self.ignore = []  # patterns

    @staticmethod
    def parse(text):
        t = Table()
        levels = 0
        for number, raw in enumerate(text.splitlines(), 1):
            words = raw.split("#", 1)[0].split()
            if not words:
                continue
            word, args = words[0], words[1:]
            where = "line %d" % number
            if word == "level":
                if len(args) < 2 or args[0] not in KINDS:
                    raise TableError("%s: level <kind> <target> ...; kinds: %s" % (where, " ".join(sorted(KINDS))))
                for target in args[1:]:
                    if target in t.level:
                        raise TableError("%s: %s has a level already" % (where, target))
                    t.level[target] = levels
                    t.kind[target] = args[0]
                levels += 1
            elif word == "never":
                if "reaches" not in args:
                    raise TableError("%s: never <kind or target> ... reaches <kind or target> ..." % where)
                cut = args.index("reaches")
                if cut == 0 or cut == len(args) - 1:
                    raise TableError("%s: never needs both lists" % where)
                t.never.append((number, args[:cut], args[cut + 1:]))
            elif word == "folders":
                if len(args) < 3:
                    raise TableError("%s: folders <folder> <sub-folder> <sub-folder> ..." % where)
                t.folders[args[0].strip("/")] = args[1:]
            elif word == "owns":
                if len(args) < 2:
                    raise TableError("%s: owns <target> <folder> ..." % where)
                t.owns.setdefault(args[0], []).extend(a.strip("/") for a in args[1:])
            elif word == "ignore":
                t.ignore.extend(args)
            else:
                raise TableError("%s: unknown entry %r" % (where, word))
        for _, lists_from, lists_to in t.never:
            for token in lists_from + lists_to:
                if token not in KINDS and token not in t.level:
                    raise TableError("never: %s is neither a kind nor a target of the table" % token)
        return t

    def matches(self, token, target):
        return token == target or token == self.kind.get(target)


class Graph:
    def __init__(self):
        self.type = {}
        self.folder = {}
        self.links = {}  # target -> [items in order, no repeats]
        self.sources = {}

    @staticmethod
    def parse(text):
        g = Graph()
        for raw in text.splitlines():
            fields = raw.split("\t")
            if fields[0] == "target" and len(fields) == 4:
                g.type[fields[1]] = fields[2]
                g.folder[fields[1]] = fields[3]
                g.links.setdefault(fields[1], [])
                g.sources.setdefault(fields[1], [])
            elif fields[0] == "link" and len(fields) == 3:
                item = link_item(fields[2])
                items = g.links.setdefault(fields[1], [])
                if item and item not in items:
                    items.append(item)
            elif fields[0] == "source" and len(fields) == 3:
                g.sources.setdefault(fields[1], []).append(fields[2])
        return g


def link_item(item):
    """The library a declared link item names ("" for none)."""
    while True:
        m = re.fullmatch(r"\$<(?:LINK_ONLY|BUILD_INTERFACE):(.*)>", item)
        if not m:
            break
        item = m.group(1)
    if item.startswith("$<") or (item.startswith("-") and not item.startswith("-l")):
        return ""
    if re.search(r"(^|[/:]|^-l)(lib)?wx_|wxWidgets", item):
        return TOOLKIT
    return item


class Checker:
    def __init__(self, graph, table, root, exclude=()):
        self.g = graph
        self.t = table
        self.root = os.path.realpath(root)
        self.exclude = [os.path.realpath(e) for e in exclude]
        self.faults = []
        self.libraries = [
            name for name, kind in graph.type.items()
            if kind in LIBRARY_TYPES and not any(fnmatch.fnmatchcase(name, p) for p in table.ignore)
        ]
        self.deps = {}  # library -> libraries of the table it declares (TOOLKIT included)
        for name in self.libraries:
            self.deps[name] = [i for i in graph.links.get(name, []) if i == TOOLKIT or i in graph.type]

    def fault(self, text):
        self.faults.append(text)

    def reach(self, name):
        """Every library name reaches through its declared libraries."""
        seen, todo = set(), list(self.deps.get(name, []))
        while todo:
            d = todo.pop()
            if d in seen:
                continue
            seen.add(d)
            todo.extend(self.deps.get(d, []))
        return seen

    def kind_of(self, name):
        return "platform-ui" if name == TOOLKIT else self.t.kind.get(name)

    # ---- targets ----
    def check_targets(self):
        for name in sorted(self.libraries):
            if name not in self.t.level:
                self.fault("%s (%s) has no level in the layer table" % (name, rel(self.g.folder[name], self.root)))
        for name in sorted(self.libraries):
            if name not in self.t.level:
                continue
            for dep in self.deps[name]:
                if dep == TOOLKIT:
                    continue
                if dep not in self.t.level:
                    continue  # reported above, or an executable
                if self.t.level[dep] >= self.t.level[name]:
                    where = "a peer" if self.t.level[dep] == self.t.level[name] else "a higher library"
                    self.fault("%s declares %s, %s" % (name, dep, where))
        for line, froms, tos in self.t.never:
            for name in sorted(self.libraries):
                if not any(self.t.matches(f, name) for f in froms):
                    continue
                for dep in sorted(self.reach(name)):
                    if any(to == self.kind_of(dep) or to == dep for to in tos):
                        shown = "the toolkit's libraries" if dep == TOOLKIT else dep
                        self.fault("%s reaches %s (layer table line %d: never %s reaches %s)"
                                   % (name, shown, line, " ".join(froms), " ".join(tos)))
        return self.faults

    # ---- includes ----
    def library_files(self):
        """Every file of the tree that belongs to a library, with its library."""
        by_stem, by_folder = {}, {}
        files = {}
        for name in self.libraries:
            for src in self.g.sources.get(name, []):
                path = os.path.realpath(src)
                if not self.inside(path):
                    continue
                files.setdefault(path, set()).add(name)
                folder = os.path.dirname(path)
                stem = os.path.splitext(os.path.basename(path))[0]
                by_stem.setdefault((folder, stem), set()).add(name)
                by_folder.setdefault(folder, set()).add(name)
        owned_folders = [(os.path.join(self.root, f), name) for name, fs in self.t.owns.items() for f in fs
                         if name in self.deps]
        for folder, names in self.walk(self.root):
            for n in names:
                if not n.endswith(HEADER_SUFFIXES):
                    continue
                path = os.path.join(folder, n)
                owner = self.owner_of(path, by_stem, by_folder, owned_folders)
                if owner:
                    files.setdefault(path, set()).add(owner)
        return files

    def owner_of(self, header, by_stem, by_folder, owned_folders):
        folder = os.path.dirname(header)
        stem = os.path.splitext(os.path.basename(header))[0]
        if (folder, stem) in by_stem:
            return self.lowest(by_stem[(folder, stem)])
        claims = [(len(f), name) for f, name in owned_folders if header.startswith(f + os.sep)]
        if claims:
            return max(claims)[1]
        while self.inside(folder):
            if folder in by_folder:
                return self.lowest(by_folder[folder])
            if folder == self.root:
                break
            folder = os.path.dirname(folder)
        return None

    def lowest(self, names):
        return min(names, key=lambda n: (self.t.level.get(n, 1 << 30), n))

    def inside(self, path):
        if path != self.root and not path.startswith(self.root + os.sep):
            return False
        return not any(path == e or path.startswith(e + os.sep) for e in self.exclude)

    def walk(self, top):
        """(folder, file names) of the tree under top, without hidden, test,
        fuzz and excluded folders."""
        for folder, dirs, names in os.walk(top):
            dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d not in ("tests", "fuzz")
                             and self.inside(os.path.join(folder, d)))
            yield folder, names

    @staticmethod
    def is_test_folder(folder):
        parts = folder.split(os.sep)
        return "tests" in parts or "fuzz" in parts

    def resolve(self, including, name):
        for base in (self.root, os.path.dirname(including)):
            path = os.path.realpath(os.path.join(base, name))
            if os.path.isfile(path):
                return path
        return None

    def check_includes(self):
        files = self.library_files()
        owner = {}
        for path, names in files.items():
            owner[path] = self.lowest(names)
        reach = {name: self.reach(name) for name in self.libraries}
        for path in sorted(files):
            if self.is_test_folder(os.path.dirname(path)):
                continue
            text = read_text(path)
            for quote, name in INCLUDE.findall(text):
                for lib in sorted(files[path]):
                    if quote == "<":
                        if name.startswith("wx/") and TOOLKIT not in reach[lib] and "tolvex_wx" not in reach[lib]:
                            self.fault("%s (%s) includes <%s> but does not link the toolkit"
                                       % (rel(path, self.root), lib, name))
                        continue
                    target = self.resolve(path, name)
                    if not target or target not in owner:
                        continue
                    other = owner[target]
                    if other == lib or other in reach[lib] or lib in files[target]:
                        continue
                    self.fault("%s (%s) includes %s of %s, which %s does not depend on"
                               % (rel(path, self.root), lib, name, other, lib))
        return self.faults

    # ---- sub-folders ----
    def check_folders(self, folder):
        folder = folder.strip("/")
        if folder not in self.t.folders:
            raise TableError("no folders entry for %s in the layer table" % folder)
        order = self.t.folders[folder]
        rank = {sub: i for i, sub in enumerate(order)}
        base = os.path.join(self.root, folder)
        for sub in order:
            top = os.path.join(base, sub)
            for dirpath, names in self.walk(top):
                for n in sorted(names):
                    if not n.endswith(HEADER_SUFFIXES + SOURCE_SUFFIXES):
                        continue
                    path = os.path.join(dirpath, n)
                    text = read_text(path)
                    for quote, name in INCLUDE.findall(text):
                        if quote != '"':
                            continue
                        target = self.resolve(path, name)
                        if not target or not target.startswith(base + os.sep):
                            continue
                        other = rel(target, base).split("/")[0]
                        if other in rank and rank[other] > rank[sub]:
                            self.fault("%s includes %s: %s/%s is above %s/%s"
                                       % (rel(path, self.root), name, folder, other, folder, sub))
        return self.faults


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def rel(path, root):
    return os.path.relpath(path, root).replace(os.sep, "/")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--graph", required=True)
    ap.add_argument("--table", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--exclude", action="append", default=[], help="a folder of the tree to leave out (the build)")
    ap.add_argument("check", choices=["targets", "includes", "folders"])
    ap.add_argument("folder", nargs="?")
    a = ap.parse_args(argv)
    try:
        table = Table.parse(read_text(a.table))
        graph = Graph.parse(read_text(a.graph))
        c = Checker(graph, table, a.root, a.exclude)
        if a.check == "targets":
            faults = c.check_targets()
        elif a.check == "includes":
            faults = c.check_includes()
        else:
            if not a.folder:
                ap.error("folders needs the folder")
            faults = c.check_folders(a.folder)
    except TableError as e:
        print("layer table: %s" % e)
        return 1
    for f in faults:
        print(f)
    if faults:
        print("%d layering fault(s); the layer table is %s" % (len(faults), a.table))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
