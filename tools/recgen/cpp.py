"""Stage 3 of the record generator: emit the C++ declarations, the pack,
unpack and visit bodies, and the type registry."""

from schema import RecordType, UnionType, INTEGERS

CTYPE = {'u8': 'uint8_t', 'i8': 'int8_t', 'u16': 'uint16_t', 'i16': 'int16_t',
         'u32': 'uint32_t', 'i32': 'int32_t'}
NO_BOUND = 'wire::kNoTextBound'


def member_type(t):
    if t.kind == 'scalar':
        return 'std::unique_ptr<UInt64Value>' if t.name == 'u64' else CTYPE[t.name]
    if t.kind == 'str':
        return 'std::string'
    if t.kind in ('record', 'union'):
        return 'std::unique_ptr<%s>' % t.name
    e = t.element
    if e.kind == 'record':
        return 'std::vector<std::unique_ptr<%s>>' % e.name
    if e.kind == 'str':
        return 'std::vector<std::string>'
    if e.name == 'u64':
        return 'std::vector<UInt64Value>'
    return 'std::vector<%s>' % CTYPE[e.name]


def initial(t):
    """Constructor initialiser of a member, or None for a default one."""
    if t.kind == 'scalar':
        return 'std::make_unique<UInt64Value>()' if t.name == 'u64' else '0'
    if t.kind in ('record', 'union'):
        return 'std::make_unique<%s>()' % t.name
    return None


def text_bound(t):
    return NO_BOUND if t.max_text is None else str(t.max_text)


TEXT_CHECK = {'after-length-room': 'wire::TextCheck::AfterLengthRoom',
              'before-writing': 'wire::TextCheck::BeforeWriting'}


def pack_text(family, member, t):
    return 'wire::PackText(buf, %s, %s, %s, %s)' % (
        member, text_bound(t), 'true' if t.empty_ok else 'false', TEXT_CHECK[family.text_checks])


def referenced(t):
    """Names of the types that a record or union holds."""
    exprs = [c.type for c in t.cases] if isinstance(t, UnionType) else [f.type for f in t.fields]
    out = set()
    for e in exprs:
        if e.kind in ('fixed', 'counted'):
            e = e.element
        if e.kind in ('record', 'union'):
            out.add(e.name)
    return out


