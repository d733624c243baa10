#!/usr/bin/env python3
"""Builds the default section-filter settings files from the node-title files.

Each region's file lists the five modules and below them every section element of that region's
node-title file with its title. The module-1 group is the element the trees show as module 1 of
the region (its regional module-1 element); modules 2 to 5 are the ICH module elements.

Sections nest as the ICH DTD (system/DTDFile/ich-ectd-3-2.dtd) nests them; module-1 sections,
which follow regional DTDs, nest by their section numbers ("m1-3-1-..." below "m1-3-..."). The
unnumbered regional sections ("form", "pi-doc", "specific") sit below the section that holds them.
A section renamed in the region's history (UserSettings.xml, <XX_SECTION_CHANGE_HISTORY>) appears
once, under its newer name, with the older name in "changefrom".

Taiwan has two files: "-TW" for backbones written in big5, whose module-1 element names are
Chinese, and "-EN" for the English names; a section known under both names appears in each file
under the name of that file's language only. Run it again whenever a node-title file changes:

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

# The element each region's trees show as module 1.
MODULE1 = {
    "US": "m1-regional", "EU": "m1-eu", "CH": "m1-ch", "ZA": "m1-za", "GC": "m1-gc",
    "CA": "m1-administrative-and-product-information", "JP": "m1", "AU": "m1-au", "TH": "m1-th",
    "TW": "m1-tw-regional",
}

# Unnumbered regional sections: element -> the section that holds it (None: module 1 itself,
# for a section that occurs below many module-1 sections).
UNNUMBERED = {
    "US": {"form": "m1-1-forms"},
    "EU": {"pi-doc": "m1-3-1-spc-label-pl", "specific": None},
    "GC": {"pi-doc": None, "specific": None},
}

SECTION = re.compile(r"^m[1-5](-|$)")
CJK = re.compile(r"[\u3400-\u9fff]")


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


def read_ich_parents():
    """Element -> parent element of the module 2-5 sections of the ICH DTD."""
    with open(os.path.join(SYSTEM, "DTDFile", "ich-ectd-3-2.dtd"), encoding="utf-8") as f:
        text = f.read()
    parents = {}
    for name, model in re.findall(r"<!ELEMENT\s+(\S+)\s+(\(.*?\))\s*>", text, re.S):
        if not re.match(r"^m[2-5]-", name):
            continue
        for child in re.findall(r"[A-Za-z][\w.:-]*", model):
            if SECTION.match(child):
                parents.setdefault(child, name)
    return parents


def language_variants(titles, file_name):
    """For Taiwan: the names not meant for the file's language (a section known under an English
    and a Chinese name keeps only the one of the file)."""
    if not file_name.startswith("TW_"):
        return set()
    chinese = file_name.endswith("-TW.xml")
    keys_cjk = {section_key(n) for n, _ in titles if CJK.search(n)}
    drop = set()
    for n, _ in titles:
        is_cjk = bool(CJK.search(n))
        if chinese and not is_cjk and section_key(n) in keys_cjk and n.startswith("m1-"):
            drop.add(n)
        if not chinese and is_cjk:
            drop.add(n)
    return drop


def read_history(region):
    tree = ET.parse(os.path.join(SYSTEM, "UserSettings.xml"))
    hist = tree.getroot().find(f"{region}_SECTION_CHANGE_HISTORY")
    renames = {}
    if hist is not None:
        for c in hist:
            renames[c.get("to")] = c.get("from")
    return renames


def build(region, file_name, ich_parents):
    titles = read_titles(region)
    renames = read_history(region)
    older = set(renames.values())
    dropped = language_variants(titles, file_name)
    title_of = dict(titles)
    root = ET.Element("section-filter-settings")
    module_names = [MODULE1[region]] + MODULES[1:]
    for new, old in renames.items():
        if old in module_names:
            module_names[module_names.index(old)] = new
    elements = {}
    groups = {}
    for i, m in enumerate(module_names):
        title = title_of.get(m, f"{i + 1} Module {i + 1}")
        if not title.startswith(str(i + 1)):
            raise SystemExit(f"{region}: the title of module {i + 1} ({m}) does not begin with {i + 1}")
        attrs = {"filtered": "1", "title": title}
        if m in renames:
            attrs["changefrom"] = renames[m]
        groups[i + 1] = elements[m] = ET.SubElement(root, m, attrs)
    by_key = {}
    later = []
    for name, title in titles:
        if name in UNNUMBERED.get(region, {}):
            later.append((name, title))
            continue
        if not SECTION.match(name) or name in elements or name in older or name in dropped:
            continue
        if name in MODULES:  # the ICH module-1 element of a region whose trees show another one
            continue
        module = int(name[1])
        key = section_key(name)
        parent = groups[module]
        if module > 1 and ich_parents.get(name) in elements:
            parent = elements[ich_parents[name]]
        elif module > 1 and name in ich_parents:
            raise SystemExit(f"{region}: {name} is listed before its parent {ich_parents[name]}")
        else:
            for n in range(len(key) - 1, 1, -1):
                if key[:n] in by_key:
                    parent = by_key[key[:n]]
                    break
        attrs = {"filtered": "1", "title": title}
        if name in renames:
            attrs["changefrom"] = renames[name]
        el = elements[name] = ET.SubElement(parent, name, attrs)
        by_key.setdefault(key, el)
    for name, title in later:
        holder = UNNUMBERED[region][name]
        parent = elements[holder] if holder else groups[1]
        elements[name] = ET.SubElement(parent, name, {"filtered": "1", "title": title})
    ET.indent(root, "  ")
    return ET.ElementTree(root)


def main():
    os.makedirs(OUT, exist_ok=True)
    ich_parents = read_ich_parents()
    for region, names in FILES.items():
        for n in names:
            tree = build(region, n, ich_parents)
            tree.write(os.path.join(OUT, n), encoding="UTF-8", xml_declaration=True)
            print(f"{n}: {sum(1 for _ in tree.getroot().iter()) - 1} sections")


if __name__ == "__main__":
    sys.exit(main())
