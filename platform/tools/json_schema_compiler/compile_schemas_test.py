#!/usr/bin/env python3
"""Tests of compile_schemas.py."""

import copy
import glob
import json
import os
import sys
import unittest

# Keeps the source tree free of byte-code caches.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import compile_schemas  # noqa: E402

ROOT = os.path.abspath(
    os.path.join(os.path.dirname(__file__), '..', '..', '..'))

# A small namespace that passes, for the faults below to break.
GOOD = {
    'namespace': 'fooPrivate',
    'types': [
        {'id': 'fooPrivate.Mode', 'type': 'string', 'enum': ['a', 'b']},
        {'id': 'fooPrivate.Item', 'type': 'object', 'properties': {
            'mode': {'$ref': 'fooPrivate.Mode', 'optional': True},
            'size': {'type': 'integer', 'minimum': 1, 'maximum': 256},
            'data': {'type': 'binary'},
            'extra': {'type': 'object',
                      'additionalProperties': {'type': 'any'}},
        }},
    ],
    'functions': [
        {'name': 'get', 'type': 'function',
         'parameters': [{'name': 'id', 'type': 'string'},
                        {'name': 'value', 'choices': [
                            {'type': 'integer', 'minimum': 0},
                            {'type': 'boolean'}]}],
         'returns_async': {'name': 'callback', 'optional': True,
                           'parameters': [{'name': 'item',
                                           '$ref': 'fooPrivate.Item'}]}},
    ],
    'events': [
        {'name': 'onChanged', 'type': 'function',
         'parameters': [{'name': 'items', 'type': 'array',
                         'items': {'$ref': 'barPrivate.Thing'}}]},
    ],
}
OTHER = {
    'namespace': 'barPrivate',
    'types': [{'id': 'barPrivate.Thing', 'type': 'object', 'properties': {}}],
}


def text(namespace):
    return json.dumps([namespace])


def compile_one(namespace, also=(OTHER,)):
    return compile_schemas.compile_texts(
        [('foo_private.json', text(namespace))],
        [('bar_private.json', text(other)) for other in also],
        'foo/generated_schemas.h', 'foo')


class GoodTest(unittest.TestCase):

    def test_good_namespace_compiles(self):
        header, source = compile_one(GOOD)
        self.assertIn('kGeneratedSchemaCount = 1;', header)
        self.assertIn('std::string_view("fooPrivate", 10)', source)

    def test_comments_are_stripped_and_text_is_minified(self):
        commented = ('// A comment.\n[{"namespace": "a", /* inline */\n'
                     '  "functions": [{"name": "f", "type": "function",'
                     ' "parameters": [], "description": "// kept"}]}]\n')
        _, source = compile_schemas.compile_texts([('a.json', commented)],
                                                  [], 'a.h', 'a')
        self.assertIn(
            '{\\"namespace\\":\\"a\\",\\"functions\\":[{\\"name\\":\\"f\\",'
            '\\"type\\":\\"function\\",\\"parameters\\":[],'
            '\\"description\\":\\"// kept\\"}]}', source)
        self.assertNotIn('inline', source)

    def test_entries_are_in_byte_order(self):
        names = ['kestrelAppsPrivate', 'windows', 'kestrelApps', 'Zeta',
                 'kestrelApp2']
        texts = [('%s.json' % n, text({'namespace': n})) for n in names]
        _, source = compile_schemas.compile_texts(texts, [], 'a.h', 'a')
        positions = [source.index('std::string_view("%s", ' % n)
                     for n in sorted(names, key=lambda n: n.encode())]
        self.assertEqual(positions, sorted(positions))
        self.assertLess(source.index('"kestrelApps", 11'),
                        source.index('"kestrelAppsPrivate", 18'))

    def test_non_ascii_and_quotes_are_escaped(self):
        namespace = {'namespace': 'a', 'description': 'caf\u00e9 "x" \\ ??='}
        _, source = compile_schemas.compile_texts(
            [('a.json', text(namespace))], [], 'a.h', 'a')
        self.assertIn('caf\\303\\251 \\\\\\"x\\\\\\" \\\\\\\\ \\077\\077=',
                      source)

    def test_the_project_tables_compile(self):
        api = os.path.join(ROOT, 'didive', 'common', 'extensions', 'api')
        main = [f for f in sorted(glob.glob(os.path.join(api, '*.json')))
                if not os.path.basename(f).startswith('_')]
        extensions = sorted(
            glob.glob(os.path.join(ROOT, 'extensions', 'common', 'api',
                                   '*.json')))
        read = compile_schemas._read
        header, _ = compile_schemas.compile_texts(read(main), read(extensions),
                                                  'a.h', 'a')
        self.assertIn('kGeneratedSchemaCount = 29;', header)
        header, _ = compile_schemas.compile_texts(read(extensions), read(main),
                                                  'b.h', 'b')
        self.assertIn('kGeneratedSchemaCount = 1;', header)


