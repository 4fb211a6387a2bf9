// Pixel widths of the toolkit's bitmap fonts, so that layout and status
// lines can be measured without a window.
#pragma once

// Font codes: 0 Helvetica 10, 1 Helvetica 12, 2 Helvetica 18, 3 fixed 8x13.
enum FontCode { FONT_HELVETICA_10 = 0, FONT_HELVETICA_12 = 1, FONT_HELVETICA_18 = 2, FONT_FIXED_8X13 = 3 };

// Pixel width of one character in a font code; any unknown code measures as
// Helvetica 12.
int text_char_width(int font, unsigned char c);
int text_width(int font, const char *text);
