#!/usr/bin/env python3
"""Tests of feature_compiler.py."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

# Keeps the source tree free of byte-code caches.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import feature_compiler  # noqa: E402

ROOT = os.path.abspath(
    os.path.join(os.path.dirname(__file__), '..', '..', '..'))
FEATURE_DIR = os.path.join(ROOT, 'didive', 'common', 'extensions', 'api')

HASH = '1A58AFCF78F0222D297323B2096AA63D98D11455'
FILENAMES = {
    'api': '_api_features.json',
    'manifest': '_manifest_features.json',
    'permission': '_permission_features.json',
}


def compile_features(api=None, manifest=None, permission=None):
    texts = {
        'api': json.dumps(api if api is not None else {}),
        'manifest': json.dumps(manifest if manifest is not None else {}),
        'permission': json.dumps(permission if permission is not None else {}),
    }
    return feature_compiler.compile_texts(texts, FILENAMES)


class FailureTest(unittest.TestCase):
    """Each fault fails with the file and the key path."""

    def assertFails(self, expected, **files):
        with self.assertRaises(feature_compiler.CompileError) as raised:
            compile_features(**files)
        self.assertEqual(str(raised.exception), expected)

    def test_unknown_key(self):
        self.assertFails(
            '_api_features.json: kestrelPrivate.context: unknown key '
            '"context"',
            api={'kestrelPrivate': {'context': ['privileged_extension']}})
        self.assertFails(
            '_permission_features.json: p[1].whitelist: unknown key '
            '"whitelist"',
            permission={'p': [{}, {'whitelist': [HASH]}]})

    def test_unknown_enumeration_names(self):
        cases = [
            ({'contexts': ['privileged_extension', 'blessed_extension']},
             'f.contexts[1]: unknown context "blessed_extension"'),
            ({'platforms': ['linux', 'windows']},
             'f.platforms[1]: unknown platform "windows"'),
            ({'extension_types': ['hosted_app']},
             'f.extension_types[0]: unknown extension type "hosted_app"'),
            ({'session_types': ['guest']},
             'f.session_types[0]: unknown session type "guest"'),
            ({'channel': 'trunk'}, 'f.channel: unknown channel "trunk"'),
            ({'channel': 'Stable'}, 'f.channel: unknown channel "Stable"'),
            ({'location': 'policy_download'},
             'f.location: unknown location "policy_download"'),
        ]
        for record, message in cases:
            with self.subTest(record=record):
                self.assertFails('_manifest_features.json: ' + message,
                                 manifest={'f': record})

    def test_bad_allowlist_entries(self):
        for entry in [HASH.lower(), HASH[:39], HASH + '0', ' ' + HASH[1:],
                      'pbppopdohgblbnfohaahpbiklkhlnlgb']:
            with self.subTest(entry=entry):
                self.assertFails(
                    '_permission_features.json: p.allowlist[1]: "%s" is not '
                    'a hashed extension id (40 uppercase hexadecimal digits)' %
                    entry,
                    permission={'p': {'allowlist': [HASH, entry]}})
        self.assertFails(
            '_permission_features.json: p.blocklist[0]: "x" is not a hashed '
            'extension id (40 uppercase hexadecimal digits)',
            permission={'p': {'blocklist': ['x']}})

    def test_dependency_on_no_feature_of_its_kind(self):
        # "m" is a manifest feature, not a permission.
        self.assertFails(
            '_api_features.json: a.dependencies[0]: no permission feature '
            'named "m"',
            api={'a': {'dependencies': ['permission:m']}},
            manifest={'m': {}})
        self.assertFails(
            '_permission_features.json: p[0].dependencies[0]: no manifest '
            'feature named "q"',
            permission={'p': [{'dependencies': ['manifest:q']}]})
        self.assertFails(
            '_api_features.json: a.dependencies[0]: dependency "api:b" is not '
            '"permission:" or "manifest:" and a feature name',
            api={'a': {'dependencies': ['api:b']}, 'b': {}})

    def test_wrong_types(self):
        cases = [
            ({'contexts': 'privileged_extension'}, 'f.contexts: must be a list'),
            ({'platforms': [4]}, 'f.platforms[0]: must be a string'),
            ({'channel': 4}, 'f.channel: must be a string'),
            ({'component_extensions_auto_granted': 'no'},
             'f.component_extensions_auto_granted: must be true or false'),
            ({'min_manifest_version': True},
             'f.min_manifest_version: must be a manifest version (an integer '
             'from 1)'),
            ({'max_manifest_version': 0},
             'f.max_manifest_version: must be a manifest version (an integer '
             'from 1)'),
            ({'feature_flag': 'Kestrel"Flag'},
             'f.feature_flag: must be the name of a feature flag'),
        ]
        for record, message in cases:
            with self.subTest(record=record):
                self.assertFails('_api_features.json: ' + message,
                                 api={'f': record})
        self.assertFails('_api_features.json: f: a record must be a JSON '
                         'object', api={'f': 'yes'})
        self.assertFails('_api_features.json: f: a list of alternatives is '
                         'empty', api={'f': []})
        self.assertFails('_api_features.json: a"b: not a valid feature name',
                         api={'a"b': {}})

    def test_bad_files(self):
        texts = {'api': '{"a": {}, "a": {}}', 'manifest': '[]',
                 'permission': '{}'}
        with self.assertRaises(feature_compiler.CompileError) as raised:
            feature_compiler.compile_texts(texts, FILENAMES)
        self.assertIn('_api_features.json: (file): not valid JSON: '
                      'duplicate key "a"', str(raised.exception))
        texts['api'] = '{}'
        with self.assertRaises(feature_compiler.CompileError) as raised:
            feature_compiler.compile_texts(texts, FILENAMES)
        self.assertEqual(str(raised.exception),
                         '_manifest_features.json: (file): not a JSON object')


class OutputTest(unittest.TestCase):

    def test_record_fields(self):
        source = compile_features(
            api={'kestrelRemoteSessionPrivate': {
                'dependencies': ['permission:kestrelRemoteSessionPrivate'],
                'contexts': ['privileged_extension', 'offscreen_extension'],
                'platforms': ['linux', 'mac', 'win'],
                'feature_flag': 'KestrelRemoteSession',
            }},
            permission={'kestrelRemoteSessionPrivate': {
                'channel': 'stable', 'allowlist': [HASH],
                'location': 'component',
                'component_extensions_auto_granted': False,
                'min_manifest_version': 2, 'max_manifest_version': 3,
            }})
        for expected in [
                '.kind = FeatureRecord::Kind::kApi',
                '.name = "kestrelRemoteSessionPrivate"',
                '{mojom::ContextType::kPrivilegedExtension, '
                'mojom::ContextType::kOffscreenExtension}',
                '{Feature::LINUX_PLATFORM, Feature::MACOSX_PLATFORM, '
                'Feature::WIN_PLATFORM}',
                '.feature_flag = "KestrelRemoteSession"',
                '{"permission:kestrelRemoteSessionPrivate"}',
                '.kind = FeatureRecord::Kind::kPermission',
                '{"%s"}' % HASH,
                '.location = Feature::COMPONENT_LOCATION',
                '.channel = version_info::Channel::STABLE',
                '.component_extensions_auto_granted = false',
                '.min_manifest_version = 2',
                '.max_manifest_version = 3',
                'FeatureRecordList ApiFeatureRecords() {',
                'FeatureRecordList ManifestFeatureRecords() {\n'
                '  return {nullptr, 0};',
        ]:
            self.assertIn(expected, source)

    def test_complex_feature(self):
        source = compile_features(
            manifest={'m': [{'channel': 'dev'}, {'platforms': ['win']}]})
        self.assertIn('.kind = FeatureRecord::Kind::kComplex', source)
        self.assertIn('.alternatives = kManifest0_alternatives', source)
        self.assertIn('kManifest0_alternatives[] = {&kManifest0_0, '
                      '&kManifest0_1}', source)

    def test_main_on_the_product_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            output = os.path.join(tmp, 'records.cc')
            args = ['--api', os.path.join(FEATURE_DIR, '_api_features.json'),
                    '--manifest',
                    os.path.join(FEATURE_DIR, '_manifest_features.json'),
                    '--permission',
                    os.path.join(FEATURE_DIR, '_permission_features.json'),
                    '--output', output]
            self.assertEqual(feature_compiler.main(args), 0)
            with open(output, encoding='utf-8') as f:
                source = f.read()
            self.assertIn('.name = "kestrelMcpPrivate"', source)
            self.assertIn('.name = "system_indicator"', source)

    def test_main_reports_the_fault(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = {}
            for kind, body in [('api', {'a': {'colour': 1}}),
                               ('manifest', {}), ('permission', {})]:
                paths[kind] = os.path.join(tmp, kind + '.json')
                with open(paths[kind], 'w', encoding='utf-8') as f:
                    json.dump(body, f)
            output = os.path.join(tmp, 'records.cc')
            stderr = io.StringIO()
            with contextlib.redirect_stderr(stderr):
                status = feature_compiler.main([
                    '--api', paths['api'], '--manifest', paths['manifest'],
                    '--permission', paths['permission'], '--output', output])
            self.assertEqual(status, 1)
            self.assertIn('api.json: a.colour: unknown key "colour"',
                          stderr.getvalue())
            self.assertFalse(os.path.exists(output))


if __name__ == '__main__':
    unittest.main()
