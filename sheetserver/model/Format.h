#pragma once
// A cell's format as a plain value. The model keeps one per distinct format and cells refer to
// it; file writers give each distinct format an index of their own at write time.

#include <string>

namespace sheet {

// The application's own numbers for the properties, as they travel through automation. Each
// has one name here; where two properties share a number (Center, Justify, None), so do they.
namespace xl {
constexpr int None = -4142;             // no line, no fill
constexpr int Automatic = -4105;        // automatic colour, automatic fill pattern

// Colour indexes: 1 to 56 into the default palette (or Automatic, or None).
constexpr int PaletteColors = 56;
constexpr bool isPaletteColor(int index) { return index >= 1 && index <= PaletteColors; }

// Line styles (and None).
constexpr int Continuous = 1, Dash = -4115, DashDot = 4, DashDotDot = 5, Dot = -4118,
              Double = -4119, SlantDashDot = 13;
// Border weights.
constexpr int Hairline = 1, Thin = 2, Medium = -4138, Thick = 4;

// Horizontal alignments: General aligns by the kind of value.
constexpr int General = 1, Left = -4131, Center = -4108, Right = -4152, Fill = 5,
              CenterAcrossSelection = 7;
// Vertical alignments (and Center).
constexpr int Top = -4160, Bottom = -4107;
// Alignments of both directions.
constexpr int Justify = -4130, Distributed = -4117;

// Fill patterns (and None, Automatic).
constexpr int Solid = 1, Checker = 9, SemiGray75 = 10, LightHorizontal = 11, LightVertical = 12,
              LightDown = 13, LightUp = 14, Grid = 15, CrissCross = 16, Gray16 = 17, Gray8 = 18,
              Down = -4121, Gray25 = -4124, Gray50 = -4125, Gray75 = -4126, Horizontal = -4128,
              Up = -4162, Vertical = -4166;

// The indexes of the Borders collection.
constexpr int DiagonalDown = 5, DiagonalUp = 6, EdgeLeft = 7, EdgeTop = 8, EdgeBottom = 9,
              EdgeRight = 10, InsideVertical = 11, InsideHorizontal = 12;

// File formats of SaveAs.
constexpr int Html = 44;               // a web page
constexpr int WorkbookNormal = -4143;  // a BIFF8 workbook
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
    int fillColorIndex = xl::None;  // a palette colour, or None
    int pattern = xl::None;         // Solid once a fill colour is set
    friend bool operator==(const Format&, const Format&) = default;
};

}  // namespace sheet
