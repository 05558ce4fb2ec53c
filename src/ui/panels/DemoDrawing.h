#pragma once
// The window's published drawing operations for the demonstration screens. Each sets the
// controls of a command panel and presses its button, so the command is sent, logged,
// recorded and simulated as if entered by hand, and the panel keeps the values.

#include "link/Color.h"
#include "ui/PanelContext.h"

#include <string>

namespace q7::ui {

void LCD_Erase(PanelContext& ctx);
void LCD_Text(PanelContext& ctx, const std::string& text, int x, int y, int font, PcColor color);
void LCD_CText(PanelContext& ctx, const std::string& text, int x, int y, int font, PcColor color,
               int width);
void LCD_Circle(PanelContext& ctx, int radius, int x, int y, PcColor color);
void LCD_Rect(PanelContext& ctx, int x1, int y1, int x2, int y2, PcColor color);

// The demonstration screens of the "'Macros'" group, by handler.
void Button36Click(PanelContext& ctx); // "Power off"
void Button35Click(PanelContext& ctx); // "Pending"
void Button38Click(PanelContext& ctx); // "Sm rRect"
void Button39Click(PanelContext& ctx); // "Lg rRect"
void Button41Click(PanelContext& ctx); // "rRect using BM"
void Button42Click(PanelContext& ctx); // "Whats New"
void ChartClick(PanelContext& ctx, int percent);
void Button43Click(PanelContext& ctx, int percent); // "Chart L"
void bttrirectcirClick(PanelContext& ctx, int a, int b);

} // namespace q7::ui
