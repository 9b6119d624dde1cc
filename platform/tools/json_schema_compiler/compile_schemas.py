#!/usr/bin/env python3
"""Compiles extension API schema files into a generated schema table.

Each schema file holds a JSON list of one namespace object (comments in the
// and /* */ forms are allowed and stripped). The files are checked against
the schema dialect, minified, and written as one C++ header and source pair:
a constexpr std::array of {name, schema} entries sorted by the bytes of the
name, with GeneratedSchemaLookup(), GeneratedSchemaRange(),
GeneratedSchemaGet() and GeneratedSchemaTable() in the given C++ namespace.

Fails, naming the file and the JSON path, on a key the dialect does not know
for that kind of object, a namespace named twice (across every table given),
a type id not qualified by its namespace or defined twice, a $ref that names
no type of any table, an "optional" that is not a boolean, an enum that is
not a non-empty list of distinct strings, "minimum" or "maximum" on anything
but an integer or number (or a minimum above the maximum), an empty
"choices", a "returns_async" not named "callback" or without a parameters
array, and a member or property name given twice.

  compile_schemas.py --header didive/common/extensions/api/generated_schemas.h
      --namespace extensions::didive_api --output-dir OUT
      a.json b.json ... [--also c.json ...]

--also names the schema files of the other tables: they are checked for
namespace uniqueness and resolve $refs, but are not written.
"""

import argparse
import json
import math
import os
import re
import sys

VALUE_TYPES = frozenset([
    'string', 'integer', 'number', 'boolean', 'object', 'array', 'any',
    'binary', 'function'
])

# Keys of a value (a parameter, a property, an array's items, a choice, the
# value of additionalProperties).
VALUE_KEYS = frozenset([
    'type', '$ref', 'choices', 'optional', 'description', 'deprecated', 'enum',
    'properties', 'additionalProperties', 'items', 'minimum', 'maximum',
    'nodoc'
])
PARAMETER_KEYS = VALUE_KEYS | {'name'}
TYPE_KEYS = VALUE_KEYS - {'optional'} | {'id'}
FUNCTION_KEYS = frozenset(
    ['name', 'type', 'description', 'parameters', 'returns_async',
     'deprecated', 'nodoc'])
EVENT_KEYS = FUNCTION_KEYS - {'returns_async'}
RETURNS_ASYNC_KEYS = frozenset(
    ['name', 'parameters', 'optional', 'description'])
NAMESPACE_KEYS = frozenset(
    ['namespace', 'description', 'types', 'functions', 'events', 'nodoc'])

IDENTIFIER = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')


class CompileError(Exception):
    """A fault in a schema file, with where it is."""

    def __init__(self, filename, path, message):
        super().__init__('%s: %s: %s' % (filename, path, message))


def _reject_duplicates(pairs):
    result = {}
    for key, value in pairs:
        if key in result:
            raise ValueError('duplicate key "%s"' % key)
        result[key] = value
    return result


def strip_comments(text):
    """Removes // and /* */ comments outside strings, keeping line breaks."""
    out = []
    i = 0
    n = len(text)
    in_string = False
    while i < n:
        c = text[i]
        if in_string:
            out.append(c)
            if c == '\\' and i + 1 < n:
                out.append(text[i + 1])
                i += 2
                continue
            if c == '"':
                in_string = False
            i += 1
        elif c == '"':
            in_string = True
            out.append(c)
            i += 1
        elif text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            if end < 0:
                end = n - 2
            out.append('\n' * text.count('\n', i, end + 2))
            i = end + 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def _reject_constant(name):
    # Python's reader takes NaN and Infinity, which are not JSON: the
    # minified text would not parse at run time.
    raise ValueError('"%s" is not a JSON number' % name)


def _finite_float(text):
    value = float(text)
    if not math.isfinite(value):
        raise ValueError('"%s" is out of the range of a number' % text)
    return value


def load_schema_file(filename, text):
    """Parses one schema file; returns its namespace object."""
    try:
        data = json.loads(strip_comments(text),
                          object_pairs_hook=_reject_duplicates,
                          parse_constant=_reject_constant,
                          parse_float=_finite_float)
    except ValueError as e:
        raise CompileError(filename, '(file)', 'not valid JSON: %s' % e)
    if (not isinstance(data, list) or len(data) != 1
            or not isinstance(data[0], dict)):
        raise CompileError(filename, '(file)',
                           'not a list of one namespace object')
    return data[0]


