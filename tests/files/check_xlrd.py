#!/usr/bin/python3
"""Reads the sample workbooks with xlrd (Debian's python3-xlrd), which no one here wrote, and
checks what the writer was asked to store: sheet names, every cell value, number formats, and
the XF properties (borders, fill, font, alignment), row heights and column widths."""

import sys

import xlrd

from readercheck import Checks

folder = sys.argv[1]
check = Checks("xlrd")


def open_book(name):
    return xlrd.open_workbook(f"{folder}/{name}", formatting_info=True, on_demand=False)


def xf_of(book, sheet, r, c):
    return book.xf_list[sheet.cell_xf_index(r, c)]


def number_format(book, xf):
    return book.format_map[xf.format_key].format_str


def width_units(chars):
    """1/256 of a digit, the padding included: 7 px per digit and 5 px padding."""
    return int(int(chars * 7 + 5) * 256 / 7)


THIN = 1
MEDIUM = 2
AUTO = 0x40


def check_export(name, sums):
    book = open_book(name)
    check(f"{name} sheets", book.sheet_names(), ["New"])
    sh = book.sheet_by_index(0)
    check(f"{name} size", (sh.nrows, sh.ncols), (505, 3))
    check(f"{name} A1:C1", sh.row_values(0), ["Code", "Number", ""])
    bad = [i for i in range(1, 501)
           if sh.row_values(i) != [float(i * 2), float(i * 3), float(i * 4)]
           or list(sh.row_types(i)) != [xlrd.XL_CELL_NUMBER] * 3]
    check(f"{name} rows 2 to 501 hold i*2, i*3, i*4 as numbers", bad, [])
    check(f"{name} rows 502 to 504 empty", [sh.row_values(r) for r in range(501, 504)], [["", "", ""]] * 3)
    check(f"{name} row 505", sh.row_values(504)[:2], sums)

    for r, c, fmt in [(1, 0, "#######0"), (500, 1, "#######0"), (1, 2, "General"), (504, 0, "General"),
                      (504, 1, "General")]:
        check(f"{name} number format at {r},{c}", number_format(book, xf_of(book, sh, r, c)), fmt)
    # thin continuous automatic lines on every edge of every cell of A1:B501, none on column C
    bad = []
    for r in range(0, 501):
        for c in (0, 1):
            b = xf_of(book, sh, r, c).border
            if (b.top_line_style, b.bottom_line_style, b.left_line_style, b.right_line_style) != (THIN,) * 4 \
                    or (b.top_colour_index, b.bottom_colour_index, b.left_colour_index,
                        b.right_colour_index) != (AUTO,) * 4:
                bad.append((r, c))
    check(f"{name} borders of A1:B501", bad, [])
    b = xf_of(book, sh, 1, 2).border
    check(f"{name} no border on C2", (b.top_line_style, b.left_line_style), (0, 0))
    for r, c in [(0, 0), (504, 0), (504, 1)]:
        bg = xf_of(book, sh, r, c).background
        check(f"{name} grey fill at {r},{c}", (bg.fill_pattern, bg.pattern_colour_index), (1, 15 + 7))
    bg = xf_of(book, sh, 0, 1).background
    check(f"{name} no fill on B1", bg.fill_pattern, 0)
    for c in (0, 1):
        xf = xf_of(book, sh, 0, c)
        check(f"{name} header {c} centred both ways", (xf.alignment.hor_align, xf.alignment.vert_align), (2, 1))
        check(f"{name} header {c} not wrapped", xf.alignment.text_wrapped, 0)
        font = book.font_list[xf.font_index]
        check(f"{name} header {c} font", (font.name.upper(), font.height, font.bold), ("ARIAL", 200, 0))
    check(f"{name} row 1 height", sh.rowinfo_map[0].height, 840)
    check(f"{name} row 2 height", sh.rowinfo_map[1].height, 255)
    check(f"{name} column A width", sh.colinfo_map[0].width, width_units(8.43))
    check(f"{name} column B width", sh.colinfo_map[1].width, width_units(7.14))
    check(f"{name} column C width", sh.colinfo_map[2].width, width_units(4.57))
    check(f"{name} column A format", number_format(book, book.xf_list[sh.colinfo_map[0].xf_index]), "#######0")