class Emitter:
    def __init__(self, types):
        self.types = types

    # --- declarations -------------------------------------------------
    def declare(self, t):
        is_union = isinstance(t, UnionType)
        if is_union:
            operations = [
                'int32_t pack(int64_t selector, PackageBuffer& buf, uint32_t cutVer) const override;',
                'int32_t unpack(int64_t selector, PackageBuffer& buf, uint32_t cutVer) override;',
                'std::span<const UnionCase> cases() const override;',
                'bool visitCase(int64_t selector, FieldVisitor& visitor) override;']
            members = [(c.type, 'case%d' % c.selector) for c in t.cases]
        else:
            operations = [
                'int32_t pack(PackageBuffer& buf, uint32_t cutVer) const override;',
                'int32_t unpack(PackageBuffer& buf, uint32_t cutVer) override;',
                'void visitFields(FieldVisitor& visitor) override;']
            members = [(f.type, f.name) for f in t.fields]
        out = ['struct %s final : %s {' % (t.name, 'UnionRecord' if is_union else 'Record'),
               '    static constexpr uint32_t kNewest = %d;' % t.newest,
               '',
               '    %s();' % t.name,
               '    ~%s() override;' % t.name,
               '    const char* typeName() const override { return "%s"; }' % t.name,
               '    uint32_t newestVersion() const override { return kNewest; }']
        out += ['    ' + op for op in operations]
        out.append('')
        for ty, name in members:
            init = ' = 0' if ty.kind == 'scalar' and ty.name != 'u64' else ''
            out.append('    %s %s%s;' % (member_type(ty), name, init))
        out.append('};')
        if is_union:
            out.append('')
            out += ['template <> struct CaseSelector<&%s::case%d> { static constexpr int64_t value = %d; };'
                    % (t.name, c.selector, c.selector) for c in t.cases]
        return '\n'.join(out)

    # --- definitions --------------------------------------------------
    def define(self, t):
        if isinstance(t, UnionType):
            return self.define_union(t)
        return self.define_record(t)

    def constructor(self, name, members):
        inits = ['%s(%s)' % (m, i) for m, i in members if i and i != '0']
        if not inits:
            return '%s::%s() = default;\n%s::~%s() = default;' % (name, name, name, name)
        return '%s::%s()\n    : %s {}\n%s::~%s() = default;' % (
            name, name, ',\n      '.join(inits), name, name)

    def selector_expr(self, t, path):
        if len(path) == 1:
            return self.field_at(t, path[0]).name
        head = self.field_at(t, path[0])
        inner = self.field_at(self.types[head.type.name], path[1])
        return '(%s ? %s->%s : 0)' % (head.name, head.name, inner.name)

    def field_at(self, t, pos):
        return t.fields[pos - 1]

    def empty_fails(self, t, f):
        rules = t.family.fixed_empty_fails if f.type.kind == 'fixed' else t.family.counted_empty_fails
        return 'true' if f.type.element.element_kind() in rules else 'false'

    def pack_stmt(self, t, f):
        ty, n = f.type, f.name
        if ty.kind == 'scalar':
            if ty.name == 'u64':
                return 'wire::PackU64(buf, %s)' % n
            return None
        if ty.kind == 'str':
            return pack_text(t.family, n, ty)
        if ty.kind == 'record':
            return 'wire::PackMember(buf, %s, cut)' % n
        if ty.kind == 'union':
            return 'wire::PackUnion(buf, %s, %s, cut)' % (n, self.selector_expr(t, ty.selector))
        rules = '{cut}'
        if ty.element.kind == 'str':
            rules = '{cut, %s, %s}' % (text_bound(ty.element), TEXT_CHECK[t.family.text_checks])
        if 'length-first' in f.flags:
            return 'wire::PackFixedTextsLengthFirst(buf, %s, %d, %s)' % (n, ty.size, text_bound(ty.element))
        if ty.kind == 'fixed':
            return 'wire::PackFixed(buf, %s, %d, %s, %s)' % (n, ty.size, self.empty_fails(t, f), rules)
        count = self.field_at(t, ty.count_field).name
        return 'wire::PackCounted(buf, %s, wire::AsCount(%s), %d, %s, %s)' % (
            n, count, ty.size, self.empty_fails(t, f), rules)

    def unpack_stmt(self, t, f):
        ty, n = f.type, f.name
        if ty.kind == 'scalar':
            return 'wire::UnpackU64(buf, %s)' % n if ty.name == 'u64' else 'wire::UnpackInt(buf, %s)' % n
        if ty.kind == 'str':
            return 'wire::UnpackText(buf, %s)' % n
        if ty.kind == 'record':
            return 'wire::UnpackMember(buf, %s, cut)' % n
        if ty.kind == 'union':
            return 'wire::UnpackUnion(buf, %s, %s, cut)' % (n, self.selector_expr(t, ty.selector))
        if ty.kind == 'fixed':
            return 'wire::UnpackFixed(buf, %s, %d, {cut})' % (n, ty.size)
        count = self.field_at(t, ty.count_field).name
        return 'wire::UnpackCounted(buf, %s, wire::AsCount(%s), %d, {cut})' % (n, count, ty.size)

    @staticmethod
    def gated(since, stmt):
        cond = 'cut >= %d && ' % since if since > 1 else ''
        return 'if (%s(res = %s)) return res;' % (cond, stmt)

    def define_record(self, t):
        out = [self.constructor(t.name, [(f.name, initial(f.type)) for f in t.fields]), '']
        if not t.custom:
            out += self.record_pack(t) + [''] + self.record_unpack(t) + ['']
        out += self.record_visit(t)
        return '\n'.join(out)

    def pack_fields(self, t, indent):
        out = [indent + 'int32_t res = rc::kOk;']
        for f in t.fields:
            stmt = self.pack_stmt(t, f)
            if stmt is None:
                cond = 'if (cut >= %d) ' % f.since if f.since > 1 else ''
                out.append('%s%swire::PackInt(buf, %s);' % (indent, cond, f.name))
            else:
                out.append(indent + self.gated(f.since, stmt))
        out.append(indent + 'return res;')
        return out

    def record_pack(self, t):
        out = ['int32_t %s::pack(PackageBuffer& buf, uint32_t cutVer) const {' % t.name,
               '    [[maybe_unused]] const uint32_t cut = wire::ClampCut(cutVer, kNewest);']
        if not t.indicator:
            return out + self.pack_fields(t, '    ') + ['}']
        _, width, offset = t.indicator
        out.append('    const uint32_t start = buf.Position();')
        out.append('    // The indicator is filled in also when a later field fails.')
        out.append('    const int32_t fieldsResult = [&] {')
        out += self.pack_fields(t, '        ')
        out.append('    }();')
        out.append('    return wire::FillVersionIndicator(buf, start, %d, %d, cut, fieldsResult);'
                   % (offset, width))
        out.append('}')
        return out

    def record_unpack(self, t):
        # A record with a version indicator ignores the caller's cut-off.
        param = '/*cutVer*/' if t.indicator else 'cutVer'
        out = ['int32_t %s::unpack(PackageBuffer& buf, uint32_t %s) {' % (t.name, param)]
        if t.indicator:
            _, width, offset = t.indicator
            out.append('    // Decoded at the version the record declares, whatever the caller asked.')
            out.append('    uint32_t cut = 0;')
            out.append('    int32_t res = wire::PeekVersionIndicator(buf, %d, %d, %d, kNewest, cut);'
                       % (offset, width, t.base))
            out.append('    if (res) return res;')
        else:
            out.append('    [[maybe_unused]] const uint32_t cut = wire::ClampCut(cutVer, kNewest);')
            out.append('    int32_t res = rc::kOk;')
        for f in t.fields:
            out.append('    ' + self.gated(f.since, self.unpack_stmt(t, f)))
        out.append('    return res;')
        out.append('}')
        return out

    def field_info(self, t, f):
        ty = f.type
        max_text, empty_ok = 'wire::kNoTextBound', 'false'
        text = ty if ty.kind == 'str' else ty.element if ty.kind in ('fixed', 'counted') and ty.element.kind == 'str' else None
        if text is not None:
            max_text = text_bound(text)
            empty_ok = 'true' if text.empty_ok or ty.kind != 'str' else 'false'
        fixed = ty.size if ty.kind == 'fixed' else 0
        count = ty.count_field if ty.kind == 'counted' else 0
        bound = ty.size if ty.kind == 'counted' else 0
        counts = [g.type.size for g in t.fields if g.type.kind == 'counted' and g.type.count_field == f.pos]
        selects = any(g.type.kind == 'union' and g.type.selector == (f.pos,) for g in t.fields)
        return '{%d, "%s", %d, %s, %s, %d, %d, %d, %d, %s}' % (
            f.pos, f.name, f.since, max_text, empty_ok, fixed, count, bound,
            min(counts) if counts else 0, 'true' if selects else 'false')

    def visit_stmt(self, t, f, info):
        ty, n = f.type, f.name
        if ty.kind == 'scalar':
            return 'visitor.u64(%s, %s);' % (info, n) if ty.name == 'u64' else 'visitor.integer(%s, %s);' % (info, n)
        if ty.kind == 'str':
            return 'visitor.text(%s, %s);' % (info, n)
        if ty.kind == 'record':
            return '{ SlotOf<%s> slot(%s); visitor.record(%s, slot); }' % (ty.name, n, info)
        if ty.kind == 'union':
            path = ty.selector
            if len(path) == 1:
                sel = self.field_at(t, path[0]).name
            else:
                head = self.field_at(t, path[0])
                inner = self.field_at(self.types[head.type.name], path[1])
                sel = '%s ? IntRef(%s->%s) : IntRef(unset)' % (head.name, head.name, inner.name)
                return ('{ %s unset = 0; UnionSlotOf<%s> slot(%s); visitor.unionField(%s, slot, %s); }'
                        % (CTYPE[inner.type.name], ty.name, n, info, sel))
            return '{ UnionSlotOf<%s> slot(%s); visitor.unionField(%s, slot, %s); }' % (ty.name, n, info, sel)
        e = ty.element
        if e.kind == 'record':
            return '{ RecordListOf<%s> list(%s); visitor.records(%s, list); }' % (e.name, n, info)
        if e.kind == 'str':
            return 'visitor.texts(%s, %s);' % (info, n)
        if e.name == 'u64':
            return 'visitor.u64s(%s, %s);' % (info, n)
        return '{ IntListOf<%s> list(%s); visitor.integers(%s, list); }' % (CTYPE[e.name], n, info)

    def record_visit(self, t):
        out = ['void %s::visitFields(FieldVisitor& visitor) {' % t.name,
               '    static const FieldInfo kFields[] = {']
        out += ['        %s,' % self.field_info(t, f) for f in t.fields]
        out.append('    };')
        for i, f in enumerate(t.fields):
            out.append('    ' + self.visit_stmt(t, f, 'kFields[%d]' % i))
        out.append('}')
        return out

    def define_union(self, t):
        members = [('case%d' % c.selector, initial(c.type) if c.type.kind == 'scalar' and c.type.name == 'u64' else None)
                   for c in t.cases]
        out = [self.constructor(t.name, members), '']
        kinds = {'record': 'CaseKind::Record', 'int': 'CaseKind::Integer', 'u64': 'CaseKind::U64', 'str': 'CaseKind::Text'}
        out.append('std::span<const UnionCase> %s::cases() const {' % t.name)
        out.append('    static const UnionCase kCases[] = {')
        out += ['        {%d, %d, %s},' % (c.selector, c.since, kinds[c.type.element_kind()]) for c in t.cases]
        out.append('    };')
        out.append('    return kCases;')
        out.append('}')
        out.append('')
        for op in ('pack', 'unpack'):
            const = ' const' if op == 'pack' else ''
            out.append('int32_t %s::%s(int64_t selector, PackageBuffer& buf, uint32_t cutVer)%s {' % (t.name, op, const))
            out.append('    [[maybe_unused]] const uint32_t cut = wire::ClampCut(cutVer, kNewest);')
            out.append('    switch (selector) {')
            for c in t.cases:
                out.append('        case %d:' % c.selector)
                out.append('            return %s%s;' % ('cut < %d ? rc::kOk : ' % c.since if c.since > 1 else '',
                                                         self.case_stmt(op, c, t.family)))
            out.append('        default:')
            out.append('            return rc::kOk;')
            out.append('    }')
            out.append('}')
            out.append('')
        out.append('bool %s::visitCase(int64_t selector, FieldVisitor& visitor) {' % t.name)
        out.append('    switch (selector) {')
        for c in t.cases:
            info = '{%d, "case%d", %d, %s, %s}' % (
                c.selector, c.selector, c.since,
                text_bound(c.type) if c.type.kind == 'str' else NO_BOUND,
                'true' if c.type.kind == 'str' and c.type.empty_ok else 'false')
            out.append('        case %d: {' % c.selector)
            out.append('            static const FieldInfo kInfo%s;' % info)
            fake = type('F', (), {'type': c.type, 'name': 'case%d' % c.selector})
            out.append('            ' + self.visit_stmt(t, fake, 'kInfo'))
            out.append('            return true;')
            out.append('        }')
        out.append('        default:')
        out.append('            return false;')
        out.append('    }')
        out.append('}')
        return '\n'.join(out)

    def case_stmt(self, op, c, family):
        n, ty = 'case%d' % c.selector, c.type
        if ty.kind == 'record':
            return 'wire::PackMember(buf, %s, cut)' % n if op == 'pack' else 'wire::UnpackCase(buf, %s, cut)' % n
        if ty.kind == 'str':
            if op == 'pack':
                return pack_text(family, n, ty)
            return 'wire::UnpackText(buf, %s)' % n
        if ty.name == 'u64':
            return 'wire::PackU64(buf, %s)' % n if op == 'pack' else 'wire::UnpackU64(buf, %s)' % n
        return 'wire::PackInt(buf, %s)' % n if op == 'pack' else 'wire::UnpackInt(buf, %s)' % n
