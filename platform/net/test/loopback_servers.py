"""HTTPS servers on 127.0.0.1 for tests of network code, with a plain HTTP
control port.

Servers: "product", "fallback" and "untrusted" (HTTPS; the first two with
the trusted test certificate, the third with a certificate nobody trusts).
The control port answers:

  POST /replies/<server>   body: a JSON list of replies, each
                           {"status": 200, "body": "...", "repeat": 1,
                            "content_type": "application/json",
                            "headers": [["Name", "value"], ...]}
                           (all optional); the server answers its requests
                           with them in order and repeats the last one
                           (with "?cycle=1": starts over after the last).
  GET  /requests/<server>  the requests the server saw, oldest first: a
                           JSON list of {"method", "target", "host",
                           "headers": [[name, value], ...], "body"}.
  POST /reset              forgets every reply and request.

A request to a server that has no reply set, or a failure inside a
handler, is a server-side check failure: the server answers 500 and
failures() lists it.

Server "websocket" (plain ws) answers a WebSocket opening handshake
(RFC 6455): a GET with "Upgrade: websocket", "Connection: Upgrade",
version 13 and a Sec-WebSocket-Key of 16 bytes in Base64 gets 101 with the
right Sec-WebSocket-Accept and the first protocol of Sec-WebSocket-Protocol,
then the connection closes; a request that is no such handshake gets 400
and is a check failure. The path "/bad-accept" is answered with a wrong
Accept, "/refuse" with 403, "/cut" with half a response head before the
connection closes, "/endless" with a head of over 20 KB that never ends
and "/silent" not at all (the last two hold the connection until the
client closes it), for the client's failure paths. Its
requests are recorded like the others (GET /requests/websocket).
"""

import base64
import hashlib
import http.server
import json
import ssl
import threading

SERVERS = ("product", "fallback", "untrusted")
WEBSOCKET_SERVERS = ("websocket",)
RECORDED = SERVERS + WEBSOCKET_SERVERS
WEBSOCKET_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


class _State:
    def __init__(self):
        self.lock = threading.Lock()
        self.replies = {name: [] for name in SERVERS}
        self.cycle = {name: False for name in SERVERS}
        self.requests = {name: [] for name in RECORDED}
        self.failures = []

    def reset(self):
        with self.lock:
            for name in SERVERS:
                self.replies[name] = []
                self.cycle[name] = False
            for name in RECORDED:
                self.requests[name] = []

    def fail(self, text):
        with self.lock:
            self.failures.append(text)


# The handlers speak HTTP/1.1 and log nothing.
class _QuietHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _record(self, body):
        # The request as GET /requests/<server> lists it.
        return {
            "method": self.command,
            "target": self.path,
            "host": self.headers.get("Host"),
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body,
        }


def _make_service_handler(state, name):
    class Handler(_QuietHandler):
        def _serve(self):
            try:
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                record = self._record(body.decode("utf-8", "replace"))
                with state.lock:
                    state.requests[name].append(record)
                    replies = state.replies[name]
                    reply = None
                    if len(replies) == 1:
                        reply = replies[0]
                    elif replies:
                        reply = replies.pop(0)
                        if state.cycle[name]:
                            replies.append(reply)
                if reply is None:
                    state.fail("%s: %s %s with no reply set" %
                               (name, self.command, self.path))
                    self._send(500, b"", "text/plain", [])
                    return
                data = (reply.get("body", "") * int(reply.get("repeat", 1))).encode()
                self._send(int(reply.get("status", 200)), data,
                           reply.get("content_type", "application/json"),
                           reply.get("headers", []))
            except Exception as e:  # noqa: BLE001 - every fault is reported
                state.fail("%s: handler failed: %r" % (name, e))
                self.close_connection = True

        def _send(self, status, data, content_type, headers):
            self.send_response(status)
            for key, value in headers:
                self.send_header(key, value)
            if status not in (204, 304):
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            if status not in (204, 304):
                self.wfile.write(data)
            self.close_connection = True

        do_GET = _serve
        do_POST = _serve
        do_PUT = _serve
        do_DELETE = _serve

    return Handler


