"""Stage 1 and 2 of the record generator: parse the schema files into typed
objects and check that the model holds together."""

import os
import re
from dataclasses import dataclass, field
from typing import Optional

SCALARS = {'u8': 1, 'i8': 1, 'u16': 2, 'i16': 2, 'u32': 4, 'i32': 4, 'u64': 8}
INTEGERS = {k for k in SCALARS if k != 'u64'}
ELEMENT_KINDS = ('record', 'u64', 'str')


def strip_comment(line):
    """A comment starts with # at the start of a line or after a blank."""
    return re.sub(r'(^|\s)#.*', '', line)


class SchemaError(Exception):
    pass


@dataclass
class TypeExpr:
    kind: str                          # scalar, str, record, union, fixed, counted
    name: str = ''                     # scalar name, record or union name
    max_text: Optional[int] = None     # str: largest text length, None = unbounded
    empty_ok: bool = False             # str
    selector: tuple = ()               # union: path to the selecting integer field
    element: Optional['TypeExpr'] = None
    size: int = 0                      # fixed array size or counted bound
    count_field: int = 0               # counted array

    def element_kind(self):
        """record, u64, str or int, for array elements and union cases."""
        if self.kind == 'record':
            return 'record'
        if self.kind == 'str':
            return 'str'
        if self.kind == 'scalar':
            return 'u64' if self.name == 'u64' else 'int'
        raise SchemaError('not an element type')


@dataclass
class Field:
    pos: int
    type: TypeExpr
    since: int
    name: str
    flags: set
    line: int


@dataclass
class Case:
    selector: int
    type: TypeExpr
    since: int
    line: int


TEXT_CHECKS = ('after-length-room', 'before-writing')


@dataclass
class Family:
    name: str
    fixed_empty_fails: set
    counted_empty_fails: set
    text_checks: str                   # one of TEXT_CHECKS


@dataclass
class RecordType:
    name: str
    newest: int
    family: Family
    source: str
    line: int
    fields: list = field(default_factory=list)
    indicator: Optional[tuple] = None  # (path, width, offset)
    custom: bool = False

    @property
    def base(self):
        return min(f.since for f in self.fields)


@dataclass
class UnionType:
    name: str
    newest: int
    family: Family
    source: str
    line: int
    cases: list = field(default_factory=list)


IDENT = r'[A-Za-z_][A-Za-z0-9_]*'
ELEM_RE = re.compile(r'^(?P<elem>.+?)\[(?:(?P<fixed>\d+)|#(?P<count>\d+)<=(?P<bound>\d+))\]$')
STR_RE = re.compile(r'^str(?:\((?P<max>\d+)\))?(?P<opt>\?)?$')
UNION_RE = re.compile(r'^(?P<name>' + IDENT + r')\(#(?P<path>\d+(?:\.\d+)*)\)$')


def parse_type(text, where):
    m = ELEM_RE.match(text)
    if m:
        elem = parse_type(m.group('elem'), where)
        if elem.kind not in ('scalar', 'str', 'record'):
            raise SchemaError('%s: arrays hold scalars, strings or records' % where)
        if m.group('fixed'):
            return TypeExpr('fixed', element=elem, size=int(m.group('fixed')))
        return TypeExpr('counted', element=elem, size=int(m.group('bound')),
                        count_field=int(m.group('count')))
    if text in SCALARS:
        return TypeExpr('scalar', name=text)
    m = STR_RE.match(text)
    if m:
        return TypeExpr('str', max_text=int(m.group('max')) if m.group('max') else None,
                        empty_ok=bool(m.group('opt')))
    m = UNION_RE.match(text)
    if m:
        return TypeExpr('union', name=m.group('name'),
                        selector=tuple(int(p) for p in m.group('path').split('.')))
    if re.fullmatch(IDENT, text):
        return TypeExpr('record', name=text)
    raise SchemaError('%s: cannot read type "%s"' % (where, text))


def parse_families(path):
    families = {}
    for no, raw in enumerate(open(path, encoding='utf-8'), 1):
        line = strip_comment(raw).split()
        if not line:
            continue
        where = '%s:%d' % (path, no)
        if line[0] != 'family' or len(line) != 5:
            raise SchemaError('%s: expected "family NAME fixed=... counted=... text-checks=..."'
                              % where)
        rules = {}
        for item in line[2:]:
            key, _, value = item.partition('=')
            if key == 'text-checks' and value in TEXT_CHECKS:
                rules[key] = value
                continue
            kinds = set(value.split(',')) if value else set()
            if key not in ('fixed', 'counted') or not kinds <= set(ELEMENT_KINDS):
                raise SchemaError('%s: bad rule "%s"' % (where, item))
            rules[key] = kinds
        if set(rules) != {'fixed', 'counted', 'text-checks'}:
            raise SchemaError('%s: each of fixed, counted and text-checks once' % where)
        families[line[1]] = Family(line[1], rules['fixed'], rules['counted'], rules['text-checks'])
    return families


