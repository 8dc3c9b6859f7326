/*
 * Measures text in pixels with GDI on one memory device context compatible with the screen, for
 * AutoFit and its width unit. A font is created on first use for each name, size and boldness and
 * is kept in the cache until the measurer goes. The widest digit is measured once and then
 * remembered.
 */
#include "server/Measure.h"

#include "model/Display.h"
#include "server/Dispatch.h"

#include <algorithm>
#include <cmath>

namespace server {

sheet::Locale screenLocale() { return localeOf(LOCALE_SYSTEM_DEFAULT); }

TextMeasure::TextMeasure() : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_) dpi_ = GetDeviceCaps(dc_.get(), LOGPIXELSY);
}

std::string TextMeasure::shownText(const sheet::CellOut& cell) const { return sheet::displayCell(cell, locale_); }

HFONT TextMeasure::fontFor(const sheet::Font& font) {
    auto key = std::make_tuple(font.name, font.size, font.bold);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        // A negative height asks GDI for the character height in pixels: 10 points at 96 dpi gives
        // -lround(13.33) = -13.
        int height = -int(std::lround(font.size * dpi_ / 72.0));
        HFONT f = CreateFontA(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.name.c_str());
        it = fonts_.emplace(key, GdiObject(f)).first;
    }
    return static_cast<HFONT>(it->second.get());
}

int TextMeasure::width(const sheet::Font& font, std::string_view text) {
    if (!dc_ || text.empty()) return 0;
    HGDIOBJ old = SelectObject(dc_.get(), fontFor(font));
    int widest = 0;
    std::size_t start = 0;
    // The <= lets the text after the last line break be measured too. "ab\r\ncd" gives "ab", then
    // an empty line between \r and \n, then "cd", and the loop stops with start at 7.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        SIZE size{0, 0};
        if (end > start)
            GetTextExtentPoint32A(dc_.get(), text.data() + start, int(end - start), &size);
        widest = std::max(widest, int(size.cx));
        start = end + 1;
    }
    SelectObject(dc_.get(), old);
    return widest;
}

double TextMeasure::maxDigitWidth() {
    if (maxDigit_ == 0) {
        sheet::Font normal;
        for (char d = '0'; d <= '9'; ++d)
            maxDigit_ = std::max(maxDigit_, double(width(normal, std::string_view(&d, 1))));
        if (maxDigit_ == 0) maxDigit_ = 7;  // the default font's digit at 96 dpi
    }
    return maxDigit_;
}

}  // namespace server
