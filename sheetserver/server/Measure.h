#pragma once
// Text widths for AutoFit, measured with GDI in each cell's font, and the width unit: the
// widest digit of the workbook's Normal font (Arial 10).

#include "model/Locale.h"
#include "model/SheetView.h"
#include "server/Com.h"

#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace server {

// How the server's own locale writes numbers on screen. The window and AutoFit each read it
// once, not for every cell they show or measure.
sheet::Locale screenLocale();

class TextMeasure {
public:
    TextMeasure();
    // Pixels of the widest line of `text`, at the screen's resolution.
    int width(const sheet::Font& font, std::string_view text);
    // What AutoFit measures of a cell: the text it shows, in its font.
    std::string shownText(const sheet::CellOut& cell) const;
    int width(const sheet::CellOut& cell) { return width(cell.format->font, shownText(cell)); }
    double maxDigitWidth();

private:
    HFONT fontFor(const sheet::Font& font);

    MemoryDc dc_;
    int dpi_ = 96;
    std::map<std::tuple<std::string, double, bool>, GdiObject> fonts_;
    double maxDigit_ = 0;
    sheet::Locale locale_ = screenLocale();
};

}  // namespace server
