#!/usr/bin/env python3
"""Fails when a header is included, or a library linked, against the direction of the layers.

The layers, lowest first: base <- contracts <- auditcore <- app; protocol (the wire contract)
stands beside base and is used by the worker and the audit core; the worker uses base and
protocol only. Every quoted include in base, protocol, worker, contracts and auditcore names its
file from the repository's root ("base/Result.h"), so no header can stand in for another.

Inside the worker the floors are: audit/model (the floor everything stands on) <- audit/catalog
<- the probe folders <- the files beside the exchange (the task table, the exchange, main). No
file may include a header of a floor above its own.

Inside the application's shell the floors are: runtime (the main thread and its plumbing) <- the
folders of one concern each (monitors, preferences, text, managers, installation, icons, platform)
<- viewmodel, which stands on them all.

The fakes and helpers in a testing/ folder are for tests only: no other source includes them, and
their targets (TEST_ONLY) are linked only from a tests/ folder's or the benches' CMake files.

Tests may also use base/testing and the protocol, and the audit core's tests the worker's test
harness (they scan the reference Mac through it). Fuzzers and benches are consumers and are not
checked.

Usage: check_layers.py [ROOT]      check the tree (default: this script's repository)
       check_layers.py --self-test  prove that the checks catch what they should
"""
import os
import re
import sys
import tempfile

LIBRARIES = {
    # folder: the folders its sources may include
    "base": {"base"},
    "protocol": {"protocol"},
    "worker": {"base", "protocol", "worker"},
    "contracts": {"base", "contracts"},
    "auditcore": {"base", "protocol", "contracts", "auditcore"},
    "app": {"base", "protocol", "contracts", "auditcore", "app"},
}
ROOTED = ("base", "protocol", "worker", "contracts", "auditcore")
TEST_EXTRAS = {"base/testing", "protocol"}
HARNESS = "worker/tests/harness"

# CMake targets of the libraries and the Zorvan targets each may link.
TARGETS = {
    "ZorvanBase": set(),
    "ZorvanProtocol": set(),
    "ZorvanContracts": {"ZorvanBase"},
    "ZorvanAuditCore": {"ZorvanBase", "ZorvanProtocol", "ZorvanContracts"},
    "zorvan_worker": {"ZorvanBase", "ZorvanProtocol"},
}

# Linked only from CMake files in a tests/ folder or in bench/.
TEST_ONLY = {"ZorvanTestSupport", "ZorvanShellTesting"}

SHELL = "app/shell/"

WORKER_AUDIT = "worker/coreworker/audit/"
PROBE_FOLDERS = ("management", "profiles", "profile_sources", "system", "activity")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LINK = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)", re.S)


def worker_floor(path):
    """0 model, 1 catalog, 2 probes, 3 beside the exchange; None outside the worker's sources."""
    if not path.startswith("worker/coreworker/"):
        return None
    if not path.startswith(WORKER_AUDIT):
        return 3
    folder = path[len(WORKER_AUDIT):].split("/")[0]
    if folder == "model":
        return 0
    if folder == "catalog":
        return 1
    return 2 if folder in PROBE_FOLDERS else 3


FLOOR_NAMES = ["model", "catalog", "a probe folder", "the exchange's floor"]


def shell_floor(path):
    """0 runtime, 1 a concern's folder, 2 viewmodel; None outside the shell's library sources."""
    if not path.startswith(SHELL):
        return None
    folder = path[len(SHELL):].split("/")[0]
    if folder in ("tests", "testing") or "/" not in path[len(SHELL):]:
        return None
    return {"runtime": 0, "viewmodel": 2}.get(folder, 1)


SHELL_FLOOR_NAMES = ["the shell's runtime", "a shell concern's folder", "the view model"]


