#include "glyphs/couplet_table.h"

#include <QVector>

#include <map>

const std::array<Couplet, couplet_count>& couplet_table() {
    static const std::array<Couplet, couplet_count> table{{
        {QStringLiteral("小黄城外芍药花"),
         QStringLiteral("五里十里生朝霞"),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 11, 12, 13}},
        {QStringLiteral("德为至宝一生用"),
         QStringLiteral("心作良田百世耕"),
         {14, 15, 16, 17, 18, 11, 19, 20, 21, 22, 23, 24, 25, 26}},
        {QStringLiteral("秋风萧瑟天气凉"),
         QStringLiteral("草木摇落露为霜"),
         {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 15, 39}},
        {QStringLiteral("红军不怕远征难"),
         QStringLiteral("万水千山只等闲"),
         {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53}},
        {QStringLiteral("赤橙黄绿青蓝紫"),
         QStringLiteral("谁持彩练当空舞"),
         {54, 55, 2, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67}},
        {QStringLiteral("天生我材必有用"),
         QStringLiteral("千金散尽还复来"),
         {31, 11, 69, 70, 71, 72, 19, 49, 73, 74, 75, 76, 77, 78}},
        {QStringLiteral("人生得意须尽欢"),
         QStringLiteral("莫使金樽空对月"),
         {79, 11, 80, 81, 82, 75, 83, 84, 85, 73, 86, 66, 87, 88}},
        {QStringLiteral("春花秋月何时了"),
         QStringLiteral("昔年往事知多少"),
         {89, 7, 27, 88, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99}},
        {QStringLiteral("两只黄鹂鸣翠柳"),
         QStringLiteral("一行白鹭上青天"),
         {100, 51, 2, 101, 102, 103, 104, 18, 105, 106, 107, 108, 58, 31}},
        {QStringLiteral("滚滚长江东逝水"),
         QStringLiteral("浪花淘尽英雄"),
         {109, 109, 110, 111, 112, 113, 48, 114, 7, 115, 75, 56, 68}},
    }};
    return table;
}

char32_t builtin_glyph_character(int glyph_id) {
    static const std::map<int, char32_t> characters = [] {
        std::map<int, char32_t> out;
        for (const Couplet& couplet : couplet_table()) {
            const QVector<uint> text = (couplet.upper_text + couplet.lower_text).toUcs4();
            for (int i = 0; i < text.size() && i < static_cast<int>(couplet.glyph_ids.size()); ++i)
                out.emplace(couplet.glyph_ids[i], text[i]);
        }
        return out;
    }();
    const auto it = characters.find(glyph_id);
    return it == characters.end() ? 0 : it->second;
}
