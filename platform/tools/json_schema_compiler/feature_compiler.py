#!/usr/bin/env python3
"""Compiles the extension feature files into constant feature records.

Reads the API, manifest and permission feature files (JSON objects that map
a feature name to its record, or to a list of records for a feature with
alternatives) and writes one C++ source file that defines
ApiFeatureRecords(), ManifestFeatureRecords() and PermissionFeatureRecords()
over constant data (extensions/common/features/feature_record.h).

Fails, naming the file and the key path, on a key or an enumeration name it
does not know, on a value of the wrong type, on an allowlist or blocklist
entry that is not 40 uppercase hexadecimal digits, and on a dependency that
names no feature of its kind.

  feature_compiler.py --api A.json --manifest M.json --permission P.json \\
      --output feature_records.cc
"""

import argparse
import json
import os
import re
import sys

# The file kinds, in the order the output defines them: the argument, the
# record kind in C++ and the function that returns the records.
KINDS = (
    ('api', 'kApi', 'ApiFeatureRecords'),
    ('manifest', 'kManifest', 'ManifestFeatureRecords'),
    ('permission', 'kPermission', 'PermissionFeatureRecords'),
)

CHANNELS = {
    'unknown': 'version_info::Channel::UNKNOWN',
    'canary': 'version_info::Channel::CANARY',
    'dev': 'version_info::Channel::DEV',
    'beta': 'version_info::Channel::BETA',
    'stable': 'version_info::Channel::STABLE',
}

CONTEXTS = {
    'privileged_extension': 'mojom::ContextType::kPrivilegedExtension',
    'unprivileged_extension': 'mojom::ContextType::kUnprivilegedExtension',
    'content_script': 'mojom::ContextType::kContentScript',
    'web_page': 'mojom::ContextType::kWebPage',
    'privileged_web_page': 'mojom::ContextType::kPrivilegedWebPage',
    'webui': 'mojom::ContextType::kWebUi',
    'webui_untrusted': 'mojom::ContextType::kUntrustedWebUi',
    'offscreen_extension': 'mojom::ContextType::kOffscreenExtension',
    'user_script': 'mojom::ContextType::kUserScript',
}

EXTENSION_TYPES = {
    'extension': 'Manifest::TYPE_EXTENSION',
    'legacy_packaged_app': 'Manifest::TYPE_LEGACY_PACKAGED_APP',
    'platform_app': 'Manifest::TYPE_PLATFORM_APP',
}

PLATFORMS = {
    'didiveos': 'Feature::DIDIVEOS_PLATFORM',
    'linux': 'Feature::LINUX_PLATFORM',
    'mac': 'Feature::MACOSX_PLATFORM',
    'win': 'Feature::WIN_PLATFORM',
}

LOCATIONS = {
    'component': 'Feature::COMPONENT_LOCATION',
    'external_component': 'Feature::EXTERNAL_COMPONENT_LOCATION',
    'policy': 'Feature::POLICY_LOCATION',
    'unpacked': 'Feature::UNPACKED_LOCATION',
}

SESSION_TYPES = {
    'regular': 'mojom::FeatureSessionType::kRegular',
    'kiosk': 'mojom::FeatureSessionType::kKiosk',
    'kiosk.autolaunched': 'mojom::FeatureSessionType::kAutolaunchedKiosk',
}

HASHED_ID = re.compile(r'[0-9A-F]{40}')
FEATURE_NAME = re.compile(r'[A-Za-z][A-Za-z0-9_.]*')
FLAG_NAME = re.compile(r'[A-Za-z][A-Za-z0-9_]*')
DEPENDENCY = re.compile(r'(permission|manifest):(.*)')

# The record fields in the order FeatureRecord declares them.
LIST_KEYS = (
    ('allowlist', 'allowlist'),
    ('blocklist', 'blocklist'),
    ('dependencies', 'dependencies'),
    ('extension_types', 'extension_types'),
    ('contexts', 'contexts'),
    ('platforms', 'platforms'),
    ('session_types', 'session_types'),
)
ENUM_LISTS = {
    'extension_types': ('Manifest::Type', EXTENSION_TYPES, 'extension type'),
    'contexts': ('mojom::ContextType', CONTEXTS, 'context'),
    'platforms': ('Feature::Platform', PLATFORMS, 'platform'),
    'session_types': ('mojom::FeatureSessionType', SESSION_TYPES,
                      'session type'),
}
KNOWN_KEYS = frozenset([key for key, _ in LIST_KEYS] + [
    'location', 'feature_flag', 'channel', 'component_extensions_auto_granted',
    'min_manifest_version', 'max_manifest_version'
])


class CompileError(Exception):
    """A fault in a feature file, with where it is."""

    def __init__(self, filename, path, message):
        super().__init__('%s: %s: %s' % (filename, path, message))


