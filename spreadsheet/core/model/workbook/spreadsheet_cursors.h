// Cursor ids the core uses (the resources come with the widget side).
#pragma once

inline constexpr int crhxSpreadSheetRotate = 3201;    // over a drawing object's rotation handle
inline constexpr int crhxSpreadSheetRotation = 3202;  // while a drawing object is rotated
inline constexpr int crhxSpreadSheetDownArrow = 3203; // over a column header outside its resize zone
