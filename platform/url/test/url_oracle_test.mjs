// Compares GURL and url::Origin with the WHATWG URL parser of Node.js over
// the oracle corpus (see url_corpus.h for its format):
//
//   node url_oracle_test.mjs <url_corpus_dump binary> <corpus file>
//
// A line marked "differs" must give the engine value it states, and the
// WHATWG parser must give something else: a stated difference that is not
// one fails too, so the list stays true.

import { execFileSync } from 'node:child_process';

const [dump, corpus] = process.argv.slice(2);
if (!dump || !corpus) {
  console.error('usage: node url_oracle_test.mjs <url_corpus_dump> <corpus>');
  process.exit(2);
}

const output = execFileSync(dump, [corpus], {
  encoding: 'utf8',
  maxBuffer: 64 * 1024 * 1024,
});
const records = output.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));

function fromHex(hex) {
  return Buffer.from(hex, 'hex').toString('utf8');
}

function whatwg(input, base) {
  let u;
  try {
    u = base === undefined ? new URL(input) : new URL(input, base);
  } catch {
    return { valid: false, spec: '', origin: 'null' };
  }
  return {
    valid: true,
    spec: u.href,
    scheme: u.protocol.slice(0, -1),
    username: u.username,
    password: u.password,
    host: u.hostname,
    port: u.port,
    path: u.pathname,
    query: u.search.slice(1),
    ref: u.hash.slice(1),
    origin: u.origin,
  };
}

const fields = ['spec', 'scheme', 'username', 'password', 'host', 'port',
                'path', 'query', 'ref'];
const failures = [];
let differences = 0;

for (const r of records) {
  const input = fromHex(r.input_hex);
  const base = r.base_hex === undefined ? undefined : fromHex(r.base_hex);
  const node = whatwg(input, base);
  const problems = [];
  if (!r.origin_consistent) {
    problems.push('Origin::Create(GURL(x)) and Origin::Create(x) differ');
  }
  if (!r.reparses) {
    problems.push('the spec does not parse back to itself and its origin');
  }

  if (r.differs) {
    ++differences;
    const ours = r.valid ? r.spec : 'INVALID';
    const stated = r.expected_invalid ? 'INVALID' : r.expected_spec;
    const theirs = node.valid ? node.spec : 'INVALID';
    if (ours !== stated) {
      problems.push(`gives ${ours}, the corpus states ${stated}`);
    }
    if (theirs === stated &&
        (r.expected_origin === undefined || r.expected_origin === node.origin)) {
      problems.push(`WHATWG gives the stated ${stated} too: no difference`);
    }
  } else if (r.valid !== node.valid) {
    problems.push(`valid: ${r.valid}, WHATWG: ${node.valid}` +
                  (node.valid ? ` (${node.spec})` : ` (ours ${r.spec})`));
  } else if (r.valid) {
    for (const f of fields) {
      if (r[f] !== node[f]) {
        problems.push(`${f}: ${JSON.stringify(r[f])}, WHATWG: ${JSON.stringify(node[f])}`);
      }
    }
  }

  // A stated INVALID has the origin of an invalid URL; any other stated
  // origin is on the line.
  if (r.differs && r.expected_invalid && r.expected_origin === undefined) {
    r.expected_origin = 'null';
  }
  if (r.expected_origin !== undefined) {
    if (r.origin !== r.expected_origin) {
      problems.push(`origin: ${r.origin}, the corpus states ${r.expected_origin}`);
    }
    if (!r.differs && r.expected_origin === node.origin) {
      problems.push(`WHATWG gives the stated origin ${node.origin} too`);
    }
  } else if (r.origin !== node.origin) {
    problems.push(`origin: ${r.origin}, WHATWG: ${node.origin}`);
  }

  if (problems.length > 0) {
    const where = base === undefined ? '' : ` against ${JSON.stringify(base)}`;
    failures.push(`line ${r.line}: ${JSON.stringify(input)}${where}\n    ` +
                  problems.join('\n    '));
  }
}

if (records.length === 0) {
  failures.push('the corpus has no cases');
}
for (const f of failures) {
  console.log(f);
}
console.log(`${records.length} URLs, ${differences} stated differences, ` +
            `${failures.length} failing`);
process.exit(failures.length === 0 ? 0 : 1);