def _reject_duplicates(pairs):
    result = {}
    for key, value in pairs:
        if key in result:
            raise ValueError('duplicate key "%s"' % key)
        result[key] = value
    return result


def load_feature_file(filename, text):
    """Parses one feature file into {name: value}."""
    try:
        data = json.loads(text, object_pairs_hook=_reject_duplicates)
    except ValueError as e:
        raise CompileError(filename, '(file)', 'not valid JSON: %s' % e)
    if not isinstance(data, dict):
        raise CompileError(filename, '(file)', 'not a JSON object')
    return data


class Record:
    """One parsed record: the C++ expressions of its fields."""

    def __init__(self, name):
        self.name = name
        self.lists = {}  # key -> list of C++ expressions
        self.location = None
        self.feature_flag = None
        self.channel = None
        self.auto_granted = True
        self.min_manifest_version = None
        self.max_manifest_version = None
        self.dependencies = []  # (kind, name, key path) to resolve


def _parse_record(filename, name, path, value):
    if not isinstance(value, dict):
        raise CompileError(filename, path, 'a record must be a JSON object')
    record = Record(name)
    for key in value:
        if key not in KNOWN_KEYS:
            raise CompileError(filename, '%s.%s' % (path, key),
                               'unknown key "%s"' % key)
    for key, _ in LIST_KEYS:
        if key not in value:
            continue
        items = value[key]
        key_path = '%s.%s' % (path, key)
        if not isinstance(items, list):
            raise CompileError(filename, key_path, 'must be a list')
        out = []
        for i, item in enumerate(items):
            item_path = '%s[%d]' % (key_path, i)
            if not isinstance(item, str):
                raise CompileError(filename, item_path, 'must be a string')
            if key in ('allowlist', 'blocklist'):
                if not HASHED_ID.fullmatch(item):
                    raise CompileError(
                        filename, item_path,
                        '"%s" is not a hashed extension id (40 uppercase '
                        'hexadecimal digits)' % item)
                out.append('"%s"' % item)
            elif key == 'dependencies':
                match = DEPENDENCY.fullmatch(item)
                if not match or not FEATURE_NAME.fullmatch(match.group(2)):
                    raise CompileError(
                        filename, item_path,
                        'dependency "%s" is not "permission:" or "manifest:" '
                        'and a feature name' % item)
                record.dependencies.append(
                    (match.group(1), match.group(2), item_path))
                out.append('"%s"' % item)
            else:
                _, names, what = ENUM_LISTS[key]
                if item not in names:
                    raise CompileError(filename, item_path,
                                       'unknown %s "%s"' % (what, item))
                out.append(names[item])
        if out:
            record.lists[key] = out

    def enum_value(key, names, what):
        item = value[key]
        key_path = '%s.%s' % (path, key)
        if not isinstance(item, str):
            raise CompileError(filename, key_path, 'must be a string')
        if item not in names:
            raise CompileError(filename, key_path,
                               'unknown %s "%s"' % (what, item))
        return names[item]

    if 'location' in value:
        record.location = enum_value('location', LOCATIONS, 'location')
    if 'channel' in value:
        record.channel = enum_value('channel', CHANNELS, 'channel')
    if 'feature_flag' in value:
        flag = value['feature_flag']
        if not isinstance(flag, str) or not FLAG_NAME.fullmatch(flag):
            raise CompileError(filename, '%s.feature_flag' % path,
                               'must be the name of a feature flag')
        record.feature_flag = flag
    if 'component_extensions_auto_granted' in value:
        granted = value['component_extensions_auto_granted']
        if not isinstance(granted, bool):
            raise CompileError(filename,
                               '%s.component_extensions_auto_granted' % path,
                               'must be true or false')
        record.auto_granted = granted
    for key in ('min_manifest_version', 'max_manifest_version'):
        if key in value:
            version = value[key]
            if (isinstance(version, bool) or not isinstance(version, int) or
                    not 1 <= version <= 1000):
                raise CompileError(filename, '%s.%s' % (path, key),
                                   'must be a manifest version (an integer '
                                   'from 1)')
            setattr(record, key, version)
    return record


def parse_features(filename, data):
    """{name: value} -> {name: [Record, ...]} (one record, or alternatives)."""
    features = {}
    for name, value in data.items():
        if not FEATURE_NAME.fullmatch(name):
            raise CompileError(filename, name, 'not a valid feature name')
        if isinstance(value, list):
            if not value:
                raise CompileError(filename, name,
                                   'a list of alternatives is empty')
            features[name] = [
                _parse_record(filename, name, '%s[%d]' % (name, i), item)
                for i, item in enumerate(value)
            ]
        else:
            features[name] = [_parse_record(filename, name, name, value)]
    return features


