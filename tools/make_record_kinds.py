#!/usr/bin/env python3
"""Turns the record-kind table (app/model/record_kinds.tsv) into the X-macro lists the
code includes:

  app/model/record_kinds.inc                  every column, for the model and its tests
  include/kestrum/stored_family_of_code.inc   the stored family of each code, for the database

Usage: make_record_kinds.py [--check]

Without options the two files are written. With --check nothing is written and the exit
status is 1 when a committed file differs from what the table gives (the build runs this).
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "app/model/record_kinds.tsv")
MODEL_OUT = os.path.join(ROOT, "app/model/record_kinds.inc")
STORED_OUT = os.path.join(ROOT, "include/kestrum/stored_family_of_code.inc")

FAMILY_BYTES = {
    "Base": 16, "Medida": 184, "UnbalanceVn": 32, "Pst": 104, "Espectro": 1712, "VHarm": 4976,
    "Dip": 48, "Interrupcion": 32, "VRT": 32, "Transitorio": 41056, "PerfilRMS": 848,
    "MapaDeBits": 24, "InrushCurrent": 2024, "EventoVessor": 364928, "Info": 64,
}
# The families whose records never leave the program's memory or carry nothing to keep.
UNSTORED = {"Base", "PerfilRMS", "MapaDeBits", "Info"}

ENUMS = {
    "payload": {"PerChannelTriple", "FirstChannelOnly", "Flicker", "DipSwell", "Interruption", "Rvc",
                "Transient", "RmsProfile", "Inrush", "Harmonics", "WaveEvent", "Screen", "DeviceInfo",
                "LegacySpectrum", "LegacyPowerSpectrum", "InterharmonicPair", "NoPayload"},
    "in_out": {"-", "VoltagePair", "CurrentPair", "PowerPair", "OwnRecord"},
    "build": {"Default", "TypeTopology", "TypeTopologyChannels", "Topology"},
    "tdd": {"-", "Current", "Fundamental", "Thd", "Record"},
    "legacy_part": {"-", "Real", "Imaginary"},
    "gost": {"-", "RmsVoltage", "Thd", "Harmonics", "Unbalance", "UnbalanceZero", "Frequency"},
    "stat_collect": {"-", "PerChannel", "Single", "SeriesIgnored", "MaximumOnly", "Harmonic", "CurrentHarmonic",
                     "FirstSlot", "ShiftedSlot"},
    "stat_extreme": {"-", "PerChannel", "Single", "SeriesIgnored", "Harmonic", "CurrentHarmonic", "FirstSlot",
                     "AverageOnly", "ShiftedAverage"},
    "export_select": {"-", "Event", "Parameter"},
    "export_event_line": {"-", "Dip", "Swell", "Interruption", "Rvc", "Transient", "NoMeasurements"},
    "export_header_ref": {"-", "CosPhi", "Loss"},
    # The spreadsheet: when a kind is listed, the shape of its line, its value cells, unit and mode-17 rule.
    "sheet_list": {"Shown", "Unified", "Ieee", "Classic", "Never"},
    "sheet_lines": {"1", "2"},
    "sheet_row": {"-", "Voltage", "Current", "TwoLine", "Power", "Total", "NeutralSlot", "VoltageAlways",
                  "CurrentAlways", "VoltageEach", "Channel", "SlotZeroL1", "SlotZeroTotal", "SingleL1", "LoadCurrent",
                  "DipSwell", "Interruption", "Rvc", "Transient", "Spectrum"},
    "sheet_value": {"-", "Scaled", "Unscaled", "Bare"},
    # The statistics page: the lists a chosen parameter sets up, and the series a chosen phase imposes.
    "stat_group": {"-", "VoltsAmps", "Power", "KFactor", "Flicker", "Energy", "Mains", "Thd", "VoltageHarmonics",
                   "CurrentHarmonics", "PowerHarmonics", "Counter", "NoPhase"},
    "stat_phase_series": {"-", "Prompt", "Average", "Maximum"},
    "sheet_app17": {"-", "VoltageAvg", "CurrentAvg", "NoLowCells", "NoL1L2"},
    "sheet_format": {"-", "Dec2", "Dec4", "SIAvg", "SIMax"},
    "sheet_series": {"-", "Min", "Avg", "Max"},
    "sheet_gap": {"-", "Blank", "Currency"},
    "sheet_rule": {"-", "PowerDisplay", "NanMarker"},
}
# The spreadsheet's unit rules; any other value names the class whose unit getter gives the text.
SHEET_UNITS = {"-", "Own", "Plain", "Degree"}
# The report dialog's section boxes (and the two combo lists' items) a kind counts for, in bit order.
REPORT_BOXES = ["VoltsAmps", "Statistics", "Harmonics", "HarmTime", "HarmPhase", "FreqUnb", "Flicker", "Power",
                "Energy", "EnergyLosses", "Mains", "Unbalance", "PowerHarm", "PowerHarmTime", "PowerHarmPhase",
                "Motor", "DipsSwells", "Inrush"]
# The record family each statistics rule reads its value through.
STAT_FAMILY = {"PerChannel": "Medida", "MaximumOnly": "Medida", "FirstSlot": "Medida", "ShiftedSlot": "Medida",
               "AverageOnly": "Medida", "ShiftedAverage": "Medida", "Single": "UnbalanceVn",
               "SeriesIgnored": "Pst", "Harmonic": "VHarm", "CurrentHarmonic": "VHarm"}
FLAGS = ["stored", "event", "late_event", "energy", "power_scaled", "mains_scaled", "single_scaled", "stat_nan_skip", "chart_scaled"]
COLUMNS = ["code", "class", "base", "family", "bytes", "stored", "payload", "in_out", "build", "tdd",
           "event", "late_event", "scale_group", "energy", "file_channels", "legacy_part",
           "power_scaled", "mains_scaled", "single_scaled", "gost", "stat_collect", "stat_nan_skip", "stat_extreme",
           "view_rule", "view_panel", "view_channels", "view_count", "view_exp",
           "export_select", "export_event_line", "export_header_ref",
           "chart_scaled", "sheet_list", "sheet_lines", "sheet_row", "sheet_caption", "sheet_value", "sheet_exp",
           "sheet_unit", "sheet_app17", "stat_group", "stat_phase_series", "sheet_format", "sheet_series", "sheet_gap",
           "sheet_rule", "report_boxes"]
# What the view's load does with a record of the code, and the panels it marks.
VIEW_RULES = {"Skip", "Channels", "Total", "CountOnly", "VHarmList", "AHarmList", "InterVHarmList", "InterAHarmList",
              "Tdd", "DcGroups", "DipSwell", "Interruption", "Rvc", "Transient", "Inrush", "Profile", "WaveEvent",
              "Waveform", "Motor", "MotorDerated"}
VIEW_PANELS = {"-", "VoltsAmps", "EventProfiles", "Transients", "Power", "PowerUnbalance", "Energy", "EnergyLosses",
               "Flicker", "MainsSignaling", "PowerHarmonics", "Inrush", "Harmonics", "MotorAnalyzer"}
VIEW_COUNTS = {"-": "None", "Once": "Once", "Always": "Always", "VA": "VoltsAmps", "AllVA": "AllVoltsAmps"}
VIEW_EXP_VALUES = {"Max", "Abs", "Single", "Energy", "EnergyMax"}


def fail(message):
    raise SystemExit(f"{TABLE}: {message}")


def read_table():
    lines = [l.rstrip("\n") for l in open(TABLE, encoding="utf-8")]
    lines = [l for l in lines if l and not l.startswith("#")]
    header = lines[0].split("\t")
    if header != COLUMNS:
        fail(f"columns are {header}, expected {COLUMNS}")
    rows = []
    for n, line in enumerate(lines[1:]):
        cells = line.split("\t")
        if len(cells) != len(COLUMNS):
            fail(f"row {n}: {len(cells)} cells")
        row = dict(zip(COLUMNS, cells))
        if int(row["code"]) != n:
            fail(f"row {n} holds code {row['code']}: codes run 0, 1, 2, ... in order")
        rows.append(row)
    if len(rows) != 185:
        fail(f"{len(rows)} rows, expected 185")
    classes = {r["class"]: int(r["code"]) for r in rows}
    for r in rows:
        where = f"code {r['code']}"
        if r["family"] not in FAMILY_BYTES:
            fail(f"{where}: unknown family {r['family']}")
        if int(r["bytes"]) != FAMILY_BYTES[r["family"]]:
            fail(f"{where}: {r['bytes']} bytes, the family {r['family']} has {FAMILY_BYTES[r['family']]}")
        if (r["stored"] == "yes") != (r["family"] not in UNSTORED):
            fail(f"{where}: stored must be {'no' if r['family'] in UNSTORED else 'yes'} for {r['family']}")
        for column, values in ENUMS.items():
            if r[column] not in values:
                fail(f"{where}: {column} {r[column]!r} is none of {sorted(values)}")
        for column in FLAGS:
            if r[column] not in ("yes", "no"):
                fail(f"{where}: {column} must be yes or no")
        if r["base"] != "-" and r["base"] not in classes:
            fail(f"{where}: base class {r['base']} is no class of the table")
        if r["scale_group"] != "-" and r["scale_group"] not in classes:
            fail(f"{where}: scale group {r['scale_group']} is no class of the table")
        if r["view_rule"] not in VIEW_RULES:
            fail(f"{where}: view_rule {r['view_rule']!r} is none of {sorted(VIEW_RULES)}")
        if r["view_panel"] not in VIEW_PANELS:
            fail(f"{where}: view_panel {r['view_panel']!r} is none of {sorted(VIEW_PANELS)}")
        if r["view_count"] not in VIEW_COUNTS:
            fail(f"{where}: view_count {r['view_count']!r} is none of {sorted(VIEW_COUNTS)}")
        view_channels(r["view_channels"], where)
        view_exp(r["view_exp"], where)
        sheet_exp(r["sheet_exp"], where)
        if r["sheet_unit"] not in SHEET_UNITS:
            if r["sheet_unit"] not in classes:
                fail(f"{where}: sheet_unit {r['sheet_unit']!r} is no unit rule and no class of the table")
            if rows[classes[r["sheet_unit"]]]["family"] != r["family"]:
                fail(f"{where}: sheet_unit {r['sheet_unit']} is of another family")
        if r["sheet_row"] != "-" and r["sheet_caption"] == "-":
            fail(f"{where}: sheet_row {r['sheet_row']} without a sheet_caption")
        if r["file_channels"] not in ("4", "8"):
            fail(f"{where}: file_channels must be 4 or 8")
        for column in ("stat_collect", "stat_extreme"):
            if r[column] != "-" and STAT_FAMILY[r[column]] != r["family"]:
                fail(f"{where}: {column} {r[column]} reads a {STAT_FAMILY[r[column]]} record, not a {r['family']}")
        report_boxes(r["report_boxes"], where)
        if r["stat_nan_skip"] == "yes" and r["stat_collect"] == "-":
            fail(f"{where}: stat_nan_skip without a stat_collect rule")
    return rows


def view_channels(text, where="?"):
    """'-' none; 'lo-hi', 'n' or 'lo-hi+shift' (chart = channel + shift) -> (lo, hi, shift)."""
    if text == "-":
        return (-1, -1, 0)
    body, _, shift = text.partition("+")
    lo, _, hi = body.partition("-")
    try:
        lo, hi, shift = int(lo), int(hi or lo), int(shift or 0)
    except ValueError:
        fail(f"{where}: view_channels {text!r} is not lo-hi[+shift]")
    if not (0 <= lo <= hi <= 7 and 0 <= shift <= 4):
        fail(f"{where}: view_channels {text!r} is out of range")
    return (lo, hi, shift)


def view_exp(text, where="?"):
    """'-' none; 'Panel:row:column:value', column a number, 'n' or 'k+n' -> the macro's arguments."""
    if text == "-":
        return ("None", "0", "0", "false", "None")
    parts = text.split(":")
    if len(parts) != 4 or parts[0] not in VIEW_PANELS - {"-"} or parts[3] not in VIEW_EXP_VALUES:
        fail(f"{where}: view_exp {text!r} is not Panel:row:column:value")
    panel, row, col, value = parts
    per_channel = col == "n" or col.endswith("+n")
    base = "0" if col == "n" else col[:-2] if per_channel else col
    if not (row.isdigit() and int(row) < 18 and base.isdigit() and int(base) < 8):
        fail(f"{where}: view_exp {text!r} has no cell of a panel")
    return (panel, row, base, "true" if per_channel else "false", value)


