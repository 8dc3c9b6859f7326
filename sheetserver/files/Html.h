#pragma once
// The HTML document that the application saves (file format 44): one table in the
// application's HTML style, with a style class per distinct cell format.

#include "files/Sink.h"
#include "model/SheetView.h"

#include <string>

namespace files::html {

// The charset name of an ANSI code page, as the document declares it ("windows-1252").
std::string charsetName(unsigned codePage);

// A text as element content or attribute value: markup characters escaped, line ends as <br>.
std::string escapeText(const std::string& text);

// A number format as the value of mso-number-format: bare when it is one word, otherwise
// quoted with every other character backslash-escaped ("\#\,\#\#0\.00").
std::string numberFormatCss(const std::string& format);

// A font name as the value of font-family: bare when it is one word, otherwise a CSS string in
// which quotes, backslashes, markup characters and control characters are escaped, so that no
// name can end the string, the rule or the style element.
std::string fontFamilyCss(const std::string& name);

// A palette colour (1..56) as CSS: a colour name where HTML has one ("silver"), else #RRGGBB.
std::string paletteColor(int colorIndex);

// A border side as CSS: ".5pt solid windowtext", or "none".
std::string borderCss(const sheet::Border& border);

// The base style's block (.style0) and a cell class holding what `format` changes in `base`.
std::string baseStyle(const sheet::Format& base);
std::string styleClass(const std::string& name, const sheet::Format& format, const sheet::Format& base);

// Sizes as CSS points ("12.75pt", "42pt").
std::string points(double value);

// The element of a column (`cls` may be empty) and the start tag of a row.
std::string colElement(double widthChars, bool widthSet, const std::string& cls);
std::string rowStart(double heightPoints, bool heightSet);

// "=SUM(A2:A502)": a formula cell's formula in English.
std::string formulaText(const sheet::CellOut& cell);

// One cell: `cell` null for a cell that holds nothing; `cls` empty for the base style.
std::string cellElement(const sheet::CellOut* cell, const sheet::Format& format, const std::string& cls);

// The whole document for `codePage`, the ANSI code page its texts are in.
void writeDocument(const sheet::SheetView& sheet, Sink& out, unsigned codePage);

}  // namespace files::html