class Checker:
    """Checks the namespaces of every table together."""

    def __init__(self):
        self.namespaces = {}  # name -> filename
        self.type_ids = {}  # id -> filename
        self.refs = []  # (filename, path, ref)

    def fail(self, path, message):
        raise CompileError(self.filename, path, message)

    def check_keys(self, path, obj, known):
        if not isinstance(obj, dict):
            self.fail(path, 'not an object')
        for key in obj:
            if key not in known:
                self.fail('%s.%s' % (path, key), 'unknown key "%s"' % key)

    def check_string(self, path, obj, key, required=False):
        if key not in obj:
            if required:
                self.fail(path, 'missing "%s"' % key)
            return None
        if not isinstance(obj[key], str):
            self.fail('%s.%s' % (path, key), 'not a string')
        return obj[key]

    def check_number(self, path, value):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            self.fail(path, 'not a number')

    def check_value(self, path, value, known):
        self.check_keys(path, value, known)
        kinds = [k for k in ('type', '$ref', 'choices') if k in value]
        if len(kinds) != 1:
            self.fail(path, 'needs exactly one of "type", "$ref", "choices"')
        if 'optional' in value and not isinstance(value['optional'], bool):
            self.fail(path + '.optional', 'not a boolean')
        for key in ('description', 'deprecated'):
            self.check_string(path, value, key)
        value_type = value.get('type')
        if value_type is not None and value_type not in VALUE_TYPES:
            self.fail(path + '.type', 'unknown type "%s"' % value_type)
        if '$ref' in value:
            ref = self.check_string(path, value, '$ref')
            self.refs.append((self.filename, path + '.$ref', ref))
        if 'choices' in value:
            choices = value['choices']
            if not isinstance(choices, list) or not choices:
                self.fail(path + '.choices', 'not a non-empty list')
            for i, choice in enumerate(choices):
                self.check_value('%s.choices[%d]' % (path, i), choice,
                                 VALUE_KEYS - {'optional'})
        if 'enum' in value:
            if value_type != 'string':
                self.fail(path + '.enum', 'an enum needs "type": "string"')
            values = value['enum']
            if (not isinstance(values, list) or not values
                    or not all(isinstance(v, str) for v in values)):
                self.fail(path + '.enum', 'not a non-empty list of strings')
            if len(set(values)) != len(values):
                self.fail(path + '.enum', 'a value is listed twice')
        for key in ('minimum', 'maximum'):
            if key in value:
                if value_type not in ('integer', 'number'):
                    self.fail('%s.%s' % (path, key),
                              '"%s" on a type other than integer or number' %
                              key)
                self.check_number('%s.%s' % (path, key), value[key])
        if ('minimum' in value and 'maximum' in value
                and value['minimum'] > value['maximum']):
            self.fail(path + '.minimum', 'minimum above maximum')
        if 'items' in value:
            if value_type != 'array':
                self.fail(path + '.items', '"items" on a type other than array')
            self.check_value(path + '.items', value['items'],
                             VALUE_KEYS - {'optional'})
        elif value_type == 'array':
            self.fail(path, 'an array needs "items"')
        for key in ('properties', 'additionalProperties'):
            if key in value and value_type != 'object':
                self.fail('%s.%s' % (path, key),
                          '"%s" on a type other than object' % key)
        if 'properties' in value:
            properties = value['properties']
            if not isinstance(properties, dict):
                self.fail(path + '.properties', 'not an object')
            for name, prop in properties.items():
                if not IDENTIFIER.match(name):
                    self.fail('%s.properties.%s' % (path, name),
                              'not a property name')
                self.check_value('%s.properties.%s' % (path, name), prop,
                                 VALUE_KEYS)
        if 'additionalProperties' in value:
            self.check_value(path + '.additionalProperties',
                             value['additionalProperties'],
                             VALUE_KEYS - {'optional'})

    def check_parameters(self, path, params):
        if not isinstance(params, list):
            self.fail(path, 'not a list')
        names = set()
        for i, param in enumerate(params):
            item = '%s[%d]' % (path, i)
            self.check_value(item, param, PARAMETER_KEYS)
            name = self.check_string(item, param, 'name', required=True)
            if name in names:
                self.fail(item + '.name', 'parameter "%s" named twice' % name)
            names.add(name)

    def check_function(self, path, function, known):
        self.check_keys(path, function, known)
        self.check_string(path, function, 'name', required=True)
        if function.get('type') != 'function':
            self.fail(path + '.type', 'needs "type": "function"')
        for key in ('description', 'deprecated'):
            self.check_string(path, function, key)
        if 'parameters' not in function:
            self.fail(path, 'missing "parameters"')
        self.check_parameters(path + '.parameters', function['parameters'])
        if 'returns_async' in function:
            answer = function['returns_async']
            answer_path = path + '.returns_async'
            self.check_keys(answer_path, answer, RETURNS_ASYNC_KEYS)
            if answer.get('name') != 'callback':
                self.fail(answer_path + '.name', 'needs "name": "callback"')
            if 'optional' in answer and not isinstance(answer['optional'],
                                                       bool):
                self.fail(answer_path + '.optional', 'not a boolean')
            if 'parameters' not in answer:
                self.fail(answer_path, 'missing "parameters"')
            self.check_parameters(answer_path + '.parameters',
                                  answer['parameters'])

    def check_namespace(self, filename, namespace):
        self.filename = filename
        path = '[0]'
        self.check_keys(path, namespace, NAMESPACE_KEYS)
        name = self.check_string(path, namespace, 'namespace', required=True)
        if not IDENTIFIER.match(name):
            self.fail(path + '.namespace', 'not a namespace name')
        if name in self.namespaces:
            self.fail(path + '.namespace',
                      'namespace "%s" is also in %s' %
                      (name, self.namespaces[name]))
        self.namespaces[name] = filename
        for key in ('types', 'functions', 'events'):
            if key in namespace and not isinstance(namespace[key], list):
                self.fail('%s.%s' % (path, key), 'not a list')
        for i, type_def in enumerate(namespace.get('types', [])):
            item = '%s.types[%d]' % (path, i)
            self.check_value(item, type_def, TYPE_KEYS)
            type_id = self.check_string(item, type_def, 'id', required=True)
            prefix, _, local = type_id.partition('.')
            if prefix != name or not IDENTIFIER.match(local):
                self.fail(item + '.id',
                          'type id "%s" is not qualified by "%s"' %
                          (type_id, name))
            if type_id in self.type_ids:
                self.fail(item + '.id', 'type id "%s" defined twice' % type_id)
            self.type_ids[type_id] = filename
        # Functions and events are members of the same object at run time,
        # so a name is unique across both.
        names = set()
        for key, known in (('functions', FUNCTION_KEYS), ('events',
                                                           EVENT_KEYS)):
            for i, function in enumerate(namespace.get(key, [])):
                item = '%s.%s[%d]' % (path, key, i)
                self.check_function(item, function, known)
                if function['name'] in names:
                    self.fail(item + '.name',
                              '"%s" named twice' % function['name'])
                names.add(function['name'])

    def check_refs(self):
        for filename, path, ref in self.refs:
            if ref not in self.type_ids:
                raise CompileError(filename, path, 'unknown $ref "%s"' % ref)


