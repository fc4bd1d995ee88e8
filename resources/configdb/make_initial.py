#!/usr/bin/env python3
"""Builds the initial database record from initial.sql.

Writes database_inicialize/<PLATFORM>.json: a JSON string holding the base64 (one line) of a
complete SQLite database file made by running initial.sql. Run it again after changing the SQL:

    python3 resources/configdb/make_initial.py [PLATFORM ...]   (default: LINUX)
"""
import base64
import json
import os
import sqlite3
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def build_database(sql_path):
    with open(sql_path, encoding="utf-8") as f:
        script = f.read()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "database.s3db")
        connection = sqlite3.connect(path)
        connection.executescript(script)
        connection.commit()
        connection.close()
        with open(path, "rb") as f:
            return f.read()


def main():
    platforms = sys.argv[1:] or ["LINUX"]
    data = build_database(os.path.join(HERE, "initial.sql"))
    text = json.dumps(base64.b64encode(data).decode("ascii"))
    for platform in platforms:
        target = os.path.join(HERE, "database_inicialize", platform + ".json")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="ascii") as f:
            f.write(text)
        print("wrote", target, len(data), "bytes of database")


if __name__ == "__main__":
    main()