def parse_file(path, families, types):
    family = None
    current = None
    for no, raw in enumerate(open(path, encoding='utf-8'), 1):
        words = strip_comment(raw).split()
        if not words:
            continue
        where = '%s:%d' % (path, no)
        head = words[0]
        if head == 'family':
            if words[1] not in families:
                raise SchemaError('%s: unknown family %s' % (where, words[1]))
            family = families[words[1]]
            continue
        if head in ('record', 'union'):
            if family is None:
                raise SchemaError('%s: type before the family line' % where)
            if len(words) < 3 or not words[2].startswith('v'):
                raise SchemaError('%s: expected "%s NAME vN"' % (where, head))
            name, newest = words[1], int(words[2][1:])
            if name in types:
                raise SchemaError('%s: %s defined twice' % (where, name))
            if head == 'union':
                current = UnionType(name, newest, family, path, no)
            else:
                current = RecordType(name, newest, family, path, no)
                rest = words[3:]
                while rest:
                    if rest[0] == 'custom':
                        current.custom = True
                        rest = rest[1:]
                    elif rest[0] == 'indicator' and len(rest) >= 5 and rest[3] == 'at':
                        path_ = tuple(int(p) for p in rest[1].split('.'))
                        width = {'u8': 1, 'u16': 2}.get(rest[2])
                        if not width:
                            raise SchemaError('%s: an indicator is u8 or u16' % where)
                        current.indicator = (path_, width, int(rest[4]))
                        rest = rest[5:]
                    else:
                        raise SchemaError('%s: cannot read "%s"' % (where, ' '.join(rest)))
            types[name] = current
            continue
        if current is None:
            raise SchemaError('%s: field outside a type' % where)
        if len(words) < 3 or not words[2].startswith('@'):
            raise SchemaError('%s: expected "N TYPE @SINCE [name] [!flag]"' % where)
        pos, texpr, since = int(words[0]), parse_type(words[1], where), int(words[2][1:])
        extra = words[3:]
        flags = {w[1:] for w in extra if w.startswith('!')}
        names = [w for w in extra if not w.startswith('!')]
        if isinstance(current, UnionType):
            if names or flags:
                raise SchemaError('%s: a union case takes no name or flag' % where)
            current.cases.append(Case(pos, texpr, since, no))
        else:
            name = names[0] if names else 'f%d' % pos
            current.fields.append(Field(pos, texpr, since, name, flags, no))


def load(schema_dir):
    families = parse_families(os.path.join(schema_dir, 'families.rec'))
    types = {}
    for root, _, files in sorted(os.walk(schema_dir)):
        for f in sorted(files):
            if f.endswith('.rec') and f != 'families.rec':
                parse_file(os.path.join(root, f), families, types)
    check(types)
    return types


def resolve_integer(types, record, path, where):
    """The integer field that a selector or indicator path leads to."""
    rec = record
    for i, pos in enumerate(path):
        fields = {f.pos: f for f in rec.fields}
        if pos not in fields:
            raise SchemaError('%s: no field %d in %s' % (where, pos, rec.name))
        f = fields[pos]
        if i == len(path) - 1:
            if f.type.kind != 'scalar' or f.type.name not in INTEGERS:
                raise SchemaError('%s: field %d of %s is not an integer' % (where, pos, rec.name))
            return f
        if f.type.kind != 'record' or not isinstance(types.get(f.type.name), RecordType):
            raise SchemaError('%s: field %d of %s is not a record' % (where, pos, rec.name))
        rec = types[f.type.name]


def check(types):
    for t in types.values():
        where = '%s:%d' % (t.source, t.line)
        if isinstance(t, UnionType):
            sels = [c.selector for c in t.cases]
            if sels != sorted(set(sels)):
                raise SchemaError('%s: union cases must ascend and be unique' % where)
            for c in t.cases:
                check_ref(types, c.type, '%s:%d' % (t.source, c.line))
                if c.type.kind not in ('scalar', 'str', 'record'):
                    raise SchemaError('%s:%d: a case is a record, scalar or string' % (t.source, c.line))
            continue
        if [f.pos for f in t.fields] != list(range(1, len(t.fields) + 1)):
            raise SchemaError('%s: field positions must run 1, 2, 3...' % where)
        names = [f.name for f in t.fields]
        if len(names) != len(set(names)):
            raise SchemaError('%s: field names repeat' % where)
        for f in t.fields:
            fw = '%s:%d' % (t.source, f.line)
            check_ref(types, f.type, fw)
            earlier = {g.pos: g for g in t.fields if g.pos < f.pos}
            if f.type.kind == 'counted':
                c = earlier.get(f.type.count_field)
                if not c or c.type.kind != 'scalar' or c.type.name not in INTEGERS:
                    raise SchemaError('%s: count field must be an earlier integer field' % fw)
            if f.type.kind == 'union':
                if len(f.type.selector) == 1 and f.type.selector[0] not in earlier:
                    raise SchemaError('%s: selector must be an earlier field' % fw)
                resolve_integer(types, t, f.type.selector, fw)
            if f.flags - {'length-first'}:
                raise SchemaError('%s: unknown flag' % fw)
            if 'length-first' in f.flags and not (f.type.kind == 'fixed' and f.type.element.kind == 'str'):
                raise SchemaError('%s: length-first applies to fixed string arrays' % fw)
        if t.indicator:
            resolve_integer(types, t, t.indicator[0], where)


def check_ref(types, texpr, where):
    if texpr.kind in ('fixed', 'counted'):
        return check_ref(types, texpr.element, where)
    if texpr.kind == 'record' and not isinstance(types.get(texpr.name), RecordType):
        raise SchemaError('%s: unknown record %s' % (where, texpr.name))
    if texpr.kind == 'union' and not isinstance(types.get(texpr.name), UnionType):
        raise SchemaError('%s: unknown union %s' % (where, texpr.name))
