// The application's one dark look: spacing and size scale, palette, the "AI" gradient, the check-mark image and
// the style sheet that the desktop start-up applies to the whole application.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <array>

namespace theme {

// Spacing and sizes, in pixels.
inline constexpr std::array<int, 5> SPACE{4, 8, 12, 16, 24};
inline constexpr int RADIUS_TINY = 4;
inline constexpr int RADIUS_SMALL = 6;
inline constexpr int RADIUS = 8;
inline constexpr int RADIUS_BIG = 12;
inline constexpr int PAD = 16;         // outer margin of columns and pages
inline constexpr int GAP = 12;         // between cards and groups
inline constexpr int TIGHT = 8;        // inside rows
inline constexpr int BAR_H = 52;       // top bar
inline constexpr int SIDE_ROW_H = 29;  // a row of the Preferences sidebar
inline constexpr int CTRL_H = 28;      // action, batch and adjust buttons
inline constexpr int CTRL_H_BIG = 34;  // the large footer buttons

// Palette, as hex text: usable as a QColor, a QString and inside the style sheet.
inline constexpr QLatin1StringView BG{"#1e1e1e"};
inline constexpr QLatin1StringView PANEL{"#232325"};
inline constexpr QLatin1StringView PANEL_2{"#2c2c2e"};
inline constexpr QLatin1StringView TOOLBAR{"#282828"};
inline constexpr QLatin1StringView STROKE{"#48484a"};
inline constexpr QLatin1StringView STROKE_STRONG{"#78787d"};
inline constexpr QLatin1StringView STROKE_SOFT{"#333335"};
inline constexpr QLatin1StringView TEXT{"#ffffff"};
inline constexpr QLatin1StringView TEXT_DIM{"#a1a1a6"};
inline constexpr QLatin1StringView TEXT_FAINT{"#959599"};
inline constexpr QLatin1StringView ACCENT{"#645cff"};
inline constexpr QLatin1StringView ACCENT_TEXT{"#8e82ff"};
inline constexpr QLatin1StringView ACCENT_HOVER{"#7d70ff"};
inline constexpr QLatin1StringView ACCENT_DIM{"#4b3fd6"};
inline constexpr QLatin1StringView ACCENT_RGB{"100, 92, 255"};  // for translucent accents: rgba(ACCENT_RGB, a)
inline constexpr QLatin1StringView AMBER{"#daad09"};
inline constexpr QLatin1StringView AMBER_BG{"#3a2f00"};
inline constexpr QLatin1StringView GREEN{"#30d158"};
inline constexpr QLatin1StringView RED{"#ff453a"};
inline constexpr QLatin1StringView TRACK{"#48484a"};
inline constexpr QLatin1StringView TRACK_BG{"#151517"};
inline constexpr QLatin1StringView IN_OUT = AMBER;

// The "AI" accent: a diagonal gradient, and one colour standing in for it where a gradient cannot go.
struct Stop {
    double at;
    QLatin1StringView color;
};
inline constexpr std::array<Stop, 4> AI_STOPS{{
    {0.0, QLatin1StringView("#ffb03a")},
    {0.34, QLatin1StringView("#ff5f8f")},
    {0.68, QLatin1StringView("#a86bff")},
    {1.0, QLatin1StringView("#3fb6ff")},
}};
inline constexpr QLatin1StringView AI_SOLID{"#c06bff"};

// Path of the check-mark image of checked check boxes (forward slashes), written once on first use into the
// temporary folder; empty when it could not be written.
const QString& TICK();

// The whole style sheet with the constants filled in, built once on first use.
const QString& QSS();

// Draws the 42 x 42 check mark into folder/tick.png; the path with forward slashes, or empty on any failure.
QString _tick_png(const QString& folder);

// The style sheet for a given check-mark path; an empty path leaves checked boxes without a mark.
QString _style_sheet(const QString& tick);

}  // namespace theme