def check_features():
    name = "features.xls"
    book = open_book(name)
    check(f"{name} sheets", book.sheet_names(), ["Features"])
    sh = book.sheet_by_index(0)
    check(f"{name} escaped text", sh.cell_value(0, 0), "<script>alert(1)</script>")
    check(f"{name} number", sh.cell_value(1, 0), 1234.5)
    check(f"{name} number format", number_format(book, xf_of(book, sh, 1, 0)), "#,##0.00")
    check(f"{name} date", (sh.cell_value(2, 0), number_format(book, xf_of(book, sh, 2, 0))), (45000.0, "dd/mm/yy;@"))
    check(f"{name} date type", book.format_map[xf_of(book, sh, 2, 0).format_key].type, xlrd.formatting.FDT)
    check(f"{name} text format", (sh.cell_value(3, 0), number_format(book, xf_of(book, sh, 3, 0))), ("007", "@"))
    check(f"{name} unknown function", (sh.cell_type(4, 0), sh.cell_value(4, 0)), (xlrd.XL_CELL_ERROR, 0x1D))
    check(f"{name} COUNTA", (sh.cell_type(5, 0), sh.cell_value(5, 0)), (xlrd.XL_CELL_NUMBER, 4.0))
    b = xf_of(book, sh, 0, 1).border
    check(f"{name} medium red box", (b.top_line_style, b.bottom_line_style, b.left_line_style, b.right_line_style,
                                     b.top_colour_index, b.right_colour_index), (MEDIUM,) * 4 + (3 + 7,) * 2)
    bg = xf_of(book, sh, 0, 2).background
    check(f"{name} yellow fill", (bg.fill_pattern, bg.pattern_colour_index), (1, 6 + 7))
    check(f"{name} wide column", sh.colinfo_map[3].width, width_units(30))
    check(f"{name} tall row", (sh.rowinfo_map[6].height, sh.rowinfo_map[6].has_default_height), (600, 0))
    xf = xf_of(book, sh, 0, 4)
    font = book.font_list[xf.font_index]
    check(f"{name} bold font", (font.name, font.height, font.bold, font.weight), ("Verdana", 240, 1, 700))
    check(f"{name} right aligned", xf.alignment.hor_align, 3)
    xf = xf_of(book, sh, 1, 4)
    check(f"{name} wrapped text", (sh.cell_value(1, 4), xf.alignment.text_wrapped, xf.alignment.vert_align),
          ("two\nlines", 1, 0))
    check(f"{name} ANSI text", sh.cell_value(0, 5), "A\u00f1o 2024 \u2013 \u20ac5")
    check(f"{name} names", [(n.name, n.func, n.vbasic) for n in book.name_obj_list], [("SUMA", 1, 1)])


def check_strings():
    name = "strings.xls"
    book = open_book(name)
    sh = book.sheet_by_index(0)
    expected = [("\u20ac %05d wide" if i % 7 == 0 else "text %05d") % i for i in range(3000)]
    check(f"{name} column A", sh.col_values(0), expected)
    check(f"{name} column B", set(sh.col_values(1)), {"repeated"})
    long_text = ""
    i = 0
    while len(long_text) < 20000:
        long_text += f"{i} "
        i += 1
    check(f"{name} long text", sh.cell_value(0, 2), long_text)


check_export("export.xls", [250500.0, 375750.0])
book = open_book("export_unknown.xls")
sh = book.sheet_by_index(0)
check("export_unknown.xls row 505", [(sh.cell_type(504, c), sh.cell_value(504, c)) for c in (0, 1)],
      [(xlrd.XL_CELL_ERROR, 0x1D)] * 2)
check_features()
check_strings()

check.finish()
