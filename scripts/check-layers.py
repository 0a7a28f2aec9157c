#!/usr/bin/env python3
"""Fails on an #include that points up or sideways in the layer table below.

Every project include is written "folder/Header.h". A source in folder F may include
F itself and the folders F builds on (LAYERS[F], transitively). A folder whose sub-folders
are layered among themselves (app/) has a line per sub-folder ("app/main"): a source's
layer is the longest entry its path starts with, and the same rule holds between the
sub-folders as between the folders (down only; sideways between two on one level is
refused as well). Tests (*_test.cpp and the
test helpers beside them) may also include the test-support headers; bench/ and fuzz/
may include whatever they measure or feed. The platform's internals (backends,
surfaces, regions, the *_internal.h and gdi_/user_/kernel_ helper headers) are for
platform/ alone: everything above uses the win32*.h interface.

A new folder gets one line in LAYERS (and its library exports only its own folder:
see the top of the root CMakeLists.txt).

Usage: check-layers.py [SOURCE_ROOT]   (prints every offender; exit status 1 if any)
       check-layers.py --self-test     (the rules against a table of named cases)
"""
import os
import re
import sys

# folder -> the folders it builds on directly
LAYERS = {
    "platform": [],
    "classlib": ["platform"],
    "editor": ["classlib"],
    "highlight": ["editor"],
    "lookandfeel": ["classlib"],
    "bars": ["lookandfeel"],
    "docking": ["lookandfeel", "bars"],
    "dataeditors": ["lookandfeel"],
    "treelist": ["dataeditors"],
    "treeview": ["classlib"],
    "shell": ["treeview"],
    "refbase": ["classlib"],
    # what the program and its editing aids share: text helpers, settings, working sets, the
    # dialogs' base
    "appbase": ["lookandfeel"],
    # the channel to the browser helper: pure code that the program and the helper share
    "preview": [],
    # the editing aids sit below the program, which builds on them and everything else
    "aids": ["editor", "highlight", "lookandfeel", "bars", "docking", "dataeditors",
             "treelist", "treeview", "shell", "refbase", "appbase"],
    # the program, layered inside: the shared parts and the services (no window of their
    # own) at the bottom, the dialogs and the document window on them, the main window on
    # top; the main block (app/kelvora_main.cpp) above all
    "app/parts": ["aids", "preview"],
    "app/services": ["aids", "preview"],
    "app/dialogs": ["app/parts", "app/services"],
    "app/document": ["app/parts", "app/services"],
    "app/main": ["app/dialogs", "app/document"],
    "app": ["app/main"],
    # the component host: the components on one form as the program would put them
    "testhost": ["app"],
}
# harness folders: may include any library folder (and their own)
HARNESS = {"bench", "fuzz"}

# headers only platform/ itself may include
PLATFORM_INTERNAL = re.compile(
    r"^platform/(backend/.*|Surface\.h|Region\.h|.*_internal\.h|(gdi|user|kernel|keyboard)_.*\.h)$")
# headers for tests, benchmarks and fuzz targets only (platform/ implements the hooks
# behind its own)
TEST_SUPPORT = re.compile(
    r"(^platform/(TestSupport|user_testing|uxtheme_fake)\.h$|_test_util\.h$|TestUtil\.h$|TestSupport\.h$)")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_EXT = (".cpp", ".h", ".hpp", ".cc", ".inc")
SKIP_DIRS = {".git", "resources", "testdata", "scripts", "cmake"}


def is_test_file(rel):
    name = os.path.basename(rel)
    return name.endswith("_test.cpp") or bool(TEST_SUPPORT.search(rel)) or name.startswith("PainterGallery")


def allowed_folders(folder):
    seen, todo = {folder}, [folder]
    while todo:
        for dep in LAYERS.get(todo.pop(), []):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def layer_of(path):
    """The entry of LAYERS that path belongs to: the longest one it starts with."""
    best = path.split("/", 1)[0]
    for name in LAYERS:
        if "/" in name and path.startswith(name + "/") and len(name) > len(best):
            best = name
    return best