def _make_websocket_handler(state, name):
    class Handler(_QuietHandler):
        def _bad_handshake(self):
            key = self.headers.get("Sec-WebSocket-Key") or ""
            try:
                key_bytes = base64.b64decode(key, validate=True)
            except ValueError:
                return "Sec-WebSocket-Key is not Base64"
            if len(key_bytes) != 16:
                return "Sec-WebSocket-Key is not 16 bytes"
            if (self.headers.get("Upgrade") or "").lower() != "websocket":
                return "no Upgrade: websocket"
            connection = [t.strip().lower() for t in
                          (self.headers.get("Connection") or "").split(",")]
            if "upgrade" not in connection:
                return "no Connection: Upgrade"
            if self.headers.get("Sec-WebSocket-Version") != "13":
                return "not version 13"
            return None

        def do_GET(self):
            try:
                record = self._record("")
                with state.lock:
                    state.requests[name].append(record)
                problem = self._bad_handshake()
                if problem:
                    state.fail("%s: %s %s: %s" %
                               (name, self.command, self.path, problem))
                    self._plain(400)
                    return
                path = self.path.partition("?")[0]
                if path == "/refuse":
                    self._plain(403)
                    return
                if path == "/cut":
                    self.wfile.write(b"HTTP/1.1 101 Switching Protocols\r\n"
                                     b"Upgrade: websocket\r\n")
                    self.close_connection = True
                    return
                if path in ("/silent", "/endless"):
                    if path == "/endless":
                        try:
                            self.wfile.write(
                                b"HTTP/1.1 101 Switching Protocols\r\n" +
                                b"X-Pad: 0123456789\r\n" * 1200)
                            self.wfile.flush()
                        except OSError:
                            # The client gave up on the head first.
                            pass
                    self._hold()
                    return
                key = self.headers.get("Sec-WebSocket-Key")
                accept = base64.b64encode(hashlib.sha1(
                    (key + WEBSOCKET_GUID).encode()).digest()).decode()
                if path == "/bad-accept":
                    accept = base64.b64encode(b"x" * 20).decode()
                self.send_response(101, "Switching Protocols")
                self.send_header("Upgrade", "websocket")
                self.send_header("Connection", "Upgrade")
                self.send_header("Sec-WebSocket-Accept", accept)
                protocols = self.headers.get("Sec-WebSocket-Protocol")
                if protocols:
                    self.send_header("Sec-WebSocket-Protocol",
                                     protocols.split(",")[0].strip())
                self.end_headers()
                self.close_connection = True
            except Exception as e:  # noqa: BLE001 - every fault is reported
                state.fail("%s: handler failed: %r" % (name, e))
                self.close_connection = True

        def _hold(self):
            # Until the client closes the connection.
            self.connection.settimeout(60)
            try:
                self.rfile.read(1)
            except OSError:
                pass
            self.close_connection = True

        def _plain(self, status):
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True

    return Handler


def _make_control_handler(state):
    class Handler(_QuietHandler):
        def _reply(self, status, payload):
            data = json.dumps(payload).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.close_connection = True

        def do_GET(self):
            parts = self.path.strip("/").split("/")
            if len(parts) == 2 and parts[0] == "requests" and parts[1] in RECORDED:
                with state.lock:
                    self._reply(200, list(state.requests[parts[1]]))
                return
            self._reply(404, {"error": "unknown path"})

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            path, _, query = self.path.partition("?")
            parts = path.strip("/").split("/")
            if parts == ["reset"]:
                state.reset()
                self._reply(200, {})
                return
            if len(parts) == 2 and parts[0] == "replies" and parts[1] in SERVERS:
                try:
                    replies = json.loads(body or b"[]")
                    if not isinstance(replies, list):
                        raise ValueError("not a list")
                except ValueError as e:
                    self._reply(400, {"error": str(e)})
                    return
                with state.lock:
                    state.replies[parts[1]] = replies
                    state.cycle[parts[1]] = query == "cycle=1"
                self._reply(200, {})
                return
            self._reply(404, {"error": "unknown path"})

    return Handler


class _QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that gives up on the certificate ends its handshake
        # early; that is the test's business, not a server failure.
        pass


class LoopbackServers:
    """Starts every server on 127.0.0.1 port 0; stop() ends them."""

    def __init__(self, cert_file, key_file, untrusted_cert_file,
                 untrusted_key_file):
        self.state = _State()
        self._servers = {}
        self._threads = []
        for name in SERVERS:
            server = _QuietServer(("127.0.0.1", 0),
                                  _make_service_handler(self.state, name))
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            if name == "untrusted":
                context.load_cert_chain(untrusted_cert_file, untrusted_key_file)
            else:
                context.load_cert_chain(cert_file, key_file)
            server.socket = context.wrap_socket(server.socket, server_side=True)
            self._servers[name] = server
        for name in WEBSOCKET_SERVERS:
            self._servers[name] = _QuietServer(
                ("127.0.0.1", 0), _make_websocket_handler(self.state, name))
        self._servers["control"] = _QuietServer(
            ("127.0.0.1", 0), _make_control_handler(self.state))
        for server in self._servers.values():
            thread = threading.Thread(target=server.serve_forever, daemon=True)
            thread.start()
            self._threads.append(thread)

    def port(self, name):
        return self._servers[name].server_address[1]

    def failures(self):
        with self.state.lock:
            return list(self.state.failures)

    def stop(self):
        for server in self._servers.values():
            server.shutdown()
            server.server_close()
        for thread in self._threads:
            thread.join()
