#!/usr/bin/env python3
# Writes the table and view columns named by the schema inventory (one "database table column" line
# each) to tests/platform/db/data/inventory_columns.txt, which the shipped-schema test checks against
# schema/. Run again when the inventory changes:
#   scripts/inventory_columns.py ../shared/schema-inventory.md
import re
import sys

DBS = {'1': 'vrcfg', '2': 'vrLan', '3': 'tmpvr', '4': 'dbmng', '5': 'tmpvr'}
COL = re.compile(r'`([A-Za-z_][A-Za-z0-9_]*)`')


def main(path, out):
    lines = open(path, encoding='utf-8').read().split('\n')
    sets, entries, db, cur = {}, [], None, None
    for i, l in enumerate(lines):
        m = re.match(r'^## (\d)\. ', l)
        if m:
            db, cur = DBS.get(m.group(1)), None
        m = re.match(r'^\*\*Set (\w),', l)
        if m:
            j = i + 1
            while not lines[j].strip():
                j += 1
            sets[m.group(1)] = COL.findall(lines[j])
        m = re.match(r'^\*\*Set T, tree table\*\* \(Part 3\.101\): (.*?);', l)
        if m:
            sets['T'] = COL.findall(m.group(1))
        m = re.match(r'^### `(\w+)`', l)
        if m and db:
            cur = [db, m.group(1), [], None, False]
            entries.append(cur)
        if cur is None:
            continue
        if l.startswith('- Columns:') or l.startswith('- Columns read:'):
            body = l.split(':', 1)[1]
            s = re.search(r'set (\w) \(see', body)
            if s:
                cur[2] = sets[s.group(1)] + COL.findall(body.split('plus', 1)[1] if 'plus' in body else '')
            elif body.strip().startswith('as `'):
                cur[3] = COL.findall(body)[0]
            elif 'none named' not in body:
                cur[2] = COL.findall(body)
        elif l.startswith('- Note:') and 'tree table (3.101)' in l:
            cur[4] = True
    by_name = {}
    for e in entries:
        by_name.setdefault(e[1], []).append(e)
    rows = set()
    for db, name, cols, same_as, tree in entries:
        if same_as:
            src = [e for e in by_name[same_as] if e is not None and not (e[0] == db and e[1] == name)]
            cols = src[0][2] if src else []
        if tree:
            cols = cols + sets['T'][:5]
        rows.add((db, name, '*'))  # the table or view itself
        for c in cols:
            rows.add((db, name, c))
    with open(out, 'w', encoding='utf-8') as f:
        f.write('# database table-or-view column, drawn from the schema inventory by scripts/inventory_columns.py\n')
        for r in sorted(rows, key=lambda r: (r[0], r[1].lower(), r[2] != '*', r[2].lower())):
            f.write(' '.join(r) + '\n')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else 'tests/platform/db/data/inventory_columns.txt')