def check_file(rel, text):
    folder = layer_of(rel)
    problems = []
    harness = folder in HARNESS
    test = harness or is_test_file(rel)
    allowed = set(LAYERS) | HARNESS if harness else allowed_folders(folder)
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        target = m.group(1)
        if "/" not in target:
            continue  # a neighbour in the same folder
        if target.split("/", 1)[0] not in LAYERS and target.split("/", 1)[0] not in HARNESS:
            continue  # generated or system header
        top = layer_of(target)
        where = f"{rel}:{number}: \"{target}\""
        if top != folder and top not in allowed:
            problems.append(f"{where}: {folder}/ may not include {top}/ (allowed: {', '.join(sorted(allowed))})")
        elif TEST_SUPPORT.search(target):
            if not test and folder != "platform":
                problems.append(f"{where}: test support outside a test")
        elif PLATFORM_INTERNAL.match(target) and folder != "platform":
            problems.append(f"{where}: a platform internal; use the win32*.h interface")
    return problems


# (name, file, included header, offends?)
SELF_TEST_CASES = [
    ("a folder includes itself", "editor/KlvEdit.cpp", "editor/KlvEditTypes.h", False),
    ("down one layer", "classlib/Forms.cpp", "platform/win32.h", False),
    ("down two layers", "highlight/KlvHighlighterCss.cpp", "classlib/Graphics.h", False),
    ("down, through the table", "treelist/kdTL.cpp", "lookandfeel/kcControls.h", False),
    ("up", "platform/gdi_text.cpp", "classlib/Graphics.h", True),
    ("up from the class library", "classlib/StdCtrls.cpp", "editor/KlvEdit.h", True),
    ("sideways", "lookandfeel/kcControls.cpp", "editor/KlvEdit.h", True),
    ("sideways the other way", "editor/KlvEdit.cpp", "lookandfeel/kcGraphics.h", True),
    ("the program into a backend", "app/main/uKLVMain.cpp", "platform/backend/Backend.h", True),
    ("a library into platform internals", "classlib/Graphics.cpp", "platform/Surface.h", True),
    ("a benchmark into platform internals", "bench/bench_text_repaint.cpp", "platform/Surface.h", True),
    ("a benchmark into what it measures", "bench/edit_keystroke.cpp", "editor/KlvEdit.h", False),
    ("a fuzz target into its reader", "fuzz/fuzz_bmp.cpp", "classlib/Graphics.h", False),
    ("test support in a test", "classlib/Forms_test.cpp", "platform/user_testing.h", False),
    ("a platform test helper in a test", "editor/KlvEditTextDrawer_test.cpp", "platform/gdi_test_util.h", False),
    ("test support in a library", "classlib/Forms.cpp", "platform/user_testing.h", True),
    ("a test may not reach up either", "classlib/Forms_test.cpp", "editor/KlvEdit.h", True),
    ("platform internals inside platform", "platform/gdi_text.cpp", "platform/gdi_internal.h", False),
    ("a generated header", "refbase/uBase.cpp", "gen/refbase/HTMLTags_data.h", False),
    ("the aids into the shared text helpers", "aids/RefKinds.cpp", "appbase/uFuncs.h", False),
    ("the aids into the settings record", "aids/EditorTools.cpp", "appbase/AppSettings.h", False),
    ("the aids into the program's shared parts", "aids/RefKinds.cpp", "app/parts/HostStatusBar.h", True),
    ("the aids into the main window's header", "aids/EditorTools.cpp", "app/main/uKLVMain.h", True),
    ("the aids into the component host", "aids/EditorTools.cpp", "testhost/demo_form.h", True),
    ("the shared base into the program", "appbase/uDialog.cpp", "app/dialogs/uHelp.h", True),
    ("the shared base into the aids", "appbase/uFuncs.cpp", "aids/RefKinds.h", True),
    ("the program into the component host", "app/main/uKLVMain.cpp", "testhost/demo_form.h", True),
    ("the component host into the program's parts", "testhost/HostExplorer.cpp", "app/parts/ExplorerPanel.h", False),
    ("the program into the browser channel", "app/services/PreviewEngine.cpp", "preview/PreviewProtocol.h", False),
    ("the main window into the document window", "app/main/uKLVMain.cpp", "app/document/uEditor.h", False),
    ("the main window into a dialog", "app/main/uKLVMain_Dialogs.cpp", "app/dialogs/uParams.h", False),
    ("the main window into the services, through two levels", "app/main/uKLVMain.cpp",
     "app/services/DirMonitor.h", False),
    ("the document window into the shared parts", "app/document/uEditor.cpp", "app/parts/HostStatusBar.h", False),
    ("a dialog into the services", "app/dialogs/uTemplates.cpp", "app/services/DocumentTemplates.h", False),
    ("the main block into the main window", "app/kelvora_main.cpp", "app/main/uKLVMain.h", False),
    ("the document window up into the main window", "app/document/uEditor.cpp", "app/main/uKLVMain.h", True),
    ("a dialog up into the main window", "app/dialogs/uAbout.cpp", "app/main/uKLVMain.h", True),
    ("a service up into the main window", "app/services/uFilesAssociate.cpp", "app/main/uConsts.h", True),
    ("a shared part up into a dialog", "app/parts/PrintTexts.cpp", "app/dialogs/uPageSetup.h", True),
    ("a service up into the document window", "app/services/DirMonitor.cpp", "app/document/uEditor.h", True),
    ("the document window sideways into a dialog", "app/document/uEditor_Preview.cpp",
     "app/dialogs/uInputParams.h", True),
    ("a dialog sideways into the document window", "app/dialogs/uCompareFiles.cpp", "app/document/uEditor.h", True),
    ("a service sideways into the shared parts", "app/services/PreviewEngine.cpp", "app/parts/HostStatusBar.h",
     True),
    ("a dialog's test up into the main window's test helper", "app/dialogs/uParams_test.cpp",
     "app/main/AppTestUtil.h", True),
    ("the program's parts into the editing aids", "app/parts/ExplorerPanel.cpp", "aids/RefKinds.h", False),
    ("the component host into the main window", "testhost/demo_form.cpp", "app/main/uKLVMain.h", False),
    ("the browser channel into the platform", "preview/PreviewProtocol.cpp", "platform/win32.h", True),
]


