#!/usr/bin/env python3
"""Loopback HTTP and HTTPS server for the HTTP client's tests.

Usage: http_server.py FOLDER

Makes a test certificate authority and certificates with openssl in FOLDER,
starts three servers on free ports of 127.0.0.1 (plain HTTP, HTTPS with a
certificate of that authority for 127.0.0.1, HTTPS with a certificate of
another authority), prints one line "http PORT https PORT rogue PORT ca PATH"
and serves until its standard input closes.
"""
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_authority(folder, name):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", name + "-ca.key", "-out", name + "-ca.pem", "-days", "2",
            "-subj", "/CN=Quorvel test authority " + name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)


def make_server_certificate(folder, name):
    with open(os.path.join(folder, name + ".ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=127.0.0.1", cwd=folder)
    openssl("x509", "-req", "-in", name + ".csr", "-CA", name + "-ca.pem", "-CAkey", name + "-ca.key",
            "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext", cwd=folder)


stopping = threading.Event()


def pattern(count, start=0):
    return bytes(ord("0") + (i % 10) for i in range(start, start + count))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    secure = False

    def setup(self):
        self.request.settimeout(20)
        if self.secure:
            self.request.do_handshake()
        super().setup()

    def log_message(self, *args):
        pass

    def answer(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        if self.path.startswith("http://") or self.path.startswith("https://"):
            # Asked as a proxy: say so, with the address asked for.
            self.answer(200, b"proxied " + self.path.encode())
            return
        url = urllib.parse.urlsplit(self.path)
        parts = [p for p in url.path.split("/") if p]
        query = urllib.parse.parse_qs(url.query)
        route = parts[0] if parts else ""
        if route == "text":
            self.answer(200, query.get("t", ["hello"])[0].encode())
        elif route == "bytes":
            self.answer(200, pattern(int(parts[1])))
        elif route == "chunked":
            # Three chunks, 50 ms apart.
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in (b"12", b"34", b"567"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(0.05)
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        elif route == "slow":
            # /slow/COUNT/PIECES/MS: COUNT bytes in PIECES pieces, MS apart.
            count, pieces, pause = int(parts[1]), int(parts[2]), int(parts[3]) / 1000.0
            self.send_response(200)
            self.send_header("Content-Length", str(count))
            self.end_headers()
            self.wfile.flush()
            done = 0
            for i in range(pieces):
                size = count // pieces + (1 if i < count % pieces else 0)
                time.sleep(pause)
                self.wfile.write(pattern(size, done))
                self.wfile.flush()
                done += size
        elif route == "silent":
            stopping.wait(30)
        elif route == "stall":
            # Part of the body, then nothing.
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"abc")
            self.wfile.flush()
            stopping.wait(30)
        elif route == "broken":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
            self.request.shutdown(socket.SHUT_RDWR)
        elif route == "status":
            self.answer(int(parts[1]), b"status body")
        elif route == "redirect":
            left = int(parts[1])
            if left > 0:
                self.answer(302, b"", [("Location", "/redirect/%d" % (left - 1))])
            else:
                self.answer(200, b"arrived")
        elif route == "loop":
            self.answer(302, b"", [("Location", "/loop")])
        elif route == "to":
            self.answer(302, b"", [("Location", query["url"][0])])
        elif route == "headers":
            lines = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
            self.answer(200, lines.encode())
        else:
            self.answer(404, b"no such page")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped connections are what tests do


def serve(context):
    handler = type("BoundHandler", (Handler,), {"secure": context is not None})
    server = Server(("127.0.0.1", 0), handler)
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def tls_context(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
    return context


def main():
    folder = sys.argv[1]
    for name in ("good", "rogue"):
        make_authority(folder, name)
        make_server_certificate(folder, name)
    plain = serve(None)
    good = serve(tls_context(folder, "good"))
    rogue = serve(tls_context(folder, "rogue"))
    print("http %d https %d rogue %d ca %s" % (plain.server_address[1], good.server_address[1],
                                              rogue.server_address[1], os.path.join(folder, "good-ca.pem")),
          flush=True)
    sys.stdin.read()
    stopping.set()


if __name__ == "__main__":
    main()