def sheet_exp(text, where="?"):
    """'-' none; 'Panel:row:column', column a number, 'n' or 'k+n' -> the macro's arguments."""
    if text == "-":
        return ("None", "0", "0", "false")
    parts = text.split(":")
    if len(parts) != 3 or parts[0] not in VIEW_PANELS - {"-"}:
        fail(f"{where}: sheet_exp {text!r} is not Panel:row:column")
    panel, row, col = parts
    per_channel = col == "n" or col.endswith("+n")
    base = "0" if col == "n" else col[:-2] if per_channel else col
    if not (row.isdigit() and int(row) < 18 and base.isdigit() and int(base) < 8):
        fail(f"{where}: sheet_exp {text!r} has no cell of a panel")
    return (panel, row, base, "true" if per_channel else "false")


def report_boxes(text, where="?"):
    """'-' none; box names joined by '+' -> the bit expression."""
    if text == "-":
        return "0"
    names = text.split("+")
    for name in names:
        if name not in REPORT_BOXES:
            fail(f"{where}: report_boxes {name!r} is none of {REPORT_BOXES}")
    return " | ".join(f"report_box::{name}" for name in names)


def sheet_captions(text):
    """'-' none; 'Label' or 'Label/SecondLabel' -> two quoted names."""
    first, _, second = ("" if text == "-" else text).partition("/")
    return (f'"{first}"', f'"{second}"')