def sources(root):
    for top in LIBRARIES:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in ("fixtures", "corpus")]
            for name in files:
                if name.endswith((".cpp", ".h")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def check_includes(root):
    problems = []
    for path in sources(root):
        top = path.split("/")[0]
        is_test = "/tests/" in path or "/testing/" in path
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            target_top = name.split("/")[0]
            where = f"{path}: #include \"{name}\""
            if top in ROOTED:
                if target_top not in LIBRARIES or not os.path.isfile(os.path.join(root, name)):
                    problems.append(f"{where} does not name a file from the repository's root")
                    continue
            elif target_top not in LIBRARIES:
                continue  # the application's generated files (moc) and its own relative names
            allowed = target_top in LIBRARIES[top]
            if not allowed and is_test:
                allowed = any(name.startswith(extra + "/") for extra in TEST_EXTRAS) or (
                    top == "auditcore" and name.startswith(HARNESS + "/"))
            if not allowed:
                problems.append(f"{where}: {top} may not use {target_top}")
                continue
            if "/testing/" in name and not is_test:
                problems.append(f"{where}: only tests may use a testing/ folder")
                continue
            here, there = worker_floor(path), worker_floor(name)
            if here is not None and there is not None and there > here:
                problems.append(f"{where}: {FLOOR_NAMES[here]} may not use {FLOOR_NAMES[there]}")
            here, there = shell_floor(path), shell_floor(name)
            if here is not None and there is not None and there > here:
                problems.append(
                    f"{where}: {SHELL_FLOOR_NAMES[here]} may not use {SHELL_FLOOR_NAMES[there]}")
    return problems


def check_links(root):
    problems = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(("build", ".git"))]
        if "CMakeLists.txt" not in files:
            continue
        path = os.path.join(folder, "CMakeLists.txt")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        relative = os.path.relpath(path, root)
        for_tests = "tests" in relative.split(os.sep) or relative.startswith("bench" + os.sep)
        for target, arguments in LINK.findall(text):
            for linked in re.findall(r"\b(\w+)\b", arguments):
                if linked in TEST_ONLY and not for_tests:
                    problems.append(f"{relative}: {target} may not link {linked}, which is for tests")
            if target not in TARGETS:
                continue
            for linked in re.findall(r"\b(Zorvan\w+|zorvan_\w+)\b", arguments):
                if linked not in TARGETS[target]:
                    problems.append(f"{relative}: {target} may not link {linked}")
    return problems


def check(root):
    return check_includes(root) + check_links(root)


def self_test():
    """Plants one fault of each kind in a small tree and expects each to be named."""
    cases = {
        "base/A.h": '#include "contracts/B.h"\n',  # upward
        "contracts/B.h": '#include "auditcore/C.h"\n',  # upward
        "auditcore/C.h": '#include "worker/coreworker/exchange.h"\n',  # sideways into the worker
        "worker/coreworker/exchange.h": '#include "contracts/B.h"\n',  # the worker stands alone
        "worker/coreworker/audit/model/m.h": '#include "worker/coreworker/audit/system/p.h"\n',
        "worker/coreworker/audit/system/p.h": '#include "worker/coreworker/exchange.h"\n',
        "worker/coreworker/audit/catalog/c.h": '#include "worker/coreworker/audit/system/p.h"\n',
        "auditcore/D.h": '#include "C.h"\n',  # not rooted
        "protocol/E.h": '#include "base/A.h"\n',
        "base/tests/T.cpp": '#include "base/testing/X.h"\n#include "protocol/E.h"\n',  # allowed
        "base/testing/X.h": "",
        "auditcore/tests/U.cpp": '#include "worker/tests/harness/h.h"\n',  # allowed
        "worker/tests/harness/h.h": "",
        "CMakeLists.txt": "target_link_libraries(ZorvanContracts PUBLIC ZorvanAuditCore)\n",
        "app/shell/runtime/R.h": '#include "app/shell/monitors/M.h"\n',  # up a floor
        "app/shell/monitors/M.h": '#include "app/shell/viewmodel/V.h"\n',  # up a floor
        "app/shell/viewmodel/V.h": '#include "app/shell/runtime/R.h"\n#include "app/shell/testing/F.h"\n',
        "app/shell/testing/F.h": '#include "app/shell/viewmodel/V.h"\n',  # allowed
        "app/shell/tests/S.cpp": '#include "app/shell/testing/F.h"\n',  # allowed
        "app/desktop/CMakeLists.txt": "target_link_libraries(Zorvan PRIVATE ZorvanShellTesting)\n",
        "app/shell/tests/CMakeLists.txt": "target_link_libraries(t PRIVATE ZorvanShellTesting)\n",
        "bench/CMakeLists.txt": "target_link_libraries(b PRIVATE ZorvanTestSupport)\n",  # allowed
    }
    expected = [
        "base/A.h", "contracts/B.h", "auditcore/C.h", "worker/coreworker/exchange.h",
        "audit/model/m.h", "audit/system/p.h", "audit/catalog/c.h", "auditcore/D.h",
        "protocol/E.h", "ZorvanContracts may not link ZorvanAuditCore", "app/shell/runtime/R.h",
        "app/shell/monitors/M.h", "app/shell/viewmodel/V.h",
        "Zorvan may not link ZorvanShellTesting",
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in cases.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        problems = check(root)
    missed = [e for e in expected if not any(e in p for p in problems)]
    extra = [p for p in problems if "tests/" in p.split(":")[0]]
    for line in problems:
        print("  found:", line)
    if missed or extra or len(problems) != len(expected):
        print("self-test failed; missed:", missed, "unexpected:", extra)
        return 1
    print("self-test passed: every planted fault was named")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(os.path.abspath(root))
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include or link against the layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
