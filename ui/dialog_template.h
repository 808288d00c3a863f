#pragma once

#include <QRect>
#include <QSize>
#include <string>
#include <vector>

// A dialog as its resource describes it: size and controls in dialog units,
// texts in UTF-8. Every template turns into pixels the same way.

enum class ControlKind {
    Static,
    GroupBox,
    Button,
    CheckBox,
    Edit,
    ComboBox,  // drop-down list
    ListBox,   // with a vertical scroll bar
    ListView,  // report style
    Tab,       // a CTabSheet
    Link,      // a static shown as a CHyperLink
    Browser,   // a CWebBrowser
};

// Control flags.
enum : unsigned {
    kDisabled = 1u << 0,
    kHidden = 1u << 1,
    kSorted = 1u << 2,  // combo box: keeps its entries sorted
};

// The id of controls that need none (labels, frames).
constexpr int kNoControlId = -1;

struct ControlTemplate {
    int id = kNoControlId;
    ControlKind kind = ControlKind::Static;
    std::string text;
    QRect rect;  // dialog units
    unsigned flags = 0;
};

struct DialogTemplate {
    int id = 0;
    QSize size;  // dialog units
    // A page inside another window rather than a window of its own.
    bool child = false;
    std::vector<ControlTemplate> controls;
};

// Dialog units to pixels: a horizontal unit is a quarter and a vertical unit
// an eighth of the dialog font's base cell of 6 x 13 pixels, the cell of the
// 12-pixel dialog font (one Chinese character is two cells wide).
constexpr int kDialogFontPixels = 12;
QRect DialogUnitsToPixels(const QRect& units);
QSize DialogUnitsToPixels(const QSize& units);