def broken(change):
    namespace = copy.deepcopy(GOOD)
    change(namespace)
    return namespace


def item(namespace):
    return namespace['types'][1]['properties']


class FailureTest(unittest.TestCase):
    """Each fault fails with the file and the JSON path."""

    def assertFails(self, expected, namespace, also=(OTHER,)):
        with self.assertRaises(compile_schemas.CompileError) as raised:
            compile_one(namespace, also)
        self.assertEqual(str(raised.exception), 'foo_private.json: ' + expected)

    def test_faults(self):
        cases = [
            # Unknown keys, for each kind of object.
            (lambda n: n.update(functionz=[]),
             '[0].functionz: unknown key "functionz"'),
            (lambda n: n['types'][0].update(optional=True),
             '[0].types[0].optional: unknown key "optional"'),
            (lambda n: n['functions'][0].update(returns=[]),
             '[0].functions[0].returns: unknown key "returns"'),
            (lambda n: n['events'][0].update(returns_async={}),
             '[0].events[0].returns_async: unknown key "returns_async"'),
            (lambda n: n['functions'][0]['returns_async'].update(type='x'),
             '[0].functions[0].returns_async.type: unknown key "type"'),
            (lambda n: n['functions'][0]['parameters'][0].update(id='x'),
             '[0].functions[0].parameters[0].id: unknown key "id"'),
            (lambda n: item(n)['size'].update(required=True),
             '[0].types[1].properties.size.required: unknown key '
             '"required"'),
            # Type ids.
            (lambda n: n['types'][0].update(id='Mode'),
             '[0].types[0].id: type id "Mode" is not qualified by '
             '"fooPrivate"'),
            (lambda n: n['types'][0].update(id='barPrivate.Mode'),
             '[0].types[0].id: type id "barPrivate.Mode" is not qualified '
             'by "fooPrivate"'),
            (lambda n: n['types'][1].update(id='fooPrivate.Mode'),
             '[0].types[1].id: type id "fooPrivate.Mode" defined twice'),
            # References.
            (lambda n: item(n)['mode'].update({'$ref': 'fooPrivate.Moed'}),
             '[0].types[1].properties.mode.$ref: unknown $ref '
             '"fooPrivate.Moed"'),
            (lambda n: item(n)['mode'].update({'$ref': 'Mode'}),
             '[0].types[1].properties.mode.$ref: unknown $ref "Mode"'),
            (lambda n: item(n)['mode'].update(type='string'),
             '[0].types[1].properties.mode: needs exactly one of "type", '
             '"$ref", "choices"'),
            (lambda n: item(n).update(bare={'optional': True}),
             '[0].types[1].properties.bare: needs exactly one of "type", '
             '"$ref", "choices"'),
            # Values.
            (lambda n: item(n)['mode'].update(optional='true'),
             '[0].types[1].properties.mode.optional: not a boolean'),
            (lambda n: n['functions'][0]['returns_async'].update(optional=1),
             '[0].functions[0].returns_async.optional: not a boolean'),
            (lambda n: item(n)['size'].update(type='int'),
             '[0].types[1].properties.size.type: unknown type "int"'),
            (lambda n: n['types'][0].update(enum=[]),
             '[0].types[0].enum: not a non-empty list of strings'),
            (lambda n: n['types'][0].update(enum=['a', 1]),
             '[0].types[0].enum: not a non-empty list of strings'),
            (lambda n: n['types'][0].update(enum=['a', 'b', 'a']),
             '[0].types[0].enum: a value is listed twice'),
            (lambda n: n['types'][0].update(type='integer'),
             '[0].types[0].enum: an enum needs "type": "string"'),
            (lambda n: item(n)['data'].update(minimum=0),
             '[0].types[1].properties.data.minimum: "minimum" on a type '
             'other than integer or number'),
            (lambda n: item(n)['data'].update(maximum=1),
             '[0].types[1].properties.data.maximum: "maximum" on a type '
             'other than integer or number'),
            (lambda n: item(n)['size'].update(minimum=257),
             '[0].types[1].properties.size.minimum: minimum above maximum'),
            (lambda n: item(n)['size'].update(maximum=True),
             '[0].types[1].properties.size.maximum: not a number'),
            (lambda n: n['functions'][0]['parameters'][1].update(choices=[]),
             '[0].functions[0].parameters[1].choices: not a non-empty list'),
            (lambda n: n['events'][0]['parameters'][0].pop('items'),
             '[0].events[0].parameters[0]: an array needs "items"'),
            (lambda n: item(n)['data'].update(items={'type': 'any'}),
             '[0].types[1].properties.data.items: "items" on a type other '
             'than array'),
            (lambda n: item(n)['data'].update(properties={}),
             '[0].types[1].properties.data.properties: "properties" on a '
             'type other than object'),
            # Functions and their answers.
            (lambda n: n['functions'][0]['returns_async'].update(name='cb'),
             '[0].functions[0].returns_async.name: needs "name": '
             '"callback"'),
            (lambda n: n['functions'][0]['returns_async'].pop('parameters'),
             '[0].functions[0].returns_async: missing "parameters"'),
            (lambda n: n['functions'][0]['returns_async'].update(
                parameters={}),
             '[0].functions[0].returns_async.parameters: not a list'),
            (lambda n: n['functions'][0].pop('parameters'),
             '[0].functions[0]: missing "parameters"'),
            (lambda n: n['functions'][0].update(type='method'),
             '[0].functions[0].type: needs "type": "function"'),
            # Names given twice.
            (lambda n: n['functions'].append(copy.deepcopy(n['functions'][0])),
             '[0].functions[1].name: "get" named twice'),
            (lambda n: n['events'].append(copy.deepcopy(n['events'][0])),
             '[0].events[1].name: "onChanged" named twice'),
            (lambda n: n['events'][0].update(name='get'),
             '[0].events[0].name: "get" named twice'),
            (lambda n: n['functions'][0]['parameters'][1].update(name='id'),
             '[0].functions[0].parameters[1].name: parameter "id" named '
             'twice'),
            (lambda n: n['functions'][0]['parameters'][0].pop('name'),
             '[0].functions[0].parameters[0]: missing "name"'),
        ]
        for change, expected in cases:
            with self.subTest(expected=expected):
                self.assertFails(expected, broken(change))

    def test_namespace_unique_across_tables(self):
        with self.assertRaises(compile_schemas.CompileError) as raised:
            compile_one(GOOD, also=(OTHER, {'namespace': 'fooPrivate'}))
        self.assertEqual(
            str(raised.exception),
            'bar_private.json: [0].namespace: namespace "fooPrivate" is also '
            'in foo_private.json')

    def test_reference_into_a_missing_table_fails(self):
        self.assertFails(
            '[0].events[0].parameters[0].items.$ref: unknown $ref '
            '"barPrivate.Thing"', GOOD, also=())

    def test_file_faults(self):
        for content, message in [
            ('{"namespace": "a"}', 'not a list of one namespace object'),
            ('[{"namespace": "a"}, {"namespace": "b"}]',
             'not a list of one namespace object'),
            ('[{"namespace": "a", "namespace": "b"}]',
             'not valid JSON: duplicate key "namespace"'),
            ('[{"namespace": "a", "types": [{"id": "a.T", "type": "object",'
             ' "properties": {"x": {"type": "string"}, "x": {"type": '
             '"integer"}}}]}]', 'not valid JSON: duplicate key "x"'),
            ('[{"namespace": "a",}]', 'not valid JSON'),
            ('[{"namespace": "a", "types": [{"id": "a.N", "type": "number",'
             ' "minimum": NaN}]}]', 'not valid JSON: "NaN" is not a JSON '
             'number'),
            ('[{"namespace": "a", "types": [{"id": "a.N", "type": "number",'
             ' "maximum": -Infinity}]}]', 'not valid JSON: "-Infinity" is '
             'not a JSON number'),
            ('[{"namespace": "a", "types": [{"id": "a.N", "type": "number",'
             ' "maximum": 1e400}]}]', 'not valid JSON: "1e400" is out of '
             'the range of a number'),
        ]:
            with self.subTest(content=content):
                with self.assertRaises(compile_schemas.CompileError) as raised:
                    compile_schemas.compile_texts([('a.json', content)], [],
                                                  'a.h', 'a')
                self.assertTrue(
                    str(raised.exception).startswith('a.json: (file): ' +
                                                     message),
                    str(raised.exception))


if __name__ == '__main__':
    unittest.main()