def model_lines(rows):
    out = ["// Generated by tools/make_record_kinds.py from app/model/record_kinds.tsv; do not edit.",
           "// KS_RECORD_KIND(code, class, base class (none for Base), family, bytes, stored, payload, in/out,",
           "//                build, tdd, event, late event, scale group (class, or none), energy,",
           "//                file channels, legacy part, power scaled, mains scaled, single scaled,",
           "//                gost, statistics collection rule, statistics NaN skip, extreme-table rule,",
           "//                view rule, view panel, first and last channel tested, chart shift, view count,",
           "//                exponent panel, row, column, per channel, value,",
           "//                export selection role, export event line, export header reference,",
           "//                chart scaled,",
           "//                sheet listing, sheet lines, sheet row, first and second caption, sheet value,",
           "//                sheet exponent panel, row, column, per channel, sheet unit and the code whose",
           "//                getter gives it, sheet mode-17 rule, statistics page group,",
           "//                statistics phase series, number format, series, unit gap, special rule,",
           "//                report dialog boxes)"]
    flag = lambda v: "true" if v == "yes" else "false"
    dash = lambda v, none: none if v == "-" else v
    codes = {r["class"]: r["code"] for r in rows}
    unit = lambda v: ("Class", codes[v]) if v not in SHEET_UNITS else (dash(v, "None"), "255")
    for r in rows:
        out.append("KS_RECORD_KIND(" + ", ".join([
            r["code"], r["class"], dash(r["base"], "none"), r["family"], r["bytes"], flag(r["stored"]),
            r["payload"], dash(r["in_out"], "None"), r["build"], dash(r["tdd"], "None"), flag(r["event"]),
            flag(r["late_event"]), dash(r["scale_group"], "none"), flag(r["energy"]), r["file_channels"],
            dash(r["legacy_part"], "None"), flag(r["power_scaled"]), flag(r["mains_scaled"]),
            flag(r["single_scaled"]), dash(r["gost"], "None"), dash(r["stat_collect"], "None"),
            flag(r["stat_nan_skip"]), dash(r["stat_extreme"], "None"), r["view_rule"], dash(r["view_panel"], "None"),
            *map(str, view_channels(r["view_channels"])), VIEW_COUNTS[r["view_count"]], *view_exp(r["view_exp"]),
            dash(r["export_select"], "None"), dash(r["export_event_line"], "None"), dash(r["export_header_ref"], "None"),
            flag(r["chart_scaled"]),
            r["sheet_list"], r["sheet_lines"], dash(r["sheet_row"], "None"), *sheet_captions(r["sheet_caption"]),
            dash(r["sheet_value"], "None"), *sheet_exp(r["sheet_exp"]), *unit(r["sheet_unit"]),
            dash(r["sheet_app17"], "None"), dash(r["stat_group"], "None"),
            dash(r["stat_phase_series"], "None"), dash(r["sheet_format"], "Dec3"), dash(r["sheet_series"], "All"),
            dash(r["sheet_gap"], "None"), dash(r["sheet_rule"], "None"), report_boxes(r["report_boxes"])]) + ")")
    return out


def stored_lines(rows):
    out = ["// Generated by tools/make_record_kinds.py from app/model/record_kinds.tsv; do not edit.",
           "// KS_STORED(type code, family of the stored image, or None when the database keeps no copy)"]
    for r in rows:
        out.append(f"KS_STORED({r['code']}, {r['family'] if r['stored'] == 'yes' else 'None'})")
    return out


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] not in ([], ["--check"]):
        raise SystemExit(__doc__)
    rows = read_table()
    stale = []
    for path, lines in ((MODEL_OUT, model_lines(rows)), (STORED_OUT, stored_lines(rows))):
        text = "\n".join(lines) + "\n"
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if check:
            stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if stale:
        raise SystemExit("out of date with app/model/record_kinds.tsv (run tools/make_record_kinds.py): "
                         + ", ".join(stale))


if __name__ == "__main__":
    main()
