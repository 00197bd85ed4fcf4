#!/usr/bin/env python3
"""The layer check against a copy of the tree with one fault put in: each fault must fail the
check, naming the file and what crosses the layers; the copy as it is, and a fault that is only
words in a comment, must pass. The real tree is never touched.

usage: test_check_layers.py SOURCE_DIR LINKS_FILE
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = ""
LINKS = ""
CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                     "check_layers.py")


def copy_tree(target):
    """layers.txt and every layer's sources, nothing else."""
    shutil.copy(os.path.join(SOURCE, "layers.txt"), target)
    with open(os.path.join(SOURCE, "layers.txt"), encoding="utf-8") as file:
        layers = [line.split("->")[0].strip() for line in file
                  if "->" in line and not line.lstrip().startswith("#")]
    for layer in layers:
        for folder, _, names in os.walk(os.path.join(SOURCE, layer)):
            copied = os.path.join(target, os.path.relpath(folder, SOURCE))
            os.makedirs(copied, exist_ok=True)
            for name in names:
                if name.endswith((".h", ".cpp", ".inc")):
                    shutil.copy(os.path.join(folder, name), copied)


def run_check(root, links=None):
    command = [sys.executable, CHECK, root]
    if links:
        command += ["--links", links]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stderr


class LayerCheck(unittest.TestCase):
    """One copy of the tree; each fault is added to one file and taken out again."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="quillory-layers-")
        cls.root = cls.folder.name
        copy_tree(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @contextlib.contextmanager
    def edited(self, relative, change):
        path = os.path.join(self.root, relative)
        with open(path, encoding="utf-8") as file:
            original = file.read()
        with open(path, "w", encoding="utf-8") as file:
            file.write(change(original))
        try:
            yield
        finally:
            with open(path, "w", encoding="utf-8") as file:
                file.write(original)

    def test_the_tree_as_it_is_passes(self):
        code, errors = run_check(self.root, LINKS)
        self.assertEqual(code, 0, errors)

    def added(self, relative, text):
        return self.edited(relative, lambda original: original + "\n" + text + "\n")

    def test_each_fault_fails_the_check(self):
        cases = [
            # An upward include: the platform reaching for a demo.
            ("platform/files.cpp", '#include "demos/demo.h"',
             'platform/files.cpp:', "platform -> demos is not an arrow"),
            # A sideways one between layers with no arrow.
            ("music/track_list.cpp", '#include "render/egl_context.h"',
             "music/track_list.cpp:", "music -> render is not an arrow"),
            # Music calling GL, with and without the header.
            ("music/track_list.cpp", "void Upload() { glTexImage2D(0, 0, 0, 0, 0, 0, 0, 0, 0); }",
             "music/track_list.cpp:", "calls glTexImage2D, but music may not call GL"),
            ("music/cover_pictures.h", "#include <GLES/gl.h>",
             "music/cover_pictures.h:", "includes <GLES/gl.h>, but music may not use GL"),
            # EGL where nothing is created.
            ("toolkit/sphere.cpp", "int Broken() { return eglGetError(); }",
             "toolkit/sphere.cpp:", "calls eglGetError, but toolkit may not call EGL"),
            # The platform's internal headers, named and in a sub-folder.
            ("launcher/launcher_app.cpp", '#include "platform/backend.h"',
             "launcher/launcher_app.cpp:", "internal to platform/"),
            ("demos/demo.cpp", '#include "platform/x11/x11_internal.h"',
             "demos/demo.cpp:", "internal to platform/"),
            # The platform naming a part of the program, even in a comment.
            ("platform/png_file.cpp", "// As fast as Demo32 needs.",
             "platform/png_file.cpp:", "says demo, but platform never says demo"),
        ]
        for relative, text, where, why in cases:
            with self.subTest(relative=relative, text=text), self.added(relative, text):
                code, errors = run_check(self.root)
                self.assertEqual(code, 1, errors)
                self.assertIn(where, errors)
                self.assertIn(why, errors)

    # The file must stay true: what it allows and nothing needs, and what it says twice, fails.
    def test_declarations_nothing_needs_fail(self):
        cases = [
            ("toolkit  -> platform\n", "toolkit  -> platform data\n",
             "toolkit -> data, but toolkit/ includes nothing of data/"),
            ("EGL = render platform", "EGL = render platform toolkit",
             "EGL names toolkit, but toolkit/ neither includes nor calls EGL"),
            ("data     ->\n", "data     ->\ndata -> platform\n", "said twice"),
            ("music    -> toolkit platform", "music    -> toolkit platform music",
             "the arrows go round"),
        ]
        with open(os.path.join(self.root, "layers.txt"), encoding="utf-8") as file:
            layers = file.read()
        for old, new, why in cases:
            self.assertIn(old, layers)
            with self.subTest(new=new), \
                    self.edited("layers.txt", lambda text: text.replace(old, new, 1)):
                code, errors = run_check(self.root)
                self.assertEqual(code, 1, errors)
                self.assertIn(why, errors)

    def test_calls_named_in_comments_and_strings_pass(self):
        text = ('// Music never calls glTexImage2D(); the demos do.\n'
                'static const char* kNote = "eglSwapBuffers(display)";')
        with self.added("music/track_list.cpp", text):
            code, errors = run_check(self.root)
        self.assertEqual(code, 0, errors)

    def test_links_against_the_arrows_fail(self):
        cases = [
            ("music -> quillory_toolkit PkgConfig::GLES1", "music links PkgConfig::GLES1"),
            ("platform -> quillory_demos", "platform -> demos is not an arrow"),
            ("toolkit -> quillory_platform PNG::PNG", "only platform links the host's"),
        ]
        for line, why in cases:
            with self.subTest(line=line):
                links = os.path.join(self.root, "links.txt")
                shutil.copy(LINKS, links)
                with open(links, "a", encoding="utf-8") as file:
                    file.write(line + "\n")
                code, errors = run_check(self.root, links)
                self.assertEqual(code, 1, errors)
                self.assertIn(why, errors)


if __name__ == "__main__":
    SOURCE, LINKS = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
