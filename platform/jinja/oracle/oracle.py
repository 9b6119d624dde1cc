#!/usr/bin/env python3
"""Renders the template corpus with the reference engine (python3-jinja2)
and with our engine's render tool, and compares the outputs byte for byte.

Chat templates (templates/*.jinja) are rendered for every conversation in
conversations.json, with add_generation_prompt and enable_thinking in both
states and with and without the tools of tools.json, the way the
chat-template bridge sets up its context. snippets.json
holds small templates for the engine's finer points, rendered with its
shared context (a case may bring its own context and whitespace options);
tables/*.json hold more of them in the same form, a file for each family of
filters, tests and globals.

Both engines see the same fixed time through strftime_now: DEFAULT_NOW_US
(microseconds since the Unix epoch, on a UTC wall clock) unless a case
brings its own "now_us".

A case matches when both engines give the same text, or when both fail; a
failure raised by the template itself (raise_exception) must also carry the
same message. Prints "N passed, N failed" and exits non-zero on a mismatch.
"""

import argparse
import datetime
import json
import pathlib
import subprocess
import sys

from jinja2.exceptions import TemplateError
from jinja2.sandbox import ImmutableSandboxedEnvironment


# 2025-03-05 09:07:09.001234 UTC, a Wednesday.
DEFAULT_NOW_US = 1741165629001234


class RaisedByTemplate(TemplateError):
    pass


_now_us = DEFAULT_NOW_US


def strftime_now(format):
    # What the model runtimes give templates: datetime.now().strftime(...).
    now = (datetime.datetime(1970, 1, 1) +
           datetime.timedelta(microseconds=_now_us))
    return now.strftime(format)


def raise_exception(message):
    raise RaisedByTemplate(message)


def tojson(value, ensure_ascii=False, indent=None, separators=None,
           sort_keys=False):
    # The common model runtimes' tojson: key order kept, no HTML escaping.
    return json.dumps(value, ensure_ascii=ensure_ascii, indent=indent,
                      separators=separators, sort_keys=sort_keys)


def make_environment(trim_blocks, lstrip_blocks):
    env = ImmutableSandboxedEnvironment(
        trim_blocks=trim_blocks, lstrip_blocks=lstrip_blocks,
        extensions=["jinja2.ext.loopcontrols"])
    env.globals["raise_exception"] = raise_exception
    env.globals["strftime_now"] = strftime_now
    env.filters["tojson"] = tojson
    return env


_compiled = {}


def reference_render(case):
    global _now_us
    _now_us = case.get("now_us", DEFAULT_NOW_US)
    key = (case["template"], case.get("trim_blocks", True),
           case.get("lstrip_blocks", True))
    try:
        template = _compiled.get(key)
        if template is None:
            template = make_environment(key[1], key[2]).from_string(key[0])
            _compiled[key] = template
        return {"ok": True, "output": template.render(**case["context"])}
    except RaisedByTemplate as e:
        return {"ok": False, "raised": True, "error": str(e)}
    except Exception as e:  # any failure of the reference counts as failure
        return {"ok": False, "raised": False,
                "error": "%s: %s" % (type(e).__name__, e)}


def chat_cases(corpus):
    conversations = json.loads(
        (corpus / "conversations.json").read_text(encoding="utf-8"))
    tools = json.loads((corpus / "tools.json").read_text(encoding="utf-8"))
    cases = []
    for path in sorted((corpus / "templates").glob("*.jinja")):
        source = path.read_text(encoding="utf-8")
        for name, messages in conversations.items():
            for add_generation_prompt in (True, False):
                for enable_thinking in (True, False):
                    for with_tools in (False, True):
                        context = {
                            "messages": messages,
                            "add_generation_prompt": add_generation_prompt,
                            "enable_thinking": enable_thinking,
                            "bos_token": "",
                            "eos_token": "",
                        }
                        if with_tools:
                            context["tools"] = tools
                        cases.append({
                            "name": "%s / %s / gen=%s think=%s tools=%s" % (
                                path.name, name, add_generation_prompt,
                                enable_thinking, with_tools),
                            "template": source,
                            "context": context,
                            "now_us": DEFAULT_NOW_US,
                        })
    return cases


def snippet_cases(corpus):
    files = [corpus / "snippets.json"] + sorted(
        (corpus / "tables").glob("*.json"))
    cases = []
    for path in files:
        snippets = json.loads(path.read_text(encoding="utf-8"))
        for i, snippet in enumerate(snippets["cases"]):
            if isinstance(snippet, str):
                snippet = {"template": snippet}
            case = {
                "name": "%s %d: %r" % (path.stem, i,
                                       snippet["template"][:60]),
                "template": snippet["template"],
                "context": snippet.get("context", snippets["context"]),
                "now_us": snippet.get("now_us", DEFAULT_NOW_US),
            }
            for key in ("trim_blocks", "lstrip_blocks"):
                if key in snippet:
                    case[key] = snippet[key]
            cases.append(case)
    return cases


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--render-tool", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    corpus = pathlib.Path(args.corpus)

    cases = chat_cases(corpus) + snippet_cases(corpus)
    request = [{k: c[k] for k in ("template", "context", "trim_blocks",
                                  "lstrip_blocks", "now_us") if k in c}
               for c in cases]
    done = subprocess.run([args.render_tool],
                          input=json.dumps(request).encode("utf-8"),
                          stdout=subprocess.PIPE, check=False, timeout=120)
    if done.returncode != 0:
        print("render tool failed with exit code %d" % done.returncode)
        return 1
    ours = json.loads(done.stdout.decode("utf-8"))
    if len(ours) != len(cases):
        print("render tool answered %d cases of %d" % (len(ours), len(cases)))
        return 1

    passed = failed = 0
    for case, mine in zip(cases, ours):
        theirs = reference_render(case)
        if theirs["ok"] and mine["ok"]:
            good = theirs["output"] == mine["output"]
        elif not theirs["ok"] and not mine["ok"]:
            good = not theirs["raised"] or theirs["error"] == mine["error"]
        else:
            good = False
        if good:
            passed += 1
            continue
        failed += 1
        print("MISMATCH %s" % case["name"])
        if args.verbose:
            print("  template: %r" % case["template"][:400])
        print("  reference: %r" % (theirs.get("output") if theirs["ok"]
                                   else "error: " + theirs["error"]))
        print("  ours:      %r" % (mine["output"] if mine["ok"]
                                   else "error: " + mine["error"]))
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