def self_test():
    failures = 0
    for name, rel, header, offends in SELF_TEST_CASES:
        got = bool(check_file(rel, f'#include "{header}"\n'))
        if got != offends:
            failures += 1
            print(f"self-test: {name}: {rel} including {header} should {'' if offends else 'not '}offend")
    print(f"check-layers self-test: {len(SELF_TEST_CASES) - failures}/{len(SELF_TEST_CASES)} cases hold")
    return 1 if failures else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    unknown, problems = [], []
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path) or folder in SKIP_DIRS or folder.startswith((".", "build")):
            continue
        if folder not in LAYERS and folder not in HARNESS:
            if any(f.endswith(SOURCE_EXT) for _, _, fs in os.walk(path) for f in fs):
                unknown.append(folder)
            continue
        if any(name.startswith(folder + "/") for name in LAYERS):
            # a folder layered inside: each sub-folder of sources has its own line
            for sub in sorted(os.listdir(path)):
                subpath = os.path.join(path, sub)
                if (os.path.isdir(subpath) and f"{folder}/{sub}" not in LAYERS and
                        any(f.endswith(SOURCE_EXT) for _, _, fs in os.walk(subpath) for f in fs)):
                    unknown.append(f"{folder}/{sub}")
        for dirpath, _, files in os.walk(path):
            for name in sorted(files):
                if name.endswith(SOURCE_EXT):
                    full = os.path.join(dirpath, name)
                    rel = os.path.relpath(full, root).replace(os.sep, "/")
                    with open(full, encoding="utf-8", errors="replace") as f:
                        problems += check_file(rel, f.read())
    for folder in unknown:
        problems.append(f"{folder}/: a folder of sources missing from the layer table in scripts/check-layers.py")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the layers", file=sys.stderr)
        return 1
    print("check-layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
