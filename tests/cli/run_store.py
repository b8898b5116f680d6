#!/usr/bin/env python3
"""Saved connections over several processes, on both stores: a SQLite file with its key file, and
a PostgreSQL database (hlvpgserver). A connection saved with a password connects in the next
process; an edit that leaves the password out keeps it, clearing it removes it; the dialog of a
saved connection keeps its secret until it is typed over or cleared; an export imports again;
two servers saving into the one store at once lose nothing; the planted password is in no output, no export and not in
the SQLite file's bytes.

    run_store.py HLVPRES HLVPGSERVER   (HLV_SKIP_POSTGRES=1 skips the PostgreSQL server and store)
"""

import json
import os
import subprocess
import sys
import tempfile
import threading
import urllib.parse

from run_serve import Server
from runner import PG_PASSWORD, SENTINEL, Runner, normalised, server

URL_PASSWORD = "S3ntinel-p@ss/w:rd?#"


class Store:
    def __init__(self, r, env, port):
        self.r, self.env, self.port = r, env, port
        self.shop = {"server": "127.0.0.1", "port": port, "dbname": "hlvsales", "username": "hlvadmin",
                     "password": PG_PASSWORD, "sslmode": "require"}

    def run(self, *args, stdin=b""):
        return self.r.run(list(args), stdin, self.env)

    def ok(self, label, *args, stdin=b""):
        result = self.run(*args, stdin=stdin)
        self.r.check(label, result.returncode == 0, f"exit {result.returncode}: {result.stderr[:300]!r}")
        return result.stdout

    def save(self, name, attributes):
        return self.ok("save " + name, "connections", "save", name, "postgres", "--attributes", json.dumps(attributes))

    def connects(self, label, reason=None):
        """`test --saved shop` connects, or fails for `reason`."""
        result = self.run("test", "--saved", "shop")
        answer = json.loads(result.stdout or b"{}")
        self.r.check(label, answer.get("connected") == (reason is None) and answer.get("reason") == reason and
                     result.returncode == (0 if reason is None else 1), f"{answer} {result.stderr[:300]!r}")


def pinned(store, label):
    """list, show, rename, delete and export-url answer exactly; a URL's special characters
    survive import-url, export-url and import-url again."""
    store.ok(label, "connections", "save", "file", "sqlite", "--attributes", '{"filename":"/data/my shop.db"}')
    url = ("postgresql://a%40b%3Ac:" + urllib.parse.quote(URL_PASSWORD, safe="") +
           "@db.example:5433/my%20db%2F%C3%BCber?sslmode=verify-full")
    store.ok(label, "connections", "import-url", "special", url)
    r = store.r
    for args, expected in [
        (["list"], b"file\tsqlite\nshop\tpostgres\nspecial\tpostgres\n"),
        (["show", "special"], '{"class":"postgres","credential-id":"@ID@","dbname":"my db/\u00fcber","port":"5433",'
                              '"server":"db.example","sslmode":"verify-full","username":"a@b:c"}\n'.encode()),
        (["export-url", "special"], b"postgresql://a%40b%3Ac@db.example:5433/my%20db%2F%C3%BCber?sslmode=verify-full\n"),
        (["export-url", "file"], b"sqlite:///data/my%20shop.db\n"),
        (["export-url", "shop"], f"postgresql://hlvadmin@localhost:{store.port}/hlvsales?sslmode=require\n".encode()),
    ]:
        actual = normalised(store.ok(label + " " + args[0], "connections", *args))
        r.check(f"{label} {' '.join(args)}", actual == expected, f"{actual!r}")
    again = store.ok(label, "connections", "export-url", "special").decode().strip()
    store.ok(label, "connections", "import-url", "again", again)
    shown = [json.loads(store.ok(label, "connections", "show", n)) for n in ("special", "again")]
    for s in shown:
        s.pop("credential-id", None)
    r.check(label + " URL round trip", shown[0] == shown[1], shown)
    store.ok(label, "connections", "rename", "again", "renamed")
    store.ok(label, "connections", "delete", "renamed")
    store.ok(label, "connections", "delete", "file")
    r.check(label + " rename, delete", store.ok(label, "connections", "list") ==
            b"shop\tpostgres\nspecial\tpostgres\n")
    for mentions, args in [
        (["no connection is saved as"], ["connections", "show", "nothing"]),
        (["no connection is saved as"], ["connections", "delete", "nothing"]),
        (["--saved"], ["describe", "postgres", "--saved", "shop"]),
        (["cannot be read"], ["connections", "import-url", "x", "postgresql://u:S3ntinel@h:99999/d"]),
        (["name"], ["connections", "save", "a\tb", "sqlite", "--attributes", "{}"]),
    ]:
        r.fails(f"{label} {' '.join(args[:3])}", args, b"", store.env, mentions)
    store.ok(label, "connections", "delete", "special")


