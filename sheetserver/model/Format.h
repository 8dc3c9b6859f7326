#pragma once
// A cell's format as a plain value. The model keeps one per distinct format and cells refer to
// it; file writers give each distinct format an index of their own at write time.

#include <string>

namespace sheet {

// The application's own numbers for the properties, as they travel through automation.
namespace xl {
constexpr int None = -4142;             // no line, no fill
constexpr int Automatic = -4105;        // automatic colour
constexpr int Continuous = 1;           // line style
constexpr int Hairline = 1, Thin = 2, Medium = -4138, Thick = 4;  // border weights
constexpr int Solid = 1;                // fill pattern
constexpr int General = 1;              // horizontal alignment: by value kind
constexpr int Left = -4131, Center = -4108, Right = -4152;
constexpr int Top = -4160, Bottom = -4107;  // vertical alignment (Center is shared)
}  // namespace xl

struct Font {
    std::string name = "Arial";
    double size = 10;      // points
    bool bold = false;
    friend bool operator==(const Font&, const Font&) = default;
};

struct Border {
    int lineStyle = xl::None;
    int weight = xl::Thin;
    int colorIndex = xl::Automatic;
    bool drawn() const { return lineStyle != xl::None; }
    friend bool operator==(const Border&, const Border&) = default;
};

enum BorderSide { Left = 0, Top = 1, Bottom = 2, Right = 3 };

struct Format {
    // The number format in its canonical (English, "en-US") form, whatever the language it
    // was given in: "#,##0.00", "dd/mm/yy;@", "General".
    std::string numberFormat = "General";
    int horizontal = xl::General;
    int vertical = xl::Bottom;
    bool wrap = false;
    Font font;
    Border borders[4];            // indexed by BorderSide
    int fillColorIndex = xl::None;  // 1..56 into the default palette, or None
    int pattern = xl::None;         // Solid once a fill colour is set
    friend bool operator==(const Format&, const Format&) = default;
};

}  // namespace sheet