def _c_string(text):
    out = ['"']
    for byte in text.encode('utf-8'):
        c = chr(byte)
        if c in '"\\':
            out.append('\\' + c)
        elif 0x20 <= byte < 0x7f and c != '?':
            out.append(c)
        else:
            # Octal escapes take at most three digits, so no following
            # character can extend one.
            out.append('\\%03o' % byte)
    out.append('"')
    return ''.join(out)


def generate(entries, header, cpp_namespace, sources):
    """entries: sorted [(name, minified text)]. Returns (.h, .cc) texts."""
    guard = re.sub(r'[^A-Za-z0-9]', '_', header).upper() + '_'
    h = [
        '// Generated by compile_schemas.py from %s. Do not edit.' %
        ', '.join(sources), '', '#ifndef %s' % guard,
        '#define %s' % guard, '', '#include <array>', '#include <cstddef>',
        '#include <span>', '#include <string_view>', '#include <utility>', '',
        'namespace %s {' % cpp_namespace, '',
        '// One namespace: its name and its schema, a minified JSON object.',
        'struct GeneratedSchemaEntry {', '  std::string_view name;',
        '  std::string_view schema;', '};', '',
        'inline constexpr size_t kGeneratedSchemaCount = %d;' % len(entries),
        '',
        '// The entries, sorted by the bytes of their names; no terminator.',
        'std::span<const GeneratedSchemaEntry, kGeneratedSchemaCount>',
        'GeneratedSchemaTable();', '',
        '// Whether `name` has an entry with a schema.',
        'bool GeneratedSchemaLookup(std::string_view name);', '',
        '// The equal range of `name` in the table: one entry or none, at the',
        '// lower bound of `name`.',
        'std::pair<const GeneratedSchemaEntry*, const GeneratedSchemaEntry*>',
        'GeneratedSchemaRange(std::string_view name);', '',
        '// The schema of `name`; empty when there is none.',
        'std::string_view GeneratedSchemaGet(std::string_view name);', '',
        '}  // namespace %s' % cpp_namespace, '', '#endif  // %s' % guard, ''
    ]
    cc = [
        '// Generated by compile_schemas.py. Do not edit.', '',
        '#include "%s"' % header, '', 'namespace %s {' % cpp_namespace, '',
        'namespace {', '',
        'constexpr std::array<GeneratedSchemaEntry, kGeneratedSchemaCount> '
        'kEntries = {{'
    ]
    for name, text in entries:
        cc.append('    {std::string_view(%s, %d),' %
                  (_c_string(name), len(name.encode('utf-8'))))
        cc.append('     std::string_view(%s,' % _c_string(text))
        cc.append('                      %d)},' % len(text.encode('utf-8')))
    cc += [
        '}};', '', '}  // namespace', '',
        'std::span<const GeneratedSchemaEntry, kGeneratedSchemaCount>',
        'GeneratedSchemaTable() {', '  return kEntries;', '}', '',
        'std::pair<const GeneratedSchemaEntry*, const GeneratedSchemaEntry*>',
        'GeneratedSchemaRange(std::string_view name) {',
        '  // Lower bound by halving: std::string_view compares the bytes',
        '  // over the shorter length, the shorter name first on a tie.',
        '  const GeneratedSchemaEntry* first = kEntries.data();',
        '  size_t count = kEntries.size();', '  while (count > 0) {',
        '    size_t half = count / 2;',
        '    const GeneratedSchemaEntry* middle = first + half;',
        '    if (middle->name < name) {', '      first = middle + 1;',
        '      count -= half + 1;', '    } else {', '      count = half;',
        '    }', '  }',
        '  const GeneratedSchemaEntry* end = kEntries.data() + kEntries.size();',
        '  if (first != end && !(name < first->name)) {',
        '    return {first, first + 1};', '  }', '  return {first, first};',
        '}', '', 'std::string_view GeneratedSchemaGet(std::string_view name) {',
        '  auto [first, last] = GeneratedSchemaRange(name);',
        '  return first == last ? std::string_view() : first->schema;', '}',
        '', 'bool GeneratedSchemaLookup(std::string_view name) {',
        '  return !GeneratedSchemaGet(name).empty();', '}', '',
        '}  // namespace %s' % cpp_namespace, ''
    ]
    return '\n'.join(h), '\n'.join(cc)


