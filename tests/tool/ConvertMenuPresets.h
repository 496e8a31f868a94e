/*
 * A fixed table of the Convert menu: six categories, each holding its item texts in display order,
 * 79 items in all (9 + 16 + 20 + 11 + 12 + 11). FcfgBuildTest walks it by index against the
 * catalogue that "tavrel-tool fcfg build" produces. It compares category c with the catalogue's
 * category c, and item f with that category's format f, byte for byte.
 */
#pragma once

#include <vector>

// The Convert menu as the UI shows it: submenu titles and item texts in
// order. The shipped catalogue must answer every (submenu, item) position
// with the preset of that name.
struct ConvertMenuCategory {
    // Compared with the category's name using strcmp, so spelling and case must match the
    // catalogue exactly.
    const char *title;
    // Position in this vector is the format's index in the catalogue, and every space and slash in
    // a text counts in the comparison.
    std::vector<const char *> items;
};

inline const std::vector<ConvertMenuCategory> &convertMenu()
{
    // A function-local static, built once on the first call and shared by every later caller, who
    // receive a reference to it.
    static const std::vector<ConvertMenuCategory> menu = {
        {"General", {"MP4", "MP4-HEVC", "WEBM", "M4V", "MKV", "MOV", "AVI", "MP3", "M4A"}},
        {"Apple Device",
         {"iPhone 13, 13 mini, 13 Pro, 13 Pro Max", "iPhone 12, 12 mini, 12 Pro, 12 Pro Max",
          "iPhone 11, 11 Pro, 11 Pro Max", "iPhone XS, XSMax", "iPhone XR", "iPhone X", "iPhone 8, 8 Plus",
          "iPhone 7, 7 Plus", "iPhone 6s, 6s Plus, SE 2", "iPhone 6, 6 Plus", "iPhone 5, 5C, 5S, SE", "iPad",
          "iPad Air", "iPad Mini", "iPad Pro", "iPad Generic"}},
        {"Sumsung",
         {"Galaxy Note20 5G/Galaxy Note 20(Ultra) 5G",
          "Galaxy S21/S21+/S21 Ultra 5G",
          "Galaxy S20/S20+/S20 FE/S20 Ultra 5G",
          "Galaxy S10/S10+/S10 Lite/S10e",
          "Galaxy Z Fold3/Galaxy Z Fold3 5G",
          "Galaxy Z Fold2 5G",
          "Galaxy Z Flip3/Z Flip3 5G",
          "Galaxy Z Flip/Z Flip 5G",
          "Galaxy A21/A51/A51 5G/A52 5G/A71/ 5G",
          "Galaxy Note 9",
          "Galaxy S9, S9+",
          "Galaxy Note 8",
          "Galaxy S8, S8+",
          "Galaxy Note 7",
          "Galaxy S7",
          "Galaxy Note 6, Note 5, Note 4",
          "Galaxy S6, S5, S4",
          "Galaxy A9 Star",
          "Galaxy A9 Star Lite",
          "Galaxy Premium Care"}},
        {"Huawei",
         {"Mate 40 Pro/Mate 40 Pro+/Mate 40E", "P50/P50 Pro", "P40/P40 Pro/P40 Pro+/P40 Lite/P40 Lite E/P40 Lite 5G",
          "Mate Xs/Mate X2", "nova 5T", "P30/P30 Pro/P30 Pro New Edition/P30 Lite/P30 Lite New Edition", "P smart 2021",
          "P smart 2020", "P smart Pro", "P smart 2019", "Y6p/Y5p/Y6s/Y7 2019/Y6 2019/Y5 2019"}},
        {"Xiaomi",
         {"Xiaomi 11T Lite 5G NE/Xiaomi 11T/Xiaomi 11T Pro", "Mi 11/Mi 11 Lite/Mi 11 Lite 5G/Mi 11 Ultra",
          "Mi 10T/10T Pro/10T Lite/10 Lite/10/10 Pro", "Mi Note 10/Note 10 Lite", "Mi MIX Alpha",
          "Mi 9/9 Lite/9T/9T Pro/9 SE", "Mi 8/8 Lite/8 Pro", "Mi MIX 3/MIX 3 5G", "Mi A3", "Mi A2/A2 Lite", "Mi MAX 3",
          "Mi MIX 2S"}},
        {"Vivo",
         {"NEX/NEX 3/NEX 3 5G/NEX Dual Display", "X70/X70 Pro/X70 Pro+", "X60/X60 Pro/X60 Pro+/X60t Pro+", "T1/T1X",
          "X50/X50 Pro/X50 Lite", "X21", "V20/V20 SE/V20 Pro", "V19", "V17/V17 Pro", "s10/s10e",
          "Y11/Y12/Y17/Y19/Y20/Y30/Y50/Y51/Y52/Y53/Y71t/Y91C/Y93/Y95"}},
    };
    return menu;
}
