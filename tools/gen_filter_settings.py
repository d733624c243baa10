#!/usr/bin/env python3
"""Builds the default section-filter settings files from the node-title files.

Each region's file lists the five modules and, nested by their section numbers, every section
element of that region's node-title file with its title. A section renamed in the region's
history (UserSettings.xml, <XX_SECTION_CHANGE_HISTORY>) appears once, under its newer name, with
the older name in "changefrom". Run it again whenever a node-title file changes:

    tools/gen_filter_settings.py            # writes system/SectionFilterSettingsFile/*.xml
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SYSTEM = os.path.join(ROOT, "system")
OUT = os.path.join(SYSTEM, "SectionFilterSettingsFile")

MODULES = [
    "m1-administrative-information-and-prescribing-information",
    "m2-common-technical-document-summaries",
    "m3-quality",
    "m4-nonclinical-study-reports",
    "m5-clinical-study-reports",
]

# region code -> output file names
FILES = {
    "US": ["US_FiltersSettings.xml"], "EU": ["EU_FiltersSettings.xml"], "CH": ["CH_FiltersSettings.xml"],
    "ZA": ["ZA_FiltersSettings.xml"], "GC": ["GC_FiltersSettings.xml"], "CA": ["CA_FiltersSettings.xml"],
    "JP": ["JP_FiltersSettings.xml"], "AU": ["AU_FiltersSettings.xml"], "TH": ["TH_FiltersSettings.xml"],
    "TW": ["TW_FiltersSettings-TW.xml", "TW_FiltersSettings-EN.xml"],
}

SECTION = re.compile(r"^m[1-5](-|$)")


def local(tag):
    return tag.split("}", 1)[-1]


def section_key(name):
    tokens = name.split("-")
    key = [tokens[0]]
    for t in tokens[1:]:
        if t.isdigit() or (len(t) == 1 and t.isalpha()):
            key.append(t)
        else:
            break
    return tuple(key)


def read_titles(region):
    tree = ET.parse(os.path.join(SYSTEM, f"{region}-NodeTitle.xml"))
    titles = []
    for child in tree.getroot():
        if not isinstance(child.tag, str):
            continue
        name = local(child.tag)
        if ":" in child.tag and "}" not in child.tag:
            name = child.tag
        titles.append((name, (child.text or "").strip()))
    return titles


def read_history(region):
    tree = ET.parse(os.path.join(SYSTEM, "UserSettings.xml"))
    hist = tree.getroot().find(f"{region}_SECTION_CHANGE_HISTORY")
    renames = {}
    if hist is not None:
        for c in hist:
            renames[c.get("to")] = c.get("from")
    return renames


def build(region):
    titles = read_titles(region)
    renames = read_history(region)
    older = set(renames.values())
    title_of = dict(titles)
    root = ET.Element("section-filter-settings")
    groups = {}
    module_names = list(MODULES)
    for new, old in renames.items():
        if old in module_names:
            module_names[module_names.index(old)] = new
    for i, m in enumerate(module_names):
        attrs = {"filtered": "1", "title": title_of.get(m, f"{i + 1} Module {i + 1}")}
        if m in renames:
            attrs["changefrom"] = renames[m]
        groups[i + 1] = ET.SubElement(root, m, attrs)
    by_key = {}
    for name, title in titles:
        if not SECTION.match(name) or name in MODULES or name in module_names or name in older:
            continue
        module = int(name[1])
        key = section_key(name)
        parent = groups[module]
        for n in range(len(key) - 1, 1, -1):
            if key[:n] in by_key:
                parent = by_key[key[:n]]
                break
        attrs = {"filtered": "1", "title": title}
        if name in renames:
            attrs["changefrom"] = renames[name]
        el = ET.SubElement(parent, name, attrs)
        by_key.setdefault(key, el)
    ET.indent(root, "  ")
    return ET.ElementTree(root)


def main():
    os.makedirs(OUT, exist_ok=True)
    for region, names in FILES.items():
        tree = build(region)
        for n in names:
            tree.write(os.path.join(OUT, n), encoding="UTF-8", xml_declaration=True)
            print(f"{n}: {sum(1 for _ in tree.getroot().iter()) - 1} sections")


if __name__ == "__main__":
    sys.exit(main())
