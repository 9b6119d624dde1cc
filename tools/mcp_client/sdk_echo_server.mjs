// A plain MCP server over stdio written with the official TypeScript SDK,
// serving the same kestrel_echo tool as the stand-in browser. The relay
// benchmark (tools/bench) measures kestrel-mcp against it: it is what a user
// would otherwise run.
//
//   node sdk_echo_server.mjs

import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";
import { z } from "zod";

const server = new McpServer({ name: "sdk-echo", version: "1.0.0" });

server.registerTool(
  "kestrel_echo",
  {
    description: "Sends the text back.",
    inputSchema: { text: z.string().optional() },
  },
  async ({ text }) => ({ content: [{ type: "text", text: text ?? "" }] }),
);

await server.connect(new StdioServerTransport());
