#!/usr/bin/env python3
"""Writes the program's RTF report templates into app/reports/standards/templates/:

  Template-50160-default.rtf   the EN 50160 report
  Template-50160-ru.rtf        the EN 50160 report of a Russian user interface (GOST 32145 block)
  Template-32145-default.rtf   the GOST 32145 report
  Template-50160-de.rtf, Template-32145-de.rtf   the same reports with German words

Each holds the placeholders ("$key$") its report writer fills, and no other. Plain RTF
(Windows-1252, \\trowd tables); texts outside ASCII are written as \\uN? control words.

Usage: make_report_templates.py [--check]   (--check: exit 1 when a committed file is stale)
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "app/reports/standards/templates")

LIMIT_KEYS = ["RmsLimitGt", "RmsLimitLt", "RmsLimitPercentage", "ThdLimitGt", "ThdLimitLt", "ThdLimitPercentage",
              "PltLimitGt", "PltLimitLt", "PltLimitPercentage", "DipLimitGt", "DipLimitLt", "DipLimitPercentage",
              "SwellLimitGt", "SwellLimitLt", "SwellLimitPercentage", "UnbalanceLimitGt", "UnbalanceLimitLt",
              "UnbalanceLimitPercentage", "HertzLimitGt", "HertzLimitLt", "HertzLimitPercentage"]
# The counters of the events by type, each with its caption: the list of
# events holds no type without a row here.
COUNTERS = [("Dips", "NoOfDips"), ("Interruptions", "NoOfIntr"), ("Swells", "NoOfSwell"),
            ("Rapid voltage changes", "NoOfRVC_L1", 1), ("Rapid voltage changes", "NoOfRVC_L2", 2),
            ("Rapid voltage changes", "NoOfRVC_L3", 3), ("RMS voltage", "NoOfRms"),
            ("Harmonics", "NoOfHarm"), ("THD", "NoOfThd"), ("Plt", "NoOfPlt"), ("Pst", "NoOfPst"),
            ("Frequency", "NoOfHz"), ("Unbalance", "NoOfUnb"), ("Zero-sequence unbalance", "NoOfUnbVz"),
            ("Mains signalling 1", "NoOfSig1"), ("Mains signalling 2", "NoOfSig2"), ("Transients", "NoOfTra"),
            ("Current swells", "NoOfISwl"), ("Memory full", "NoOfFull"), ("Maximum-value events (MAX)", "NoOfMax")]

# The widths (twips) of the event list's cells, whose right edges
# kEventListCellRights of app/reports/standards/report_parts.h gives to each
# row of the list: the start (date, time with milliseconds), channel, type,
# level, duration.
EVENT_WIDTHS = [2700, 900, 2300, 1100, 2638]


def rtf_text(s):
    """A text of the template: braces and backslashes escaped, non-ASCII as \\uN? (N signed)."""
    out = []
    for ch in s:
        code = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif code > 127:
            data = ch.encode("utf-16-le")
            for i in range(0, len(data), 2):
                u = data[i] | (data[i + 1] << 8)
                out.append("\\u%d?" % (u - 65536 if u > 32767 else u))
        else:
            out.append(ch)
    return "".join(out)


def ph(key):
    return "$" + key + "$"


class Doc:
    def __init__(self, tr):
        self.tr = tr
        self.parts = ["{\\rtf1\\ansi\\ansicpg1252\\deff0",
                      "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}",
                      "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134",
                      "\\pard\\plain\\f0\\fs20"]

    def t(self, text):
        """A caption in the document's language; a "%" keeps to the word before it."""
        return rtf_text(self.tr.get(text, text)).replace(" %", "\\~%")

    def title(self, text):
        self.parts.append("\\pard\\qc\\b\\fs32 " + self.t(text) + "\\b0\\fs20\\par")
        self.parts.append("\\pard\\par")

    def heading(self, text):
        # \\keepn: a heading stays with what follows it.
        self.parts.append("\\pard\\keepn\\sb240\\sa120\\b\\fs24 " + self.t(text) + "\\b0\\fs20\\par")

    def para(self, content):
        self.parts.append("\\pard " + content + "\\par")

    def row(self, cells, widths, bold=False, keep=False, merges=None, header=False, size=""):
        # \trkeep: a row is never split across a page break, its caption on
        # one page and its values on the next. merges: per cell "first" (a
        # cell that the cells below it join), "joined" (a cell of the one
        # above it) or None. header: the row repeats at the top of every page
        # the table runs on (\trhdr). size: the font size's control word.
        s = "\\trowd" + ("\\trhdr" if header else "") + "\\trkeep\\trgaph70\\trleft0"
        x = 0
        for j, w in enumerate(widths):
            x += w
            merge = merges[j] if merges else None
            s += {"first": "\\clvmgf", "joined": "\\clvmrg"}.get(merge, "")
            s += ("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                  "\\clbrdrr\\brdrs\\brdrw10\\cellx%d" % x)
        body = "\\cell ".join(cells)
        if bold:
            body = "\\b " + body + "\\b0 "
        self.parts.append(s)
        self.parts.append("\\pard\\intbl" + ("\\keepn" if keep else "") + size + " " + body + "\\cell\\row")

    def table(self, header, rows, widths, keep=False, merges=None, kept=None):
        """keep: the table's last row stays on the page of what follows it
        (the block of its uncertainty and result), which so never stands
        alone at the top of a page. merges: each row's cell merges (see row);
        kept: the rows that stay on the page of the row after them."""
        if header:
            self.row([self.t(h) for h in header], widths, bold=True)
        for i, r in enumerate(rows):
            last = i == len(rows) - 1
            self.row(r, widths, keep=(keep and last) or bool(kept and kept[i]),
                     merges=merges[i] if merges else None)
        self.parts.append("\\pard" + ("\\keepn" if keep else "") + "\\par")

    def pairs(self, rows):
        """A two-column table of captions and placeholders."""
        self.table(None, [[self.t(c), v] for c, v in rows], PAIR_WIDTHS)

    def text(self):
        return "\n".join(self.parts + ["}"]) + "\n"


# The widths (twips) of the tables' columns, within the page's 9638 twips of
# text: each fits the longest word its column holds in every language (the
# test ReportLayout measures the written reports).
PAIR_WIDTHS = [3600, 6000]
LIMIT_WIDTHS = [2700, 900, 1900, 1900, 2200]
RESULT_WIDTHS = [2500, 800, 1300, 1400, 1400, 2200]
VOLT_DEV_WIDTHS = [900, 1700, 1700, 1700, 1700, 1900]
THD_WIDTHS = [1200, 2100, 2100, 2100, 2100]
HARMONIC_WIDTHS = [1100, 800, 1100, 1300, 1100, 1300, 1450, 1450]
UNBALANCE_WIDTHS = [3000, 2200, 2200, 2200]


def summary_rows():
    return [("Recording location", ph("RecordingLocation")), ("Client", ph("Client")), ("Notes", ph("Notes")),
            ("Wiring configuration", ph("Configuration"))]


def device_rows(with_creation):
    rows = [("Instrument", ph("DeviceType")), ("Firmware version", ph("DeviceSwVersion")),
            ("Firmware date", ph("DeviceSwDate")), ("Firmware sub-version", ph("DeviceSwSubVersion")),
            ("Serial number", ph("DeviceSerial")), ("Owner", ph("DeviceOwner")), ("Site", ph("DeviceSite")),
            ("Address", ph("DeviceAddress"))]
    if with_creation:
        rows += [("Creation date", ph("DeviceCreationDate")), ("Year of manufacture", ph("DevManYear"))]
    return rows


# The quantities of the limit table, the unit of their limits and what their
# third text holds: the share of the time within the limits ("%") or the
# number of events allowed ("events").
LIMIT_ROWS = [("RMS voltage", "V", "%"), ("THD", "%", "%"), ("Plt", "-", "%"), ("Dips", "V", "events"),
              ("Swells", "V", "events"), ("Unbalance", "%", "%"), ("Frequency", "Hz", "%")]


def limits_table(doc):
    rows = []
    for i, (n, unit, third) in enumerate(LIMIT_ROWS):
        gt, lt, share = (ph(k) for k in LIMIT_KEYS[3 * i:3 * i + 3])
        rows.append([doc.t(n), doc.t(unit), gt, lt, share + "\\~" + doc.t(third)])
    doc.heading("Limits")
    doc.table(["Quantity", "Unit", "Greater than", "Less than", "Share of time / number"], rows, LIMIT_WIDTHS)


def result_rows():
    """The result lines: caption, phase (1-3, 0 for none) and key prefix (the
    keys name the phases L1-L3 in either naming)."""
    rows = []
    for n in (1, 2, 3):
        rows.append(("RMS voltage", n, "Rms-L%d-" % n))
    for n in (1, 2, 3):
        rows.append(("Flicker", n, "Flc-L%d-" % n))
    rows.append(("Unbalance", 0, "Unb-"))
    rows.append(("Frequency", 0, "PFreq-"))
    for m in (1, 2):
        for n in (1, 2, 3):
            rows.append(("Mains signalling %d" % m, n, "M%d-L%d-" % (m, n)))
    for h in range(1, 26):
        for n in (1, 2, 3):
            rows.append(("THD" if h == 1 else "Harmonic %d" % h, n, "H%d-L%d-" % (h, n)))
    return rows


def results_table(doc):
    doc.heading("Results")
    rows = [[doc.t(name), phase(n) if n else "", ph(p + "Per"), ph(p + "Val"), ph(p + "100Val"), ph(p + "Pass")]
            for name, n, p in result_rows()]
    doc.table(["Parameter", "Phase", "Percentile", "Value", "Value at 100 %", "Result"], rows, RESULT_WIDTHS)


def phase(n):
    """The name of phase n (1-3) in the measurement's naming (L1 or A)."""
    return ph("Phase%d" % n)


def events(doc):
    doc.heading("Events")
    rows = []
    for counter in COUNTERS:
        caption = doc.t(counter[0]) + (" " + phase(counter[2]) if len(counter) > 2 else "")
        rows.append([caption, ph(counter[1])])
    doc.table(None, rows, PAIR_WIDTHS)
    doc.heading("Event list")
    # A table, so that its header row stands above the rows on every page;
    # report_parts.cpp writes the rows ($EventList$) with the same cells.
    doc.row([doc.t(h) for h in ["Date", "Channel", "Type", "Level", "Duration"]], EVENT_WIDTHS, bold=True,
            keep=True, header=True, size="\\fs18")
    doc.parts.append(ph("EventList"))
    doc.parts.append("\\pard\\fs20\\par")


def measured_rows():
    return [("Lowest frequency", ph("min_meas_Hz") + " Hz"), ("Highest frequency", ph("max_meas_Hz") + " Hz"),
            ("Lowest voltage", ph("min_meas_volt") + " V"), ("Highest voltage", ph("max_meas_volt") + " V")]


def measurement_32145(doc, words):
    """The measurement of the reports of a GOST 32145 block. The duration is
    written as the EN 50160 report's ("0d 23h 50m 0s 0ms"), or with the units
    as words after blanks (the Russian template)."""
    if words:
        duration = "%s %s %s %s %s %s %s %s %s %s" % (
            ph("md_dd"), doc.t("d"), ph("md_hh"), doc.t("h"), ph("md_mm"), doc.t("min"), ph("md_ss"), doc.t("s"),
            ph("md_ms"), doc.t("ms"))
    else:
        duration = "%sd %sh %sm %ss %sms" % (ph("md_dd"), ph("md_hh"), ph("md_mm"), ph("md_ss"), ph("md_ms"))
    doc.heading("Measurement")
    doc.pairs([("Start", ph("StartDateTime")), ("End", ph("EndDateTime")),
               ("Period", ph("StartDate") + " - " + ph("EndDate")), ("Duration", duration),
               ("Nominal frequency", ph("Frequency")), ("Nominal voltage", ph("VNom") + " V"),
               ("Limit set", ph("Limits")), ("Monitor mode (instrument's code)", ph("MonitorMode")),
               ("Harmonics in the THD", ph("MonitorNrOfHarmonicForThd"))] + measured_rows())


def en50160(tr=None):
    doc = Doc(tr or {})
    doc.title("EN 50160 Compliance Report")
    doc.heading("General")
    doc.pairs(summary_rows())
    doc.heading("Instrument")
    doc.pairs(device_rows(True))
    doc.heading("Measurement")
    doc.pairs([("Start", ph("StartDate")), ("End", ph("EndDate")), ("Duration", ph("MonitorDuration")),
               ("Nominal frequency", ph("Frequency")), ("Nominal voltage", ph("VNom") + " V"),
               ("Limit set", ph("Limits")), ("Monitor mode (instrument's code)", ph("MonitorMode")),
               ("Harmonics in the THD", ph("MonitorNrOfHarmonicForThd"))] + measured_rows())
    limits_table(doc)
    results_table(doc)
    events(doc)
    doc.para(doc.t("Report date") + ": " + ph("ReportGenerationDate"))
    return doc.text()


RUSSIAN = {
    "EN 50160 Compliance Report": "Отчёт о качестве электроэнергии (EN 50160)",
    "General": "Общие сведения", "Recording location": "Место измерения", "Client": "Заказчик",
    "Notes": "Примечания", "Wiring configuration": "Схема подключения", "Instrument": "Прибор",
    "Firmware version": "Версия ПО", "Firmware date": "Дата ПО", "Firmware sub-version": "Подверсия ПО",
    "Serial number": "Заводской номер", "Owner": "Владелец", "Site": "Объект", "Address": "Адрес",
    "Creation date": "Дата изготовления", "Year of manufacture": "Год выпуска", "Measurement": "Измерение",
    "Start": "Начало", "End": "Окончание", "Period": "Период", "Duration": "Продолжительность",
    "d": "сут", "h": "ч", "min": "мин", "s": "с", "ms": "мс",
    "Nominal frequency": "Номинальная частота", "Nominal voltage": "Номинальное напряжение",
    "Limit set": "Набор пределов", "Monitor mode (instrument's code)": "Режим мониторинга (код прибора)",
    "Harmonics in the THD": "Число гармоник для THD", "Lowest frequency": "Наименьшая частота",
    "Highest frequency": "Наибольшая частота", "Lowest voltage": "Наименьшее напряжение",
    "Highest voltage": "Наибольшее напряжение", "Limits": "Пределы", "Quantity": "Показатель",
    "Greater than": "Больше", "Less than": "Меньше", "Time / count": "Время / количество",
    "RMS voltage": "Действующее напряжение", "Dips": "Провалы", "Swells": "Перенапряжения",
    "Unbalance": "Несимметрия", "Frequency": "Частота", "Results": "Результаты", "Parameter": "Параметр",
    "Phase": "Фаза", "Percentile": "Процентиль", "Value": "Значение", "Value at 100 %": "Значение 100 %",
    "Result": "Результат", "Flicker": "Фликер", "Events": "События", "Interruptions": "Прерывания",
    "Rapid voltage changes": "Быстрые изменения напряжения", "Harmonics": "Гармоники",
    "Transients": "Переходные процессы", "Current swells": "Перегрузки по току", "Memory full": "Память заполнена",
    "Zero-sequence unbalance": "Несимметрия по нулевой последовательности",
    "Event list": "Список событий", "Date": "Дата", "Channel": "Канал", "Type": "Тип", "Level": "Уровень",
    "Report date": "Дата отчёта", "Unit": "Ед.", "Share of time / number": "Доля времени / количество",
    "events": "событий", "Maximum-value events (MAX)": "События максимума (MAX)", "Mains signalling 1": "Сигналы в сети 1", "Mains signalling 2": "Сигналы в сети 2",
}
for _h in range(2, 26):
    RUSSIAN["Harmonic %d" % _h] = "Гармоника %d" % _h

GERMAN = {
    "EN 50160 Compliance Report": "Bericht über die Merkmale der Spannung (EN 50160)",
    "GOST 32145 Compliance Report": "Bericht über die Netzqualität (GOST 32145)",
    "General": "Allgemeines", "Recording location": "Messort", "Client": "Kunde", "Notes": "Notizen",
    "Wiring configuration": "Anschlussart", "Instrument": "Messgerät", "Firmware version": "Firmware-Version",
    "Firmware date": "Firmware-Datum", "Firmware sub-version": "Firmware-Unterversion",
    "Serial number": "Seriennummer", "Owner": "Besitzer", "Site": "Standort", "Address": "Adresse",
    "Creation date": "Herstellungsdatum", "Year of manufacture": "Baujahr", "Measurement": "Messung",
    "Start": "Beginn", "End": "Ende", "Period": "Zeitraum", "Duration": "Dauer",
    "d": "d", "h": "h", "min": "min", "s": "s", "ms": "ms",
    "Nominal frequency": "Nennfrequenz", "Nominal voltage": "Nennspannung", "Limit set": "Grenzwertsatz",
    "Monitor mode (instrument's code)": "Monitormodus (Kennzahl des Messgeräts)", "Unit": "Einheit", "Share of time / number": "Zeitanteil / Anzahl",
    "events": "Ereignisse", "Maximum-value events (MAX)": "Maximalwert-Ereignisse (MAX)", "Harmonics in the THD": "Oberschwingungen im THD",
    "Lowest frequency": "Niedrigste Frequenz", "Highest frequency": "Höchste Frequenz",
    "Lowest voltage": "Niedrigste Spannung", "Highest voltage": "Höchste Spannung", "Limits": "Grenzwerte",
    "Quantity": "Merkmal", "Greater than": "Größer als", "Less than": "Kleiner als",
    "Time / count": "Zeit / Anzahl", "RMS voltage": "Effektivwert der Spannung", "THD": "THD",
    "Plt": "Plt", "Pst": "Pst", "Dips": "Spannungseinbrüche", "Swells": "Spannungsüberhöhungen",
    "Unbalance": "Unsymmetrie", "Frequency": "Netzfrequenz", "Results": "Ergebnisse", "Parameter": "Merkmal",
    "Phase": "Phase", "Percentile": "Perzentil", "Value": "Wert", "Value at 100 %": "Wert bei 100 %",
    "Result": "Ergebnis", "Flicker": "Flicker (Langzeitflickerstärke Plt)", "Events": "Ereignisse",
    "Interruptions": "Versorgungsunterbrechungen",
    "Rapid voltage changes": "Schnelle Spannungsänderungen", "Transients": "Transienten",
    "Current swells": "Stromüberhöhungen", "Memory full": "Speicher voll",
    "Zero-sequence unbalance": "Nullsystem-Unsymmetrie", "Event list": "Ereignisliste",
    "Date": "Datum", "Channel": "Kanal", "Type": "Typ", "Level": "Pegel", "Report date": "Berichtsdatum",
        "Voltage deviation": "Spannungsabweichung", "Negative, %": "Negativ, %", "Limit, %": "Grenzwert, %",
    "Positive, %": "Positiv, %", "Time outside, %": "Zeit außerhalb, %",
    "Uncertainty (instrument / standard)": "Messunsicherheit (Gerät / Norm)",
    "Total harmonic distortion": "Gesamtoberschwingungsgehalt (THD)",
    "95 %: value, %": "95 %: Wert, %", "95 %: time over, %": "95 %: Zeit darüber, %",
    "100 %: largest, %": "100 %: Größtwert, %", "100 %: time over, %": "100 %: Zeit darüber, %",
    "Limits 95 % / 100 %, %": "Grenzwerte 95 % / 100 %, %", "Harmonics": "Oberschwingungen",
    "Harmonic": "Ordnung", "95 %, %": "95 %, %", "Time over, %": "Zeit darüber, %", "100 %, %": "100 %, %",
    "Limit 95 %, %": "Grenzwert 95 %, %", "Limit 100 %, %": "Grenzwert 100 %, %", "Limit, Hz": "Grenzwert, Hz", "Negative sequence": "Gegensystem",
    "Zero sequence": "Nullsystem", "Value, %": "Wert, %",
    "Negative sequence: uncertainty (instrument / standard)": "Gegensystem: Messunsicherheit (Gerät / Norm)",
    "Negative sequence: result": "Gegensystem: Ergebnis",
    "Zero sequence: uncertainty (instrument / standard)": "Nullsystem: Messunsicherheit (Gerät / Norm)",
    "Zero sequence: result": "Nullsystem: Ergebnis", "Frequency deviation": "Frequenzabweichung",
    "Below nominal, 95 %": "Unter dem Nennwert, 95 %", "Above nominal, 95 %": "Über dem Nennwert, 95 %",
    "Below nominal, 100 %": "Unter dem Nennwert, 100 %", "Above nominal, 100 %": "Über dem Nennwert, 100 %",
    "Deviation, Hz": "Abweichung, Hz",
}
for _m in (1, 2):
    GERMAN["Mains signalling %d" % _m] = "Signalspannung %d" % _m
for _h in range(2, 26):
    GERMAN["Harmonic %d" % _h] = "Oberschwingung %d" % _h


def en50160_ru():
    doc = Doc(RUSSIAN)
    doc.title("EN 50160 Compliance Report")
    doc.heading("General")
    doc.pairs(summary_rows())
    doc.heading("Instrument")
    doc.pairs(device_rows(True))
    measurement_32145(doc, True)
    limits_table(doc)
    results_table(doc)
    events(doc)
    doc.para(doc.t("Report date") + ": " + ph("ReportGenerationDate"))
    return doc.text()


def gost32145(tr=None):
    doc = Doc(tr or {})
    doc.title("GOST 32145 Compliance Report")
    doc.heading("General")
    doc.pairs(summary_rows())
    doc.heading("Instrument")
    doc.pairs(device_rows(True))
    measurement_32145(doc, False)
    limits_table(doc)

    doc.heading("Voltage deviation")
    # The keys name the phases A-C; the table names them as the measurement does.
    rows = []
    for n, p in enumerate("ABC", 1):
        rows.append([phase(n), ph("NEG_VOLT_DEV_%s_PER" % p), ph("LIM_NEG_VOLT_DEV_%s_PER" % p),
                     ph("POS_VOLT_DEV_%s_PER" % p), ph("LIM_POS_VOLT_DEV_%s_PER" % p),
                     ph("VOLT_DEV_%s_TIME_OUT_PERS" % p)])
    doc.table(["Phase", "Negative, %", "Limit, %", "Positive, %", "Limit, %", "Time outside, %"], rows,
              VOLT_DEV_WIDTHS, keep=True)
    doc.pairs([("Uncertainty (instrument / standard)", ph("spec_volt_dev_act") + " / " + ph("spec_volt_dev_tol")),
               ("Result", ph("VRms_Pass"))])

    doc.heading("Total harmonic distortion")
    rows = [[phase(n), ph("THD_%s95" % p), ph("THD_%s95_TOT" % p), ph("THD_%s100" % p), ph("THD_%s100_TOT" % p)]
            for n, p in enumerate("ABC", 1)]
    doc.table(["Phase", "95 %: value, %", "95 %: time over, %", "100 %: largest, %", "100 %: time over, %"],
              rows, THD_WIDTHS, keep=True)
    doc.pairs([("Limits 95 % / 100 %, %", ph("THD_95_TOL") + " / " + ph("THD_100_TOL")),
               ("Uncertainty (instrument / standard)", ph("spec_thd_act") + " / " + ph("spec_thd_tol")), ("Result", ph("Thd_Pass"))])

    doc.heading("Harmonics")
    # An order's three phases are one block: the order and its limits stand
    # once, in cells that span the three rows, and the rows stay together.
    rows, merges, kept = [], [], []
    for n in range(2, 26):
        for i, p in enumerate("ABC"):
            first = i == 0
            limits = [ph("HT%d_95" % n), ph("HT%d_100" % n)] if first else ["", ""]
            rows.append([str(n) if first else "", phase(i + 1), ph("H%d%s95" % (n, p)), ph("HT%d%s95" % (n, p)),
                         ph("H%d%s100" % (n, p)), ph("HT%d%s100" % (n, p))] + limits)
            merge = "first" if first else "joined"
            merges.append([merge, None, None, None, None, None, merge, merge])
            kept.append(i < 2)
    doc.table(["Harmonic", "Phase", "95 %, %", "Time over, %", "100 %, %", "Time over, %", "Limit 95 %, %",
               "Limit 100 %, %"], rows, HARMONIC_WIDTHS, keep=True, merges=merges, kept=kept)
    doc.pairs([("Uncertainty (instrument / standard)", ph("spec_harm_act") + " / " + ph("spec_harm_tol")), ("Result", ph("Harm_Pass"))])

    doc.heading("Unbalance")
    rows = []
    for name, stem in (("Negative sequence", "Unb"), ("Zero sequence", "Unb_Zer")):
        rows.append([doc.t(name) + ", 95 %", ph(stem + "_Perc_Val"), ph(stem + "_Perc_Tol"), ph(stem + "_Perc_Tot")])
        rows.append([doc.t(name) + ", 100 %", ph(stem + "_100_Val"), ph(stem + "_100_Tol"), ph(stem + "_100_Tot")])
    doc.table(["Quantity", "Value, %", "Limit, %", "Time over, %"], rows, UNBALANCE_WIDTHS, keep=True)
    doc.pairs([("Negative sequence: uncertainty (instrument / standard)",
                ph("spec_unb_neg_seq_act") + " / " + ph("spec_unb_neg_seq_tol")),
               ("Negative sequence: result", ph("Unb_Pass")),
               ("Zero sequence: uncertainty (instrument / standard)",
                ph("spec_unb_zer_neg_seq_act") + " / " + ph("spec_unb_zer_neg_seq_tol")),
               ("Zero sequence: result", ph("Unb_Zer_Pass"))])

    doc.heading("Frequency deviation")
    rows = [[doc.t("Below nominal, 95 %"), ph("Freq_Neg_95_Val"), ph("FREQ_NEG_95_TOL"), ph("FREQ_NEG_95_TOT")],
            [doc.t("Above nominal, 95 %"), ph("Freq_Pos_95_Val"), ph("FREQ_POS_95_TOL"), ph("FREQ_POS_95_TOT")],
            [doc.t("Below nominal, 100 %"), ph("Freq_Neg_100_Val"), ph("FREQ_NEG_100_TOL"), ph("FREQ_NEG_100_TOT")],
            [doc.t("Above nominal, 100 %"), ph("Freq_Pos_100_Val"), ph("FREQ_POS_100_TOL"), ph("FREQ_POS_100_TOT")]]
    doc.table(["Quantity", "Deviation, Hz", "Limit, Hz", "Time outside, %"], rows, UNBALANCE_WIDTHS, keep=True)
    doc.pairs([("Uncertainty (instrument / standard)", ph("spec_freq_act") + " / " + ph("spec_freq_tol")), ("Result", ph("Freq_Pass"))])

    doc.heading("Dips")
    doc.pairs([("Result", ph("Dip_Pass"))])
    events(doc)
    doc.para(doc.t("Report date") + ": " + ph("ReportGenerationDate"))
    return doc.text()


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] not in ([], ["--check"]):
        raise SystemExit(__doc__)
    stale = []
    for name, text in (("Template-50160-default.rtf", en50160()), ("Template-50160-ru.rtf", en50160_ru()),
                       ("Template-32145-default.rtf", gost32145()),
                       ("Template-50160-de.rtf", en50160(GERMAN)), ("Template-32145-de.rtf", gost32145(GERMAN))):
        path = os.path.join(OUT, name)
        data = text.encode("ascii")
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old == data:
            continue
        if check:
            stale.append(name)
        else:
            os.makedirs(OUT, exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        raise SystemExit("stale report templates (run tools/make_report_templates.py): " + ", ".join(stale))


if __name__ == "__main__":
    main()