def edits(store, label):
    """The password kept, replaced and removed, by save and by the dialog of the saved connection."""
    store.save("shop", store.shop)
    page = store.run("describe", "--saved", "shop")
    store.r.check(label + " describe --saved", page.returncode == 0 and b"hlvsales" in page.stdout, page.stderr[:300])
    edited = dict(store.shop, server="localhost")
    del edited["password"]
    store.save("shop", edited)
    store.connects(label + " server edited, password kept")
    dialog = json.loads(store.ok(label + " dialog", "dialog", "--saved", "shop"))
    model = dialog["gen-connection-settings-pres-model"]
    store.r.check(label + " dialog of a saved connection", model.get("is-new-data-src") == "false", model)
    record = {"gen-connection-params-pres-model": model["widget-connection-params"]}
    fields = record["gen-connection-params-pres-model"]
    store.r.check(label + " password kept", fields.get("widget-attr-password") == "********", fields)
    for step, password, reason in [("untouched", "********", None), ("typed", PG_PASSWORD + "-wrong", "authentication"),
                                   ("typed again", PG_PASSWORD, None), ("cleared", "", "authentication")]:
        fields["widget-attr-password"] = password
        store.ok(f"{label} convert {step}", "convert", "--saved", "shop", stdin=json.dumps(record).encode())
        store.connects(f"{label} {step}", reason)
    store.save("shop", dict(edited, password=PG_PASSWORD))
    store.connects(label + " saved again")
    store.save("shop", dict(edited, password=""))
    store.connects(label + " password cleared by save", "authentication")
    store.save("shop", dict(edited, password=PG_PASSWORD))


def export(store, label, folder):
    """An export holds no secret; imported into a new store, it lists the same connections."""
    exported = store.ok(label, "connections", "export")
    store.r.check(label + " export", SENTINEL not in exported and b'"shop"' in exported, exported[:300])
    path = os.path.join(folder, label + "-export.json")
    with open(path, "wb") as f:
        f.write(exported)
    fresh = Store(store.r, dict(store.env, HLV_STORE=os.path.join(folder, label + "-fresh.sqlite")), store.port)
    fresh.ok(label + " import", "connections", "import", path)
    listed = [s.ok(label + " list", "connections", "list") for s in (store, fresh)]
    store.r.check(label + " imported", listed[0] == listed[1], listed)


def at_once(store, label, batches):
    """Each batch (a list of arguments per process) runs in its own process at once."""
    processes = [subprocess.Popen([store.r.hlvpres, *args], env=dict(store.r.env, **store.env),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE) for args in batches]
    for p in processes:
        out, err = p.communicate(timeout=300)
        store.r.check(label, p.returncode == 0, err[:300])


