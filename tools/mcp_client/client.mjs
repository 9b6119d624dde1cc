// Drives kestrel-mcp with the official MCP TypeScript SDK client, as an
// assistant application would.
//
//   node client.mjs [--check] -- <command> [args...]
//
// Without --check it shows what a user would want to see: the server, its
// tools and the answer of one call. With --check it also verifies the
// answers and the exit code, and exits non-zero on any mismatch.

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { ToolListChangedNotificationSchema } from "@modelcontextprotocol/sdk/types.js";

const argv = process.argv.slice(2);
const check = argv[0] === "--check";
const separator = argv.indexOf("--");
if (separator < 0 || separator + 1 >= argv.length) {
  console.error("usage: node client.mjs [--check] -- <command> [args...]");
  process.exit(2);
}
const [command, ...args] = argv.slice(separator + 1);

let passed = 0;
let failed = 0;
function expect(condition, what) {
  if (!check) return;
  if (condition) {
    passed++;
  } else {
    failed++;
    console.log(`FAILED: ${what}`);
  }
}

function textOf(result) {
  return (result.content ?? [])
    .filter((c) => c.type === "text")
    .map((c) => c.text)
    .join("");
}

const transport = new StdioClientTransport({ command, args, stderr: "pipe" });
let stderrBytes = 0;
const client = new Client({ name: "kestrel-demo-client", version: "1.0.0" });
let listChanged = 0;
client.setNotificationHandler(ToolListChangedNotificationSchema, () => {
  listChanged++;
});

await client.connect(transport);
transport.stderr?.on("data", (d) => {
  stderrBytes += d.length;
});
// Kept for the exit code: the transport forgets its process on close.
const child = transport._process;

const info = client.getServerVersion();
console.log(`server: ${info?.title ?? info?.name} ${info?.version} (${info?.name})`);
expect(info?.name === "com.corvid.kestrel.mcp", "server name");
expect(info?.version === "160.0.8195.20", "server version");
expect(client.getServerCapabilities()?.tools?.listChanged === true,
       "tools.listChanged capability");

await client.ping();

const { tools } = await client.listTools();
console.log(`tools (${tools.length}):`);
for (const tool of tools) {
  console.log(`  ${tool.name}: ${tool.description ?? ""}`);
}
const names = tools.map((t) => t.name);
expect(names.includes("kestrel_echo"), "kestrel_echo listed");

const echo = await client.callTool({
  name: "kestrel_echo",
  arguments: { text: "Hello from an MCP client" },
});
console.log(`kestrel_echo -> ${textOf(echo)}`);
expect(textOf(echo) === "Hello from an MCP client", "echo text");

if (check) {
  // A tool the browser does not know is the browser's error, relayed.
  let error = null;
  try {
    await client.callTool({ name: "no_such_tool", arguments: {} });
  } catch (e) {
    error = e;
  }
  expect(error && /Unknown tool: no_such_tool/.test(String(error.message)),
         "unknown tool error relayed");

  // Changing the tool list announces it.
  await client.callTool({ name: "kestrel_change_tools", arguments: {} });
  const after = await client.listTools();
  expect(after.tools.some((t) => t.name === "kestrel_extra"),
         "kestrel_extra listed after the change");
  for (let i = 0; i < 100 && listChanged === 0; i++) {
    await new Promise((r) => setTimeout(r, 20));
  }
  expect(listChanged >= 1, "tools/list_changed notification");
}

await client.close();
for (let i = 0; i < 500 && child && child.exitCode === null; i++) {
  await new Promise((r) => setTimeout(r, 20));
}
const exitCode = child ? child.exitCode : null;
console.log(`kestrel-mcp exited with code ${exitCode}`);
expect(exitCode === 0, "exit code 0 after stdin closed");
expect(stderrBytes === 0, "nothing on stderr");

if (check) {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}