def compile_texts(texts, also_texts, header, cpp_namespace):
    """texts, also_texts: [(filename, text)]. Returns (.h, .cc) texts."""
    checker = Checker()
    namespaces = []
    for filename, text in texts:
        namespace = load_schema_file(filename, text)
        checker.check_namespace(filename, namespace)
        namespaces.append(namespace)
    for filename, text in also_texts:
        checker.check_namespace(filename, load_schema_file(filename, text))
    checker.check_refs()
    entries = sorted(
        ((ns['namespace'],
          json.dumps(ns, separators=(',', ':'), ensure_ascii=False))
         for ns in namespaces),
        key=lambda entry: entry[0].encode('utf-8'))
    return generate(entries, header, cpp_namespace,
                    [os.path.basename(f) for f, _ in texts])


def _read(filenames):
    result = []
    for filename in filenames:
        with open(filename, encoding='utf-8') as f:
            result.append((os.path.basename(filename), f.read()))
    return result


def _write(path, text):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--header', required=True,
                        help='the include path of the generated header')
    parser.add_argument('--namespace', required=True,
                        help='the C++ namespace of the table')
    parser.add_argument('--output-dir', required=True,
                        help='where generated_schemas.{h,cc} go')
    parser.add_argument('--also', nargs='*', default=[],
                        help='the schema files of the other tables')
    parser.add_argument('files', nargs='+', help='the schema files')
    args = parser.parse_args(argv)
    try:
        texts = _read(args.files)
        also_texts = _read(args.also)
    except (OSError, UnicodeDecodeError) as e:
        print('compile_schemas.py: cannot be read: %s' % e, file=sys.stderr)
        return 1
    try:
        header, source = compile_texts(texts, also_texts, args.header,
                                       args.namespace)
    except CompileError as e:
        print('compile_schemas.py: error: %s' % e, file=sys.stderr)
        return 1
    os.makedirs(args.output_dir, exist_ok=True)
    _write(os.path.join(args.output_dir, 'generated_schemas.h'),
                      header)
    _write(os.path.join(args.output_dir, 'generated_schemas.cc'),
                      source)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
