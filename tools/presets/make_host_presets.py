#!/usr/bin/env python3
"""Turns the factory presets (.kvp) into the preset formats hosts list.

For every preset below the source folder it writes
  - an LV2 preset (pset:Preset) into one preset bundle, whose state is the
    plug-in's state chunk, Base64-encoded under the property the plug-in's LV2
    wrapper stores and restores its state with;
  - a VST3 preset file <Folder>/<Preset>.vstpreset: Steinberg's preset file
    format (header, class ID, chunk list) whose component state is the same
    state chunk.

The state chunk is built like the plug-in's host state: the preset element
with the .kvp's attribute texts unchanged (so every value is bit-exact), isHQ 0
and no editor size (a restore keeps the current size), on one line, in the
binary envelope "VC2!" + length + text + zero byte.

Usage: make_host_presets.py --source DIR --lv2 BUNDLE --vst3 DIR
                            [--plugin-uri URI] [--class-id HEX32]
"""

import argparse
import pathlib
import shutil
import struct
import sys
import urllib.parse
import xml.etree.ElementTree as ElementTree

TAG = "Scorchbox_Preset"
# Attributes of the preset element, in the order the plug-in writes them.
ELEMENT_ATTRIBUTES = ["presetName", "majorVersion", "minorVersion", "revisionVersion",
                      "Power", "Gain", "Bass", "Mid", "Treble", "Volume", "InputGain",
                      "OutputGain", "Mix", "HQ", "NoiseGate", "CircuitType"]
STATE_MAGIC = 0x21324356
DEFAULT_PLUGIN_URI = "https://korvinate.com/plugins/scorchbox"
# The processor class of the VST3 module (what hosts list as its class ID).
DEFAULT_CLASS_ID = "ABCDEF019182FAEB4B72766E6D48444D"


def xml_attribute_text(text):
    """An attribute value escaped as the framework's XML writer escapes it."""
    out = []
    for c in text:
        if c == "&":
            out.append("&amp;")
        elif c == '"':
            out.append("&quot;")
        elif c == "<":
            out.append("&lt;")
        elif c == ">":
            out.append("&gt;")
        elif c == "'":
            out.append("&apos;")
        elif ord(c) < 32 or c == "\x7f":
            out.append("&#%d;" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def read_preset(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != TAG:
        raise ValueError("%s: root element is <%s>, not <%s>" % (path, root.tag, TAG))
    missing = [name for name in ELEMENT_ATTRIBUTES if name not in root.attrib]
    if missing:
        raise ValueError("%s: missing attributes %s" % (path, ", ".join(missing)))
    return root.attrib


def state_chunk(attributes):
    """The plug-in's host state for a preset: single-line XML in its envelope."""
    pairs = [(name, attributes[name]) for name in ELEMENT_ATTRIBUTES] + [("isHQ", "0.0")]
    element = "<" + TAG + "".join(' %s="%s"' % (n, xml_attribute_text(v)) for n, v in pairs) + "/>"
    text = ('<?xml version="1.0" encoding="UTF-8"?> ' + element).encode("utf-8")
    return struct.pack("<II", STATE_MAGIC, len(text)) + text + b"\0"


def vstpreset(class_id, component_state):
    """A VST3 preset file holding one component state."""
    header_size = 4 + 4 + 32 + 8
    list_offset = header_size + len(component_state)
    out = b"VST3" + struct.pack("<i", 1) + class_id.encode("ascii") + struct.pack("<q", list_offset)
    out += component_state
    out += b"List" + struct.pack("<i", 1)
    out += b"Comp" + struct.pack("<qq", header_size, len(component_state))
    return out


def turtle_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def preset_uri(plugin_uri, relative):
    return plugin_uri + "/presets/" + urllib.parse.quote(relative.as_posix())


def lv2_preset_ttl(plugin_uri, uri, label, state):
    return ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
            "<%s>\n"
            "\ta pset:Preset ;\n"
            "\tlv2:appliesTo <%s> ;\n"
            "\trdfs:label %s ;\n"
            "\tstate:state [\n"
            "\t\t<%s:StateString> %s\n"
            "\t] .\n") % (uri, plugin_uri, turtle_string(label), plugin_uri,
                         turtle_string(base64_juce(state)))


def base64_juce(data):
    """The framework's MemoryBlock::toBase64Encoding: "<size>." then its own
    6-bit alphabet, least significant bits first."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = len(data) * 8
    out = [str(len(data)), "."]
    for bit in range(0, bits, 6):
        value = 0
        for i in range(6):
            b = bit + i
            if b < bits and data[b // 8] & (1 << (b % 8)):
                value |= 1 << i
        out.append(alphabet[value])
    return "".join(out)


def generate(source, lv2_bundle, vst3_folder, plugin_uri, class_id):
    presets = sorted(p.relative_to(source) for p in source.rglob("*.kvp"))
    if not presets:
        sys.exit("no .kvp presets below %s" % source)
    for folder in (lv2_bundle, vst3_folder):
        if folder.exists():
            shutil.rmtree(folder)
        folder.mkdir(parents=True)

    manifest = ["@prefix lv2: <http://lv2plug.in/ns/lv2core#> .",
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .",
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .", ""]
    for number, relative in enumerate(presets, 1):
        state = state_chunk(read_preset(source / relative))
        stem = relative.with_suffix("")
        label = stem.as_posix()
        uri = preset_uri(plugin_uri, stem)
        ttl = "preset%02d.ttl" % number
        (lv2_bundle / ttl).write_text(lv2_preset_ttl(plugin_uri, uri, label, state), encoding="utf-8")
        manifest += ["<%s>" % uri, "\ta pset:Preset ;", "\tlv2:appliesTo <%s> ;" % plugin_uri,
                     "\trdfs:label %s ;" % turtle_string(label), "\trdfs:seeAlso <%s> ." % ttl, ""]
        target = vst3_folder / relative.with_suffix(".vstpreset")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(vstpreset(class_id, state))
    (lv2_bundle / "manifest.ttl").write_text("\n".join(manifest), encoding="utf-8")
    return len(presets)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, type=pathlib.Path, help="folder of .kvp presets")
    parser.add_argument("--lv2", required=True, type=pathlib.Path, help="LV2 preset bundle to write")
    parser.add_argument("--vst3", required=True, type=pathlib.Path, help="folder for the .vstpreset files")
    parser.add_argument("--plugin-uri", default=DEFAULT_PLUGIN_URI)
    parser.add_argument("--class-id", default=DEFAULT_CLASS_ID)
    args = parser.parse_args()
    if len(args.class_id) != 32:
        sys.exit("--class-id needs 32 hexadecimal digits")
    count = generate(args.source, args.lv2, args.vst3, args.plugin_uri, args.class_id.upper())
    print("host presets: %d LV2 presets in %s, %d VST3 presets in %s" % (count, args.lv2, count, args.vst3))


if __name__ == "__main__":
    main()
