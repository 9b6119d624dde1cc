#!/usr/bin/env python3
"""Runs a test command against the loopback servers (loopback_servers.py).

  run_with_loopback_servers.py [--host NAME]... [--windows-paths] -- COMMAND...

Makes a key and a certificate with openssl for the --host names plus
DNS:127.0.0.1 and IP:127.0.0.1 (and a second, untrusted one), starts the
servers, and runs COMMAND with, in its environment:

  KESTREL_LOOPBACK_PRODUCT_PORT, KESTREL_LOOPBACK_FALLBACK_PORT,
  KESTREL_LOOPBACK_UNTRUSTED_PORT  the HTTPS servers' ports
  KESTREL_LOOPBACK_WEBSOCKET_PORT  the plain WebSocket server's port
  KESTREL_LOOPBACK_CLOSED_PORT     a port nothing listens on
  KESTREL_LOOPBACK_CONTROL_PORT    the plain HTTP control port
  KESTREL_LOOPBACK_CA_CERT         the trusted certificate (PEM); with
                                   --windows-paths as a Wine path (Z:\\...)

Exits with the command's status, or 1 when a server-side check failed.
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile

# Nothing is written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback_servers  # noqa: E402


def make_certificate(folder, stem, names):
    cert = os.path.join(folder, stem + ".pem")
    key = os.path.join(folder, stem + ".key")
    alt = ",".join(["DNS:%s" % n for n in names] +
                   ["DNS:127.0.0.1", "IP:127.0.0.1"])
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
         "-keyout", key, "-out", cert, "-days", "2",
         "-subj", "/CN=Kestrel loopback test " + stem,
         "-addext", "subjectAltName=" + alt,
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=digitalSignature,keyCertSign",
         "-addext", "extendedKeyUsage=serverAuth"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main(argv):
    hosts = []
    windows_paths = False
    i = 0
    while i < len(argv) and argv[i] != "--":
        if argv[i] == "--host" and i + 1 < len(argv):
            hosts.append(argv[i + 1])
            i += 2
        elif argv[i] == "--windows-paths":
            windows_paths = True
            i += 1
        else:
            print("unknown argument: %s" % argv[i], file=sys.stderr)
            return 2
    command = argv[i + 1:]
    if not command:
        print(__doc__, file=sys.stderr)
        return 2

    folder = tempfile.mkdtemp(prefix="kestrel-loopback.")
    try:
        cert, key = make_certificate(folder, "trusted", hosts)
        other_cert, other_key = make_certificate(folder, "untrusted", hosts)
        servers = loopback_servers.LoopbackServers(cert, key, other_cert,
                                                   other_key)
        try:
            env = dict(os.environ)
            for name in (loopback_servers.SERVERS +
                         loopback_servers.WEBSOCKET_SERVERS):
                env["KESTREL_LOOPBACK_%s_PORT" % name.upper()] = str(
                    servers.port(name))
            env["KESTREL_LOOPBACK_CONTROL_PORT"] = str(servers.port("control"))
            env["KESTREL_LOOPBACK_CLOSED_PORT"] = str(closed_port())
            env["KESTREL_LOOPBACK_CA_CERT"] = (
                "Z:" + cert.replace("/", "\\") if windows_paths else cert)
            status = subprocess.call(command, env=env)
        finally:
            servers.stop()
        failures = servers.failures()
        for failure in failures:
            print("loopback server check failed: " + failure, file=sys.stderr)
        if failures and status == 0:
            status = 1
        return status
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