def servers(store, label):
    """Two servers on the one store, saving through the API at once, lose nothing; what one saved
    the other shows and connects with."""
    started = [Server(store.r, env=store.env) for _ in range(2)]
    failures = []

    def save(s, side):
        for i in range(20):
            status, _, body = s.request("POST", f"/api/connections/save?name=api-{side}{i:02}&class=postgres",
                                        json.dumps(store.shop).encode())
            if status != 200:
                failures.append(body[:200])

    threads = [threading.Thread(target=save, args=(s, side)) for s, side in zip(started, "ab")]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    status, _, listed = started[1].request("GET", "/api/connections")
    names = [c["name"] for c in json.loads(listed)] if status == 200 else []
    store.r.check(label + " servers", not failures and sum(n.startswith("api-") for n in names) == 40, failures[:2])
    status, _, answer = started[1].request("POST", "/api/test?saved=api-a07", b"")
    store.r.check(label + " api test saved", status == 200 and json.loads(answer) == {"connected": True}, answer)
    status, _, shown = started[0].request("GET", "/api/connections/api-b03")
    store.r.check(label + " api show", status == 200 and b'"credential-id"' in shown, shown)
    for s in started:
        for body in s.bodies:
            store.r.check(label + " server answer", SENTINEL not in body, body[:200])
        store.r.check(label + " server output", SENTINEL not in s.stop())


def recent(store, label):
    """Two processes recording a use at once both show in the store's list of recent servers."""
    at_once(store, label + " recent", [["gallery", "mru-server", "--use", c] for c in ("postgres", "mysql")])
    (group,) = json.loads(store.ok(label, "gallery", "mru-server")).values()
    classes = [item["value-class-attr"] for item in group["connection-types"]]
    store.r.check(label + " recent", sorted(classes[:2]) == ["mysql", "postgres"], classes)


def recent_fallback(r, folder):
    """A store that cannot be opened keeps the list in the default file, with a warning; a new
    store takes that file's list over."""
    env = {"XDG_CONFIG_HOME": os.path.join(folder, "config"), "HLV_STORE": "/dev/null/store.sqlite"}
    result = r.run(["gallery", "mru-server", "--use", "oracle"], env=env)
    r.check("recent fallback", result.returncode == 0 and result.stderr.count(b"hlv warning: ") == 1 and
            b"mru-connections.json" in result.stderr, result.stderr[:300])
    env["HLV_STORE"] = os.path.join(folder, "fresh.sqlite")
    (group,) = json.loads(r.run(["gallery", "mru-server"], env=env).stdout or b'{"": {}}').values()
    classes = [item["value-class-attr"] for item in group.get("connection-types", [])]
    r.check("recent moved into the store", classes[:1] == ["oracle"], classes)


def cases(r, label, env, port, folder):
    store = Store(r, env, port)
    recent(store, label)
    edits(store, label)
    pinned(store, label)
    export(store, label, folder)
    if env["HLV_STORE"].startswith("postgresql:"):
        servers(store, label)
    else:
        store.ok(label, "store", "rotate-key")
        store.connects(label + " after rotate-key")
        for suffix in ("", "-wal"):
            path = env["HLV_STORE"] + suffix
            if os.path.exists(path):
                with open(path, "rb") as f:
                    r.check(label + " file bytes" + suffix, SENTINEL not in f.read())


def main():
    hlvpres, hlvpgserver = sys.argv[1:3]
    r = Runner(hlvpres)
    with tempfile.TemporaryDirectory() as folder, server(r, hlvpgserver, PG_PASSWORD, "HLV_SKIP_POSTGRES") as port:
        recent_fallback(r, folder)
        if not port:
            print("no PostgreSQL server: skipped")
            return r.report()
        key = {"HLV_STORE_KEY_FILE": os.path.join(folder, "store.key"), "XDG_CONFIG_HOME": os.path.join(folder, "empty")}
        cases(r, "sqlite", dict(key, HLV_STORE=os.path.join(folder, "store.sqlite")), port, folder)
        pg = f"postgresql://hlvadmin:{urllib.parse.quote(PG_PASSWORD)}@127.0.0.1:{port}/hlvsales?sslmode=require"
        cases(r, "postgres", dict(key, HLV_STORE=pg), port, folder)
    return r.report()


if __name__ == "__main__":
    sys.exit(main())
