#!/usr/bin/env python3
"""Writes the generated part of json_differential_fuzzer's seed corpus:
numbers near the edges of int, 64-bit and double ranges, escapes and
surrogates, nesting around the depth limits and invalid UTF-8, each inside
small documents. The first byte of every file is the fuzzer's depth pick.

    platform/base/json/fuzz/make_differential_corpus.py <folder>
"""
import os
import sys

NUMBERS = [
    "0", "-0", "2147483647", "2147483648", "-2147483648", "-2147483649",
    "9223372036854775807", "9223372036854775808", "-9223372036854775809",
    "18446744073709551615", "18446744073709551616",
    "123456789012345678901234567890", "-123456789012345678901234567890",
    "1" + "0" * 309, "0." + "0" * 400 + "1", "1.7976931348623157e308",
    "1.7976931348623159e308", "5e-324", "2.4703282292062327e-324",
    "1e-400", "-1e-400", "1e400", "-0.0", "1E+2", "3.141592653589793238462643",
    "01", "1.", ".5", "1e", "+1", "-", "1e99999999999999999999",
]
ESCAPES = [
    r"\"", r"\\", r"\/", r"\b\f\n\r\t", r"\u0000", r"\u00e9", r"\uFFFF",
    r"\ud83d\ude00", r"\ud800", r"\udc00", r"\ud800\u0041", r"\udc00\ud800",
    r"\u12G4", r"\x41", r"\'",
]
UTF8 = [
    b"\xc3\xa9", b"\xf0\x9f\x98\x80", b"\xc0\xaf", b"\xe0\x80\xaf",
    b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80", b"\xc3",
    b"\xe2\x82", b"\x80", b"\xff", b"\x01", b"\x7f",
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {}
    for i, n in enumerate(NUMBERS):
        files[f"gen_number_{i:02}"] = (
            b"\x00" + f'[{n},{{"n":{n}}},"{n}",{n}]'.encode())
    for i, e in enumerate(ESCAPES):
        files[f"gen_escape_{i:02}"] = (
            b"\x00" + f'{{"k{e}":"a{e}b","x":["{e}"]}}'.encode())
    for i, u in enumerate(UTF8):
        files[f"gen_utf8_{i:02}"] = (
            b"\x00" + b'{"' + u + b'":["' + b"x" * 40 + u + b'"]}')
    for depth in (7, 8, 64, 65, 200, 201):
        files[f"gen_nesting_{depth}"] = (
            bytes([depth % 8]) + b'[{"a":' * depth + b"1" + b"}]" * depth)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
