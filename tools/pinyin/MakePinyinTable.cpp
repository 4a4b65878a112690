// Reads the Unicode Han database's readings (Unihan_Readings.txt) on standard
// input and writes, on standard output, the toneless Mandarin readings of
// every Han character of the Basic Multilingual Plane as C++ table rows:
//     {0x4E50, "le yue"},
// sorted by character. Only the modern dictionaries' readings are taken
// (kMandarin, kXHC1983, kTGHZ2013), so old and rare readings do not make
// unrelated characters sound alike.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Code points of a UTF-8 text; a malformed byte is skipped.
std::vector<char32_t> codePoints(const std::string &text)
{
    std::vector<char32_t> points;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            ++i;
            continue;
        }
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// "lüè" → "lve": tone marks dropped, ü written v, as pinyin keyboards do.
std::string toneless(const std::string &syllable)
{
    static const std::map<char32_t, char> plain{
        {U'ā', 'a'}, {U'á', 'a'}, {U'ǎ', 'a'}, {U'à', 'a'}, {U'ē', 'e'}, {U'é', 'e'}, {U'ě', 'e'}, {U'è', 'e'},
        {U'ê', 'e'}, {U'ế', 'e'}, {U'ề', 'e'}, {U'ī', 'i'}, {U'í', 'i'}, {U'ǐ', 'i'}, {U'ì', 'i'}, {U'ō', 'o'},
        {U'ó', 'o'}, {U'ǒ', 'o'}, {U'ò', 'o'}, {U'ū', 'u'}, {U'ú', 'u'}, {U'ǔ', 'u'}, {U'ù', 'u'}, {U'ü', 'v'},
        {U'ǖ', 'v'}, {U'ǘ', 'v'}, {U'ǚ', 'v'}, {U'ǜ', 'v'}, {U'ḿ', 'm'}, {U'ń', 'n'}, {U'ň', 'n'}, {U'ǹ', 'n'},
    };
    std::string out;
    for (const char32_t point : codePoints(syllable)) {
        if (point >= U'a' && point <= U'z')
            out += static_cast<char>(point);
        else if (const auto found = plain.find(point); found != plain.end())
            out += found->second;
        // anything else (combining marks, *, digits) carries no sound
    }
    return out;
}

std::vector<std::string> split(const std::string &text, char by)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, by);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// The syllables of one field's value: "lè" (kMandarin, space-separated) or
// "0683.040:lè 1430.060:yuè" (dictionary entries, each after its colon).
std::vector<std::string> syllablesOf(const std::string &field, const std::string &value)
{
    std::vector<std::string> syllables;
    for (const std::string &entry : split(value, ' ')) {
        std::string reading = entry;
        if (field != "kMandarin") {
            const size_t colon = entry.find(':');
            if (colon == std::string::npos)
                continue;
            reading = entry.substr(colon + 1);
        }
        for (const std::string &one : split(reading, ','))
            syllables.push_back(toneless(one));
    }
    return syllables;
}

}

int main()
{
    std::map<uint32_t, std::set<std::string>> readings;
    for (std::string line; std::getline(std::cin, line);) {
        if (line.rfind("U+", 0) != 0)
            continue;
        const std::vector<std::string> fields = split(line, '\t');
        if (fields.size() < 3)
            continue;
        const std::string &field = fields[1];
        if (field != "kMandarin" && field != "kXHC1983" && field != "kTGHZ2013")
            continue;
        const unsigned long point = std::stoul(fields[0].substr(2), nullptr, 16);
        if (point > 0xFFFF)
            continue;
        for (const std::string &syllable : syllablesOf(field, fields[2]))
            if (!syllable.empty())
                readings[static_cast<uint32_t>(point)].insert(syllable);
    }
    if (readings.empty()) {
        std::cerr << "no Mandarin readings on standard input\n";
        return 1;
    }
    std::cout << "// Generated from the Unicode Han database at build time. Do not edit.\n";
    for (const auto &[point, syllables] : readings) {
        std::string joined;
        for (const std::string &s : syllables)
            joined += (joined.empty() ? "" : " ") + s;
        std::cout << "{0x" << std::hex << std::uppercase << point << std::dec << ", \"" << joined << "\"},\n";
    }
    return 0;
}