def check_dependencies(parsed, filenames):
    """Every dependency names a feature of its kind."""
    for kind, _, _ in KINDS:
        for records in parsed[kind].values():
            for record in records:
                for dep_kind, dep_name, path in record.dependencies:
                    if dep_name not in parsed[dep_kind]:
                        raise CompileError(
                            filenames[kind], path,
                            'no %s feature named "%s"' % (dep_kind, dep_name))


def _emit_record(out, ident, kind, record, alternatives=None):
    for key, _ in LIST_KEYS:
        items = record.lists.get(key)
        if not items:
            continue
        if key in ENUM_LISTS:
            element = 'const ' + ENUM_LISTS[key][0]
        else:
            element = 'const char* const'
        out.append('constexpr %s %s_%s[] = {%s};' %
                   (element, ident, key, ', '.join(items)))
    fields = ['.kind = FeatureRecord::Kind::%s' % kind,
              '.name = "%s"' % record.name]
    if alternatives:
        fields.append('.alternatives = %s' % alternatives)
    for key, field in LIST_KEYS:
        if record.lists.get(key):
            fields.append('.%s = %s_%s' % (field, ident, key))
    if record.location:
        fields.append('.location = %s' % record.location)
    if record.feature_flag:
        fields.append('.feature_flag = "%s"' % record.feature_flag)
    if record.channel:
        fields.append('.channel = %s' % record.channel)
    if not record.auto_granted:
        fields.append('.component_extensions_auto_granted = false')
    if record.min_manifest_version is not None:
        fields.append('.min_manifest_version = %d' %
                      record.min_manifest_version)
    if record.max_manifest_version is not None:
        fields.append('.max_manifest_version = %d' %
                      record.max_manifest_version)
    out.append('constexpr FeatureRecord %s = {' % ident)
    for field in fields:
        out.append('    %s,' % field)
    out.append('};')


def generate(parsed, sources):
    out = [
        '// Written by feature_compiler.py from %s. Do not edit.' %
        ', '.join(sources),
        '',
        '#include <iterator>',
        '',
        '#include "extensions/common/features/feature_record.h"',
        '',
        'namespace extensions {',
        '',
        'namespace {',
        '',
    ]
    for kind, cpp_kind, _ in KINDS:
        pointers = []
        for index, name in enumerate(sorted(parsed[kind])):
            records = parsed[kind][name]
            ident = 'k%s%d' % (kind.capitalize(), index)
            if len(records) == 1:
                _emit_record(out, ident, cpp_kind, records[0])
            else:
                alternative_idents = []
                for i, record in enumerate(records):
                    alternative = '%s_%d' % (ident, i)
                    _emit_record(out, alternative, cpp_kind, record)
                    alternative_idents.append('&' + alternative)
                out.append('constexpr const FeatureRecord* %s_alternatives[]'
                           ' = {%s};' % (ident, ', '.join(alternative_idents)))
                _emit_record(out, ident, 'kComplex', Record(name),
                             alternatives='%s_alternatives' % ident)
            pointers.append('&' + ident)
            out.append('')
        if pointers:
            out.append('constexpr const FeatureRecord* k%sRecords[] = {' %
                       kind.capitalize())
            for pointer in pointers:
                out.append('    %s,' % pointer)
            out.append('};')
            out.append('')
    out.append('}  // namespace')
    out.append('')
    for kind, _, function in KINDS:
        out.append('FeatureRecordList %s() {' % function)
        if parsed[kind]:
            array = 'k%sRecords' % kind.capitalize()
            out.append('  return {%s, std::size(%s)};' % (array, array))
        else:
            out.append('  return {nullptr, 0};')
        out.append('}')
        out.append('')
    out.append('}  // namespace extensions')
    return '\n'.join(out) + '\n'


def compile_texts(texts, filenames):
    """texts and filenames: {kind: ...}. Returns the C++ source."""
    parsed = {}
    for kind, _, _ in KINDS:
        data = load_feature_file(filenames[kind], texts[kind])
        parsed[kind] = parse_features(filenames[kind], data)
    check_dependencies(parsed, filenames)
    return generate(parsed,
                    [os.path.basename(filenames[kind]) for kind, _, _ in KINDS])


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for kind, _, _ in KINDS:
        parser.add_argument('--' + kind, required=True,
                            help='the %s feature file' % kind)
    parser.add_argument('--output', required=True, help='the C++ file')
    args = parser.parse_args(argv)
    filenames = {kind: getattr(args, kind) for kind, _, _ in KINDS}
    texts = {}
    for kind, filename in filenames.items():
        try:
            with open(filename, encoding='utf-8') as f:
                texts[kind] = f.read()
        except (OSError, UnicodeDecodeError) as e:
            print('%s: cannot be read: %s' % (filename, e), file=sys.stderr)
            return 1
    try:
        source = compile_texts(texts, filenames)
    except CompileError as e:
        print('feature_compiler.py: error: %s' % e, file=sys.stderr)
        return 1
    with open(args.output, 'w', encoding='utf-8') as f:
        f.write(source)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
