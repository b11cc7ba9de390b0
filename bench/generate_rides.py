#!/usr/bin/python3
"""Writes the benchmark's rides table: the same N always gives the same file (fixed seed, no clock)."""
import random
import sqlite3
import sys
from datetime import datetime, timedelta

FIRST_NAMES = ["Jan", "Piet", "Kees", "Henk", "Noël", "Anouk", "Saskia", "Joëlle", "Daan", "Sem",
               "Lotte", "Fleur", "Ruud", "Bram", "Eva", "Zoë", "Michiel", "Ingrid", "Raphaël", "Wim"]
SURNAMES = ["de Vries", "Jansen", "van Dijk", "Bakker", "Visser", "Smit", "Meijer", "de Boer",
            "Mulder", "de Groot"]
STREETS = ["Kerkstraat", "Dorpsstraat", "Stationsweg", "Molenweg", "Schoolstraat", "Julianalaan",
           "Beatrixstraat", "Wilhelminaplein", "Noordeinde", "Oranjestraat", "Hoofdweg", "Prins Hendrikkade"]
TOWNS = ["Amsterdam", "Rotterdam", "Utrecht", "Zwolle", "Apeldoorn", "Deventer", "Amersfoort",
         "'s-Hertogenbosch", "Alphen aan den Rijn", "Bergen op Zoom", "Hoogezand-Sappemeer", "Delft"]
LETTERS = "BDFGHJKLNPRSTVXZ"


def drivers():
    return [f"{first} {last}" for first in FIRST_NAMES for last in SURNAMES]  # 200 names


def plates(rng):
    return [f"{rng.choice(LETTERS)}{rng.choice(LETTERS)}-{rng.randint(100, 999)}-{rng.choice(LETTERS)}"
            for _ in range(150)]


def address(rng):
    return f"{rng.choice(STREETS)} {rng.randint(1, 250)}, {rng.choice(TOWNS)}"[:40]


def distance(rng):
    draw = rng.random()
    if draw < 0.90:
        return round(rng.uniform(0.8, 25), 1)
    if draw < 0.995:
        return round(rng.uniform(25, 90), 1)
    return round(rng.uniform(150, 450), 1)


def rows(count, rng):
    names = drivers()
    cars = plates(rng)
    start = datetime(2023, 1, 1)
    seconds = sorted(rng.randrange(365 * 24 * 3600) for _ in range(count))
    for rit_id, offset in enumerate(seconds, start=1):
        driver = rng.randrange(len(names))
        own_car = rng.random() < 0.85
        car = cars[driver % len(cars)] if own_car else rng.choice(cars)
        km = distance(rng)
        amount = 3.99 + 2.87 * km
        if rng.random() < 0.20:
            amount += rng.uniform(0, 10)
        yield (rit_id, (start + timedelta(seconds=offset)).strftime("%Y-%m-%d %H:%M:%S"), names[driver], car,
               address(rng), address(rng), km, round(amount, 2))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: generate_rides.py ROWS OUT.db")
    count, out = int(sys.argv[1]), sys.argv[2]
    db = sqlite3.connect(out)
    db.executescript("DROP TABLE IF EXISTS ritten;"
                     "CREATE TABLE ritten (rit_id INTEGER PRIMARY KEY, rit_datum TEXT, chauffeur TEXT, wagen TEXT,"
                     " vertrek TEXT, bestemming TEXT, km REAL, bedrag REAL);")
    db.executemany("INSERT INTO ritten VALUES (?, ?, ?, ?, ?, ?, ?, ?)", rows(count, random.Random(20240115)))
    db.execute("CREATE INDEX ritten_chauffeur_datum ON ritten(chauffeur, rit_datum)")
    db.execute("ANALYZE")
    db.commit()
    db.close()


if __name__ == "__main__":
    main()
