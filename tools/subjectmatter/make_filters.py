#!/usr/bin/env python3
"""Writes the subject-matter category files of every region that has a section-title file.

For each region (system/<XX>-NodeTitle.xml) and category the file lists, below one group element
per module, the tag names of the sections the category hides. The module-1 and ICH section lists
decide what a category keeps:
  admin                   module 1 without its promotional-material sections
  CMC                     module 3 and the quality overall summary (2.3)
  nonclinical             module 4, the nonclinical overview (2.4) and summaries (2.6)
  clinical                module 5, the clinical overview (2.5) and summaries (2.7)
  promotionalmaterial     the promotional-material sections of module 1 (US 1.15)
The containers of a kept section (the regional root of module 1, the module-2 root) are never
listed. Run from the repository root: python3 tools/subjectmatter/make_filters.py
"""
import glob
import os
import re

SYSTEM = "system"
OUT = os.path.join(SYSTEM, "SubjectMatterFilterFiles")
M2_ROOT = "m2-common-technical-document-summaries"
# Module-1 containers: the regional roots and module nodes that hold the numbered sections.
M1_CONTAINER = re.compile(r"^(m1|m1-regional|m1-administrative-information-and-prescribing-information|"
                          r"m1-(eu|au|ch|gc|za|th)|m1-tw-regional|universal|document|admin|specific)$")


def section_names(path):
    text = open(path, encoding="utf-8").read()
    names = []
    for n in re.findall(r"^\s*<([^\s/>!?]+)[\s>]", text, re.M):
        if n == "node-titles" or ":" in n or "envelope" in n or n in names:
            continue
        names.append(n)
    return names


def module_of(name):
    m = re.match(r"^m([1-5])(?:-|$)", name)
    return int(m.group(1)) if m else 1


def kept(category, name):
    mod = module_of(name)
    if category in ("admin", "promotionalmaterial"):
        if mod != 1:
            return False
        promo = name.startswith("m1-15")
        if M1_CONTAINER.match(name):
            return True
        return promo if category == "promotionalmaterial" else not promo
    own = {"CMC": (3, ("m2-3",)), "nonclinical": (4, ("m2-4", "m2-6")), "clinical": (5, ("m2-5", "m2-7"))}[category]
    if mod == own[0]:
        return True
    if mod == 2:
        return name == M2_ROOT or any(name == p or name.startswith(p + "-") for p in own[1])
    return False


def write(region, category, names):
    groups = {m: [] for m in range(1, 6)}
    for n in names:
        if not kept(category, n):
            groups[module_of(n)].append(n)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<subject-matter-filter region="%s" category="%s">' % (region, category)]
    for m in range(1, 6):
        lines.append("  <module-%d>" % m)
        lines += ["    <%s/>" % n for n in groups[m]]
        lines.append("  </module-%d>" % m)
    lines.append("</subject-matter-filter>")
    folder = os.path.join(OUT, region)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, category + ".xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    for path in sorted(glob.glob(os.path.join(SYSTEM, "*-NodeTitle.xml"))):
        region = os.path.basename(path).split("-")[0].lower()
        names = section_names(path)
        for category in ("admin", "CMC", "nonclinical", "clinical", "promotionalmaterial"):
            write(region, category, names)


if __name__ == "__main__":
    main()
