#pragma once
// Text widths for AutoFit, measured with GDI in each cell's font, and the width unit: the
// widest digit of the workbook's Normal font (Arial 10).

#include "model/Format.h"
#include "server/Com.h"

#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace server {

class TextMeasure {
public:
    TextMeasure();
    // Pixels of the widest line of `text`, at the screen's resolution.
    int width(const sheet::Font& font, std::string_view text);
    double maxDigitWidth();
    // How the server's own locale writes numbers on screen.
    char decimal() const { return decimal_; }
    char thousands() const { return thousands_; }

private:
    HFONT fontFor(const sheet::Font& font);

    MemoryDc dc_;
    int dpi_ = 96;
    std::map<std::tuple<std::string, double, bool>, GdiObject> fonts_;
    double maxDigit_ = 0;
    char decimal_ = '.', thousands_ = ',';
};

}  // namespace server
