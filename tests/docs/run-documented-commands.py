#!/usr/bin/env python3
"""Runs the commands of the README and the user's manual exactly as written.

The built product is installed with tools/install-files.sh into a scratch home
and documents folder, ~/.local/bin goes on PATH, and every line of a ```sh
block that runs one of the product's commands is run with bash in a scratch
working folder, in the order the documents give them. The other lines (build,
test and benchmark commands) are not run, but the scripts they name must exist. Audio files that a
command takes as input are made first (a short plucked-string-like tone);
files a command writes are there for the commands after it. Every command
must exit with status 0. tools/uninstall.sh, when documented, runs last.

    run-documented-commands.py SOURCE_DIR BUILD_DIR [CONFIG]
"""
import math
import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile
import wave

PRODUCT_COMMANDS = ("scorchbox-render", "scorch-box")
DOCUMENTS = ("README.md", "docs/manual.md")
# Options of scorchbox-render that take a value.
VALUE_OPTIONS = {"-o", "--output", "--plugin", "--state", "--preset", "--circuit", "--set", "--save-state",
                 "--block", "--input"}


def documented_commands(path):
    """(line number, command) for each product command in the file's sh blocks."""
    commands = []
    in_block = False
    pending = ""
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            stripped = line.strip()
            if stripped.startswith("```"):
                in_block = (not in_block) and stripped in ("```sh", "```bash")
                continue
            if not in_block:
                continue
            line = pending + line.rstrip("\n")
            if line.endswith("\\"):
                pending = line[:-1] + " "
                continue
            pending = ""
            command = line.split(" #", 1)[0].strip()
            if command:
                commands.append((number, command))
    return commands


def is_run(command):
    """The product's own commands run here; the build, test and benchmark
    commands are the suite's own steps (tools/test.sh) and are only checked
    for naming files that exist."""
    words = command.split()
    return words[0] in PRODUCT_COMMANDS or command.startswith("bash tools/uninstall.sh")


def missing_script(command, source_dir):
    """The script of the source folder a command names, when it does not
    exist. (Programs below build/ depend on the build's options.)"""
    for word in shlex.split(command):
        if word.startswith("tools/"):
            path = os.path.join(source_dir, word)
            return None if os.path.exists(path) else path
    return None


def input_files(command):
    """The audio files a scorchbox-render command reads."""
    try:
        words = shlex.split(command)
    except ValueError:
        return []
    if not words or words[0] != "scorchbox-render":
        return []
    inputs = []
    index = 1
    while index < len(words):
        word = words[index]
        if word == "--input" and index + 1 < len(words):
            inputs.append(words[index + 1])
            index += 2
        elif word in VALUE_OPTIONS:
            index += 2
        elif word.startswith("-"):
            index += 1
        else:
            inputs.append(word)
            index += 1
    return inputs


def write_tone(path, seconds=0.5, rate=44100):
    """A decaying 110 Hz tone with harmonics, 16-bit mono."""
    frames = bytearray()
    for i in range(int(seconds * rate)):
        t = i / rate
        value = sum(math.sin(2 * math.pi * 110 * k * t) / k for k in (1, 2, 3)) * 0.2 * math.exp(-3 * t)
        frames += struct.pack("<h", int(max(-1.0, min(1.0, value)) * 32767))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


def main():
    source_dir, build_dir = sys.argv[1], sys.argv[2]
    config = sys.argv[3] if len(sys.argv) > 3 else "Release"
    failures = 0
    with tempfile.TemporaryDirectory(prefix="scorchbox-docs-") as scratch:
        home = os.path.join(scratch, "home")
        work = os.path.join(scratch, "work")
        os.makedirs(home)
        os.makedirs(work)
        environment = dict(os.environ)
        environment.update(HOME=home, SCORCHBOX_DOCUMENTS_DIR=os.path.join(scratch, "documents"),
                           PATH=os.path.join(home, ".local", "bin") + os.pathsep + os.environ.get("PATH", ""))
        environment.pop("DISPLAY", None)
        install = subprocess.run(["bash", os.path.join(source_dir, "tools", "install-files.sh"), build_dir, config],
                                 env=environment, capture_output=True, text=True)
        if install.returncode != 0:
            print(install.stdout + install.stderr)
            print("FAIL installing the build into the scratch home")
            return 1

        commands = []
        for document in DOCUMENTS:
            for number, command in documented_commands(os.path.join(source_dir, document)):
                where = f"{document}:{number}"
                missing = missing_script(command, source_dir)
                if missing is not None:
                    failures += 1
                    print(f"FAIL {where}: {command}\n     names {missing}, which does not exist")
                elif is_run(command):
                    commands.append((where, command))
                else:
                    print(f"ok   {where}: {command} (not run)")
        # The uninstall takes the commands away: it runs last.
        commands.sort(key=lambda entry: entry[1].startswith("bash tools/uninstall.sh"))
        if not any(command.startswith("scorchbox-render") for _, command in commands):
            print("FAIL no scorchbox-render command found in " + ", ".join(DOCUMENTS))
            return 1

        for where, command in commands:
            for name in input_files(command):
                target = os.path.join(work, os.path.expanduser(name))
                if not os.path.exists(target) and name.lower().endswith(".wav"):
                    write_tone(target)
            runnable = command
            if command.startswith("bash tools/"):
                runnable = "bash " + shlex.quote(os.path.join(source_dir, command.split()[1])) + \
                    command[len("bash " + command.split()[1]):]
            run = subprocess.run(["bash", "-c", runnable], cwd=work, env=environment, capture_output=True,
                                 text=True, timeout=120)
            if run.returncode == 0:
                print(f"ok   {where}: {command}")
            else:
                failures += 1
                print(f"FAIL {where}: {command}\n     exit {run.returncode}\n" +
                      "\n".join("     " + line for line in (run.stdout + run.stderr).splitlines()))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
