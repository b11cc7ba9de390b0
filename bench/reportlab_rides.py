#!/usr/bin/python3
"""The benchmark's peer: the rides report drawn with ReportLab's canvas in one pass, the page count as a
form defined after the last page."""
import sqlite3
import sys
from datetime import datetime

from reportlab import rl_config

rl_config.useA85 = 0
from reportlab.lib.pagesizes import A4  # noqa: E402
from reportlab.pdfbase.pdfmetrics import stringWidth  # noqa: E402
from reportlab.pdfgen import canvas  # noqa: E402

QUERY = ("SELECT rit_id, rit_datum, chauffeur, wagen, vertrek, bestemming, km, bedrag FROM ritten "
         "ORDER BY chauffeur, rit_datum, rit_id")
LEFT = 42.52
TOP = A4[1] - 42.52
BODY = 696.0
COLUMNS = [("Rit", 36, "R"), ("Datum", 68, "L"), ("Wagen", 42, "L"), ("Vertrek", 128, "L"),
           ("Bestemming", 128, "L"), ("Km", 44, "R"), ("Bedrag", 64, "R")]
X = []
_x = LEFT
for _title, _width, _align in COLUMNS:
    X.append(_x)
    _x += _width
FONT, BOLD = "Helvetica", "Helvetica-Bold"


def elide(text, font, size, width):
    if stringWidth(text, font, size) <= width:
        return text
    low, high = 0, len(text)
    while low < high:
        middle = (low + high + 1) // 2
        if stringWidth(text[:middle] + "…", font, size) <= width:
            low = middle
        else:
            high = middle - 1
    return text[:low] + "…"


def dutch(value, decimals):
    return f"{value:,.{decimals}f}".replace(",", " ").replace(".", ",").replace(" ", ".")


def count(value):
    return f"{value:,}".replace(",", ".")


class Report:
    def __init__(self, out, run_date):
        self.c = canvas.Canvas(out, pagesize=A4, pageCompression=1)
        self.c.setTitle("Ritoverzicht")
        self.run_date = run_date
        self.page = 0
        self.y = 0.0

    def down(self, offset):
        return TOP - offset

    def rule(self, offset):
        self.c.setLineWidth(0.5)
        self.c.line(LEFT, self.down(offset), LEFT + 510, self.down(offset))

    def cell(self, column, baseline, text, font, size):
        x, width, align = X[column], COLUMNS[column][1], COLUMNS[column][2]
        self.c.setFont(font, size)
        if align == "R":
            self.c.drawRightString(x + width - 2, self.down(baseline), text)
        else:
            self.c.drawString(x + 2, self.down(baseline), text)

    def start_page(self):
        if self.page:
            self.c.showPage()
        self.page += 1
        self.y = 0.0
        c = self.c
        c.setFont(BOLD, 14)
        c.drawString(LEFT, self.down(16), "Ritoverzicht")
        c.setFont(FONT, 8)
        c.drawRightString(LEFT + 510, self.down(16), "Afgedrukt op " + self.run_date)
        self.rule(24)
        for column, (title, _width, _align) in enumerate(COLUMNS):
            self.cell(column, 39, title, BOLD, 8)
        self.rule(43)
        self.rule(44 + BODY + 4)
        c.setFont(FONT, 8)
        label = f"Pagina {self.page} van "
        c.drawString(LEFT, self.down(44 + BODY + 14), label)
        c.saveState()
        c.translate(LEFT + stringWidth(label, FONT, 8), self.down(44 + BODY + 14))
        c.doForm("paginas")
        c.restoreState()

    def fit(self, height):
        if self.y + height > BODY:
            self.start_page()

    def top(self):
        return 44 + self.y

    def group_header(self, driver):
        self.fit(16 + 11)
        self.c.setFont(BOLD, 9)
        self.c.drawString(LEFT + 2, self.down(self.top() + 12), elide(driver, BOLD, 9, 506))
        self.y += 16

    def detail(self, row, index):
        rit_id, datum, _driver, wagen, vertrek, bestemming, km, bedrag = row
        self.fit(11)
        top = self.top()
        if index % 2 == 1:
            self.c.setFillGray(0.92)
            self.c.rect(LEFT, self.down(top + 11), 510, 11, stroke=0, fill=1)
            self.c.setFillGray(0)
        baseline = top + 8
        when = datetime.strptime(datum, "%Y-%m-%d %H:%M:%S").strftime("%d-%m-%Y %H:%M")
        texts = [str(rit_id), when, wagen, vertrek, bestemming, dutch(km, 1), "€ " + dutch(bedrag, 2)]
        for column, text in enumerate(texts):
            if column in (2, 3, 4):
                text = elide(text, FONT, 8, COLUMNS[column][1] - 4)
            self.cell(column, baseline, text, FONT, 8)
        self.y += 11

    def group_footer(self, driver, rides, km, amount):
        self.fit(16)
        top = self.top()
        self.c.setLineWidth(0.5)
        self.c.line(LEFT, self.down(top), LEFT + 510, self.down(top))
        self.c.setFont(BOLD, 8)
        self.c.drawString(LEFT + 2, self.down(top + 10), elide(f"Totaal {driver}: {count(rides)} ritten", BOLD, 8, 270))
        self.cell(5, top + 10, dutch(km, 1), BOLD, 8)
        self.cell(6, top + 10, "€ " + dutch(amount, 2), BOLD, 8)
        self.y += 16

    def summary(self, rides, groups, km, amount):
        self.fit(24)
        top = self.top()
        self.rule(top - 1)
        self.rule(top + 1)
        self.c.setFont(BOLD, 9)
        text = f"Totaal generaal: {count(rides)} ritten, {count(groups)} chauffeurs"
        self.c.drawString(LEFT + 2, self.down(top + 16), elide(text, BOLD, 9, 270))
        self.cell(5, top + 16, dutch(km, 1), BOLD, 8)
        self.cell(6, top + 16, "€ " + dutch(amount, 2), BOLD, 8)

    def finish(self):
        c = self.c
        c.beginForm("paginas")
        c.setFont(FONT, 8)
        c.drawString(0, 0, str(self.page))
        c.endForm()
        c.save()


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: reportlab_rides.py DB OUT.pdf 'dd-MM-yyyy HH:mm'")
    db = sqlite3.connect(sys.argv[1])
    report = Report(sys.argv[2], sys.argv[3])
    report.start_page()
    driver, index, rides, groups = None, 0, 0, 0
    km = amount = grand_km = grand_amount = 0.0
    for row in db.execute(QUERY):
        if row[2] != driver:
            if driver is not None:
                report.group_footer(driver, index, km, amount)
            driver, index, km, amount = row[2], 0, 0.0, 0.0
            groups += 1
            report.group_header(driver)
        report.detail(row, index)
        index += 1
        rides += 1
        km += row[6]
        amount += row[7]
        grand_km += row[6]
        grand_amount += row[7]
    if driver is not None:
        report.group_footer(driver, index, km, amount)
    report.summary(rides, groups, grand_km, grand_amount)
    report.finish()


if __name__ == "__main__":
    main()
